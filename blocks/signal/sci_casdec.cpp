/*
 * Host wrapper for the complex cascaded decimator. set forwards taps, decimator order and rate.
 * get reports only the block type, and exec accepts only reset. proc runs the model on the clock
 * enable and the complex input and returns a complex matrix.
 */
#include "blocks/signal/sci_casdec.h"

#include "framework/codes.h"
#include "framework/wrapper_support.h"

namespace SCI {

void sci_casdec_x::set(int param, sci_var* v) {
  switch (param) {
    case SCI_TAPS: set_taps(v->get_cvec()); break;
    case SCI_DECIMATOR_ORDER: set_decimator_order(v->get_int()); break;
    case SCI_DECIMATOR_RATE: set_decimator_rate(v->get_int()); break;
    default: refuse_code("sci_casdec_x::set - unknown param");
  }
}

sci_var* sci_casdec_x::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_CASDEC_X);
    default: refuse_code("sci_casdec_x::get - unknown param");
  }
}

void sci_casdec_x::exec(int command) {
  switch (command) {
    case SCI_RESET: reset(); break;
    default: refuse_code("sci_casdec_x::exec - unknown command");
  }
}

sci_var* sci_casdec_x::proc(sci_var* ce, sci_var* x) {
  // The clock is converted first, so its error is raised before the input's.
  const itpp::bvec clock = ce->get_bvec();
  return new_cmat(process(clock, x->get_cvec()));
}

}  // namespace SCI
