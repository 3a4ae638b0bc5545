#ifndef TANDREL_BLOCKS_SIGNAL_CIRCBUFF_H
#define TANDREL_BLOCKS_SIGNAL_CIRCBUFF_H

// Sample buffers: a bounded FIFO (IT++'s Circular_Buffer) played back cyclically by generate
// and used as an elastic buffer, written and read on separate clocks, by process.

#include <complex>

#include <itpp/itbase.h>
#include <itpp/base/circular_buffer.h>

#include "blocks/signal/clocked_io.h"
#include "blocks/storage_swap.h"
#include "framework/errors.h"

namespace SIM {

// The twins differ only in sample type and texts.
template <class T, class Texts>
class sample_buffer : public itpp::Circular_Buffer<T> {
  using base = itpp::Circular_Buffer<T>;

 public:
  sample_buffer() : y() {}

  // A new capacity empties the buffer; the current one keeps the samples. IT++'s own
  // set_size frees before it allocates, so it is not used here.
  void set_size(int n) {
    if (n <= 0) throw sim_exception(Texts::bad_size, n);
    if (n == base::size()) return;
    replace_storage<T>(*this, n);
  }
  void set_output(const T& v) { y = v; }
  int get_size() const { return base::size(); }
  T get_output() const { return y; }

  // Rotates the buffer by one sample per enabled clock and outputs that sample.
  itpp::Vec<T> generate(const itpp::bvec& ce) {
    itpp::Vec<T> out(ce.size());
    for (int i = 0; i < ce.size(); ++i) {
      if (ce(i) == itpp::bin(1)) {
        try {
          y = base::get();
          base::put(y);
        } catch (...) {
          throw sim_exception(Texts::generate_failed, 0);
        }
      }
      out(i) = y;
    }
    return out;
  }

  // Rows of ceio: column 0 writes x(i) (a full buffer drops its oldest sample), column 1
  // reads the oldest sample. A failing row leaves the earlier rows in effect.
  itpp::Vec<T> process(const itpp::bmat& ceio, const itpp::Vec<T>& x) {
    // IT++ keeps an empty matrix as 0x0: an empty chunk has no columns to check.
    if (ceio.rows() > 0 && ceio.cols() != 2) throw sim_exception(Texts::ceio_cols, ceio.cols());
    if (x.length() != ceio.rows()) throw sim_exception(Texts::x_length, x.length());
    return run_clocked_io(
        ceio, y,
        // At capacity 0 the write fails with the buffer's own error, passed on as it is.
        [&](int i) { base::put(x(i)); },
        [&](int) {
          try {
            return base::get();
          } catch (...) {
            throw sim_exception(Texts::process_failed, 0);
          }
        });
  }

 protected:
  T y;
};

struct circbuff_texts {
  static constexpr const char* bad_size = "circbuff::set_size - bad size";
  static constexpr const char* generate_failed = " circbuff::generate - error in get()/put()";
  static constexpr const char* ceio_cols = "circbuff::process - ceio.cols() <> 2 ";
  static constexpr const char* x_length = "circbuff::process - x.lenght() <> ceio.rows() ";
  static constexpr const char* process_failed = " circbuff::process - error in get()";
};

struct circbuff_x_texts {
  static constexpr const char* bad_size = "circbuff_x::set_size - bad size";
  static constexpr const char* generate_failed = " circbuff_x::generate - error for get()/put()";
  static constexpr const char* ceio_cols = "circbuff_x::process - ceio.cols() <> 2 ";
  static constexpr const char* x_length = "circbuff_x::process - x.lenght() <> ceio.rows() ";
  static constexpr const char* process_failed = " circbuff_x::process - error for get()";
};


class circbuff : public sample_buffer<double, circbuff_texts> {};
class circbuff_x : public sample_buffer<std::complex<double>, circbuff_x_texts> {};

}  // namespace SIM

#endif
