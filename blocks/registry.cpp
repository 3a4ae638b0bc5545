// The factory's table: one line per block type. A code without a line is refused like an
// unknown code.
#include "blocks/comm/sci_cofdm.h"
#include "blocks/comm/sci_cofdm_map.h"
#include "blocks/comm/sci_cofdm_sel.h"
#include "blocks/comm/sci_modem.h"
#include "framework/block.h"

namespace SCI {

block_maker find_block_maker(int type) {
  switch (type) {
    case SCI_BLOCK_QAM_MOD: return make_block<sci_qam_mod>;
    case SCI_BLOCK_QAM_DEM: return make_block<sci_qam_dem>;
    case SCI_BLOCK_PSK_MOD: return make_block<sci_psk_mod>;
    case SCI_BLOCK_PSK_DEM: return make_block<sci_psk_dem>;
    case SCI_BLOCK_COFDM_MOD: return make_block<sci_cofdm_mod>;
    case SCI_BLOCK_COFDM_DEM: return make_block<sci_cofdm_dem>;
    case SCI_BLOCK_COFDM_MAP: return make_block<sci_cofdm_map>;
    case SCI_BLOCK_COFDM_DEMAP: return make_block<sci_cofdm_demap>;
    case SCI_BLOCK_COFDM_SEL: return make_block<sci_cofdm_sel>;
    case SCI_BLOCK_PAM_MOD: return make_block<sci_pam_mod>;
    case SCI_BLOCK_PAM_DEM: return make_block<sci_pam_dem>;
    default: return nullptr;
  }
}

}  // namespace SCI
