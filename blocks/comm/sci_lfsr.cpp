/*
 * Host wrapper for the shift register of SIM::lfsr. set takes the state, reset state, symbol size,
 * PRBS choice, reverse flag and polynomial. get reads these back along with the register length.
 * SCI_RESET calls reset, and gen produces a bit matrix from the clock enable alone.
 */
#include "blocks/comm/sci_lfsr.h"

#include "framework/wrapper_support.h"

namespace SCI {

void sci_lfsr::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_bvec()); break;
    // Loaded as given, never reversed, whatever the flag.
    case SCI_STATE: load_state(v->get_bvec()); break;
    case SCI_SYMBOL_SIZE: set_symbol_size(v->get_int()); break;
    case SCI_RESET_STATE: set_reset_state(v->get_bvec()); break;
    // SCI_PRBS has no get case, and SCI_LENGTH has no set case.
    case SCI_PRBS: set_prbs(v->get_int()); break;
    case SCI_REVERSE_FLAG: set_reverse_flag(v->get_bool()); break;
    case SCI_POLY: set_poly(v->get_bvec()); break;
    default: refuse_code("sci_lfsr::set - unknown param");
  }
}

sci_var* sci_lfsr::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_LFSR);
    case SCI_OUTPUT: return new_bvec(get_output());
    case SCI_STATE: return new_bvec(get_state());
    case SCI_SYMBOL_SIZE: return new_int(get_symbol_size());
    case SCI_RESET_STATE: return new_bvec(get_reset_state());
    case SCI_LENGTH: return new_int(get_length());
    case SCI_REVERSE_FLAG: return new_bool(get_reverse_flag());
    case SCI_POLY: return new_bvec(get_poly());
    default: refuse_code("sci_lfsr::get - unknown param");
  }
}

void sci_lfsr::exec(int command) {
  switch (command) {
    case SCI_RESET: reset(); break;
    default: refuse_code("sci_lfsr::exec - unknown command");
  }
}

sci_var* sci_lfsr::gen(sci_var* ce) { return new_bmat(generate(ce->get_bvec())); }

}  // namespace SCI
