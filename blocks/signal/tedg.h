#ifndef TANDREL_BLOCKS_SIGNAL_TEDG_H
#define TANDREL_BLOCKS_SIGNAL_TEDG_H

// Timing-error detector over the last three complex samples, each axis on its own.

#include <complex>

#include <itpp/itbase.h>

namespace SIM {

class tedg_x {
 public:
  tedg_x();

  // 0 Gardner, 1 zero crossing, 2 quantised zero crossing.
  void set_mode(int m);
  // Any value, zero and negative ones included.
  void set_quant(double q) { quant = q; }
  void set_output(std::complex<double> v) { y = v; }
  int get_mode() const { return mode; }
  double get_quant() const { return quant; }
  std::complex<double> get_output() const { return y; }

  // Rows of ceio: column 0 shifts x(i) in, column 1 computes a new error.
  itpp::cvec process(const itpp::bmat& ceio, const itpp::cvec& x);

 protected:
  // The error of one axis; a0 newest, a2 oldest.
  double axis_error(double a0, double a1, double a2) const;

  std::complex<double> x0;
  std::complex<double> x1;
  std::complex<double> x2;
  std::complex<double> y;
  int mode;
  double quant;
};

}  // namespace SIM

#endif
