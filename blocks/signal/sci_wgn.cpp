/*
 * Connects the real and complex white Gaussian noise sources to the host. Output, sigma and mean
 * can be set and read by code. Gen takes only a clock enable and returns one value per clock.
 * These blocks have gen in place of proc, since they have no signal input.
 */
#include "blocks/signal/sci_wgn.h"

#include "framework/wrapper_support.h"

namespace SCI {

void sci_wgn::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_double()); break;
    // No range check. The model multiplies each draw by sigma, so with sigma 0 every enabled clock
    // gives exactly the mean.
    case SCI_SIGMA:  set_sigma(v->get_double()); break;
    case SCI_MEAN:   set_mean(v->get_double()); break;
    default: refuse_code("sci_wgn::set - unknown param");
  }
}

sci_var* sci_wgn::get(int param) {
  switch (param) {
    case SCI_TYPE:   return new_int(SCI_BLOCK_WGN);
    case SCI_OUTPUT: return new_double(get_output());
    case SCI_SIGMA:  return new_double(get_sigma());
    case SCI_MEAN:   return new_double(get_mean());
    default: refuse_code("sci_wgn::get - unknown param");
  }
}

// The noise sources' exec text has no "sci_" prefix.
void sci_wgn::exec(int) { refuse_code("wgn::exec - unknown command"); }

sci_var* sci_wgn::gen(sci_var* ce) {
  itpp::bvec ce_copy;
  // Enabled clocks draw from IT++'s per-thread sequence, so the values depend on every earlier
  // draw on that thread.
  return new_vec(generate(read_view(*ce, ce_copy)));
}

void sci_wgn_x::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_complex()); break;
    // Sigma stays real for the complex source. The model scales both parts by sigma / sqrt(2), so
    // sigma 2 gives each part a deviation of about 1.414 and a total power of 4.
    case SCI_SIGMA:  set_sigma(v->get_double()); break;
    case SCI_MEAN:   set_mean(v->get_complex()); break;
    default: refuse_code("sci_wgn_x::set - unknown param");
  }
}

sci_var* sci_wgn_x::get(int param) {
  switch (param) {
    case SCI_TYPE:   return new_int(SCI_BLOCK_WGN_X);
    case SCI_OUTPUT: return new_complex(get_output());
    case SCI_SIGMA:  return new_double(get_sigma());
    case SCI_MEAN:   return new_complex(get_mean());
    default: refuse_code("sci_wgn_x::get - unknown param");
  }
}

void sci_wgn_x::exec(int) { refuse_code("wgn_x::exec - unknown command"); }

sci_var* sci_wgn_x::gen(sci_var* ce) {
  itpp::bvec ce_copy;
  return new_cvec(generate(read_view(*ce, ce_copy)));
}

}  // namespace SCI
