/*
 * Host wrappers for the OFDM carrier mapper and demapper, neither of which accepts a command. Both
 * take the same layout settings: NFFT, QAM size, pilot level, and the data, pilot and zero carrier
 * lists. The mapper is given data and pilots and yields carriers. The demapper is given carriers
 * and yields data and pilots.
 */
#include "blocks/comm/sci_cofdm_map.h"

namespace SCI {

void sci_cofdm_map::set(int param, sci_var* v) {
  switch (param) {
    case SCI_COFDM_NFFT: set_NFFT(v->get_int()); break;
    case SCI_COFDM_QAM_SIZE: set_qam_size(v->get_int()); break;
    case SCI_COFDM_PILOT_LEVEL: set_pilot_level(v->get_double()); break;
    case SCI_COFDM_DATA_CARRIERS: set_data_carriers(v->get_ivec()); break;
    case SCI_COFDM_PILOTS_CARRIERS: set_pilots_carriers(v->get_ivec()); break;
    case SCI_COFDM_ZERO_CARRIERS: set_zero_carriers(v->get_ivec()); break;
    case SCI_COFDM_DATA: set_data(v->get_ivec()); break;
    case SCI_COFDM_PILOTS: set_pilots(v->get_bvec()); break;
    default: refuse_code("sci_cofdm_map::set - unknown param");
  }
}

sci_var* sci_cofdm_map::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_COFDM_MAP);
    // SCI_OUTPUT reads the carriers member directly, while SCI_COFDM_CARRIERS goes through
    // get_carriers.
    case SCI_OUTPUT: return new_cvec(carriers);
    case SCI_COFDM_CARRIERS: return new_cvec(get_carriers());
    default: refuse_code("sci_cofdm_map::get - unknown param");
  }
}

void sci_cofdm_map::exec(int) { refuse_code("sci_cofdm_map::exec - unknown command"); }

sci_var* sci_cofdm_map::proc(sci_var* ce, sci_var* x) {
  // The clock enable is converted first. The data arrive as an integer matrix and leave as a
  // complex matrix.
  const itpp::bvec c = ce->get_bvec();
  return new_cmat(process(c, x->get_imat()));
}

void sci_cofdm_demap::set(int param, sci_var* v) {
  switch (param) {
    case SCI_COFDM_NFFT: set_NFFT(v->get_int()); break;
    case SCI_COFDM_QAM_SIZE: set_qam_size(v->get_int()); break;
    case SCI_COFDM_PILOT_LEVEL: set_pilot_level(v->get_double()); break;
    case SCI_COFDM_DATA_CARRIERS: set_data_carriers(v->get_ivec()); break;
    case SCI_COFDM_PILOTS_CARRIERS: set_pilots_carriers(v->get_ivec()); break;
    case SCI_COFDM_ZERO_CARRIERS: set_zero_carriers(v->get_ivec()); break;
    case SCI_COFDM_CARRIERS: set_carriers(v->get_cvec()); break;
    default: refuse_code("sci_cofdm_demap::set - unknown param");
  }
}

sci_var* sci_cofdm_demap::get(int param) {
  switch (param) {
    case SCI_TYPE: return new_int(SCI_BLOCK_COFDM_DEMAP);
    case SCI_OUTPUT: return new_ivec(get_output());
    case SCI_COFDM_DATA: return new_ivec(get_data());
    case SCI_COFDM_PILOTS: return new_bvec(get_pilots());
    default: refuse_code("sci_cofdm_demap::get - unknown param");
  }
}

void sci_cofdm_demap::exec(int) { refuse_code("sci_cofdm_demap::exec - unknown command"); }

sci_var* sci_cofdm_demap::proc(sci_var* ce, sci_var* x) {
  // Unlike the mapper's proc, this one reads through read_view and read_cmat_rows, whose results
  // may refer into these copies, so the copies must outlive the call to process.
  itpp::bvec ce_copy;
  itpp::cmat x_copy;
  const itpp::bvec& clocks = read_view(*ce, ce_copy);  // the clock enable's conversion error comes first
  // process takes the row view of the input itself, and its result leaves as an integer matrix.
  return new_imat(process(clocks, read_cmat_rows(*x, x_copy)));
}

}  // namespace SCI
