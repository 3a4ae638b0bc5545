// Without options (or with GoogleTest's --gtest_ ones) the fixed-seed suite runs as tests;
// with --seed it runs further seeds for longer searches: see usage() below.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "framework/codes.h"
#include "tests/fuzz/call_sequences.h"

namespace {

// Exit status for bad arguments and for a failed attempt to set the library's output aside, as
// usage() promises.
constexpr int kUsageError = 2;
// Upper bound for --steps, which also bounds the quadratic replay cost of one sequence.
constexpr unsigned long long kMostSteps = 100000;  // the oracle replays histories: time grows as steps²

// The bounds shown in the text come from the same constants as the option table in main, so the
// help and the checks agree.
void usage(std::FILE* to) {
  std::fprintf(to,
               "Usage: fuzz_tests --seed=S [--count=N] [--type=T] [--steps=K]\n"
               "       fuzz_tests [--gtest_...]\n"
               "\n"
               "Runs seeded random call sequences through the guarded layer, checking every call\n"
               "against the layer's contract and every result after a refusal against a fresh block\n"
               "given the same calls. Without --seed it runs the fixed-seed suite as a GoogleTest\n"
               "program, which takes GoogleTest's own --gtest_ options.\n"
               "\n"
               "  --seed=S    first seed, 0 ... %u\n"
               "  --count=N   number of seeds from S, 1 ... %u - S + 1 (default 1)\n"
               "  --type=T    one block type, %d ... %d (default: every type)\n"
               "  --steps=K   calls per sequence, 1 ... %llu (default 300)\n"
               "  --help      this text\n"
               "\n"
               "Prints one progress line per seed (the types as they start, so that a crash names its\n"
               "seed and type), every finding with the calls that led to it, and a summary line last.\n"
               "The library's own trace lines are discarded.\n"
               "Exit status: 0 no findings, 1 findings, 2 bad arguments.\n",
               UINT_MAX, UINT_MAX, 1, SCI_BLOCK_TYPE_COUNT, kMostSteps);
}

// Writes the reason to stderr and ends the process with status 2. Because it never returns,
// callers need no error path after it.
[[noreturn]] void refuse(const std::string& why) {
  std::fprintf(stderr, "fuzz_tests: %s\nTry 'fuzz_tests --help'.\n", why.c_str());
  std::exit(kUsageError);
}

// One numeric option with the inclusive range lo ... hi. value holds the default until read_option
// overwrites it, and given records whether the option appeared at all.
struct option {
  const char* name;
  unsigned long long lo, hi;
  unsigned long long value;
  bool given = false;
};

// Reads "--name=digits" into o, refusing anything else that names o.
bool read_option(const std::string& arg, option& o) {
  // Matching on "--name=" means "--seed" without "=" or "--seeds=1" does not match; read_option
  // then returns false, so main tries the next option or reports an unknown one.
  const std::string prefix = std::string("--") + o.name + "=";
  if (arg.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string digits = arg.substr(prefix.size());
  // At most 19 digits keeps strtoull below 2^64, so it never overflows before the range check. An
  // empty value such as "--seed=" fails here and is refused.
  const bool all_digits = !digits.empty() && digits.size() <= 19 &&
                          digits.find_first_not_of("0123456789") == std::string::npos;
  const unsigned long long v = all_digits ? std::strtoull(digits.c_str(), nullptr, 10) : 0;
  if (!all_digits || v < o.lo || v > o.hi) {
    refuse("--" + std::string(o.name) + " takes a whole number from " + std::to_string(o.lo) + " to " +
           std::to_string(o.hi) + ", not '" + digits + "'");
  }
  // If an option appears twice, the later value wins.
  o.value = v;
  o.given = true;
  return true;
}

// The library prints a trace line for every refused call. While the sequences run they go to
// /dev/null; the tool writes to the standard output it was given.
std::FILE* quiet_library() {
  // Both the C++ and the C buffers are flushed first, so text written earlier reaches the real
  // output and not /dev/null.
  std::cout.flush();
  std::fflush(stdout);
  // own keeps the original standard output; fdopen wraps it as the stream the tool writes to from
  // then on.
  const int own = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  std::FILE* out = own < 0 ? nullptr : fdopen(own, "w");
  // Any failure in the redirect exits with the usage status, because the run cannot keep the two
  // outputs apart.
  if (!out || null < 0 || dup2(null, STDOUT_FILENO) < 0) {
    std::perror("fuzz_tests: cannot set the library's output aside");
    std::exit(kUsageError);
  }
  // Once dup2 has made descriptor 1 point at /dev/null, the separate descriptor is no longer
  // needed.
  close(null);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults: count 1 and steps 300. The type value 0 is never read unless --type is given.
  option seed{"seed", 0, UINT_MAX, 0}, count{"count", 1, UINT_MAX, 1},
      type{"type", 1, SCI_BLOCK_TYPE_COUNT, 0}, steps{"steps", 1, kMostSteps, 300};
  bool gtest_options = false;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 0;
    }
    // The --gtest_ options are only noted here; InitGoogleTest later reads them from argv.
    if (arg.compare(0, 8, "--gtest_") == 0) {
      gtest_options = true;
      continue;
    }
    if (!(read_option(arg, seed) || read_option(arg, count) || read_option(arg, type) || read_option(arg, steps)))
      refuse("unknown option '" + arg + "'");
  }
  // Without --seed the fixed-seed suite runs. --count, --type and --steps apply only to seeded
  // runs, so giving them alone is refused.
  if (!seed.given) {
    if (count.given || type.given || steps.given) refuse("--count, --type and --steps need --seed");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
  }
  if (gtest_options) refuse("--gtest_ options run the fixed-seed suite, not --seed");
  // Checks S + N − 1 ≤ UINT_MAX in a form that cannot overflow. For example, seed UINT_MAX with
  // count 2 gives 1 > 0 and is refused.
  if (count.value - 1 > UINT_MAX - seed.value) refuse("--seed and --count go past the last seed, " + std::to_string(UINT_MAX));

