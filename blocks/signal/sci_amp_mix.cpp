/*
 * Host wrappers for the real and complex amplifier and mixer. set and get translate parameter
 * codes into the model's setters and getters. exec accepts no command. proc converts the clock
 * enable and the input, then runs the model's process and returns a newly built vector. Unknown
 * codes go to refuse_code with the block's own message. The real twins read and return doubles,
 * and the complex twins read and return complex values.
 */
#include "blocks/signal/sci_amp_mix.h"

#include "framework/wrapper_support.h"

namespace SCI {

void sci_amp::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_double()); break;
    case SCI_GAIN:   set_gain(v->get_double()); break;
    case SCI_OFFSET: set_offset(v->get_double()); break;
    default: refuse_code("sci_amp::set - unknown param");
  }
}

sci_var* sci_amp::get(int param) {
  switch (param) {
    // SCI_TYPE is answered from a constant, not from the model.
    case SCI_TYPE:   return new_int(SCI_BLOCK_AMP);
    case SCI_OUTPUT: return new_double(get_output());
    case SCI_GAIN:   return new_double(get_gain());
    case SCI_OFFSET: return new_double(get_offset());
    default: refuse_code("sci_amp::get - unknown param");
  }
}

void sci_amp::exec(int) { refuse_code("sci_amp::exec - unknown command"); }

// read_view may return a reference into ce_copy or x_copy, so these locals must outlive the
// process call below.
sci_var* sci_amp::proc(sci_var* ce, sci_var* x) {
  itpp::bvec ce_copy;
  itpp::vec x_copy;  // filled only where a conversion is needed
  // Reading the clock in its own statement fixes the order, because the order in which a call's
  // arguments are evaluated is unspecified.
  const itpp::bvec& clocks = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
  return new_vec(process(clocks, read_view(*x, x_copy)));
}

void sci_amp_x::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_complex()); break;
    case SCI_GAIN:   set_gain(v->get_complex()); break;
    case SCI_OFFSET: set_offset(v->get_complex()); break;
    default: refuse_code("sci_amp_x::set - unknown param");
  }
}

sci_var* sci_amp_x::get(int param) {
  switch (param) {
    case SCI_TYPE:   return new_int(SCI_BLOCK_AMP_X);
    case SCI_OUTPUT: return new_complex(get_output());
    case SCI_GAIN:   return new_complex(get_gain());
    case SCI_OFFSET: return new_complex(get_offset());
    default: refuse_code("sci_amp_x::get - unknown param");
  }
}

void sci_amp_x::exec(int) { refuse_code("sci_amp_x::exec - unknown command"); }

sci_var* sci_amp_x::proc(sci_var* ce, sci_var* x) {
  itpp::bvec ce_copy;
  itpp::cvec x_copy;  // filled only where a conversion is needed
  const itpp::bvec& clocks = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
  return new_cvec(process(clocks, read_view(*x, x_copy)));
}

void sci_mix::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_double()); break;
    default: refuse_code("sci_mix::set - unknown param");
  }
}

sci_var* sci_mix::get(int param) {
  switch (param) {
    case SCI_TYPE:   return new_int(SCI_BLOCK_MIX);
    case SCI_OUTPUT: return new_double(get_output());
    default: refuse_code("sci_mix::get - unknown param");
  }
}

void sci_mix::exec(int) { refuse_code("sci_mix::exec - unknown command"); }

sci_var* sci_mix::proc(sci_var* ce, sci_var* x) {
  itpp::bvec ce_copy;
  // The mixer's input is read as a matrix, where the amplifier reads a vector, and the mixer still
  // returns a vector.
  itpp::mat x_copy;  // filled only where a conversion is needed
  const itpp::bvec& clocks = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
  return new_vec(process(clocks, read_view(*x, x_copy)));
}

void sci_mix_x::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_complex()); break;
    default: refuse_code("sci_mix_x::set - unknown param");
  }
}

sci_var* sci_mix_x::get(int param) {
  switch (param) {
    case SCI_TYPE:   return new_int(SCI_BLOCK_MIX_X);
    case SCI_OUTPUT: return new_complex(get_output());
    default: refuse_code("sci_mix_x::get - unknown param");
  }
}

void sci_mix_x::exec(int) { refuse_code("sci_mix_x::exec - unknown command"); }

sci_var* sci_mix_x::proc(sci_var* ce, sci_var* x) {
  itpp::bvec ce_copy;
  // The complex mixer reads a complex matrix and returns a complex vector.
  itpp::cmat x_copy;  // filled only where a conversion is needed
  const itpp::bvec& clocks = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
  return new_cvec(process(clocks, read_view(*x, x_copy)));
}

}  // namespace SCI
