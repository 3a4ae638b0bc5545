#ifndef TANDREL_TESTS_FUZZ_CALL_SEQUENCES_H
#define TANDREL_TESTS_FUZZ_CALL_SEQUENCES_H

// Seeded random call sequences through the guarded layer, checked call by call against the
// layer's contract. A finding names the seed, the block type and the calls that led to it.

#include <string>
#include <vector>

namespace fuzz {

struct finding {
  unsigned seed;
  int type;
  std::string what;                // the broken rule
  std::vector<std::string> calls;  // the sequence up to and including the call that broke it
};
std::string describe(const finding& f);

struct run_stats {
  long calls = 0;
  std::vector<finding> findings;
};

// Runs `steps` random calls on blocks of `type`, starting from `seed`. Leaves nothing allocated.
run_stats run_sequence(int type, unsigned seed, int steps);

}  // namespace fuzz

#endif
