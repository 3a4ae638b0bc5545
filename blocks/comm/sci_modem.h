#ifndef TANDREL_BLOCKS_COMM_SCI_MODEM_H
#define TANDREL_BLOCKS_COMM_SCI_MODEM_H

// Host-facing QAM, PSK and PAM modulators and demodulators.

#include "blocks/comm/modem.h"
#include "framework/wrapper_support.h"

namespace SCI {

// A wrapper's own code and texts.
struct modem_wrapper_texts {
  int type;
  const char* set_unknown;
  const char* get_unknown;
  const char* exec_unknown;
};

// Reading and returning the sample kinds: complex for QAM and PSK, real for PAM.
inline void read_sample(sci_var* v, std::complex<double>& out) { out = v->get_complex(); }
inline void read_sample(sci_var* v, double& out) { out = v->get_double(); }
inline void read_samples(sci_var* v, itpp::cvec& out) { out = v->get_cvec(); }
inline void read_samples(sci_var* v, itpp::vec& out) { out = v->get_vec(); }

template <class Model, class T, const modem_wrapper_texts& W>
class sci_symbol_mod : public sci_base, public Model {
 public:
  // Both bases are polymorphic; the IT++ one wants a non-throwing destructor.
  ~sci_symbol_mod() noexcept override {}
  void set(int param, sci_var* v) override {
    switch (param) {
      case SCI_SIZE: this->set_size(v->get_int()); break;
      case SCI_OUTPUT: { T o; read_sample(v, o); this->set_output(o); } break;
      case SCI_SCALE: this->set_scale(v->get_double()); break;
      default: refuse_code(W.set_unknown);
    }
  }
  sci_var* get(int param) override {
    switch (param) {
      case SCI_TYPE: return new_int(W.type);
      case SCI_SIZE: return new_int(this->get_size());
      case SCI_OUTPUT: return new_sample(this->get_output());
      case SCI_SCALE: return new_double(this->get_scale());
      default: refuse_code(W.get_unknown);
    }
  }
  void exec(int) override { refuse_code(W.exec_unknown); }
  sci_var* proc(sci_var* ce, sci_var* x) override {
    const itpp::bvec c = ce->get_bvec();
    return new_samples(this->process(c, x->get_ivec()));
  }

 private:
  static sci_var* new_sample(std::complex<double> v) { return new_complex(v); }
  static sci_var* new_sample(double v) { return new_double(v); }
  static sci_var* new_samples(const itpp::cvec& v) { return new_cvec(v); }
  static sci_var* new_samples(const itpp::vec& v) { return new_vec(v); }
};

template <class Model, class T, const modem_wrapper_texts& W>
class sci_symbol_dem : public sci_base, public Model {
 public:
  ~sci_symbol_dem() noexcept override {}
  void set(int param, sci_var* v) override {
    switch (param) {
      case SCI_SIZE: this->set_size(v->get_int()); break;
      case SCI_OUTPUT: this->set_output(v->get_int()); break;
      case SCI_SCALE: this->set_scale(v->get_double()); break;
      default: refuse_code(W.set_unknown);
    }
  }
  sci_var* get(int param) override {
    switch (param) {
      case SCI_TYPE: return new_int(W.type);
      case SCI_SIZE: return new_int(this->get_size());
      case SCI_OUTPUT: return new_int(this->get_output());
      case SCI_SCALE: return new_double(this->get_scale());
      default: refuse_code(W.get_unknown);
    }
  }
  void exec(int) override { refuse_code(W.exec_unknown); }
  sci_var* proc(sci_var* ce, sci_var* x) override {
    const itpp::bvec c = ce->get_bvec();
    itpp::Vec<T> samples;
    read_samples(x, samples);
    return new_ivec(this->process(c, samples));
  }
};

extern const modem_wrapper_texts qam_mod_texts, qam_dem_texts, psk_mod_texts, psk_dem_texts, pam_mod_texts,
    pam_dem_texts;

class sci_qam_mod : public sci_symbol_mod<SIM::qam_mod, std::complex<double>, qam_mod_texts> {};
class sci_qam_dem : public sci_symbol_dem<SIM::qam_dem, std::complex<double>, qam_dem_texts> {};
class sci_psk_mod : public sci_symbol_mod<SIM::psk_mod, std::complex<double>, psk_mod_texts> {};
class sci_psk_dem : public sci_symbol_dem<SIM::psk_dem, std::complex<double>, psk_dem_texts> {};
class sci_pam_mod : public sci_symbol_mod<SIM::pam_mod, double, pam_mod_texts> {};
class sci_pam_dem : public sci_symbol_dem<SIM::pam_dem, double, pam_dem_texts> {};

}  // namespace SCI

#endif
