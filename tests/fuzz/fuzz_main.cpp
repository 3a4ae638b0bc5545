// The fixed-seed suite runs as tests; `fuzz_tests --seed=S --count=N [--type=T] [--steps=K]` runs
// N further seeds from S for longer searches and prints every finding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "framework/codes.h"
#include "tests/fuzz/call_sequences.h"

namespace {

bool option(const char* arg, const char* name, long* value) {
  const std::size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0) return false;
  *value = std::strtol(arg + n, nullptr, 10);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long seed = -1, count = 1, type = 0, steps = 300;
  for (int k = 1; k < argc; ++k) {
    option(argv[k], "--seed=", &seed) || option(argv[k], "--count=", &count) || option(argv[k], "--type=", &type) ||
        option(argv[k], "--steps=", &steps);
  }
  if (seed < 0) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
  }
  long calls = 0, findings = 0;
  for (long s = seed; s < seed + count; ++s)
    for (int t = type ? type : 1; t <= (type ? type : SCI_BLOCK_TYPE_COUNT); ++t) {
      // Named before it runs: a crash then points at its seed and type.
      std::cerr << "seed " << s << ", type " << t << std::endl;
      fuzz::run_stats r = fuzz::run_sequence(t, static_cast<unsigned>(s), static_cast<int>(steps));
      calls += r.calls;
      for (const fuzz::finding& f : r.findings) {
        ++findings;
        std::cerr << fuzz::describe(f) << "\n";
      }
    }
  std::cerr << calls << " calls, " << findings << " findings\n";
  return findings ? 1 : 0;
}
