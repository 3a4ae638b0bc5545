#include "blocks/signal/sci_ejp_iq.h"

#include "framework/wrapper_support.h"

namespace SCI {

void sci_ejp::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_complex()); break;
    default: refuse_code("sci_ejp::set - unknown param");
  }
}

sci_var* sci_ejp::get(int param) {
  switch (param) {
    case SCI_TYPE:   return new_int(SCI_BLOCK_EJP);
    case SCI_OUTPUT: return new_complex(get_output());
    default: refuse_code("sci_ejp::get - unknown param");
  }
}

void sci_ejp::exec(int) { refuse_code("sci_ejp::exec - unknown command"); }

sci_var* sci_ejp::proc(sci_var* ce, sci_var* x) {
  itpp::bvec ce_copy;
  itpp::vec x_copy;  // filled only where a conversion is needed
  const itpp::bvec& clocks = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
  return new_cvec(process(clocks, read_view(*x, x_copy)));
}

void sci_ap2iq::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_complex()); break;
    default: refuse_code("sci_ap2iq::set - unknown param");
  }
}

// The converters report a refused get code as info; their set does not.
sci_var* sci_ap2iq::get(int param) {
  switch (param) {
    case SCI_TYPE:   return new_int(SCI_BLOCK_AP2IQ);
    case SCI_OUTPUT: return new_complex(get_output());
    default: refuse_code("sci_ap2iq::get - unknown param", param);
  }
}

void sci_ap2iq::exec(int) { refuse_code("sci_ap2iq::exec - unknown command"); }

sci_var* sci_ap2iq::proc(sci_var* ce, sci_var* x) {
  itpp::bvec ce_copy;
  itpp::mat x_copy;  // filled only where a conversion is needed
  const itpp::bvec& clocks = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
  return new_cvec(process(clocks, read_view(*x, x_copy)));
}

void sci_iq2ap::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_vec()); break;
    default: refuse_code("sci_iq2ap::set - unknown param");
  }
}

sci_var* sci_iq2ap::get(int param) {
  switch (param) {
    case SCI_TYPE:   return new_int(SCI_BLOCK_IQ2AP);
    case SCI_OUTPUT: return new_vec(get_output());
    default: refuse_code("sci_iq2ap::get - unknown param", param);
  }
}

void sci_iq2ap::exec(int) { refuse_code("sci_iq2ap::exec - unknown command"); }

sci_var* sci_iq2ap::proc(sci_var* ce, sci_var* x) {
  itpp::bvec ce_copy;
  itpp::cvec x_copy;  // filled only where a conversion is needed
  const itpp::bvec& clocks = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
  return new_mat(process(clocks, read_view(*x, x_copy)));
}

}  // namespace SCI
