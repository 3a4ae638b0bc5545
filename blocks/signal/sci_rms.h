/*
 * Adapts the RMS models to the host through one template, which the real and complex meters share.
 * Size and output can be written and read by code, and exec refuses every command. Proc copies the
 * clock enable as a bvec, reads the input as the model's input_type, and returns the model's
 * result as a real vector.
 */
#ifndef TANDREL_BLOCKS_SIGNAL_SCI_RMS_H
#define TANDREL_BLOCKS_SIGNAL_SCI_RMS_H

// Host-facing RMS meters, real and complex input; both output real values.

#include "blocks/signal/rms.h"
#include "blocks/signal/sample_values.h"
#include "framework/block.h"
#include "framework/codes.h"
#include "framework/wrapper_support.h"

namespace SCI {

template <class Model, class Names>
class rms_wrapper : public sci_base, public Model {
 public:
  void on_destroy() override {}

  // Unlike the FIR wrappers, the size can be set here, and the model receives the integer
  // unchecked. Output is a plain double for both meters.
  void set(int param, sci_var* v) override {
    switch (param) {
      case SCI_SIZE: this->set_size(v->get_int()); break;
      case SCI_OUTPUT: this->set_output(v->get_double()); break;
      default: refuse_code(Names::set_unknown);
    }
  }

  sci_var* get(int param) override {
    switch (param) {
      case SCI_TYPE: return new_int(Names::type);
      case SCI_SIZE: return new_int(this->get_size());
      case SCI_OUTPUT: return new_double(this->get_output());
      default: refuse_code(Names::get_unknown);
    }
  }

  // The meters have no commands, reset included.
  void exec(int) override { refuse_code(Names::exec_unknown); }

  sci_var* proc(sci_var* ce, sci_var* x) override {
    // A copy made by get_bvec before the input is converted, so a bad clock enable is reported
    // first.
    const itpp::bvec clock = ce->get_bvec();
    return new_vec(this->process(clock, read_as<typename Model::input_type>(*x)));
  }
};

struct rms_names {
  static constexpr int type = SCI_BLOCK_RMS;
  static constexpr const char* set_unknown = "sci_rms::set - unknown param";
  static constexpr const char* get_unknown = "sci_rms::get - unknown param";
  // The exec texts lack the "sci_" prefix that the set and get texts carry.
  static constexpr const char* exec_unknown = "rms::exec - unknown command";
};
struct rms_x_names {
  static constexpr int type = SCI_BLOCK_RMS_X;
  static constexpr const char* set_unknown = "sci_rms_x::set - unknown param";
  static constexpr const char* get_unknown = "sci_rms_x::get - unknown param";
  static constexpr const char* exec_unknown = "rms_x::exec - unknown command";
};

class sci_rms : public rms_wrapper<SIM::rms, rms_names> {};
class sci_rms_x : public rms_wrapper<SIM::rms_x, rms_x_names> {};

}  // namespace SCI

#endif
