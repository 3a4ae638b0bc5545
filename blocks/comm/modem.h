#ifndef TANDREL_BLOCKS_COMM_MODEM_H
#define TANDREL_BLOCKS_COMM_MODEM_H

// QAM, PSK and PAM symbol modulators and demodulators. The constellation and the
// nearest-point decision are IT++'s; the models add the size with its default scale, the
// amplitude scale and the held output.

#include <complex>
#include <vector>

#include <itpp/itcomm.h>

#include "blocks/comm/nearest_point.h"
#include "framework/errors.h"
#include "framework/wrapper_support.h"

namespace SIM {

// The texts of one model; the family structs below hold one set per direction.
struct modem_texts {
  const char* bad_size;
  const char* ce_size;
  const char* no_size;
  const char* no_scale;
  const char* not_ready;
};

struct qam_family {
  static const modem_texts mod, dem;
  static double default_scale(int M);
};
struct psk_family {
  static const modem_texts mod, dem;
  static double default_scale(int M);
};
struct pam_family {
  static const modem_texts mod, dem;
  static double default_scale(int M);
};

// What modulators and demodulators share: the size, the scale and the constellation's
// readiness. M and scale have no value until set; every use before that is refused.
template <class Constellation, class Family, bool Modulator>
class symbol_modem : public Constellation {
 public:
  void set_size(int m) {
    M = m;
    has_M = true;
    try {
      Constellation::set_M(m);
      scale = Family::default_scale(m);
    } catch (...) {
      // A refused set_M leaves IT++'s size out of step with its points (its size may now
      // exceed the points held, and the decision loop would read past them): rebuild the
      // constellation that was in force.
      if (ready) {
        try {
          Constellation::set_M(good_M);
        } catch (...) {
          ready = false;
        }
      }
      throw sim_exception(texts().bad_size, m);
    }
    good_M = m;
    ready = true;
    has_scale = true;
  }
  void set_scale(double s) {
    scale = s;
    has_scale = true;
  }
  int get_size() const {
    if (!has_M) throw sim_exception(texts().no_size);
    return M;
  }
  double get_scale() const {
    if (!has_scale) throw sim_exception(texts().no_scale);
    return scale;
  }

 protected:
  // An enabled clock needs a constellation and a scale.
  void check_ready() const {
    if (!ready || !has_scale) throw sim_exception(texts().not_ready);
  }

  int M = 0;
  double scale = 0.0;
  bool has_M = false;
  bool has_scale = false;
  bool ready = false;  // IT++ holds a constellation of good_M points
  int good_M = 0;

  static const modem_texts& texts() { return Modulator ? Family::mod : Family::dem; }
};

// Modulator: index in, scaled constellation point out. T is the sample kind.
template <class Constellation, class Family, class T>
class symbol_mod : public symbol_modem<Constellation, Family, true> {
  using base = symbol_modem<Constellation, Family, true>;

 public:
  symbol_mod() : index(1), point(1) {}

  void set_output(T v) { output = v; }
  T get_output() const { return output; }

  // One enabled sample: the held output becomes the scaled point of symbol x.
  T step(int x) {
    this->check_ready();
    // Debian's IT++ does not range-check the index; fail the way its check would.
    if (x < 0 || x >= this->get_M()) raise_itpp_error("Modulator<T>::modulate(): symbol index out of range");
    index(0) = x;
    this->modulate(index, point);
    output = this->scale * point(0);
    return output;
  }

  itpp::Vec<T> process(const itpp::bvec& ce, const itpp::ivec& x) {
    if (x.size() != ce.size()) throw sim_exception(Family::mod.ce_size, x.size());
    return SCI::run_clocked(ce, output, [&](int i) { return step(x(i)); });
  }

 protected:
  T output = T();

 private:
  // One-element buffers for IT++, so that a call allocates nothing per sample.
  itpp::ivec index;
  itpp::Vec<T> point;
};

// Demodulator: sample in, index of the nearest point out. The decision is IT++'s; a quick
// search settles every sample whose nearest point leaves no doubt, IT++ itself the rest.
template <class Constellation, class Family, class T>
class symbol_dem : public symbol_modem<Constellation, Family, false> {
  using base = symbol_modem<Constellation, Family, false>;

 public:
  symbol_dem() : sample(1), index(1) {}

  void set_size(int m) {
    base::set_size(m);
    try {
      const itpp::Vec<T>& points = this->symbols;
      std::vector<double> re(static_cast<std::size_t>(points.size())), im(re.size());
      for (int j = 0; j < points.size(); ++j) {
        re[j] = std::real(points._data()[j]);
        im[j] = std::imag(points._data()[j]);
      }
      quick.build(re.data(), im.data(), points.size());
    } catch (...) {
      quick.clear();  // IT++ then decides every sample: slower, the same decisions
    }
  }

  void set_output(int v) { output = v; }
  int get_output() const { return output; }

  // One enabled sample: the held output becomes the decided index of x / scale.
  int step(T x) {
    this->check_ready();
    const T r = x / this->scale;
    int decided = quick.find(std::real(r), std::imag(r));
    if (decided < 0) {
      sample(0) = r;
      this->demodulate(sample, index);
      decided = index(0);
    }
    output = decided;
    return output;
  }

  itpp::ivec process(const itpp::bvec& ce, const itpp::Vec<T>& x) {
    if (x.size() != ce.size()) throw sim_exception(Family::dem.ce_size, x.size());
    const T* in = x._data();
    return SCI::run_clocked(ce, output, [&](int i) { return step(in[i]); });
  }

 protected:
  int output = 0;

 private:
  itpp::Vec<T> sample;
  itpp::ivec index;
  nearest_point quick;  // the points of the constellation in force
};

class qam_mod : public symbol_mod<itpp::QAM, qam_family, std::complex<double>> {};
class qam_dem : public symbol_dem<itpp::QAM, qam_family, std::complex<double>> {};
class psk_mod : public symbol_mod<itpp::PSK, psk_family, std::complex<double>> {};
class psk_dem : public symbol_dem<itpp::PSK, psk_family, std::complex<double>> {};
class pam_mod : public symbol_mod<itpp::PAM, pam_family, double> {};
class pam_dem : public symbol_dem<itpp::PAM, pam_family, double> {};

}  // namespace SIM

#endif
