// The factory's table: one line per block type. A code without a line is refused like an
// unknown code.
#include "framework/block.h"

#include "blocks/comm/sci_counter.h"
#include "blocks/signal/sci_casdec.h"
#include "blocks/signal/sci_fir.h"
#include "blocks/signal/sci_fir_up.h"
#include "blocks/signal/sci_rms.h"

namespace SCI {

block_maker find_block_maker(int type) {
  switch (type) {
    case SCI_BLOCK_FIR: return make_block<SCI::sci_fir>;
    case SCI_BLOCK_FIR_X: return make_block<SCI::sci_fir_x>;
    case SCI_BLOCK_COUNTER: return make_block<SCI::sci_counter>;
    case SCI_BLOCK_RMS: return make_block<SCI::sci_rms>;
    case SCI_BLOCK_RMS_X: return make_block<SCI::sci_rms_x>;
    case SCI_BLOCK_FIR_UP: return make_block<SCI::sci_fir_up>;
    case SCI_BLOCK_FIR_UP_X: return make_block<SCI::sci_fir_up_x>;
    case SCI_BLOCK_CASDEC_X: return make_block<SCI::sci_casdec_x>;
    default: return nullptr;
  }
}

}  // namespace SCI
