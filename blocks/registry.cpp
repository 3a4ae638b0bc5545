// The factory's table: one line per block type. A code without a line is refused like an
// unknown code.
#include "blocks/signal/sci_circbuff.h"
#include "blocks/signal/sci_src.h"
#include "blocks/signal/sci_tedg.h"
#include "framework/block.h"

namespace SCI {

block_maker find_block_maker(int type) {
  switch (type) {
    case SCI_BLOCK_CIRCBUFF: return make_block<SCI::sci_circbuff>;
    case SCI_BLOCK_CIRCBUFF_X: return make_block<SCI::sci_circbuff_x>;
    case SCI_BLOCK_SRC: return make_block<SCI::sci_src>;
    case SCI_BLOCK_SRC_X: return make_block<SCI::sci_src_x>;
    case SCI_BLOCK_TEDG_X: return make_block<SCI::sci_tedg_x>;
    default: return nullptr;
  }
}

}  // namespace SCI
