#include "blocks/signal/ejp_iq.h"

#include <cmath>

#include "framework/errors.h"
#include "framework/wrapper_support.h"

namespace SIM {

itpp::cvec ejp::process(const itpp::bvec& ce, const itpp::vec& x) {
  if (ce.size() != x.size()) throw sim_exception("ejp::process - ce.size <> x.size()", x.size());
  const double* phase = x._data();
  return SCI::run_clocked(ce, y, [&](int i) {
    double a = phase[i] * 6.283185307179586;
    return std::complex<double>(std::cos(a), std::sin(a));
  });
}

itpp::cvec ap2iq::process(const itpp::bvec& ce, const itpp::mat& x) {
  if (x.rows() != ce.size()) throw sim_exception("ap2iq::process - ce.size <> x.rows()", x.rows());
  // IT++ keeps no column count for a matrix without rows, so an empty stream passes.
  if (x.rows() > 0 && x.cols() != 2) throw sim_exception("ap2iq::process - x.cols <> 2", x.cols());
  const double* amplitudes = x._data();
  const double* phases = amplitudes + x.rows();
  return SCI::run_clocked(ce, y, [&](int i) {
    double amplitude = amplitudes[i], phase = phases[i];
    return std::complex<double>(amplitude * std::cos(phase), amplitude * std::sin(phase));
  });
}

iq2ap::iq2ap() : y(itpp::zeros(2)) {}

itpp::mat iq2ap::process(const itpp::bvec& ce, const itpp::cvec& x) {
  if (ce.size() != x.size()) throw sim_exception("iq2ap::process - ce.size <> x.size()", x.size());
  // A held row of another length (set through set_output) fails at the first row: an
  // enabled row cannot write y(1), a disabled one cannot copy y into a 2-column row.
  // Checked before any write, so y is never left half overwritten.
  if (ce.size() > 0 && y.size() != 2) {
    if (ce(0) == itpp::bin(1) && y.size() < 2) raise_itpp_error("Vec<>::operator(): Index out of range");
    raise_itpp_error("Mat<>::set_row(): Wrong size of input vector");
  }
  const std::complex<double>* in = x._data();
  double* row = y._data();
  return SCI::run_clocked_rows(ce, 2, y, [&](int i) -> const itpp::vec& {
    row[0] = std::hypot(in[i].real(), in[i].imag());
    row[1] = std::atan2(in[i].imag(), in[i].real());
    return y;
  });
}

}  // namespace SIM
