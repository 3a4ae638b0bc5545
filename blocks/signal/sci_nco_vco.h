#ifndef TANDREL_BLOCKS_SIGNAL_SCI_NCO_VCO_H
#define TANDREL_BLOCKS_SIGNAL_SCI_NCO_VCO_H

#include "blocks/signal/nco_vco.h"
#include "framework/block.h"

namespace SCI {

class sci_nco : public sci_base, public SIM::nco {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

class sci_vco : public sci_base, public SIM::vco {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

}  // namespace SCI

#endif
