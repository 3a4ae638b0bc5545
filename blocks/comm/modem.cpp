/*
 * Defines the error texts of the modulator and demodulator for the QAM, PSK and PAM families, and
 * the default scale each family derives from the constellation size M. Each family has a mod set
 * and a dem set of five texts in one shared slot order.
 */
#include "blocks/comm/modem.h"

#include <cmath>

namespace SIM {

// Slot order, the same in all six sets: bad size, ce/x length mismatch, size read before set,
// scale read before set, process before size set.
const modem_texts qam_family::mod = {"qam_mod.set_size - bad size", "qam_mod::process() - ce.size <> x.size",
                                     "qam_mod.get_size - size not set", "qam_mod.get_scale - scale not set",
                                     "qam_mod::process() - size not set"};
const modem_texts qam_family::dem = {"qam_dem.set_size - bad size", "qam_dem::process() - ce.size <> x.size",
                                     "qam_dem.get_size - size not set", "qam_dem.get_scale - scale not set",
                                     "qam_dem::process() - size not set"};
const modem_texts psk_family::mod = {"psk_mod.set_size - bad size", "psk_mod::process - ce.size <> x.size",
                                     "psk_mod.get_size - size not set", "psk_mod.get_scale - scale not set",
                                     "psk_mod::process - size not set"};
const modem_texts psk_family::dem = {"psk_dem.set_size - bad size", "psk_dem::process - ce.size <> x.size",
                                     "psk_dem.get_size - size not set", "psk_dem.get_scale - scale not set",
                                     "psk_dem::process - size not set"};
const modem_texts pam_family::mod = {"pam_mod.set_size - bad size", "pam_mod::process - ce.size <> x.size",
                                     "pam_mod.get_size - size not set", "pam_mod.get_scale - scale not set",
                                     "pam_mod::process - size not set"};
const modem_texts pam_family::dem = {"pam_dem.set_size - bad size", "pam_dem::process - ce.size <> x.size",
                                     "pam_dem.get_size - size not set", "pam_dem.get_scale - scale not set",
                                     "pam_dem::process - size not set"};

// The steps and their order are kept as they are: the results must match to the last bit.
double qam_family::default_scale(int M) {
  const double s = std::sqrt(static_cast<double>(M));
  const double a = 1.0 - 1.0 / s;
  const double b = s - 1.0;
  const double c = std::sqrt((static_cast<double>(M) - 1.0) * 2.0 / 3.0);
  // Worked example for M = 16: s = 4, a = 0.75, b = 3, c = sqrt(10) ≈ 3.162, b / c ≈ 0.9487,
  // giving ≈ 0.7906. M = 4 gives ≈ 0.7071.
  return a / (b / c);
}

// M = 2 gets 0.5; every other M gets 1/sqrt(2) ≈ 0.7071.
double psk_family::default_scale(int M) { return M == 2 ? 0.5 : 1.0 / std::sqrt(2.0); }

// Negative by design: a demodulator with the same scale undoes the sign.
double pam_family::default_scale(int M) {
  const double m = static_cast<double>(M);
  const double a = 1.0 - 1.0 / m;
  const double b = m - 1.0;
  const double c = std::sqrt((m * m - 1.0) / 3.0);
  // Worked example for M = 2: a = 0.5, b = 1, c = 1, giving -0.5. For M = 4: a = 0.75, b = 3, c =
  // sqrt(5) ≈ 2.236, giving ≈ -0.559.
  return -(a / (b / c));
}

}  // namespace SIM
