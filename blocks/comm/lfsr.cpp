#include "blocks/comm/lfsr.h"

#include <cstring>

#include "blocks/comm/bit_storage.h"
#include "framework/array_copy.h"

namespace SIM {

using SCI::bit_bytes;
using SCI::bit_is_set;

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
  const int n = p.size() - 1;
  bit_window reg = bit_window::zeros(n);
  reg.assign(bit_bytes(start._data()));
  // IT++'s next bit: the register's elements k where p(k + 1) is 1, summed over GF(2); p(0)
  // plays no part.
  std::vector<int> t;
  for (int k = 0; k < n; ++k)
    if (bit_is_set(p(k + 1))) t.push_back(k);
  itpp::bvec copy = zero_bits(n);
  swap_storage(static_cast<itpp::LFSR&>(*this), fresh);
  swap_storage(reset_state, start);
  swap_storage(poly, stored);
  shifter.swap(reg);
  taps.swap(t);
  swap_storage(register_copy, copy);
  register_behind = false;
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
  shifter.assign(bit_bytes(v._data()));
  register_behind = false;
}

void lfsr::load_bits(const unsigned char* bits) {
  shifter.assign(bits);
  register_behind = true;
}

void lfsr::sync_register() noexcept {
  if (!register_behind) return;
  // Same length as the register: IT++ copies without allocating.
  if (shifter.size() > 0)
    std::memcpy(bit_bytes(register_copy._data()), shifter.bits(), static_cast<std::size_t>(shifter.size()));
  set_state(register_copy);
  register_behind = false;
}

itpp::bvec lfsr::get_state() {
  itpp::bvec s = itpp::LFSR::get_state();
  return reverse_flag ? itpp::reverse(s) : s;
}

void lfsr::clock() {
  if (output.size() != symbol_size) output.set_size(symbol_size);
  unsigned char* out = bit_bytes(output._data());
  const int w = symbol_size;
  register_behind = true;
  if (shifter.size() == 0) {
    // No register (no polynomial yet): IT++ yields zeros and keeps nothing.
    std::memset(out, 0, static_cast<std::size_t>(w));
    return;
  }
  const int* t = taps.data();
  const int nt = static_cast<int>(taps.size());
  for (int k = 0; k < w; ++k) {
    const unsigned char* r = shifter.bits();
    unsigned char b = 0;
    for (int j = 0; j < nt; ++j) b ^= r[t[j]];
    *shifter.open_front(1) = b;
    out[k] = b;
  }
}

void lfsr::output_row(itpp::bvec& row) const {
  const int n = output.size();
  if (row.size() != n) row.set_size(n);
  const unsigned char* from = bit_bytes(output._data());
  unsigned char* to = bit_bytes(row._data());
  for (int k = 0; k < n; ++k) to[k] = reverse_flag ? from[n - 1 - k] : from[k];
}

itpp::bmat lfsr::generate(const itpp::bvec& ce) {
  if (!fits_element_count(ce.size(), symbol_size))
    throw sim_exception("lfsr::generate - ce.size * symbol_size > 2^31-1", ce.size());
  const int n = ce.size();
  const int w = symbol_size;
  const unsigned char* clock_on = bit_bytes(ce._data());
  // A row written before the first enabled clock holds the held output as it stands, which
  // must have W bits (IT++'s row check; Debian's IT++ does not check it).
  const void* first_on = n > 0 ? std::memchr(clock_on, 1, static_cast<std::size_t>(n)) : nullptr;
  if (first_on != clock_on && n > 0 && output.size() != w)
    raise_itpp_error("Mat<>::set_row(): Wrong size of input vector");
  itpp::bmat y;
  SCI::size_for_overwrite(y, n, w);
  register_sync sync(*this);
  // Matrices are column-major: element (i, k) of an n-row matrix is at i + k n.
  unsigned char* out = bit_bytes(y._data());
  for (int i = 0; i < n; ++i) {
    if (clock_on[i]) clock();
    const unsigned char* held = bit_bytes(output._data());
    for (int k = 0; k < w; ++k)
      out[i + static_cast<std::ptrdiff_t>(k) * n] = reverse_flag ? held[w - 1 - k] : held[k];
  }
  return y;
}

}  // namespace SIM
