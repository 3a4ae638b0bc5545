#ifndef TANDREL_BLOCKS_SIGNAL_FIR_H
#define TANDREL_BLOCKS_SIGNAL_FIR_H

// FIR filters: the base template SPUC::fir<T> and the clocked models SIM::fir (real) and
// SIM::fir_x (complex), which the up-sampling filters, RMS meters and decimator cells reuse.

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include <itpp/itbase.h>

#include "blocks/signal/fir_kernels.h"
#include "framework/errors.h"
#include "framework/wrapper_support.h"

namespace SPUC {

// Enabled samples filtered per pass of the sum kernels: the history holds the delay line and
// one block of new samples, so its size does not depend on the length of a call.
constexpr int fir_block = 512;

// How a sample is kept: as planes of doubles, the parts of a complex sample apart, so the
// kernels read contiguous lanes. Plane p of an array of planes of length len starts at p * len.
template <class T>
struct sample_planes {
  static constexpr int count = 1;
  static void put(double* a, std::size_t, std::size_t i, double v) { a[i] = v; }
  static double get(const double* a, std::size_t, std::size_t i) { return a[i]; }
};
template <>
struct sample_planes<std::complex<double>> {
  static constexpr int count = 2;
  static void put(double* a, std::size_t len, std::size_t i, std::complex<double> v) {
    a[i] = v.real();
    a[len + i] = v.imag();
  }
  static std::complex<double> get(const double* a, std::size_t len, std::size_t i) { return {a[i], a[len + i]}; }
};

// Alloc supplies the storage; tests give one that refuses on purpose.
template <class T, class Alloc = std::allocator<T>>
class fir {
 public:
  fir() = default;

  void set_size(int n) {
    if (n <= 0) throw sim_exception("fir.set_size - size n<= 0", n);
    // All new storage first: a refused allocation must leave the old taps and delay line in force.
    storage fresh(n);
    store.swap(fresh);
    num_taps = n;
  }

  void set_taps(const itpp::Vec<T>& v) {
    set_size(v.size());
    for (int k = 0; k < num_taps; ++k) planes::put(store.taps.data(), num_taps, k, v(k));
  }

  int size() const { return num_taps; }

  itpp::Vec<T> get_taps() const {
    itpp::Vec<T> v(num_taps);
    for (int k = 0; k < num_taps; ++k) v(k) = planes::get(store.taps.data(), num_taps, k);
    return v;
  }

  void reset() {
    for (int p = 0; p < planes::count; ++p) std::fill_n(store.hist.data() + p * history_length(), num_taps, 0.0);
    sum = T(0);
  }

  // One input sample. Without taps there is no delay line to write into: refused, nothing
  // touched.
  T step(T x) {
    if (num_taps == 0) throw sim_exception("fir.step - no taps", 0);
    planes::put(new_samples(), history_length(), 0, x);
    filter_new(1);
    return sum;
  }

 protected:
  using planes = sample_planes<T>;

  // The history, per plane: the delay line oldest first (its last element is state[0], the
  // newest sample), then room for one block of new samples.
  std::size_t history_length() const { return static_cast<std::size_t>(num_taps) + fir_block; }

  T state_at(int k) const { return planes::get(store.hist.data(), history_length(), num_taps - 1 - k); }
  void set_state_at(int k, T v) { planes::put(store.hist.data(), history_length(), num_taps - 1 - k, v); }

  // Room for the new samples of a block (sample j of plane p at [p * history_length() + j]),
  // and the outputs of the block last filtered (output j of plane p at [p * fir_block + j]).
  double* new_samples() { return store.hist.data() + num_taps; }
  const double* outputs() const { return store.out.data(); }

  // Filters the first count new samples, each output a step in the specified order, and
  // moves the delay line on past them.
  void filter_new(int count) {
    const std::size_t len = history_length();
    double* hist = store.hist.data();
    const double* taps = store.taps.data();
    double* out = store.out.data();
    const double* x = hist + num_taps;
    if constexpr (planes::count == 1) {
      active_fir_kernels().real(taps, num_taps, x, count, out);
    } else {
      active_fir_kernels().complex(taps, taps + num_taps, num_taps, x, x + len, count, out, out + fir_block);
    }
    for (int p = 0; p < planes::count; ++p)
      std::memmove(hist + p * len, hist + p * len + count, static_cast<std::size_t>(num_taps) * sizeof(double));
    sum = planes::get(out, fir_block, count - 1);
  }

  struct storage {
    using plane_alloc = typename std::allocator_traits<Alloc>::template rebind_alloc<double>;
    storage() = default;
    explicit storage(int n)
        : taps(planes::count * static_cast<std::size_t>(n)),
          hist(planes::count * (static_cast<std::size_t>(n) + fir_block)),
          out(planes::count * static_cast<std::size_t>(fir_block)) {}
    void swap(storage& other) noexcept {
      taps.swap(other.taps);
      hist.swap(other.hist);
      out.swap(other.out);
    }
    std::vector<double, plane_alloc> taps;  // taps[0] weights the newest sample
    std::vector<double, plane_alloc> hist;
    std::vector<double, plane_alloc> out;
  };

  int num_taps = 0;
  storage store;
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
    for (int k = 0; k < this->num_taps; ++k) this->set_state_at(k, v(k));
  }
  vector_type get_state() const {
    vector_type v(this->num_taps);
    for (int k = 0; k < this->num_taps; ++k) v(k) = this->state_at(k);
    return v;
  }
  void set_output(T v) { y = v; }
  T get_output() const { return y; }

  // Refuses, before anything changes, a call that would step a filter without taps.
  void require_taps_for(int enabled_steps) const {
    if (enabled_steps > 0 && this->num_taps == 0) throw sim_exception("fir.step - no taps", 0);
  }

  vector_type process(const itpp::bvec& ce, const vector_type& x) {
    if (ce.size() != x.size()) throw sim_exception(fir_texts<T>::process, x.size());
    if (this->num_taps == 0) require_taps_for(count_enabled(ce));
    using planes = typename SPUC::fir<T>::planes;
    const int n = ce.size();
    vector_type r(n);
    const itpp::bin* clock = ce._data();
    const T* in = x._data();
    T* out = r._data();
    double* const fresh = this->new_samples();
    const std::size_t len = this->history_length();
    const double* const outputs = this->outputs();
    const itpp::bin on(1);
    T held = y;
    for (int row = 0; row < n;) {
      // The enabled samples of the next rows, up to a block, go through the kernel together;
      // then every row of the stretch takes the held output.
      const int first = row;
      int count = 0;
      for (; row < n && count < SPUC::fir_block; ++row)
        if (clock[row] == on) planes::put(fresh, len, count++, in[row]);
      if (count > 0) this->filter_new(count);
      for (int i = first, j = 0; i < row; ++i) {
        if (clock[i] == on) held = planes::get(outputs, SPUC::fir_block, j++);
        out[i] = held;
      }
    }
    y = held;
    return r;
  }

 protected:
  T y = T(0);
};

class fir : public fir_model<double> {};
class fir_x : public fir_model<std::complex<double>> {};

}  // namespace SIM

#endif
