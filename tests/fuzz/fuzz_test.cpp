// Random call sequences over every block type, a few fixed seeds each.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>

#include "framework/codes.h"
#include "tests/fuzz/call_sequences.h"

namespace {

const unsigned kSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr int kSteps = 600;

// Types whose sequences meet a fault that is being fixed elsewhere; empty it as the fixes land.
// Reproduce with fuzz_tests --seed=S --count=1 --type=T --steps=600.
const std::map<int, const char*> kKnownFaults = {};

class CallSequences : public ::testing::TestWithParam<int> {};

TEST_P(CallSequences, KeepTheContract) {
  const int type = GetParam();
  if (kKnownFaults.count(type)) GTEST_SKIP() << kKnownFaults.at(type);
  for (unsigned seed : kSeeds) {
    fuzz::run_stats r;
    ::testing::internal::CaptureStdout();
    r = fuzz::run_sequence(type, seed, kSteps);
    ::testing::internal::GetCapturedStdout();
    for (const fuzz::finding& f : r.findings) ADD_FAILURE() << fuzz::describe(f);
  }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, CallSequences, ::testing::Range(1, SCI_BLOCK_TYPE_COUNT + 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "type" + std::to_string(info.param); });

}  // namespace
