#ifndef TANDREL_BLOCKS_SIGNAL_SCI_EJP_IQ_H
#define TANDREL_BLOCKS_SIGNAL_SCI_EJP_IQ_H

#include "blocks/signal/ejp_iq.h"
#include "framework/block.h"

namespace SCI {

class sci_ejp : public sci_base, public SIM::ejp {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

class sci_ap2iq : public sci_base, public SIM::ap2iq {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

class sci_iq2ap : public sci_base, public SIM::iq2ap {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

}  // namespace SCI

#endif
