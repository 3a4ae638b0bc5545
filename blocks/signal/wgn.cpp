#include "blocks/signal/wgn.h"

#include <cmath>

#include "framework/wrapper_support.h"

namespace SIM {

namespace {

// Computed at load time, not written as a literal: the quotient is one unit in the last
// place below the double nearest to sqrt(0.5), and the noise power depends on exactly it.
const double inv_sqrt2 = 1.0 / std::sqrt(2.0);

}  // namespace

// The draws come from IT++'s own per-thread sequence, which the blocks never seed; a
// generator object only names that sequence, so one per call serves every draw in it.
itpp::vec wgn::generate(const itpp::bvec& ce) {
  itpp::Normal_RNG normal;
  return SCI::run_clocked(ce, y, [&](int) { return sigma * normal.sample() + mean; });
}

itpp::cvec wgn_x::generate(const itpp::bvec& ce) {
  itpp::Normal_RNG normal;
  return SCI::run_clocked(ce, y, [&](int) {
    double d1 = normal.sample();
    double d2 = normal.sample();
    double k = sigma * inv_sqrt2;
    return std::complex<double>(mean.real() + k * d2, mean.imag() + k * d1);
  });
}

}  // namespace SIM
