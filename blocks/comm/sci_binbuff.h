#ifndef TANDREL_BLOCKS_COMM_SCI_BINBUFF_H
#define TANDREL_BLOCKS_COMM_SCI_BINBUFF_H

#include "blocks/comm/binbuff.h"
#include "framework/block.h"

namespace SCI {

class sci_binbuff : public sci_base, public SIM::binbuff {
 public:
  // Both bases have virtual destructors; the buffer's may not throw, so neither may this one.
  ~sci_binbuff() noexcept override {}
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* gen(sci_var* ce) override;
  sci_var* proc(sci_var* ceio, sci_var* x) override;
};

}  // namespace SCI

#endif
