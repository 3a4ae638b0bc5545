/*
 * Host wrapper for the OFDM carrier selector. set fixes NFFT, the carrier indices to pick and a
 * symbol, given under the code SCI_COFDM_CARRIERS. get reads the selected values, proc runs a
 * complex matrix under a clock enable, and no command is accepted.
 */
#include "blocks/comm/sci_cofdm_sel.h"

namespace SCI {

void sci_cofdm_sel::set(int param, sci_var* v) {
  switch (param) {
    case SCI_COFDM_NFFT: set_NFFT(v->get_int()); break;
    case SCI_COFDM_SEL_CARRIERS: set_sel_carriers(v->get_ivec()); break;
    case SCI_COFDM_CARRIERS: set_symbol(v->get_cvec()); break;
    default: refuse_code("sci_cofdm_sel::set - unknown param");
  }
}

sci_var* sci_cofdm_sel::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_COFDM_SEL);
    case SCI_COFDM_SELECTED: return new_cvec(get_selected());
    default: refuse_code("sci_cofdm_sel::get - unknown param");
  }
}

void sci_cofdm_sel::exec(int) { refuse_code("sci_cofdm_sel::exec - unknown command"); }

sci_var* sci_cofdm_sel::proc(sci_var* ce, sci_var* x) {
  const itpp::bvec c = ce->get_bvec();
  return new_cmat(process(c, x->get_cmat()));
}

}  // namespace SCI
