#include "blocks/comm/lsr.h"

#include "blocks/comm/bit_storage.h"
#include "framework/wrapper_support.h"

namespace SIM {

int lsr::width(const char* msg) const {
  if (symbol_size == 0) throw sim_exception(msg);
  return symbol_size;
}

int lsr::get_symbol_size() const { return width("lsr.get_symbol_size - symbol_size not set"); }

void lsr::make_room() {
  const int l = memory.size();
  const int w = symbol_size;
  // Possible after the register was shortened below W; IT++ itself would read outside it.
  if (w > l) raise_itpp_error("Vec::right(): index out of range");
  output.set_size(w);
  for (int k = 0; k < w; ++k) output(k) = memory(l - w + k);
  for (int j = l - 1; j >= w; --j) memory(j) = memory(j - w);
}

itpp::bvec lsr::shift(const itpp::bvec& bvin) {
  const int w = width("lsr::shift - symbol_size not set");
  if (bvin.size() != w) raise_itpp_error("Vec::shift_right(): wrong size of input vector");
  shift_in(bvin);
  return output;
}

void lsr::shift_in(const itpp::bvec& in) {
  make_room();
  for (int k = 0; k < symbol_size; ++k) memory(k) = in(k);
}

void lsr::shift_row(const itpp::bmat& x, int row) {
  make_room();
  for (int k = 0; k < symbol_size; ++k) memory(k) = x(row, k);
}

lsr::length_change lsr::make_length(int l) {
  // IT++'s checked resize refuses this; Debian's build would quietly leave an empty register.
  if (l < 0) raise_itpp_error("Vec::set_size(): New size must not be negative");
  length_change c;
  c.memory = zero_bits(l);
  c.reset_state = zero_bits(l);
  return c;
}

void lsr::adopt_length(length_change& c) noexcept {
  swap_storage(memory, c.memory);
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
  memory = v;
}

itpp::bmat lsr::process(const itpp::bvec& ce, const itpp::bmat& x) {
  if (x.rows() != ce.size()) throw sim_exception("lsr::process - ce.size <> x.rows()", x.rows());
  // An empty chunk arrives as 0 x 0, so the column check below would refuse it.
  if (ce.size() == 0) return itpp::bmat();
  const int w = width("lsr::process - symbol_size not set");
  if (x.cols() != w) throw sim_exception("lsr::process - x.cols <> symbol_size", x.cols());
  return SCI::run_clocked_rows(ce, w, output, [&](int i) -> const itpp::bvec& {
    shift_row(x, i);
    return output;
  });
}

}  // namespace SIM
