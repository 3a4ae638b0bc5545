#ifndef TANDREL_TESTS_BLOCKS_COMM_OFDM_TEST_SUPPORT_H
#define TANDREL_TESTS_BLOCKS_COMM_OFDM_TEST_SUPPORT_H

// Row helpers the OFDM block tests share.

#include <vector>

#include <itpp/itbase.h>

#include "tests/support/host.h"

namespace ofdm_test {

inline itpp::cmat random_rows(int rows, int cols, unsigned seed) {
  itpp::cmat m(rows, cols);
  for (int i = 0; i < rows; ++i) m.set_row(i, test_host::random_cvec(cols, seed + i));
  return m;
}

// Rows a .. a+len-1 of m; an empty chunk is the 0x0 a host sends.
template <class T>
itpp::Mat<T> chunk(const itpp::Mat<T>& m, int a, int len) {
  return len ? m.get_rows(a, a + len - 1) : itpp::Mat<T>();
}

inline itpp::bvec chunk(const itpp::bvec& v, int a, int len) { return len ? v.mid(a, len) : itpp::bvec(); }

// m with the rows of part below; an empty part must come back 0x0.
template <class T>
itpp::Mat<T> stack(const itpp::Mat<T>& m, const itpp::Mat<T>& part) {
  if (part.rows() == 0) {
    EXPECT_EQ(part.cols(), 0);
    return m;
  }
  return m.rows() ? itpp::concat_vertical(m, part) : part;
}

// Cut points with empty pieces on purpose: at the start, in the middle and at the end.
inline std::vector<std::vector<int>> cut_sets(int n) {
  std::vector<std::vector<int>> sets = {{0, 0, n / 2, n / 2, n, n}};
  for (unsigned seed : {1u, 2u, 3u}) sets.push_back(test_host::random_cuts(n, seed));
  return sets;
}

}  // namespace ofdm_test

#endif
