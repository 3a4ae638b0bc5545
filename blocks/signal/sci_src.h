/*
 * Declares the host-facing sample-rate converters, each joining sci_base's interface with its
 * model. In sci_src_x the model resamples separate real and imaginary buffers with one set of
 * weights.
 */
#ifndef TANDREL_BLOCKS_SIGNAL_SCI_SRC_H
#define TANDREL_BLOCKS_SIGNAL_SCI_SRC_H

#include "blocks/signal/src.h"
#include "framework/block.h"

namespace SCI {

class sci_src : public sci_base, public SIM::src {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

class sci_src_x : public sci_base, public SIM::src_x {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

}  // namespace SCI

#endif
