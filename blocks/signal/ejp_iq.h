#ifndef TANDREL_BLOCKS_SIGNAL_EJP_IQ_H
#define TANDREL_BLOCKS_SIGNAL_EJP_IQ_H

// Complex exponential of a phase in cycles, and conversions between polar rows
// [amplitude, phase in radians] and complex I/Q samples.

#include <complex>

#include <itpp/itbase.h>

namespace SIM {

class ejp {
 public:
  void set_output(std::complex<double> v) { y = v; }
  std::complex<double> get_output() const { return y; }
  itpp::cvec process(const itpp::bvec& ce, const itpp::vec& x);

 private:
  std::complex<double> y{1.0, 0.0};  // exp(j*0)
};

class ap2iq {
 public:
  void set_output(std::complex<double> v) { y = v; }
  std::complex<double> get_output() const { return y; }
  itpp::cvec process(const itpp::bvec& ce, const itpp::mat& x);

 private:
  std::complex<double> y{0.0, 0.0};
};

class iq2ap {
 public:
  iq2ap();
  // Any length is stored; process refuses to run on a held row that is not 2 long.
  void set_output(const itpp::vec& v) { y = v; }
  itpp::vec get_output() const { return y; }
  itpp::mat process(const itpp::bvec& ce, const itpp::cvec& x);

 private:
  itpp::vec y;
};

}  // namespace SIM

#endif
