/*
 * Host wrappers for the integer-to-bits and bits-to-integer converters. Each sends SCI_OUTPUT,
 * SCI_SYMBOL_SIZE and SCI_MSB_FLAG to the matching member and refuses every command. proc converts
 * the clock enable, then the data, and returns a bit matrix from int2bin and an integer vector
 * from bin2int.
 */
#include "blocks/comm/sci_bin_int.h"

#include "framework/wrapper_support.h"

namespace SCI {

void sci_int2bin::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_bvec()); break;
    case SCI_SYMBOL_SIZE: set_symbol_size(v->get_int()); break;
    case SCI_MSB_FLAG: set_msb_flag(v->get_bool()); break;
    default: refuse_code("sci_int2bin::set - unknown param");
  }
}

sci_var* sci_int2bin::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_INT2BIN);
    case SCI_OUTPUT: return new_bvec(get_output());
    case SCI_SYMBOL_SIZE: return new_int(get_symbol_size());
    case SCI_MSB_FLAG: return new_bool(get_msb_flag());
    default: refuse_code("sci_int2bin::get - unknown param");
  }
}

// No command is accepted, not even SCI_RESET.
void sci_int2bin::exec(int) { refuse_code("sci_int2bin::exec - unknown command"); }

sci_var* sci_int2bin::proc(sci_var* ce, sci_var* x) {
  const itpp::bvec c = ce->get_bvec();
  return new_bmat(process(c, x->get_ivec()));
}

void sci_bin2int::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_int()); break;
    case SCI_SYMBOL_SIZE: set_symbol_size(v->get_int()); break;
    case SCI_MSB_FLAG: set_msb_flag(v->get_bool()); break;
    default: refuse_code("sci_bin2int::set - unknown param");
  }
}

sci_var* sci_bin2int::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_BIN2INT);
    case SCI_OUTPUT: return new_int(get_output());
    case SCI_SYMBOL_SIZE: return new_int(get_symbol_size());
    case SCI_MSB_FLAG: return new_bool(get_msb_flag());
    default: refuse_code("sci_bin2int::get - unknown param");
  }
}

void sci_bin2int::exec(int) { refuse_code("sci_bin2int::exec - unknown command"); }

// The shapes are the reverse of int2bin's: a bit matrix in and an integer vector out, so each
// block's output type matches the other's input.
sci_var* sci_bin2int::proc(sci_var* ce, sci_var* x) {
  const itpp::bvec c = ce->get_bvec();
  return new_ivec(process(c, x->get_bmat()));
}

}  // namespace SCI
