#include "blocks/signal/sci_nco_vco.h"

#include "framework/wrapper_support.h"

namespace SCI {

void sci_nco::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT:  set_output(v->get_vec()); break;
    case SCI_PARAM_N: set_N(v->get_int()); break;
    case SCI_ACC:     set_acc(v->get_double()); break;
    default: refuse_code("sci_nco::set - unknown param");
  }
}

sci_var* sci_nco::get(int param) {
  switch (param) {
    case SCI_TYPE:    return new_int(SCI_BLOCK_NCO);
    case SCI_OUTPUT:  return new_vec(get_output());
    case SCI_PARAM_N: return new_int(get_N());
    case SCI_ACC:     return new_double(get_acc());
    // "ncon" is this block's established get text; hosts match on it.
    default: refuse_code("sci_ncon::get - unknown param");
  }
}

void sci_nco::exec(int) { refuse_code("sci_nco::exec - unknown command"); }

sci_var* sci_nco::proc(sci_var* ce, sci_var* x) {
  itpp::bvec ce_copy;
  itpp::vec x_copy;  // filled only where a conversion is needed
  const itpp::bvec& clocks = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
  return new_mat(process(clocks, read_view(*x, x_copy)));
}

void sci_vco::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_vec()); break;
    case SCI_ACC:    set_acc(v->get_double()); break;
    default: refuse_code("sci_vco::set - unknown param");
  }
}

sci_var* sci_vco::get(int param) {
  switch (param) {
    case SCI_TYPE:   return new_int(SCI_BLOCK_VCO);
    case SCI_OUTPUT: return new_vec(get_output());
    case SCI_ACC:    return new_double(get_acc());
    default: refuse_code("sci_vco::get - unknown param");
  }
}

void sci_vco::exec(int) { refuse_code("sci_vco::exec - unknown command"); }

sci_var* sci_vco::proc(sci_var* ce, sci_var* x) {
  itpp::bvec ce_copy;
  itpp::vec x_copy;  // filled only where a conversion is needed
  const itpp::bvec& clocks = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
  return new_mat(process(clocks, read_view(*x, x_copy)));
}

}  // namespace SCI
