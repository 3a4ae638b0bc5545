#include "blocks/signal/nco_vco.h"

#include <cmath>

#include "framework/errors.h"
#include "framework/wrapper_support.h"

namespace SIM {

namespace {

// vco's clamp: 1 - 2^-52, one step further below 1 than the largest double under 1.
constexpr double C = 1.0 - 0x1p-52;

std::int64_t counts_per_cycle(int n) { return static_cast<std::int64_t>(std::ldexp(1.0, n)); }

// A NaN passes neither clamp and would reach the accumulator (undefined as an integer,
// sticky as a double). Refused before anything changes; info is the sample's index.
void refuse_nan_increment(const itpp::bvec& ce, const itpp::vec& x, const char* msg) {
  const itpp::bin* clock = ce._data();
  const double* in = x._data();
  for (int i = 0; i < ce.size(); ++i)
    if (SCI::bit_is_set(clock[i]) && std::isnan(in[i])) throw sim_exception(msg, i);
}

itpp::vec zero_row() { return itpp::zeros(2); }

}  // namespace

nco::nco() : N(31), M(counts_per_cycle(31)), acc(0), y(zero_row()) {}

void nco::set_N(int n) {
  if (n < 1 || n > 62) throw sim_exception("nco::set_N - invalid N ", n);
  N = n;
  M = counts_per_cycle(n);
}

void nco::set_acc(double v) {
  if (std::isnan(v)) throw sim_exception("nco::set_acc - invalid phase ");
  if (v >= 1)
    acc = M - 1;
  else if (v <= -1)
    acc = -M;
  else
    acc = static_cast<std::int64_t>(static_cast<double>(M) * v);
}

void nco::set_output(const itpp::vec& v) {
  if (v.size() != 2) throw sim_exception("nco::set_output - invalid size ", v.size());
  y = v;
}

double nco::get_acc() const { return static_cast<double>(acc) / static_cast<double>(M); }

itpp::mat nco::process(const itpp::bvec& ce, const itpp::vec& x) {
  if (ce.size() != x.size()) throw sim_exception("nco::process - ce.size <> x.size()", x.size());
  refuse_nan_increment(ce, x, "nco::process - invalid x ");
  // The step updates y in place and hands it back, so no sample allocates.
  // y is the held row; the step writes it in place through its data pointer.
  const double* in = x._data();
  double* row = y._data();
  return SCI::run_clocked_rows(ce, 2, y, [&](int i) -> const itpp::vec& {
    std::int64_t inc;
    if (in[i] >= 1)
      inc = M - 1;
    else if (in[i] <= -1)
      inc = 1 - M;
    else
      inc = static_cast<std::int64_t>(static_cast<double>(M) * in[i]);
    acc += inc;
    double w = 0;
    if (acc >= M) {
      acc -= M;
      w = 1;
    } else if (acc <= -M) {
      acc += M;
      w = -1;
    }
    row[0] = w;
    row[1] = static_cast<double>(acc) / static_cast<double>(M);
    return y;
  });
}

vco::vco() : y(zero_row()), acc(0.0) {}

void vco::set_acc(double v) {
  if (std::isnan(v)) throw sim_exception("vco::set_acc - invalid phase ");
  if (v >= 1)
    acc = C;
  else if (v <= -1)
    acc = -C;
  else
    acc = v;
}

void vco::set_output(const itpp::vec& v) {
  if (v.size() != 2) throw sim_exception("vco::set_output - invalid size ", v.size());
  y = v;
}

itpp::mat vco::process(const itpp::bvec& ce, const itpp::vec& x) {
  if (ce.size() != x.size()) throw sim_exception("vco::process - ce.size <> x.size()", x.size());
  refuse_nan_increment(ce, x, "vco::process - invalid x ");
  const double* in = x._data();
  double* row = y._data();
  return SCI::run_clocked_rows(ce, 2, y, [&](int i) -> const itpp::vec& {
    double inc;
    if (in[i] >= 1)
      inc = C;
    else if (in[i] <= -1)
      inc = -C;
    else
      inc = in[i];
    acc = inc + acc;
    double w = 0;
    if (acc >= 1) {
      acc = acc - 1;
      w = 1;
    } else if (acc <= -1) {
      acc = acc + 1;
      w = -1;
    }
    row[0] = w;
    row[1] = acc;
    return y;
  });
}

}  // namespace SIM
