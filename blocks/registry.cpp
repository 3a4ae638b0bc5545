// The factory's table: one line per block type. A code without a line is refused like an
// unknown code.
#include "framework/block.h"

#include "blocks/comm/sci_bert.h"
#include "blocks/comm/sci_bin_int.h"
#include "blocks/comm/sci_binbuff.h"
#include "blocks/comm/sci_lfsr.h"
#include "blocks/comm/sci_lsr.h"

namespace SCI {

block_maker find_block_maker(int type) {
  switch (type) {
    case SCI_BLOCK_LFSR: return make_block<sci_lfsr>;
    case SCI_BLOCK_LSR: return make_block<sci_lsr>;
    case SCI_BLOCK_BERT: return make_block<sci_bert>;
    case SCI_BLOCK_BIN2INT: return make_block<sci_bin2int>;
    case SCI_BLOCK_INT2BIN: return make_block<sci_int2bin>;
    case SCI_BLOCK_BINBUFF: return make_block<sci_binbuff>;
    default: return nullptr;
  }
}

}  // namespace SCI
