// The factory's table: one line per block type. A code without a line is refused like an
// unknown code.
#include "blocks/comm/sci_bert.h"
#include "blocks/comm/sci_bin_int.h"
#include "blocks/comm/sci_binbuff.h"
#include "blocks/comm/sci_cofdm.h"
#include "blocks/comm/sci_cofdm_map.h"
#include "blocks/comm/sci_cofdm_sel.h"
#include "blocks/comm/sci_counter.h"
#include "blocks/comm/sci_lfsr.h"
#include "blocks/comm/sci_lsr.h"
#include "blocks/comm/sci_modem.h"
#include "blocks/signal/sci_amp_mix.h"
#include "blocks/signal/sci_casdec.h"
#include "blocks/signal/sci_circbuff.h"
#include "blocks/signal/sci_ejp_iq.h"
#include "blocks/signal/sci_fir.h"
#include "blocks/signal/sci_fir_up.h"
#include "blocks/signal/sci_nco_vco.h"
#include "blocks/signal/sci_rms.h"
#include "blocks/signal/sci_src.h"
#include "blocks/signal/sci_tedg.h"
#include "blocks/signal/sci_wgn.h"
#include "framework/block.h"

namespace SCI {

// Looks up the type code in a switch and returns make_block instantiated for the matching wrapper
// class without calling it. No block is built here; one is built only when the caller invokes the
// result.
block_maker find_block_maker(int type) {
  switch (type) {
    case SCI_BLOCK_FIR: return make_block<sci_fir>;
    // fir_x, amp_x, mix_x and circbuff_x are the complex-sample versions of the real blocks. Each
    // takes its own type code, separate from its real twin.
    case SCI_BLOCK_FIR_X: return make_block<sci_fir_x>;
    case SCI_BLOCK_LFSR: return make_block<sci_lfsr>;
    case SCI_BLOCK_COUNTER: return make_block<sci_counter>;
    // sci_lsr reports SCI_BLOCK_LSR from get(SCI_TYPE), the same code it is registered under here.
    // A new block should keep that pairing.
    case SCI_BLOCK_LSR: return make_block<sci_lsr>;
    case SCI_BLOCK_BERT: return make_block<sci_bert>;
    // A modem wrapper's get(SCI_TYPE) answers the code stored in its texts object in
    // sci_modem.cpp. That code must equal the code of the case that builds it.
    case SCI_BLOCK_QAM_MOD: return make_block<sci_qam_mod>;
    case SCI_BLOCK_QAM_DEM: return make_block<sci_qam_dem>;
    case SCI_BLOCK_BIN2INT: return make_block<sci_bin2int>;
    case SCI_BLOCK_INT2BIN: return make_block<sci_int2bin>;
    case SCI_BLOCK_RMS: return make_block<sci_rms>;
    case SCI_BLOCK_RMS_X: return make_block<sci_rms_x>;
    case SCI_BLOCK_WGN: return make_block<sci_wgn>;
    case SCI_BLOCK_WGN_X: return make_block<sci_wgn_x>;
    case SCI_BLOCK_FIR_UP: return make_block<sci_fir_up>;
    case SCI_BLOCK_FIR_UP_X: return make_block<sci_fir_up_x>;
    case SCI_BLOCK_AMP: return make_block<sci_amp>;
    case SCI_BLOCK_AMP_X: return make_block<sci_amp_x>;
    case SCI_BLOCK_MIX: return make_block<sci_mix>;
    case SCI_BLOCK_MIX_X: return make_block<sci_mix_x>;
    case SCI_BLOCK_NCO: return make_block<sci_nco>;
    case SCI_BLOCK_VCO: return make_block<sci_vco>;
    case SCI_BLOCK_EJP: return make_block<sci_ejp>;
    case SCI_BLOCK_AP2IQ: return make_block<sci_ap2iq>;
    case SCI_BLOCK_IQ2AP: return make_block<sci_iq2ap>;
    case SCI_BLOCK_CIRCBUFF: return make_block<sci_circbuff>;
    case SCI_BLOCK_CIRCBUFF_X: return make_block<sci_circbuff_x>;
    case SCI_BLOCK_PSK_MOD: return make_block<sci_psk_mod>;
    case SCI_BLOCK_PSK_DEM: return make_block<sci_psk_dem>;
    case SCI_BLOCK_SRC: return make_block<sci_src>;
    case SCI_BLOCK_SRC_X: return make_block<sci_src_x>;
    // This is the only decimator code; casdec_x works on complex samples, and there is no
    // real-sample case.
    case SCI_BLOCK_CASDEC_X: return make_block<sci_casdec_x>;
    case SCI_BLOCK_COFDM_MOD: return make_block<sci_cofdm_mod>;
    case SCI_BLOCK_COFDM_DEM: return make_block<sci_cofdm_dem>;
    case SCI_BLOCK_COFDM_MAP: return make_block<sci_cofdm_map>;
    case SCI_BLOCK_COFDM_DEMAP: return make_block<sci_cofdm_demap>;
    case SCI_BLOCK_COFDM_SEL: return make_block<sci_cofdm_sel>;
    case SCI_BLOCK_BINBUFF: return make_block<sci_binbuff>;
    // The PAM demodulator reads real samples (itpp::vec), while the QAM and PSK demodulators read
    // complex ones.
    case SCI_BLOCK_PAM_MOD: return make_block<sci_pam_mod>;
    case SCI_BLOCK_PAM_DEM: return make_block<sci_pam_dem>;
    case SCI_BLOCK_TEDG_X: return make_block<sci_tedg_x>;
    // Any code not listed, including a negative one, returns nullptr instead of throwing, so the
    // lookup itself cannot fail.
    default: return nullptr;
  }
}

}  // namespace SCI
