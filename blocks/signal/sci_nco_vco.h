/*
 * Declares the host wrappers for the nco and vco models through the shared processor macro.
 */
#ifndef TANDREL_BLOCKS_SIGNAL_SCI_NCO_VCO_H
#define TANDREL_BLOCKS_SIGNAL_SCI_NCO_VCO_H

#include "blocks/signal/nco_vco.h"
#include "blocks/signal/sci_block_decl.h"

namespace SCI {

TANDREL_SCI_PROCESSOR(sci_nco, SIM::nco)
TANDREL_SCI_PROCESSOR(sci_vco, SIM::vco)

}  // namespace SCI

#endif
