#ifndef TANDREL_BLOCKS_SIGNAL_SCI_AMP_MIX_H
#define TANDREL_BLOCKS_SIGNAL_SCI_AMP_MIX_H

#include "blocks/signal/amp_mix.h"
#include "blocks/signal/sci_block_decl.h"

namespace SCI {

// Each line declares a wrapper with sci_base first, then the named model, overriding set, get,
// exec and proc.
TANDREL_SCI_PROCESSOR(sci_amp, SIM::amp)
TANDREL_SCI_PROCESSOR(sci_amp_x, SIM::amp_x)
TANDREL_SCI_PROCESSOR(sci_mix, SIM::mix)
TANDREL_SCI_PROCESSOR(sci_mix_x, SIM::mix_x)

}  // namespace SCI

#endif
