/*
 * Declares both host-facing converters. Each inherits its behaviour from the SIM converter and
 * adds only the host code dispatch of sci_base.
 */
#ifndef TANDREL_BLOCKS_COMM_SCI_BIN_INT_H
#define TANDREL_BLOCKS_COMM_SCI_BIN_INT_H

#include "blocks/comm/bin_int.h"
#include "framework/block.h"

namespace SCI {

class sci_int2bin : public sci_base, public SIM::int2bin {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

class sci_bin2int : public sci_base, public SIM::bin2int {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

}  // namespace SCI

#endif
