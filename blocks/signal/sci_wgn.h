#ifndef TANDREL_BLOCKS_SIGNAL_SCI_WGN_H
#define TANDREL_BLOCKS_SIGNAL_SCI_WGN_H

#include "blocks/signal/wgn.h"
#include "framework/block.h"

namespace SCI {

class sci_wgn : public sci_base, public SIM::wgn {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* gen(sci_var* ce) override;
};

class sci_wgn_x : public sci_base, public SIM::wgn_x {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* gen(sci_var* ce) override;
};

}  // namespace SCI

#endif
