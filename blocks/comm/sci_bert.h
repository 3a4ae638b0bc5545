/*
 * Joins the host interface sci_base to SIM::bert, so one object answers host codes and holds the
 * tester's state.
 */
#ifndef TANDREL_BLOCKS_COMM_SCI_BERT_H
#define TANDREL_BLOCKS_COMM_SCI_BERT_H

#include "blocks/comm/bert.h"
#include "framework/block.h"

namespace SCI {

class sci_bert : public sci_base, public SIM::bert {
 public:
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

}  // namespace SCI

#endif
