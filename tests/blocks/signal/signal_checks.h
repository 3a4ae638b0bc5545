#ifndef TANDREL_TESTS_BLOCKS_SIGNAL_SIGNAL_CHECKS_H
#define TANDREL_TESTS_BLOCKS_SIGNAL_SIGNAL_CHECKS_H

// Checks the signal-block tests share: model errors, and the chunk rule (a stream fed to a
// block in one call and the same stream cut into pieces give the same output, element for
// element, and leave the same state behind).

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "framework/errors.h"
#include "tests/support/checks.h"
#include "tests/support/host.h"

namespace signal_checks {

using test_host::proc_crash;

template <class F>
void expect_sim_exception(F&& call, const char* text, int info) {
  test_host::expect_sim(call, text, info);
}


// A call a block must refuse, and the report the host must see.
struct refusal {
  int type;
  std::function<test_host::report(test_host::block&)> call;
  int flag;
  const char* text;
  int info;
};

// Runs each refusal on a fresh block of its type after prepare(block), checks the report,
// then unchanged(block, case) checks what the block must have kept.
inline void expect_refusals(const std::vector<refusal>& cases,
                            const std::function<void(test_host::block&, const refusal&)>& prepare,
                            const std::function<void(test_host::block&, const refusal&)>& unchanged) {
  for (const refusal& c : cases) {
    test_host::block b(c.type);
    prepare(b, c);
    test_host::report r = c.call(b);
    EXPECT_EQ(r.flag, c.flag) << c.text;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.info, c.info) << c.text;
    unchanged(b, c);
  }
}

// Rows [a, b) of a vector or matrix; empty pieces have the element type's empty shape.
template <class T>
itpp::Vec<T> piece(const itpp::Vec<T>& v, int a, int b) {
  return a == b ? itpp::Vec<T>() : v.mid(a, b - a);
}
template <class T>
itpp::Mat<T> piece(const itpp::Mat<T>& m, int a, int b) {
  return a == b ? itpp::Mat<T>(0, m.cols()) : m.get_rows(a, b - 1);
}

template <class T>
void append(itpp::Vec<T>& all, const itpp::Vec<T>& part) { all = itpp::concat(all, part); }
template <class T>
void append(itpp::Mat<T>& all, const itpp::Mat<T>& part) {
  if (part.rows() == 0) return;
  all = all.rows() == 0 ? part : itpp::concat_vertical(all, part);
}

// Runs the block of `type` twice, each run right after its own setup: once on [0, n) and once on the pieces
// random_cuts gives. run(block, from, to) makes one call on rows [from, to) and returns its
// output; state(block) reads what get exposes. Both must agree exactly.
template <class Out>
void expect_same_when_split(int type, int n, unsigned seed,
                            const std::function<void(test_host::block&)>& setup,
                            const std::function<Out(test_host::block&, int, int)>& run,
                            const std::function<std::vector<double>(test_host::block&)>& state) {
  test_host::block whole(type), split(type);
  setup(whole);
  Out expected = run(whole, 0, n);
  std::vector<double> expected_state = state(whole);
  setup(split);
  Out got;
  std::vector<int> cuts = test_host::random_cuts(n, seed);
  for (size_t k = 0; k + 1 < cuts.size(); ++k) append(got, run(split, cuts[k], cuts[k + 1]));
  EXPECT_EQ(expected, got) << "seed " << seed;
  EXPECT_EQ(expected_state, state(split)) << "seed " << seed;
}

}  // namespace signal_checks

#endif
