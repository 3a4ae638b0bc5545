/*
 * Host wrappers for the OFDM modulator and demodulator, with no command accepted. Both procs share
 * process_rows: it reads the clock enable and the input matrix, sizes a result from the clock
 * count and the width the block reports, and lets the block write straight into that result. set
 * and get send the host codes to the block's members.
 */
#include "blocks/comm/sci_cofdm.h"

namespace SCI {

namespace {

// The rows of x through the block where they lie, into a result stored in x's order: a host
// that keeps rows hands them over and takes them back without a transpose.
template <class Block>
sci_var* process_rows(Block& b, sci_var* ce, sci_var* x) {
  // read_view and read_cmat_rows may return views into these copies, so the copies are declared
  // first and live until the result is released.
  itpp::bvec ce_copy;
  itpp::cmat x_copy;
  const itpp::bvec& clocks = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
  const cplx_rows in = read_cmat_rows(*x, x_copy);
  // The result has one row per clock enable entry. The block sets the column count from the clocks
  // and the input's shape, so it alone decides how wide an output row is.
  cmat_result y(in.rows_are_runs(), clocks.size(), b.result_width(clocks, in.rows, in.cols));
  b.process(clocks, in, y.elements());
  // release hands the filled result over as the returned sci_var.
  return y.release();
}

}  // namespace

void sci_cofdm_mod::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_cvec()); break;
    case SCI_SCALE: set_scale(v->get_double()); break;
    // The same host code reaches set_NFFT here and set_N in the demodulator.
    case SCI_COFDM_NFFT: set_NFFT(v->get_int()); break;
    case SCI_COFDM_CP: set_CP(v->get_int()); break;
    case SCI_COFDM_CARRIERS: set_carriers(v->get_cvec()); break;
    default: refuse_code("sci_cofdm_mod::set - unknown param");
  }
}

sci_var* sci_cofdm_mod::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_COFDM_MOD);
    case SCI_OUTPUT: return new_cvec(get_output());
    case SCI_SCALE: return new_double(get_scale());
    case SCI_COFDM_NFFT: return new_int(get_NFFT());
    case SCI_COFDM_CP: return new_int(get_CP());
    case SCI_COFDM_CARRIERS: return new_cvec(get_carriers());
    // On the modulator SCI_COFDM_SYMBOL can only be read, while the demodulator also accepts it in
    // set.
    case SCI_COFDM_SYMBOL: return new_cvec(get_symbol());
    default: refuse_code("sci_cofdm_mod::get - unknown param");
  }
}

void sci_cofdm_mod::exec(int) { refuse_code("sci_cofdm_mod::exec - unknown command"); }

sci_var* sci_cofdm_mod::proc(sci_var* ce, sci_var* x) { return process_rows(*this, ce, x); }

void sci_cofdm_dem::set(int param, sci_var* v) {
  switch (param) {
    case SCI_OUTPUT: set_output(v->get_cvec()); break;
    case SCI_SCALE: set_scale(v->get_double()); break;
    case SCI_COFDM_NFFT: set_N(v->get_int()); break;
    case SCI_COFDM_CP: set_CP(v->get_int()); break;
    case SCI_COFDM_SYMBOL: set_symbol(v->get_cvec()); break;
    default: refuse_code("sci_cofdm_dem::set - unknown param");
  }
}

sci_var* sci_cofdm_dem::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_COFDM_DEM);
    case SCI_OUTPUT: return new_cvec(get_output());
    case SCI_SCALE: return new_double(get_scale());
    case SCI_COFDM_NFFT: return new_int(get_N());
    case SCI_COFDM_CP: return new_int(get_CP());
    case SCI_COFDM_CARRIERS: return new_cvec(get_carriers());
    case SCI_COFDM_SYMBOL: return new_cvec(get_symbol());
    default: refuse_code("sci_cofdm_dem::get - unknown param");
  }
}

void sci_cofdm_dem::exec(int) { refuse_code("sci_cofdm_dem::exec - unknown command"); }

sci_var* sci_cofdm_dem::proc(sci_var* ce, sci_var* x) { return process_rows(*this, ce, x); }

}  // namespace SCI
