#ifndef TANDREL_BLOCKS_SIGNAL_FIR_H
#define TANDREL_BLOCKS_SIGNAL_FIR_H

// FIR filters: the base template SPUC::fir<T> and the clocked models SIM::fir (real) and
// SIM::fir_x (complex), which the up-sampling filters, RMS meters and decimator cells reuse.

#include <complex>
#include <memory>
#include <vector>

#include <itpp/itbase.h>

#include "framework/errors.h"
#include "framework/wrapper_support.h"

namespace SPUC {

// Products in the filter sum, written out so the summation is the same on every compiler
// and library: the complex product is formed part by part, each part rounded before the add.
inline double fir_product(double t, double s) { return t * s; }
inline std::complex<double> fir_product(std::complex<double> t, std::complex<double> s) {
  return {s.real() * t.real() - s.imag() * t.imag(), s.real() * t.imag() + s.imag() * t.real()};
}

// Alloc supplies the storage; tests give one that refuses on purpose.
template <class T, class Alloc = std::allocator<T>>
class fir {
 public:
  fir() = default;

  void set_size(int n) {
    if (n <= 0) throw sim_exception("fir.set_size - size n<= 0", n);
    // Both arrays first: a refused allocation must leave the old taps and delay line in force.
    std::vector<T, Alloc> fresh_taps(n), fresh_state(n);
    taps.swap(fresh_taps);
    state.swap(fresh_state);
    num_taps = n;
  }

  void set_taps(const itpp::Vec<T>& v) {
    set_size(v.size());
    for (int k = 0; k < num_taps; ++k) taps[k] = v(k);
  }

  int size() const { return num_taps; }

  itpp::Vec<T> get_taps() const { return to_vec(taps); }

  void reset() {
    for (T& s : state) s = T(0);
    sum = T(0);
  }

  // One input sample. Without taps there is no delay line to write into: refused, nothing
  // touched.
  T step(T x) {
    if (num_taps == 0) throw sim_exception("fir.step - no taps", 0);
    for (int k = num_taps - 1; k >= 1; --k) state[k] = state[k - 1];
    state[0] = x;
    T acc = T(0);
    for (int k = 0; k < num_taps; ++k) acc = acc + fir_product(taps[k], state[k]);
    sum = acc;
    return sum;
  }

 protected:
  static itpp::Vec<T> to_vec(const std::vector<T, Alloc>& a) {
    itpp::Vec<T> v(static_cast<int>(a.size()));
    for (int k = 0; k < v.size(); ++k) v(k) = a[k];
    return v;
  }

  int num_taps = 0;
  std::vector<T, Alloc> taps;   // taps[0] weights the newest sample
  std::vector<T, Alloc> state;  // state[0] is the newest sample
  T sum = T(0);
};

}  // namespace SPUC

namespace SIM {

// Counts the enabled clocks of ce.
int count_enabled(const itpp::bvec& ce);

template <class T>
struct fir_texts;
template <>
struct fir_texts<double> {
  static constexpr const char* set_state = "fir::set_state v.lenght <> fir.size()";
  static constexpr const char* process = "fir::process - ce.size <> x.size";
};
template <>
struct fir_texts<std::complex<double>> {
  static constexpr const char* set_state = "fir_x::set_state v.lenght <> fir_x.size()";
  static constexpr const char* process = "fir_x::process - ce.size <> x.size";
};

// The clocked filter shared by both sample types: a held output over SPUC::fir<T>.
template <class T>
class fir_model : public SPUC::fir<T> {
 public:
  using sample_type = T;
  using vector_type = itpp::Vec<T>;

  void set_state(const vector_type& v) {
    if (v.size() != this->num_taps) throw sim_exception(fir_texts<T>::set_state, v.size());
    for (int k = 0; k < this->num_taps; ++k) this->state[k] = v(k);
  }
  vector_type get_state() const { return this->to_vec(this->state); }
  void set_output(T v) { y = v; }
  T get_output() const { return y; }

  // One enabled sample: step and hold the result.
  T clocked_step(T x) {
    y = this->step(x);
    return y;
  }

  // Refuses, before anything changes, a call that would step a filter without taps.
  void require_taps_for(int enabled_steps) const {
    if (enabled_steps > 0 && this->num_taps == 0) throw sim_exception("fir.step - no taps", 0);
  }

  vector_type process(const itpp::bvec& ce, const vector_type& x) {
    if (ce.size() != x.size()) throw sim_exception(fir_texts<T>::process, x.size());
    require_taps_for(count_enabled(ce));
    return SCI::run_clocked(ce, y, [&](int i) { return this->step(x(i)); });
  }

 protected:
  T y = T(0);
};

class fir : public fir_model<double> {};
class fir_x : public fir_model<std::complex<double>> {};

}  // namespace SIM

#endif
