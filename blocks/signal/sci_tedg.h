/*
 * Declares sci_tedg_x, the host wrapper around tedg_x. The model keeps the last three samples
 * between proc calls.
 */
#ifndef TANDREL_BLOCKS_SIGNAL_SCI_TEDG_H
#define TANDREL_BLOCKS_SIGNAL_SCI_TEDG_H

#include "blocks/signal/tedg.h"
#include "framework/block.h"

namespace SCI {

class sci_tedg_x : public sci_base, public SIM::tedg_x {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

}  // namespace SCI

#endif
