#include "blocks/comm/counter.h"

#include "framework/errors.h"

namespace SIM {

void counter::set_N(int n) {
  if (n <= 0) throw sim_exception("counter.set_N  N<= 0", n);
  N = n;
}

void counter::set_state(int c) {
  if (c >= N) throw sim_exception("counter.set_state c > Nmod", c);
  count = c;
}

itpp::bvec counter::generate(const itpp::bvec& ce) {
  itpp::bvec y(ce.size());
  y.zeros();
  for (int i = 0; i < ce.size(); ++i) {
    if (ce(i) != itpp::bin(1)) continue;
    // count stays below every N it was set under, so this cannot overflow; a lowered N
    // wraps at the next enabled clock.
    ++count;
    if (count >= N) {
      count = 0;
      y(i) = 1;
    }
  }
  return y;
}

}  // namespace SIM
