#ifndef TANDREL_TESTS_BLOCKS_SIGNAL_CLOCKED_IO_SUPPORT_H
#define TANDREL_TESTS_BLOCKS_SIGNAL_CLOCKED_IO_SUPPORT_H

// Helpers for tests of blocks clocked by a two-column ceio (input clock, output clock).

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <itpp/itbase.h>

#include "tests/support/host.h"

namespace clocked_io {

inline itpp::bmat ceio(const itpp::bvec& in, const itpp::bvec& out) {
  itpp::bmat m(in.size(), 2);
  m.set_col(0, in);
  m.set_col(1, out);
  return m;
}

inline itpp::bmat ceio(std::initializer_list<std::pair<int, int>> rows) {
  itpp::bmat m(static_cast<int>(rows.size()), 2);
  int i = 0;
  for (auto r : rows) {
    m(i, 0) = r.first;
    m(i, 1) = r.second;
    ++i;
  }
  return m;
}

// An IT++ vector of the values listed.
template <class T>
itpp::Vec<T> values(std::initializer_list<T> list) {
  return itpp::Vec<T>(list.begin(), static_cast<int>(list.size()));
}

// Rows [from, to) of a matrix, or elements of a vector; an empty range is an empty value
// (IT++ keeps every empty matrix as 0x0, so an empty chunk of a two-column ceio is 0x0 too).
template <class T>
itpp::Mat<T> rows(const itpp::Mat<T>& m, int from, int to) {
  return to > from ? itpp::Mat<T>(m.get_rows(from, to - 1)) : itpp::Mat<T>();
}
template <class T>
itpp::Vec<T> rows(const itpp::Vec<T>& v, int from, int to) {
  return to > from ? itpp::Vec<T>(v.mid(from, to - from)) : itpp::Vec<T>();
}

// Feeds the chunks [cuts[k], cuts[k+1]) in order through feed(from, to), each after an empty
// chunk cut on purpose, and concatenates what it returns. An empty chunk must give an empty
// result and change nothing, which the concatenation then shows.
template <class V, class Feed>
V run_in_chunks(const std::vector<int>& cuts, Feed&& feed) {
  V out;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    const V nothing = feed(cuts[k], cuts[k]);
    EXPECT_EQ(nothing.size(), 0) << "an empty chunk at " << cuts[k];
    out = itpp::concat(out, feed(cuts[k], cuts[k + 1]));
  }
  return out;
}

// A failure a model error causes at the guarded layer: the step's crash line, flag -1, info -1.
inline bool is_crash(const test_host::report& r) {
  const std::string tail = "CRASHED !!!";
  return r.flag == -1 && r.info == -1 && r.text.size() >= tail.size() &&
         r.text.compare(r.text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace clocked_io

#endif
