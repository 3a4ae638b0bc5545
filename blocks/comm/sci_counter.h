#ifndef TANDREL_BLOCKS_COMM_SCI_COUNTER_H
#define TANDREL_BLOCKS_COMM_SCI_COUNTER_H

// Host-facing counter block. It keeps no held output, so SCI_OUTPUT is unknown here.

#include "blocks/comm/counter.h"
#include "framework/block.h"

namespace SCI {

class sci_counter : public sci_base, public SIM::counter {
 public:
  void on_destroy() override {}
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* gen(sci_var* ce) override;
};

}  // namespace SCI

#endif
