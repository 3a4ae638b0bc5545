#include "blocks/comm/lfsr.h"

#include <cstring>

#include "blocks/comm/bit_storage.h"
#include "framework/wrapper_support.h"

namespace SIM {

namespace {

struct prbs_poly {
  int degree;
  const char* connections;
};

// Bit i of each string is element i of the connection vector.
const prbs_poly prbs_table[] = {
    {3, "1 0 1 1 "},
    {4, "1 0 0 1 1"},
    {5, "1 0 0 1 0 1"},
    {6, "1 0 0 0 0 1 1"},
    {7, "1 0 0 0 0 0 1 1"},
    {8, "1 0 0 0 1 1 1 0 1"},
    {9, "1 0 0 0 0 1 0 0 0 1"},
    {15, "1 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1"},
    {23, "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0 1"},
    {31, "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 1"},
};

}  // namespace

void lfsr::set_poly(const itpp::bvec& p) {
  // IT++ sizes the register as p.size() - 1 without a check: an empty vector would make it
  // copy with a negative length.
  if (p.size() < 1) raise_itpp_error("LFSR::set_connections(): empty connection vector");
  // Everything is made before anything changes, so a refused allocation changes nothing.
  itpp::LFSR fresh;
  fresh.set_connections(p);
  itpp::bvec start = itpp::reverse(itpp::dec2bin(p.size() - 1, 1));
  fresh.set_state(start);
  claim_elements(p.size());
  itpp::bvec stored(p);
  swap_storage(static_cast<itpp::LFSR&>(*this), fresh);
  swap_storage(reset_state, start);
  swap_storage(poly, stored);
}

void lfsr::set_prbs(int m) {
  for (const prbs_poly& entry : prbs_table) {
    if (entry.degree == m) {
      set_poly(itpp::bvec(entry.connections));
      return;
    }
  }
  throw sim_exception("lfsr::set_prbs - unknown param");
}

void lfsr::check_symbol_size(int w) const {
  if (w < 1) throw sim_exception("lfsr.set_symbol_size - not in range [1..inf]", w);
}

void lfsr::adopt_symbol_size(int w, itpp::bvec& zeros) noexcept {
  swap_storage(output, zeros);
  symbol_size = w;
}

void lfsr::set_symbol_size(int w) {
  check_symbol_size(w);
  itpp::bvec zeros = zero_bits(w);
  adopt_symbol_size(w, zeros);
}

void lfsr::set_output(const itpp::bvec& v) { assign_storage(output, v); }

void lfsr::set_reset_state(const itpp::bvec& v) {
  if (v.size() != get_length()) throw sim_exception("lfsr.set_reset_state - bad size", v.size());
  reset_state = v;
}

void lfsr::load_state(const itpp::bvec& v) {
  // IT++ asserts this itself; checked here too so no build of the library can take it.
  if (v.size() != get_length()) raise_itpp_error("LFSR::set_state(): dimension mismatch");
  set_state(v);
}

itpp::bvec lfsr::get_state() {
  itpp::bvec s = itpp::LFSR::get_state();
  return reverse_flag ? itpp::reverse(s) : s;
}

void lfsr::clock() {
  output.set_size(symbol_size);
  for (int k = 0; k < symbol_size; ++k) output(k) = itpp::LFSR::shift();
}

void lfsr::output_row(itpp::bvec& row) const {
  const int n = output.size();
  row.set_size(n);
  for (int k = 0; k < n; ++k) row(k) = reverse_flag ? output(n - 1 - k) : output(k);
}

itpp::bmat lfsr::generate(const itpp::bvec& ce) {
  if (!fits_element_count(ce.size(), symbol_size))
    throw sim_exception("lfsr::generate - ce.size * symbol_size > 2^31-1", ce.size());
  itpp::bmat y(ce.size(), symbol_size);
  itpp::bvec row;
  for (int i = 0; i < ce.size(); ++i) {
    if (ce(i) == itpp::bin(1)) clock();
    output_row(row);
    SCI::set_output_row(y, i, row);
  }
  return y;
}

}  // namespace SIM
