/*
 * Maps the host's numeric parameter and command codes onto SIM::lsr's setters, getters, reset and
 * process, and wraps the values in sci_var objects. Any code not listed goes to refuse_code with a
 * text naming the method.
 */
#include "blocks/comm/sci_lsr.h"

#include "framework/wrapper_support.h"

namespace SCI {

void sci_lsr::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_bvec()); break;
    case SCI_STATE: set_state(v->get_bvec()); break;
    case SCI_SYMBOL_SIZE: set_symbol_size(v->get_int()); break;
    case SCI_RESET_STATE: set_reset_state(v->get_bvec()); break;
    case SCI_LENGTH: set_length(v->get_int()); break;
    default: refuse_code("sci_lsr::set - unknown param");
  }
}

sci_var* sci_lsr::get(int param) {
  switch (param) {
    // SCI_TYPE can be read but not set: set has no case for it, so setting it is refused.
    case SCI_TYPE: return new_int(SCI_BLOCK_LSR);
    case SCI_OUTPUT: return new_bvec(get_output());
    case SCI_STATE: return new_bvec(get_state());
    case SCI_SYMBOL_SIZE: return new_int(get_symbol_size());
    case SCI_RESET_STATE: return new_bvec(get_reset_state());
    case SCI_LENGTH: return new_int(get_length());
    default: refuse_code("sci_lsr::get - unknown param");
  }
}

void sci_lsr::exec(int command) {
  switch (command) {
    case SCI_RESET: reset(); break;
    default: refuse_code("sci_lsr::exec - unknown command");
  }
}

sci_var* sci_lsr::proc(sci_var* ce, sci_var* x) {
  // The ce bit vector is converted in its own statement, so its conversion runs before x is read.
  const itpp::bvec c = ce->get_bvec();
  return new_bmat(process(c, x->get_bmat()));
}

}  // namespace SCI
