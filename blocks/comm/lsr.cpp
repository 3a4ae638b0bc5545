#include "blocks/comm/lsr.h"

#include "blocks/comm/bit_storage.h"
#include "framework/array_copy.h"

namespace SIM {

using SCI::bit_bytes;

int lsr::width(const char* msg) const {
  if (symbol_size == 0) throw sim_exception(msg);
  return symbol_size;
}

int lsr::get_symbol_size() const { return width("lsr.get_symbol_size - symbol_size not set"); }

const unsigned char* lsr::output_bits() const { return bit_bytes(output._data()); }

void lsr::shift_bits(const unsigned char* in, int stride) {
  const int l = memory.size();
  const int w = symbol_size;
  // Possible after the register was shortened below W; IT++ itself would read outside it.
  if (w > l) raise_itpp_error("Vec::right(): index out of range");
  std::memcpy(bit_bytes(output._data()), memory.bits() + (l - w), static_cast<std::size_t>(w));
  unsigned char* front = memory.open_front(w);
  for (int k = 0; k < w; ++k) front[k] = in[static_cast<std::ptrdiff_t>(k) * stride];
}

itpp::bvec lsr::shift(const itpp::bvec& bvin) {
  const int w = width("lsr::shift - symbol_size not set");
  if (bvin.size() != w) raise_itpp_error("Vec::shift_right(): wrong size of input vector");
  shift_bits(bit_bytes(bvin._data()), 1);
  return output;
}

lsr::length_change lsr::make_length(int l) {
  // IT++'s checked resize refuses this; Debian's build would quietly leave an empty register.
  if (l < 0) raise_itpp_error("Vec::set_size(): New size must not be negative");
  length_change c;
  c.reset_state = zero_bits(l);  // first: it is refused past the allocation limit
  c.memory = bit_window::zeros(l);
  return c;
}

void lsr::adopt_length(length_change& c) noexcept {
  memory.swap(c.memory);
  swap_storage(reset_state, c.reset_state);
}

void lsr::set_length(int l) {
  length_change c = make_length(l);
  adopt_length(c);
}

void lsr::check_symbol_size(int w) const {
  if (w < 1 || w > memory.size()) throw sim_exception("lsr.set_symbol_size - not in range [1.. memory.size()]", w);
}

void lsr::adopt_symbol_size(int w, itpp::bvec& zeros) noexcept {
  swap_storage(output, zeros);
  symbol_size = w;
}

void lsr::set_symbol_size(int w) {
  check_symbol_size(w);
  itpp::bvec zeros = zero_bits(w);
  adopt_symbol_size(w, zeros);
}

void lsr::set_reset_state(const itpp::bvec& v) {
  if (v.size() != memory.size()) throw sim_exception("lsr.set_reset_state - bad size", v.size());
  reset_state = v;
}

void lsr::set_output(const itpp::bvec& v) {
  if (v.size() != width("lsr.set_output - symbol_size not set")) throw sim_exception("lsr.set_output - bad size", v.size());
  output = v;
}

void lsr::set_state(const itpp::bvec& v) {
  if (v.size() != memory.size()) throw sim_exception("lsr.set_state  state.size() != memory.size() ", v.size());
  memory.assign(bit_bytes(v._data()));
}

// The reset state always has the register's length.
void lsr::reset() { memory.assign(bit_bytes(reset_state._data())); }

itpp::bvec lsr::get_state() const {
  itpp::bvec s;
  SCI::assign_elements(s, reinterpret_cast<const itpp::bin*>(memory.bits()), memory.size());
  return s;
}

itpp::bmat lsr::process(const itpp::bvec& ce, const itpp::bmat& x) {
  if (x.rows() != ce.size()) throw sim_exception("lsr::process - ce.size <> x.rows()", x.rows());
  // An empty chunk arrives as 0 x 0, so the column check below would refuse it.
  if (ce.size() == 0) return itpp::bmat();
  const int w = width("lsr::process - symbol_size not set");
  if (x.cols() != w) throw sim_exception("lsr::process - x.cols <> symbol_size", x.cols());
  const int n = ce.size();
  itpp::bmat y;
  SCI::size_for_overwrite(y, n, w);
  // Matrices are column-major: element (i, k) of an n-row matrix is at i + k n.
  const unsigned char* clock = bit_bytes(ce._data());
  const unsigned char* in = bit_bytes(x._data());
  unsigned char* out = bit_bytes(y._data());
  const unsigned char* held = bit_bytes(output._data());
  for (int i = 0; i < n; ++i) {
    if (clock[i]) shift_bits(in + i, n);
    for (int k = 0; k < w; ++k) out[i + static_cast<std::ptrdiff_t>(k) * n] = held[k];
  }
  return y;
}

}  // namespace SIM
