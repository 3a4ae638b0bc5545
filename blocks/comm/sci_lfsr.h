/*
 * Joins the host block interface sci_base to the SIM::lfsr model and overrides its set, get, exec
 * and gen hooks.
 */
#ifndef TANDREL_BLOCKS_COMM_SCI_LFSR_H
#define TANDREL_BLOCKS_COMM_SCI_LFSR_H

#include "blocks/comm/lfsr.h"
#include "framework/block.h"

namespace SCI {

class sci_lfsr : public sci_base, public SIM::lfsr {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* gen(sci_var* ce) override;
};

}  // namespace SCI

#endif
