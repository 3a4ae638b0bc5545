#ifndef TANDREL_BLOCKS_SIGNAL_SCI_AMP_MIX_H
#define TANDREL_BLOCKS_SIGNAL_SCI_AMP_MIX_H

#include "blocks/signal/amp_mix.h"
#include "framework/block.h"

namespace SCI {

#define TANDREL_PROC_BLOCK(name, model)                        \
  class name : public sci_base, public model {                 \
   public:                                                     \
    void set(int param, sci_var* v) override;                  \
    sci_var* get(int param) override;                          \
    void exec(int command) override;                           \
    sci_var* proc(sci_var* ce, sci_var* x) override;           \
  };

TANDREL_PROC_BLOCK(sci_amp, SIM::amp)
TANDREL_PROC_BLOCK(sci_amp_x, SIM::amp_x)
TANDREL_PROC_BLOCK(sci_mix, SIM::mix)
TANDREL_PROC_BLOCK(sci_mix_x, SIM::mix_x)

#undef TANDREL_PROC_BLOCK

}  // namespace SCI

#endif
