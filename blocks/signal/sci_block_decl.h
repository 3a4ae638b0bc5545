#ifndef TANDREL_BLOCKS_SIGNAL_SCI_BLOCK_DECL_H
#define TANDREL_BLOCKS_SIGNAL_SCI_BLOCK_DECL_H

// Declares a wrapper the way every one is laid out: sci_base first, so that the handle is
// the whole object's address, then its model; it overrides set, get, exec and one of
// gen or proc (the other keeps the base default that refuses the call).

#include "framework/block.h"

#define TANDREL_SCI_BLOCK(name, model, stream_operation)  \
  class name : public ::SCI::sci_base, public model {     \
   public:                                                \
    void set(int param, sci_var* v) override;             \
    sci_var* get(int param) override;                     \
    void exec(int command) override;                      \
    stream_operation override;                            \
  };

#define TANDREL_SCI_GENERATOR(name, model) TANDREL_SCI_BLOCK(name, model, sci_var* gen(sci_var* ce))
#define TANDREL_SCI_PROCESSOR(name, model) TANDREL_SCI_BLOCK(name, model, sci_var* proc(sci_var* ce, sci_var* x))

#endif
