/*
 * Counts the set bits of a clock-enable vector by scanning its raw data.
 */
#include "blocks/signal/fir.h"

namespace SIM {

int count_enabled(const itpp::bvec& ce) {
  const itpp::bin* clock = ce._data();
  const itpp::bin on(1);
  int n = 0;
  for (int i = 0; i < ce.size(); ++i)
    if (clock[i] == on) ++n;
  return n;
}

}  // namespace SIM
