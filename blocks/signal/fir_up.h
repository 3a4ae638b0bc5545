#ifndef TANDREL_BLOCKS_SIGNAL_FIR_UP_H
#define TANDREL_BLOCKS_SIGNAL_FIR_UP_H

// Up-sampling FIR filters: the FIR models driven by an input and an output clock, filtering a
// zero on output-only rows.

#include "blocks/signal/fir.h"

namespace SIM {

template <class Fir>
struct fir_up_texts;
template <>
struct fir_up_texts<fir> {
  static constexpr const char* cols = "fir_up::process - ceio.cols <> 2";
  static constexpr const char* size = "fir_up::process - cei.size <> x.size";
};
template <>
struct fir_up_texts<fir_x> {
  static constexpr const char* cols = "fir_up_x::process - ceio.cols <> 2";
  static constexpr const char* size = "fir_up_x::process - cei.size <> x.size";
};

template <class Fir>
class fir_up_model : public Fir {
 public:
  using T = typename Fir::sample_type;
  using vector_type = typename Fir::vector_type;

  // Column 0 of ceio is the input clock, column 1 the output clock.
  vector_type process(const itpp::bmat& ceio, const vector_type& x) {
    // IT++ keeps no 0 x 2 matrix: an empty clock arrives as 0 x 0 and means no rows.
    if (ceio.cols() != 2 && ceio.rows() != 0) throw sim_exception(fir_up_texts<Fir>::cols, 0);
    if (ceio.rows() != x.size()) throw sim_exception(fir_up_texts<Fir>::size, 0);
    if (ceio.rows() == 0) return vector_type(0);
    const itpp::bvec cei = ceio.get_col(0);
    const itpp::bvec ceo = ceio.get_col(1);
    // Zero stuffing: a row with only the output clock filters a zero in place of its sample.
    vector_type stuffed(x.size());
    for (int i = 0; i < x.size(); ++i) stuffed(i) = cei(i) == itpp::bin(1) ? x(i) : T(0);
    return Fir::process(ceo, stuffed);
  }
};

class fir_up : public fir_up_model<fir> {};
class fir_up_x : public fir_up_model<fir_x> {};

}  // namespace SIM

#endif
