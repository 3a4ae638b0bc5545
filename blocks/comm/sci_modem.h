#ifndef TANDREL_BLOCKS_COMM_SCI_MODEM_H
#define TANDREL_BLOCKS_COMM_SCI_MODEM_H

// Host-facing QAM, PSK and PAM modulators and demodulators.

#include <utility>

#include "blocks/comm/modem.h"
#include "blocks/signal/sample_values.h"
#include "framework/wrapper_support.h"

namespace SCI {

// A wrapper's own code and texts.
struct modem_wrapper_texts {
  int type;
  const char* set_unknown;
  const char* get_unknown;
  const char* exec_unknown;
};

// Symbol indices, beside the sample kinds that sample_values.h reads and returns.
template <>
inline int read_as<int>(const sci_var& v) { return v.get_int(); }
template <>
inline itpp::ivec read_as<itpp::ivec>(const sci_var& v) { return v.get_ivec(); }
inline sci_var* new_value(int v) { return new_int(v); }
inline sci_var* new_value(const itpp::ivec& v) { return new_ivec(v); }
inline sci_var* new_value(itpp::ivec&& v) { return new_ivec(std::move(v)); }

// A modulator reads indices (In = ivec) and a demodulator samples; the held output has the
// kind of one result element.
template <class Model, class In, const modem_wrapper_texts& W>
class sci_symbol_modem : public sci_base, public Model {
  using held = decltype(std::declval<const Model&>().get_output());

 public:
  // Both bases are polymorphic; the IT++ one wants a non-throwing destructor.
  ~sci_symbol_modem() noexcept override {}
  void set(int param, sci_var* v) override {
    switch (param) {
      case SCI_SIZE: this->set_size(v->get_int()); break;
      case SCI_OUTPUT: this->set_output(read_as<held>(*v)); break;
      case SCI_SCALE: this->set_scale(v->get_double()); break;
      default: refuse_code(W.set_unknown);
    }
  }
  sci_var* get(int param) override {
    switch (param) {
      case SCI_TYPE: return new_int(W.type);
      case SCI_SIZE: return new_int(this->get_size());
      case SCI_OUTPUT: return new_value(this->get_output());
      case SCI_SCALE: return new_double(this->get_scale());
      default: refuse_code(W.get_unknown);
    }
  }
  void exec(int) override { refuse_code(W.exec_unknown); }
  sci_var* proc(sci_var* ce, sci_var* x) override {
    itpp::bvec ce_copy;
    In x_copy;
    const itpp::bvec& clocks = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
    return new_value(this->process(clocks, read_view(*x, x_copy)));
  }
};

extern const modem_wrapper_texts qam_mod_texts, qam_dem_texts, psk_mod_texts, psk_dem_texts, pam_mod_texts,
    pam_dem_texts;

class sci_qam_mod : public sci_symbol_modem<SIM::qam_mod, itpp::ivec, qam_mod_texts> {};
class sci_qam_dem : public sci_symbol_modem<SIM::qam_dem, itpp::cvec, qam_dem_texts> {};
class sci_psk_mod : public sci_symbol_modem<SIM::psk_mod, itpp::ivec, psk_mod_texts> {};
class sci_psk_dem : public sci_symbol_modem<SIM::psk_dem, itpp::cvec, psk_dem_texts> {};
class sci_pam_mod : public sci_symbol_modem<SIM::pam_mod, itpp::ivec, pam_mod_texts> {};
class sci_pam_dem : public sci_symbol_modem<SIM::pam_dem, itpp::vec, pam_dem_texts> {};

}  // namespace SCI

#endif
