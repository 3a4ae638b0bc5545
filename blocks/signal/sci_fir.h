/*
 * Adapts the FIR models to the host's set, get, exec and proc calls through one template, which
 * the plain and up-sampling blocks both use. The host writes output, state and taps by code, reads
 * those and the size, resets with SCI_RESET, and calls proc with a clock enable and an input
 * chunk. Proc converts both, runs the model's process and wraps the result in a new host value.
 */
#ifndef TANDREL_BLOCKS_SIGNAL_SCI_FIR_H
#define TANDREL_BLOCKS_SIGNAL_SCI_FIR_H

// Host-facing FIR blocks. The plain and up-sampling filters, real and complex, share one
// wrapper: they differ in model, clock-enable form and texts.

#include "blocks/signal/fir.h"
#include "blocks/signal/sample_values.h"
#include "framework/block.h"
#include "framework/codes.h"
#include "framework/wrapper_support.h"

namespace SCI {

// Names supplies the type code and the three refusal texts. Clock is the type the clock enable is
// read as: bvec for the plain filters, bmat for the up-sampling ones.
template <class Model, class Names, class Clock>
class fir_wrapper : public sci_base, public Model {
 public:
  using T = typename Model::sample_type;
  using V = typename Model::vector_type;

  void on_destroy() override {}

  void set(int param, sci_var* v) override {
    switch (param) {
      case SCI_OUTPUT: this->set_output(read_as<T>(*v)); break;
      case SCI_STATE: this->set_state(read_as<V>(*v)); break;
      case SCI_TAPS: this->set_taps(read_as<V>(*v)); break;
      default: refuse_code(Names::set_unknown);
    }
  }

  sci_var* get(int param) override {
    switch (param) {
      case SCI_TYPE: return new_int(Names::type);
      // Size can only be read here: set has no SCI_SIZE case, so setting it is refused.
      case SCI_SIZE: return new_int(this->size());
      case SCI_OUTPUT: return new_value(this->get_output());
      case SCI_STATE: return new_value(this->get_state());
      case SCI_TAPS: return new_value(this->get_taps());
      default: refuse_code(Names::get_unknown);
    }
  }

  void exec(int command) override {
    switch (command) {
      // After the model's reset the held output is also set to zero, so a get of SCI_OUTPUT right
      // after a reset returns 0.
      case SCI_RESET:
        this->reset();
        this->set_output(T(0));
        break;
      default: refuse_code(Names::exec_unknown);
    }
  }

  sci_var* proc(sci_var* ce, sci_var* x) override {
    // Converted in its own statement before the input, so a bad clock enable is reported before a
    // bad input.
    const Clock clock = read_as<Clock>(*ce);
    return new_value(this->process(clock, read_as<V>(*x)));
  }
};

// Type code and refusal texts of sci_fir. Each text names the block, so the host can tell which
// block refused the code.
struct fir_names {
  static constexpr int type = SCI_BLOCK_FIR;
  static constexpr const char* set_unknown = "sci_fir::set - unknown param";
  static constexpr const char* get_unknown = "sci_fir::get - unknown param";
  static constexpr const char* exec_unknown = "sci_fir::exec - unknown command";
};
struct fir_x_names {
  static constexpr int type = SCI_BLOCK_FIR_X;
  static constexpr const char* set_unknown = "sci_fir_x::set - unknown param";
  static constexpr const char* get_unknown = "sci_fir_x::get - unknown param";
  static constexpr const char* exec_unknown = "sci_fir_x::exec - unknown command";
};

class sci_fir : public fir_wrapper<SIM::fir, fir_names, itpp::bvec> {};
class sci_fir_x : public fir_wrapper<SIM::fir_x, fir_x_names, itpp::bvec> {};

}  // namespace SCI

#endif
