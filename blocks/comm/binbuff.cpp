/*
 * Keeps a bounded bit FIFO on IT++'s circular buffer and hands out symbol_size bits at a time into
 * a held output vector, which set_symbol_size must size before set_output, generate or process
 * run. generate rotates the buffer once per enabled clock, and process writes and reads by the two
 * columns of ceio. Each result row repeats the held output.
 */
#include "blocks/comm/binbuff.h"

#include "blocks/comm/bit_storage.h"
#include "framework/wrapper_support.h"

namespace SIM {

namespace {
const char* const empty_buffer = "Buffer empty. No data left to read from the buffer.";
}

int binbuff::width(const char* msg) const {
  if (symbol_size == 0) throw sim_exception(msg);
  return symbol_size;
}

void binbuff::set_size(int n) {
  if (n <= 0) throw sim_exception("binbuff::set_size - bad size", n);
  // The same capacity returns at once. claim_elements runs before the storage is replaced, so a
  // refused size leaves the buffer and its contents as they were.
  if (n == size()) return;  // the same capacity keeps the contents
  // IT++'s set_size frees before it allocates, so it is not used here.
  claim_elements(n);
  replace_storage<itpp::bin>(*this, n);
}

void binbuff::set_symbol_size(int w) {
  if (w <= 0) throw sim_exception("binbuff::set_symbol_size - bad size", w);
  // The zero vector is built before the swap, so a failure keeps the old output and width.
  itpp::bvec zeros = zero_bits(w);
  swap_storage(output, zeros);
  symbol_size = w;
}

void binbuff::set_output(const itpp::bvec& v) {
  const int w = width("binbuff::set_output - symbol_size not set");
  if (v.size() != w) throw sim_exception("binbuff::set_output yout.size <> symbol_size ", w);
  output = v;
}

// The reads and writes check for themselves rather than rely on IT++'s debug assertions.
void binbuff::put_bit(itpp::bin b) {
  if (size() == 0) raise_itpp_error(empty_buffer);
  put(b);
}

void binbuff::put_bits(const itpp::bvec& v) {
  // An empty vector at capacity 0 writes nothing and raises no error.
  if (size() == 0 && v.size() > 0) raise_itpp_error(empty_buffer);
  put(v);
}

itpp::bin binbuff::take_bit() {
  if (nrof_elements() == 0) raise_itpp_error(empty_buffer);
  return get();
}

itpp::bvec binbuff::take_all() {
  itpp::bvec v;
  get(v, -1);
  return v;
}

itpp::bvec binbuff::peek_all() const {
  itpp::bvec v;
  peek(v, -1);
  return v;
}

itpp::bvec binbuff::peek_all_reverse() const {
  itpp::bvec v;
  peek_reverse(v, -1);
  return v;
}

void binbuff::read_symbol() {
  for (int k = 0; k < symbol_size; ++k) output(k) = take_bit();
}

itpp::bmat binbuff::generate(const itpp::bvec& ce) {
  // An empty clock vector returns an empty matrix before the width check, so an unset symbol_size
  // is no error here.
  if (ce.size() == 0) return itpp::bmat();
  const int w = width("binbuff::generate - symbol_size not set");
  if (!fits_element_count(ce.size(), w))
    throw sim_exception("binbuff::generate - ce.size * symbol_size > 2^31-1", ce.size());
  return SCI::run_clocked_rows(ce, w, output, [&](int) -> const itpp::bvec& {
    try {
      read_symbol();
      // Writing back the bits just read rotates the buffer. With 1,0,1,1 held oldest first and W =
      // 2, the output is 1,0 and the buffer becomes 1,1,1,0. A failure of either step becomes this
      // one error.
      put_bits(output);
    } catch (...) {
      throw sim_exception(" binbuff::generate - error for get()/put()");
    }
    return output;
  });
}

itpp::bmat binbuff::process(const itpp::bmat& ceio, const itpp::bmat& x) {
  const int n = ceio.rows();
  // An empty chunk arrives as 0 x 0, so the column check below would refuse it.
  if (n == 0 && x.rows() == 0) return itpp::bmat();
  if (ceio.cols() != 2) throw sim_exception("binbuff::process - ceio.cols() <> 2 ", ceio.cols());
  if (x.rows() != n) throw sim_exception("binbuff::process - x.rows() <> ceio.rows() ", x.rows());
  const int w = width("binbuff::process - symbol_size not set");
  if (!fits_element_count(n, w)) throw sim_exception("binbuff::process - ceio.rows * symbol_size > 2^31-1", n);
  itpp::bmat y(n, w);
  for (int i = 0; i < n; ++i) {
    // The write comes before the read, so a row can read back bits it wrote itself. With an empty
    // buffer, W = 2, x row 1,0 and ceio row 1,1, the output row is 1,0.
    if (ceio(i, 0) == itpp::bin(1)) {
      for (int j = 0; j < x.cols(); ++j) put_bit(x(i, j));
    }
    if (ceio(i, 1) == itpp::bin(1)) {
      try {
        read_symbol();
      } catch (...) {
        throw sim_exception(" binbuff::process - error for get()");
      }
    }
    SCI::set_output_row(y, i, output);
  }
  return y;
}

}  // namespace SIM
