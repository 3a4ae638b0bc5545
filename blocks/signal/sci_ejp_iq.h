/*
 * Declares the host-facing wrappers for the ejp, ap2iq and iq2ap signal models through the shared
 * processor macro.
 */
#ifndef TANDREL_BLOCKS_SIGNAL_SCI_EJP_IQ_H
#define TANDREL_BLOCKS_SIGNAL_SCI_EJP_IQ_H

#include "blocks/signal/ejp_iq.h"
#include "blocks/signal/sci_block_decl.h"

namespace SCI {

TANDREL_SCI_PROCESSOR(sci_ejp, SIM::ejp)
TANDREL_SCI_PROCESSOR(sci_ap2iq, SIM::ap2iq)
TANDREL_SCI_PROCESSOR(sci_iq2ap, SIM::iq2ap)

}  // namespace SCI

#endif
