/*
 * Defines, for each QAM, PSK and PAM modulator and demodulator, the type code and the three
 * refusal texts. Each sci_symbol_modem instantiation reads these through its W template argument.
 */
#include "blocks/comm/sci_modem.h"

namespace SCI {

// A namespace-scope const would otherwise have internal linkage. The extern declaration in
// sci_modem.h, included above, gives these objects external linkage, so they can serve as
// reference template arguments and every user names the same object.
const modem_wrapper_texts qam_mod_texts = {SCI_BLOCK_QAM_MOD, "sci_qam_mod::set - unknown param",
                                           "sci_qam_mod::get - unknown param", "sci_qam_mod::exec - unknown command"};
const modem_wrapper_texts qam_dem_texts = {SCI_BLOCK_QAM_DEM, "sci_qam_dem::set - unknown param",
                                           "sci_qam_dem::get - unknown param", "sci_qam_dem::exec - unknown command"};
const modem_wrapper_texts psk_mod_texts = {SCI_BLOCK_PSK_MOD, "sci_psk_mod::set - unknown param",
                                           "sci_psk_mod::get - unknown param", "sci_psk_mod::exec - unknown command"};
const modem_wrapper_texts psk_dem_texts = {SCI_BLOCK_PSK_DEM, "sci_psk_dem::set - unknown param",
                                           "sci_psk_dem::get - unknown param", "sci_psk_dem::exec - unknown command"};
const modem_wrapper_texts pam_mod_texts = {SCI_BLOCK_PAM_MOD, "sci_pam_mod::set - unknown param",
                                           "sci_pam_mod::get - unknown param", "sci_pam_mod::exec - unknown command"};
const modem_wrapper_texts pam_dem_texts = {SCI_BLOCK_PAM_DEM, "sci_pam_dem::set - unknown param",
                                           "sci_pam_dem::get - unknown param", "sci_pam_dem::exec - unknown command"};

}  // namespace SCI
