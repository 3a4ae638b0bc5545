#include "blocks/comm/cofdm_sel.h"

#include "framework/wrapper_support.h"

namespace SIM {

cofdm_sel::cofdm_sel() : NFFT(256) { symbol = itpp::zeros_c(NFFT); }

void cofdm_sel::set_NFFT(int n) {
  NFFT = n;
  if (n < 0) throw sim_exception("cofdm_sel::set_NFFT - bad size", n);
  output = itpp::zeros_c(n);
}

void cofdm_sel::set_sel_carriers(const itpp::ivec& c) {
  if (c.size() > NFFT) throw sim_exception("cofdm_sel::set_sel_carriers - bad cindx.size() > NFFT=", c.size());
  if (c.size() == 0) throw sim_exception("cofdm_sel::set_sel_carriers - empty cindx", 0);
  const int lo = itpp::min(c), hi = itpp::max(c);
  if (lo < 0) throw sim_exception("cofdm_sel::set_sel_carriers - min(cindx) <  0 ", lo);
  if (hi >= NFFT) throw sim_exception("cofdm_sel::set_sel_carriers - max(c_indx) > NFFT=", hi);
  sel_carriers = c;
}

void cofdm_sel::set_symbol(const itpp::cvec& c) {
  if (c.size() != NFFT) throw sim_exception("cofdm_sel::set_symbol - bad c.size() <> NFFT=", c.size());
  symbol = c;
}

// Fills the held output in place: a row allocates only when the selection's length changed.
// The selection is checked against the stored row first, so a refusal changes nothing.
void cofdm_sel::select() {
  check_indices(sel_carriers, symbol.size());
  output.set_size(sel_carriers.size());
  for (int i = 0; i < sel_carriers.size(); ++i) output(i) = symbol(sel_carriers(i));
}

itpp::cvec cofdm_sel::get_selected() {
  select();
  return output;
}

itpp::cmat cofdm_sel::process(const itpp::bvec& ce, const itpp::cmat& x) {
  if (x.rows() != ce.size()) throw sim_exception("cofdm_sel::process - ce.size <> x.rows", x.rows());
  if (wrong_width(x.rows(), x.cols(), NFFT)) throw sim_exception("cofdm_sel::process - x.cols <> NFFT ", x.cols());
  itpp::cmat y = new_rows<std::complex<double>>(ce.size(), sel_carriers.size(),
                                                "cofdm_sel::process - ce.size * selection too large");
  // Every enabled row has NFFT values: a selection past them fails before anything changes.
  if (any_enabled(ce)) check_indices(sel_carriers, NFFT);
  for (int i = 0; i < ce.size(); ++i) {
    if (ce(i) == itpp::bin(1)) {
      symbol = x.get_row(i);
      select();
    }
    SCI::set_output_row(y, i, output);
  }
  return y;
}

}  // namespace SIM
