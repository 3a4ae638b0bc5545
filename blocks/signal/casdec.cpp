#include "blocks/signal/casdec.h"

#include <cstdint>

#include "framework/array_copy.h"
#include "framework/values.h"

namespace SIM {

namespace {

// Rows of (value, clock as 1 + 0i or 0 + 0i): a stage's output and its output clock.
itpp::cmat value_clock_rows(const itpp::cvec& a, const itpp::bvec& k) {
  itpp::cmat y(a.size(), 2);
  for (int i = 0; i < a.size(); ++i) {
    y(i, 0) = a(i);
    y(i, 1) = std::complex<double>(k(i) == itpp::bin(1) ? 1.0 : 0.0, 0.0);
  }
  return y;
}

// 2^b as a wide integer, so that orders near the int range compare without overflow.
bool is_power(int value, int b) { return static_cast<std::int64_t>(value) == (std::int64_t{1} << b); }

}  // namespace

void dec_cell_x::reset() {
  cnt.reset();
  filter.reset();
}

itpp::cmat dec_cell_x::process(const itpp::bvec& ce, const itpp::cvec& x) {
  const itpp::cvec a = filter.process(ce, x);
  return value_clock_rows(a, cnt.generate(ce));
}

void casdec_x::set_decimator_order(int order) {
  const int b = itpp::levels2bits(order);
  if (!is_power(order, b)) throw sim_exception("casdec_x.set_decimator_order:: order is not a power of 2", order);
  cells.resize(b);
  N = b;
  R = N;
}

void casdec_x::set_decimator_rate(int rate) {
  const int c = itpp::levels2bits(rate);
  if (!is_power(rate, c)) throw sim_exception("casdec_x.set_decimator_rate:: rate is not a power of 2", rate);
  if (c > N) throw sim_exception("casdec_x.set_decimator_rate:: rate must be in range [2..2^N]", c);
  R = c;
}

void casdec_x::set_taps(const itpp::cvec& v) {
  // Loaded into copies first: a refusal or a failed allocation in any cell changes none.
  std::vector<dec_cell_x> loaded(cells);
  for (dec_cell_x& cell : loaded) cell.set_taps(v);
  cells.swap(loaded);
}

void casdec_x::reset() {
  for (dec_cell_x& cell : cells) cell.reset();
}

itpp::cmat casdec_x::process(const itpp::bvec& ce, const itpp::cvec& x) {
  if (ce.size() != x.size()) throw sim_exception("casdec_x::process - ce.size <> x.size", x.size());
  // Two columns per row.
  if (!SCI::fits_element_count(ce.size(), 2))
    throw sim_exception("casdec_x::process - ce.size too large", ce.size());
  // An empty chunk is an empty (0x0) result; IT++ cannot take a column of it.
  if (ce.size() == 0) return itpp::cmat();
  // A cell without taps that would be clocked refuses the whole call before any cell moves.
  int enabled = count_enabled(ce);
  for (int f = 0; f < R; ++f) {
    cells[f].require_taps_for(enabled);
    enabled = cells[f].clocks_out(enabled);
  }

  itpp::cmat y = value_clock_rows(x, ce);
  itpp::cvec xs = x;
  itpp::bvec cs = ce;
  for (int f = 0; f < R; ++f) {
    y = cells[f].process(cs, xs);
    xs = y.get_col(0);
    for (int i = 0; i < cs.size(); ++i) cs(i) = SCI::to_bit(SCI::truncate_to_int(y(i, 1).real()));
  }
  return y;
}

}  // namespace SIM
