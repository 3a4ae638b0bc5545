#ifndef TANDREL_BLOCKS_SIGNAL_WGN_H
#define TANDREL_BLOCKS_SIGNAL_WGN_H

// White Gaussian noise sources: real, and complex with the power split over both parts.

#include <complex>

#include <itpp/itbase.h>

namespace SIM {

class wgn {
 public:
  wgn() = default;
  void set_sigma(double s) { sigma = s; }
  void set_mean(double m) { mean = m; }
  void set_output(double v) { y = v; }
  double get_sigma() const { return sigma; }
  double get_mean() const { return mean; }
  double get_output() const { return y; }
  // One draw per enabled clock; disabled clocks repeat the held sample and draw nothing.
  itpp::vec generate(const itpp::bvec& ce);

 private:
  double y = 0.0;
  double sigma = 1.0;
  double mean = 0.0;
};

class wgn_x {
 public:
  wgn_x() = default;
  void set_sigma(double s) { sigma = s; }
  void set_mean(std::complex<double> m) { mean = m; }
  void set_output(std::complex<double> v) { y = v; }
  double get_sigma() const { return sigma; }
  std::complex<double> get_mean() const { return mean; }
  std::complex<double> get_output() const { return y; }
  // Two draws per enabled clock: the second feeds the real part, the first the imaginary.
  itpp::cvec generate(const itpp::bvec& ce);

 private:
  std::complex<double> y{0.0, 0.0};
  double sigma = 1.0;
  std::complex<double> mean{0.0, 0.0};
};

}  // namespace SIM

#endif