  std::FILE* out = quiet_library();
  const int first_type = type.given ? static_cast<int>(type.value) : 1;
  const int last_type = type.given ? first_type : SCI_BLOCK_TYPE_COUNT;
  const auto start = std::chrono::steady_clock::now();
  long long calls = 0, findings = 0;
  // s is unsigned long long, so the bound seed+count may reach UINT_MAX+1 without wrapping, and
  // each s still fits the cast to unsigned.
  for (unsigned long long s = seed.value; s < seed.value + count.value; ++s) {
    std::fprintf(out, "seed %llu, types:", s);
    for (int t = first_type; t <= last_type; ++t) {
      std::fprintf(out, " %d", t);
      // Each type number is flushed before its run starts, so a crash leaves the failing seed and
      // type on screen.
      std::fflush(out);
      const fuzz::run_stats r = fuzz::run_sequence(t, static_cast<unsigned>(s), static_cast<int>(steps.value));
      calls += r.calls;
      for (const fuzz::finding& f : r.findings) {
        ++findings;
        // After a finding, the seed prefix is printed again so the type numbers that follow stay
        // labelled.
        std::fprintf(out, "\n%s\nseed %llu, types:", fuzz::describe(f).c_str(), s);
      }
    }
    std::fprintf(out, "\n");
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(out, "%llu seed%s from %llu, %d type%s, %llu steps each: %lld calls, %lld finding%s, %.1f s\n",
               count.value, count.value == 1 ? "" : "s", seed.value, last_type - first_type + 1,
               last_type == first_type ? "" : "s", steps.value, calls, findings, findings == 1 ? "" : "s", seconds);
  std::fclose(out);
  // Any finding in any seed or type gives status 1.
  return findings ? 1 : 0;
}
