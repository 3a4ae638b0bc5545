#ifndef TANDREL_BLOCKS_SIGNAL_SCI_CIRCBUFF_H
#define TANDREL_BLOCKS_SIGNAL_SCI_CIRCBUFF_H

#include "blocks/signal/circbuff.h"
#include "framework/block.h"

namespace SCI {

// One wrapper for both twins: Texts names the block in its unknown-code errors.
template <class Model, int Type, class Texts>
class sci_sample_buffer : public sci_base, public Model {
 public:
  // Both bases have virtual destructors; IT++'s does not throw, so neither may this one.
  ~sci_sample_buffer() noexcept override {}
  void set(int param, sci_var* v) override;
  sci_var* get(int param) override;
  void exec(int command) override;
  sci_var* gen(sci_var* ce) override;
  sci_var* proc(sci_var* ce, sci_var* x) override;
};

struct sci_circbuff_texts {
  static constexpr const char* set = "sci_circbuff::set - unknown param";
  static constexpr const char* get = "sci_circbuff::get - unknown param";
  static constexpr const char* exec = "sci_circbuff::exec - unknown command";
};

struct sci_circbuff_x_texts {
  static constexpr const char* set = "sci_circbuff_x::set - unknown param";
  static constexpr const char* get = "sci_circbuff_x::get - unknown param";
  static constexpr const char* exec = "sci_circbuff_x::exec - unknown command";
};

class sci_circbuff : public sci_sample_buffer<SIM::circbuff, SCI_BLOCK_CIRCBUFF, sci_circbuff_texts> {};
class sci_circbuff_x : public sci_sample_buffer<SIM::circbuff_x, SCI_BLOCK_CIRCBUFF_X, sci_circbuff_x_texts> {};

}  // namespace SCI

#endif
