#include "blocks/signal/amp_mix.h"

#include "framework/errors.h"
#include "framework/wrapper_support.h"

namespace SIM {

namespace {

double product(double a, double b) { return a * b; }

// Written out rather than std::complex's operator*, whose infinity/NaN recovery would
// change results that must follow the plain four-product form.
std::complex<double> product(std::complex<double> a, std::complex<double> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

template <class T> struct texts;
template <> struct texts<double> {
  static constexpr const char* amp_size = "amp::process - ce.size <> x.size()";
  static constexpr const char* mix_rows = "mix::process - ce.size <> x.rows()";
  static constexpr const char* mix_cols = "mix::process - x=[x1,x1] - x.cols()!=2";
};
template <> struct texts<std::complex<double>> {
  static constexpr const char* amp_size = "amp_x::process - ce.size <> x.size()";
  static constexpr const char* mix_rows = "mix_x::process - ce.size <> x.rows()";
  static constexpr const char* mix_cols = "mix_x::process - x=[x1,x1] - x.cols()!=2";
};

}  // namespace

template <class T>
itpp::Vec<T> gain_offset_stage<T>::process(const itpp::bvec& ce, const itpp::Vec<T>& x) {
  if (ce.size() != x.size()) throw sim_exception(texts<T>::amp_size, x.size());
  // Product first, then the offset; the sum is the same in either order.
  const T* in = x._data();
  const T g = gain, o = offset;  // by value: no output store can change them, so the loop vectorises
  return SCI::run_clocked(ce, y, [in, g, o](int i) { return o + product(g, in[i]); });
}

template <class T>
itpp::Vec<T> two_signal_mixer<T>::process(const itpp::bvec& ce, const itpp::Mat<T>& x) {
  if (x.rows() != ce.size()) throw sim_exception(texts<T>::mix_rows, x.rows());
  // IT++ keeps no column count for a matrix without rows, so an empty stream passes.
  if (x.rows() > 0 && x.cols() != 2) throw sim_exception(texts<T>::mix_cols, x.cols());
  // Column-major: the first signal's column, then the second's.
  const T* first = x._data();
  const T* second = first + x.rows();
  return SCI::run_clocked(ce, y, [&](int i) { return product(first[i], second[i]); });
}

template class gain_offset_stage<double>;
template class gain_offset_stage<std::complex<double>>;
template class two_signal_mixer<double>;
template class two_signal_mixer<std::complex<double>>;

}  // namespace SIM
