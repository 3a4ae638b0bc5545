/*
 * Declares the host wrappers for the real and complex noise sources through the shared generator
 * macro.
 */
#ifndef TANDREL_BLOCKS_SIGNAL_SCI_WGN_H
#define TANDREL_BLOCKS_SIGNAL_SCI_WGN_H

#include "blocks/signal/sci_block_decl.h"
#include "blocks/signal/wgn.h"

namespace SCI {

TANDREL_SCI_GENERATOR(sci_wgn, SIM::wgn)
TANDREL_SCI_GENERATOR(sci_wgn_x, SIM::wgn_x)

}  // namespace SCI

#endif
