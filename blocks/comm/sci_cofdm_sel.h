#ifndef TANDREL_BLOCKS_COMM_SCI_COFDM_SEL_H
#define TANDREL_BLOCKS_COMM_SCI_COFDM_SEL_H

// Host-facing OFDM carrier selector. It has no SCI_OUTPUT.

#include "blocks/comm/cofdm_sel.h"
#include "framework/wrapper_support.h"

namespace SCI {

class sci_cofdm_sel : public sci_base, public SIM::cofdm_sel {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

}  // namespace SCI

#endif
