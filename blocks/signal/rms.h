#ifndef TANDREL_BLOCKS_SIGNAL_RMS_H
#define TANDREL_BLOCKS_SIGNAL_RMS_H

// RMS meters: the square root of a moving average of squares over the last N enabled samples.

#include <cmath>
#include <complex>

#include "blocks/signal/fir.h"

namespace SIM {

inline double squared(double x) { return x * x; }
inline double squared(std::complex<double> x) { return x.real() * x.real() + x.imag() * x.imag(); }

template <class T>
class rms_model {
 public:
  using input_type = itpp::Vec<T>;

  void set_size(int n) {
    if (n <= 0) throw sim_exception("rms::set_size N = ", N);
    itpp::vec taps(n);
    taps = 1.0 / n * 1.0;
    filter.set_taps(taps);
    filter.reset();
    N = n;
  }
  void set_output(double v) { y = v; }
  int get_size() const { return N; }
  double get_output() const { return y; }

  itpp::vec process(const itpp::bvec& ce, const input_type& x) {
    if (ce.size() != x.size()) throw sim_exception("rms::process() - ce.size <> x.size", x.size());
    // The squares of the enabled samples go through the filter in one call; the meter holds its
    // own output apart from the filter's.
    itpp::vec squares(ce.size());
    for (int i = 0; i < ce.size(); ++i) squares(i) = ce(i) == itpp::bin(1) ? squared(x(i)) : 0.0;
    const itpp::vec means = filter.process(ce, squares);
    return SCI::run_clocked(ce, y, [&](int i) { return std::sqrt(std::fabs(means(i))); });
  }

 protected:
  double y = 0.0;
  int N = 0;
  fir filter;
};

class rms : public rms_model<double> {};
class rms_x : public rms_model<std::complex<double>> {};

}  // namespace SIM

#endif
