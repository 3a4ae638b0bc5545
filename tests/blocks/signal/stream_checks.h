#ifndef TANDREL_TESTS_BLOCKS_SIGNAL_STREAM_CHECKS_H
#define TANDREL_TESTS_BLOCKS_SIGNAL_STREAM_CHECKS_H

// Helpers for block tests: results flattened for exact comparison, the guarded layer's crash
// report, and the chunk rule (one call equals any split of the stream).

#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/checks.h"
#include "tests/support/host.h"

namespace stream_checks {

using elements = std::vector<std::complex<double>>;

template <class T>
elements flatten(const itpp::Vec<T>& v) {
  elements e;
  for (int i = 0; i < v.size(); ++i) e.push_back(v(i));
  return e;
}

// The elements of a result, row by row, whatever its kind.
inline elements flatten(const SCI::sci_var& v) {
  elements e;
  switch (v.get_type()) {
    case VAR_INT: e.push_back(v.get_int()); break;
    case VAR_DOUBLE: e.push_back(v.get_double()); break;
    case VAR_COMPLEX: e.push_back(v.get_complex()); break;
    case VAR_VEC: return flatten(v.get_vec());
    case VAR_IVEC: return flatten(v.get_ivec());
    case VAR_CVEC: return flatten(v.get_cvec());
    case VAR_BVEC: return flatten(itpp::to_ivec(v.get_bvec()));
    case VAR_CMAT: {
      itpp::cmat m = v.get_cmat();
      for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.cols(); ++c) e.push_back(m(r, c));
      break;
    }
    default: ADD_FAILURE() << "unexpected result type " << v.get_type();
  }
  return e;
}

// Bit patterns, so that equality means equal to the last bit (and tells -0 from 0).
inline std::uint64_t bits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}
inline void expect_bit_equal(const elements& got, const elements& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(bits(got[i].real()), bits(want[i].real())) << "element " << i << ": " << got[i] << " vs " << want[i];
    EXPECT_EQ(bits(got[i].imag()), bits(want[i].imag())) << "element " << i << ": " << got[i] << " vs " << want[i];
  }
}

using test_host::expect_crash;
using test_host::proc_crash;
using test_host::set_crash;

// What a block exposes: every probed parameter, flattened.
inline std::vector<elements> snapshot(test_host::block& b, const std::vector<int>& probes) {
  std::vector<elements> s;
  for (int code : probes) s.push_back(flatten(*b.get(code)));
  return s;
}

// One call over samples [from, to) of a stream.
using stream_call = std::function<std::unique_ptr<SCI::sci_var>(test_host::block&, int from, int to)>;

// The chunk rule: the whole stream in one call and the same stream cut at random points give
// the same outputs and the same exposed state; a further call on both shows hidden state agrees.
inline void expect_chunk_rule(int type, int n, unsigned seed, const std::function<void(test_host::block&)>& setup,
                              const stream_call& run, const std::vector<int>& probes,
                              test_host::empty_chunks empties = test_host::empty_chunks::on_purpose) {
  test_host::block whole(type), split(type);
  setup(whole);
  setup(split);
  const elements one_call = flatten(*run(whole, 0, n));
  elements chunked;
  const std::vector<int> cuts = test_host::random_cuts(n, seed, 6, empties);
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    elements part = flatten(*run(split, cuts[k], cuts[k + 1]));
    chunked.insert(chunked.end(), part.begin(), part.end());
  }
  expect_bit_equal(chunked, one_call);
  EXPECT_EQ(snapshot(split, probes), snapshot(whole, probes));
  expect_bit_equal(flatten(*run(split, 0, n)), flatten(*run(whole, 0, n)));
}

// Slices of test data for stream calls.
template <class V>
V slice(const V& v, int from, int to) {
  return to > from ? V(v.mid(from, to - from)) : V(0);
}
inline itpp::bmat slice_rows(const itpp::bmat& m, int from, int to) {
  return to > from ? itpp::bmat(m.get_rows(from, to - 1)) : itpp::bmat(0, m.cols());
}

}  // namespace stream_checks

#endif
