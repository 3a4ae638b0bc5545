#include "blocks/signal/wgn.h"

#include <cmath>

#include "framework/wrapper_support.h"

namespace SIM {

namespace {

// Computed at load time, not written as a literal: the quotient is one unit in the last
// place below the double nearest to sqrt(0.5), and the noise power depends on exactly it.
const double inv_sqrt2 = 1.0 / std::sqrt(2.0);

// A fresh generator per draw: the sequence is IT++'s own and the blocks never seed it.
double draw() { return itpp::Normal_RNG().sample(); }

}  // namespace

itpp::vec wgn::generate(const itpp::bvec& ce) {
  return SCI::run_clocked(ce, y, [this](int) { return sigma * draw() + mean; });
}

itpp::cvec wgn_x::generate(const itpp::bvec& ce) {
  return SCI::run_clocked(ce, y, [this](int) {
    double d1 = draw();
    double d2 = draw();
    double k = sigma * inv_sqrt2;
    return std::complex<double>(mean.real() + k * d2, mean.imag() + k * d1);
  });
}

}  // namespace SIM
