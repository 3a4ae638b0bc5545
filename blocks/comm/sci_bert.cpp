/*
 * Adapts the tester of SIM::bert to the host's parameter codes. set and get send each code to one
 * setter or getter, and exec maps commands onto state machine values or clears the counts. proc
 * runs a clock enable vector against a bit matrix and hands back the integer vector the tester
 * produces.
 */
#include "blocks/comm/sci_bert.h"

#include "framework/wrapper_support.h"

namespace SCI {

// Unlike the other blocks, the tester reports the refused code as info.
void sci_bert::set(int param, sci_var* v) {
  // The codes SCI_TYPE, SCI_STATE, SCI_CNT, SCI_ACC_CNT and SCI_METRICS have no case here, so
  // setting them lands in the default; SCI_PRBS and SCI_ADR can only be set.
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_int()); break;
    case SCI_SYMBOL_SIZE: set_symbol_size(v->get_int()); break;
    case SCI_PRBS: set_prbs(v->get_int()); break;
    case SCI_LENGTH: set_length(v->get_int()); break;
    case SCI_THRESHOLD: set_threshold(v->get_ivec()); break;
    case SCI_FSM: set_fsm(v->get_int()); break;
    case SCI_ADR: set_adr(v->get_int()); break;
    case SCI_POLY: set_poly(v->get_bvec()); break;
    default: refuse_code("sci_bert::set - unknown param", param);
  }
}

sci_var* sci_bert::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_BERT);
    case SCI_OUTPUT: return new_int(get_output());
    case SCI_STATE: return new_bvec(get_state());
    case SCI_SYMBOL_SIZE: return new_int(get_symbol_size());
    case SCI_LENGTH: return new_int(get_length());
    case SCI_THRESHOLD: return new_ivec(get_threshold());
    case SCI_FSM: return new_int(get_fsm());
    case SCI_CNT: return new_ivec(get_cnt());
    case SCI_ACC_CNT: return new_ivec(get_acc_cnt());
    case SCI_METRICS: return new_int(get_metrics());
    case SCI_POLY: return new_bvec(get_poly());
    default: refuse_code("sci_bert::get - unknown param", param);
  }
}

void sci_bert::exec(int command) {
  switch (command) {
    // Reset and sync both go through set_fsm with a state value, the same path a host takes by
    // setting SCI_FSM directly.
    case SCI_RESET: set_fsm(idle); break;
    case SCI_SYNC: set_fsm(synchronising); break;
    case SCI_CLEAR_CNT: clear_cnt(); break;
    default: refuse_code("sci_bert::exec - unknown command", command);
  }
}

sci_var* sci_bert::proc(sci_var* ce, sci_var* x) {
  // The clock enable is converted in its own statement before the data, so its conversion always
  // runs first.
  const itpp::bvec c = ce->get_bvec();
  return new_ivec(process(c, x->get_bmat()));
}

}  // namespace SCI
