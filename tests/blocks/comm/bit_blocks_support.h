#ifndef TANDREL_TESTS_BLOCKS_COMM_BIT_BLOCKS_SUPPORT_H
#define TANDREL_TESTS_BLOCKS_COMM_BIT_BLOCKS_SUPPORT_H

// Helpers shared by the tests of the bit-stream blocks.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/errors.h"
#include "tests/support/checks.h"
#include "tests/support/host.h"

namespace bit_test {

using test_host::expect_crash;
using test_host::expect_sim;
using test_host::gen_crash;
using test_host::get_crash;
using test_host::proc_crash;
using test_host::set_crash;

// A block-call failure with the block's own sci_exception (flag 3 for exec).
inline void expect_refused(const test_host::report& r, const std::string& text, int info, int flag = 2) {
  EXPECT_EQ(r.flag, flag);
  EXPECT_EQ(r.info, info);
  EXPECT_EQ(r.text, text);
}

// Random non-empty chunks [from, to) covering [0, n). Empty chunks are left out: IT++ makes
// every matrix of 0 rows 0 x 0, which the blocks with a matrix input refuse by its columns.
inline std::vector<std::pair<int, int>> chunks(int n, unsigned seed) {
  const std::vector<int> cuts = test_host::random_cuts(n, seed);
  std::vector<std::pair<int, int>> r;
  for (size_t k = 0; k + 1 < cuts.size(); ++k)
    if (cuts[k] < cuts[k + 1]) r.emplace_back(cuts[k], cuts[k + 1]);
  return r;
}

// Rows [from, to) of m, possibly none.
template <class T>
itpp::Mat<T> rows_of(const itpp::Mat<T>& m, int from, int to) {
  itpp::Mat<T> r(to - from, m.cols());
  for (int i = from; i < to; ++i)
    for (int j = 0; j < m.cols(); ++j) r(i - from, j) = m(i, j);
  return r;
}

template <class T>
itpp::Vec<T> part_of(const itpp::Vec<T>& v, int from, int to) {
  itpp::Vec<T> r(to - from);
  for (int i = from; i < to; ++i) r(i - from) = v(i);
  return r;
}

template <class T>
itpp::Mat<T> stack(const itpp::Mat<T>& a, const itpp::Mat<T>& b) {
  if (a.rows() == 0) return b;
  if (b.rows() == 0) return a;
  return itpp::concat_vertical(a, b);
}

}  // namespace bit_test

#endif
