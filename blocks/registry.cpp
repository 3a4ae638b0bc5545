// The factory's table: one line per block type. A code without a line is refused like an
// unknown code.
#include "framework/block.h"

namespace SCI {

block_maker find_block_maker(int type) {
  switch (type) {
    default: return nullptr;
  }
}

}  // namespace SCI
