/*
 * Connects the sample-rate converters to the host. Set and get route the size, the held output and
 * the window type by code, and exec refuses every command. Proc converts the clock-enable matrix
 * and the two-column input, then calls the model's process. The real and complex blocks differ
 * only in the output type, the type code and the texts.
 */
#include "blocks/signal/sci_src.h"

#include "framework/wrapper_support.h"

namespace SCI {

void sci_src::set(int param, sci_var* v) {
  switch (param) {
    // The model throws for any n <= 0. A valid n clears the buffer and the write position, even
    // when it equals the current size.
    case SCI_SIZE: return set_size(v->get_int());
    case SCI_OUTPUT: return set_output(v->get_double());
    // Only 0 to 3 are accepted; any other value throws before win_type changes.
    case SCI_WIN_TYPE: return set_win_type(v->get_int());
    default: refuse_code("sci_src::set - unknown param");
  }
}

sci_var* sci_src::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_SRC);
    case SCI_SIZE: return new_int(get_size());
    case SCI_OUTPUT: return new_double(get_output());
    case SCI_WIN_TYPE: return new_int(get_win_type());
    default: refuse_code("sci_src::get - unknown param");
  }
}

void sci_src::exec(int) { refuse_code("src::exec - unknown command"); }

sci_var* sci_src::proc(sci_var* ce, sci_var* x) {
  itpp::bmat ce_copy;
  itpp::mat x_copy;
  // Each row of ceio: column 0 writes xt(i, 0) into the buffer, column 1 interpolates at offset
  // xt(i, 1). Rows of ceio and xt must match in number.
  const itpp::bmat& ceio = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
  return new_vec(process(ceio, read_view(*x, x_copy)));
}

void sci_src_x::set(int param, sci_var* v) {
  switch (param) {
    case SCI_SIZE: return set_size(v->get_int());
    case SCI_OUTPUT: return set_output(v->get_complex());
    case SCI_WIN_TYPE: return set_win_type(v->get_int());
    default: refuse_code("sci_src_x::set - unknown param");
  }
}

sci_var* sci_src_x::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_SRC_X);
    case SCI_SIZE: return new_int(get_size());
    case SCI_OUTPUT: return new_complex(get_output());
    case SCI_WIN_TYPE: return new_int(get_win_type());
    default: refuse_code("sci_src_x::get - unknown param");
  }
}

void sci_src_x::exec(int) { refuse_code("src_x::exec - unknown command"); }

sci_var* sci_src_x::proc(sci_var* ce, sci_var* x) {
  itpp::bmat ce_copy;
  // Both columns are complex here: column 0 holds the samples, and the model reads only the real
  // part of the offset column.
  itpp::cmat x_copy;
  const itpp::bmat& ceio = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
  return new_cvec(process(ceio, read_view(*x, x_copy)));
}

}  // namespace SCI
