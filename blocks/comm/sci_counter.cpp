/*
 * Host wrapper for the counter. set and get reach its state and N, and SCI_RESET calls reset. gen
 * builds a bit vector from the clock enable alone, with no data input.
 */
#include "blocks/comm/sci_counter.h"

#include "framework/codes.h"
#include "framework/wrapper_support.h"

namespace SCI {

void sci_counter::set(int param, sci_var* v) {
  switch (param) {
    case SCI_STATE: set_state(v->get_int()); break;
    case SCI_PARAM_N: set_N(v->get_int()); break;
    default: refuse_code("sci_counter::set - unknown param");
  }
}

sci_var* sci_counter::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_COUNTER);
    case SCI_STATE: return new_int(get_state());
    case SCI_PARAM_N: return new_int(get_N());
    default: refuse_code("sci_counter::get - unknown param");
  }
}

// SCI_RESET is the only command accepted. Any other command goes to refuse_code.
void sci_counter::exec(int command) {
  switch (command) {
    case SCI_RESET: reset(); break;
    default: refuse_code("sci_counter::exec - unknown command");
  }
}

sci_var* sci_counter::gen(sci_var* ce) { return new_bvec(generate(ce->get_bvec())); }

}  // namespace SCI
