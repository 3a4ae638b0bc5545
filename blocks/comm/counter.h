#ifndef TANDREL_BLOCKS_COMM_COUNTER_H
#define TANDREL_BLOCKS_COMM_COUNTER_H

// Modulo-N counter: one output bit per clock, 1 on the enabled clock at which the count wraps.

#include <itpp/itbase.h>

namespace SIM {

class counter {
 public:
  void set_N(int n);
  void set_state(int c);
  int get_N() const { return N; }
  int get_state() const { return count; }
  void reset() { count = 0; }
  itpp::bvec generate(const itpp::bvec& ce);

 protected:
  int count = 0;
  int N = 2;
};

}  // namespace SIM

#endif
