#ifndef TANDREL_BLOCKS_SIGNAL_AMP_MIX_H
#define TANDREL_BLOCKS_SIGNAL_AMP_MIX_H

// Gain-and-offset stages and mixers, real and complex: one sample per clock, held output.

#include <complex>

#include <itpp/itbase.h>

namespace SIM {

// y = gain * x + offset. T is double (amp) or std::complex<double> (amp_x).
template <class T>
class gain_offset_stage {
 public:
  void set_gain(T g) { gain = g; }
  void set_offset(T o) { offset = o; }
  void set_output(T v) { y = v; }
  T get_gain() const { return gain; }
  T get_offset() const { return offset; }
  T get_output() const { return y; }
  itpp::Vec<T> process(const itpp::bvec& ce, const itpp::Vec<T>& x);

 private:
  T y = T(0.0);
  T gain = T(1.0);
  T offset = T(0.0);
};

// y = product of the two columns of x's row. T as above (mix, mix_x).
template <class T>
class two_signal_mixer {
 public:
  void set_output(T v) { y = v; }
  T get_output() const { return y; }
  itpp::Vec<T> process(const itpp::bvec& ce, const itpp::Mat<T>& x);

 private:
  T y = T(0.0);
};

using amp = gain_offset_stage<double>;
using amp_x = gain_offset_stage<std::complex<double>>;
using mix = two_signal_mixer<double>;
using mix_x = two_signal_mixer<std::complex<double>>;

extern template class gain_offset_stage<double>;
extern template class gain_offset_stage<std::complex<double>>;
extern template class two_signal_mixer<double>;
extern template class two_signal_mixer<std::complex<double>>;

}  // namespace SIM

#endif
