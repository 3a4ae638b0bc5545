#include "blocks/signal/fir.h"

namespace SIM {

int count_enabled(const itpp::bvec& ce) {
  int n = 0;
  for (int i = 0; i < ce.size(); ++i)
    if (ce(i) == itpp::bin(1)) ++n;
  return n;
}

}  // namespace SIM
