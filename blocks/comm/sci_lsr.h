/*
 * Declares the host-facing LSR block: sci_base's hooks over SIM::lsr's model, where proc takes a
 * ce bit vector and a bit matrix.
 */
#ifndef TANDREL_BLOCKS_COMM_SCI_LSR_H
#define TANDREL_BLOCKS_COMM_SCI_LSR_H

#include "blocks/comm/lsr.h"
#include "framework/block.h"

namespace SCI {

class sci_lsr : public sci_base, public SIM::lsr {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

}  // namespace SCI

#endif
