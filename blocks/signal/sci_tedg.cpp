/*
 * Connects the complex timing-error detector to the host. Mode and quant can be set and read by
 * code, and exec refuses every command. Proc copies the clock-enable matrix and the input vector,
 * then returns the model's error for each row.
 */
#include "blocks/signal/sci_tedg.h"

#include "framework/wrapper_support.h"

namespace SCI {

void sci_tedg_x::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: return set_output(v->get_complex());
    // The model throws for a mode outside 0 to 2 and keeps the old mode. Quant is taken as given,
    // zero and negative values included.
    case SCI_MODE: return set_mode(v->get_int());
    case SCI_QUANT: return set_quant(v->get_double());
    default: refuse_code("sci_tedg_x::set - unknown param");
  }
}

sci_var* sci_tedg_x::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_TEDG_X);
    case SCI_OUTPUT: return new_complex(get_output());
    case SCI_MODE: return new_int(get_mode());
    case SCI_QUANT: return new_double(get_quant());
    default: refuse_code("sci_tedg_x::get - unknown param");
  }
}

// No commands; the text follows the common pattern of the other blocks.
void sci_tedg_x::exec(int) { refuse_code("sci_tedg_x::exec - unknown command"); }

sci_var* sci_tedg_x::proc(sci_var* ce, sci_var* x) {
  // Copied before the input, so a bad clock enable is reported before a bad input.
  const itpp::bmat ceio = ce->get_bmat();
  const itpp::cvec xs = x->get_cvec();
  return new_cvec(process(ceio, xs));
}

}  // namespace SCI
