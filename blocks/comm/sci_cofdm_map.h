/*
 * Declares the host-facing carrier mapper and demapper. Each joins sci_base to the SIM block of
 * the same role, so settings made through set stay in that block for later proc calls.
 */
#ifndef TANDREL_BLOCKS_COMM_SCI_COFDM_MAP_H
#define TANDREL_BLOCKS_COMM_SCI_COFDM_MAP_H

// Host-facing OFDM carrier mapper and demapper.

#include "blocks/comm/cofdm_map.h"
#include "framework/wrapper_support.h"

namespace SCI {

class sci_cofdm_map : public sci_base, public SIM::cofdm_map {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

class sci_cofdm_demap : public sci_base, public SIM::cofdm_demap {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

}  // namespace SCI

#endif
