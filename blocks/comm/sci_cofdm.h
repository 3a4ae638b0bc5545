/*
 * Declares the OFDM blocks the host sees. Each joins sci_base to the SIM modulator or demodulator,
 * and the proc of each runs through one shared row helper.
 */
#ifndef TANDREL_BLOCKS_COMM_SCI_COFDM_H
#define TANDREL_BLOCKS_COMM_SCI_COFDM_H

// Host-facing OFDM modulator and demodulator.

#include "blocks/comm/cofdm.h"
#include "framework/wrapper_support.h"

namespace SCI {

class sci_cofdm_mod : public sci_base, public SIM::cofdm_mod {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

class sci_cofdm_dem : public sci_base, public SIM::cofdm_dem {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

}  // namespace SCI

#endif
