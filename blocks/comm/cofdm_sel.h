#ifndef TANDREL_BLOCKS_COMM_COFDM_SEL_H
#define TANDREL_BLOCKS_COMM_COFDM_SEL_H

// OFDM carrier selector: picks listed carriers out of each row of NFFT carrier values.

#include "blocks/comm/cofdm_support.h"

namespace SIM {

class cofdm_sel {
 public:
  cofdm_sel();

  void set_NFFT(int n);
  void set_sel_carriers(const itpp::ivec& c);
  void set_symbol(const itpp::cvec& c);
  itpp::cvec get_selected();
  itpp::cmat process(const itpp::bvec& ce, const itpp::cmat& x);

 protected:
  itpp::cvec symbol;  // stored input
  int NFFT;
  itpp::ivec sel_carriers;
  itpp::cvec output;  // held output row

 private:
  void select();
};

}  // namespace SIM

#endif
