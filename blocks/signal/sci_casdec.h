#ifndef TANDREL_BLOCKS_SIGNAL_SCI_CASDEC_H
#define TANDREL_BLOCKS_SIGNAL_SCI_CASDEC_H

// Host-facing cascaded decimator. Its configuration is write-only: get answers SCI_TYPE alone.

#include "blocks/signal/casdec.h"
#include "framework/block.h"

namespace SCI {

class sci_casdec_x : public sci_base, public SIM::casdec_x {
 public:
  void on_destroy() override {}
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

}  // namespace SCI

#endif
