/*
 * Reuses the FIR wrapper for the up-sampling models. Only the type codes, the refusal texts and
 * the clock-enable form differ: the clock enable is read as a bmat instead of a bvec.
 */
#ifndef TANDREL_BLOCKS_SIGNAL_SCI_FIR_UP_H
#define TANDREL_BLOCKS_SIGNAL_SCI_FIR_UP_H

// Host-facing up-sampling FIR blocks: the FIR wrapper over the two-clock models.

#include "blocks/signal/fir_up.h"
#include "blocks/signal/sci_fir.h"

namespace SCI {

struct fir_up_names {
  static constexpr int type = SCI_BLOCK_FIR_UP;
  static constexpr const char* set_unknown = "sci_fir_up::set - unknown param";
  static constexpr const char* get_unknown = "sci_fir_up::get - unknown param";
  static constexpr const char* exec_unknown = "sci_fir_up::exec - unknown command";
};
struct fir_up_x_names {
  static constexpr int type = SCI_BLOCK_FIR_UP_X;
  static constexpr const char* set_unknown = "sci_fir_up_x::set - unknown param";
  static constexpr const char* get_unknown = "sci_fir_up_x::get - unknown param";
  static constexpr const char* exec_unknown = "sci_fir_up_x::exec - unknown command";
};

// The bmat clock enable is passed unchanged to the model's process. Each chunk therefore carries
// the model's two clocks.
class sci_fir_up : public fir_wrapper<SIM::fir_up, fir_up_names, itpp::bmat> {};
class sci_fir_up_x : public fir_wrapper<SIM::fir_up_x, fir_up_x_names, itpp::bmat> {};

}  // namespace SCI

#endif
