/*
 * Host wrapper for the bit buffer of SIM::binbuff. set puts bits in and get reads the settings or
 * draws, peeks at and counts the held bits. gen works under a clock enable alone, and proc takes a
 * clock enable matrix together with a bit matrix.
 */
#include "blocks/comm/sci_binbuff.h"

#include "framework/wrapper_support.h"

namespace SCI {

void sci_binbuff::set(int param, sci_var* v) {
  switch (param) {
    case SCI_SIZE: set_size(v->get_int()); break;
    case SCI_OUTPUT: set_output(v->get_bvec()); break;
    case SCI_SYMBOL_SIZE: set_symbol_size(v->get_int()); break;
    case SCI_VEC: put_bits(v->get_bvec()); break;
    // A single bit arrives as a boolean and is stored as bin 1 or bin 0.
    case SCI_SINGLETON: put_bit(itpp::bin(v->get_bool() ? 1 : 0)); break;
    default: refuse_code("sci_binbuff::set - unknown param");
  }
}

sci_var* sci_binbuff::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_BINBUFF);
    case SCI_SIZE: return new_int(get_size());
    case SCI_OUTPUT: return new_bvec(get_output());
    case SCI_SYMBOL_SIZE: return new_int(get_symbol_size());
    // SCI_VEC and SCI_SINGLETON read through take_all and take_bit, while the peek codes go
    // through peek_all and peek_all_reverse.
    case SCI_VEC: return new_bvec(take_all());
    case SCI_PEEK_VEC: return new_bvec(peek_all());
    case SCI_PEEK_REV_VEC: return new_bvec(peek_all_reverse());
    case SCI_N_OF_ELEM: return new_int(nrof_elements());
    // The drawn bit comes back as true only when it equals bin(1).
    case SCI_SINGLETON: return new_bool(take_bit() == itpp::bin(1));
    default: refuse_code("sci_binbuff::get - unknown param");
  }
}

void sci_binbuff::exec(int) { refuse_code("sci_binbuff::exec - unknown command"); }

sci_var* sci_binbuff::gen(sci_var* ce) { return new_bmat(generate(ce->get_bvec())); }

sci_var* sci_binbuff::proc(sci_var* ceio, sci_var* x) {
  // Here the clock enable is a matrix, not the vector the other blocks take, and it is converted
  // before the data.
  const itpp::bmat c = ceio->get_bmat();
  return new_bmat(process(c, x->get_bmat()));
}

}  // namespace SCI
