#ifndef TANDREL_TESTS_BLOCKS_COMM_BIT_BLOCKS_SUPPORT_H
#define TANDREL_TESTS_BLOCKS_COMM_BIT_BLOCKS_SUPPORT_H

// Helpers shared by the tests of the bit-stream blocks.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "blocks/comm/bit_storage.h"
#include "framework/errors.h"
#include "tests/blocks/signal/stream_checks.h"
#include "tests/support/checks.h"
#include "tests/support/host.h"

namespace bit_test {

using test_host::block;
using test_host::expect_crash;
using test_host::expect_sim;
using test_host::gen_crash;
using test_host::get_crash;
using test_host::proc_crash;
using test_host::report;
using test_host::set_crash;

// A block-call failure with the block's own sci_exception (flag 3 for exec).
inline void expect_refused(const report& r, const std::string& text, int info, int flag = 2) {
  EXPECT_EQ(r.flag, flag);
  EXPECT_EQ(r.info, info);
  EXPECT_EQ(r.text, text);
}

// A guarded call on an empty chunk: accepted, with an empty value of result_kind.
inline void expect_empty_result(const std::function<report(std::unique_ptr<SCI::sci_var>*)>& call, int result_kind) {
  std::unique_ptr<SCI::sci_var> y;
  const report r = call(&y);
  ASSERT_EQ(r.flag, 0) << r.text;
  EXPECT_EQ(y->get_type(), result_kind);
  EXPECT_EQ(y->get_rows(), 0);
}

// While it lives, every allocation of the bit blocks past n elements fails as a refused
// allocation does.
class allocation_limit {
 public:
  explicit allocation_limit(long long n) { SIM::bit_allocation_limit = n; }
  ~allocation_limit() { SIM::bit_allocation_limit = LLONG_MAX; }
  allocation_limit(const allocation_limit&) = delete;
  allocation_limit& operator=(const allocation_limit&) = delete;
};

// A bit matrix as its elements row by row, the form the shared chunk-rule check compares.
inline std::unique_ptr<SCI::sci_var> row_major(std::unique_ptr<SCI::sci_var> v) {
  if (v->get_type() != VAR_BMAT) return v;
  const itpp::bmat m = v->get_bmat();
  itpp::ivec e(m.rows() * m.cols());
  for (int r = 0; r < m.rows(); ++r)
    for (int c = 0; c < m.cols(); ++c) e(r * m.cols() + c) = m(r, c);
  return std::unique_ptr<SCI::sci_var>(SCI::new_ivec(e));
}

// The chunk rule, with empty chunks cut on purpose: in the split run every piece is preceded
// by an empty one (0 clocks, 0 x 0 input), which must give an empty value of result_kind.
inline void expect_chunk_rule(int type, int n, unsigned seed, const std::function<void(block&)>& setup,
                              const stream_checks::stream_call& run, const std::vector<int>& probes, int result_kind) {
  const stream_checks::stream_call with_empty_pieces = [&](block& b, int from, int to) {
    if (to - from < n) {
      std::unique_ptr<SCI::sci_var> empty = run(b, from, from);
      EXPECT_EQ(empty->get_type(), result_kind);
      EXPECT_EQ(empty->get_rows() * empty->get_cols(), 0) << "an empty chunk yields nothing";
    }
    std::unique_ptr<SCI::sci_var> y = run(b, from, to);
    EXPECT_EQ(y->get_type(), result_kind);
    return row_major(std::move(y));
  };
  stream_checks::expect_chunk_rule(type, n, seed, setup, with_empty_pieces, probes);
}

// A refused model operation: its text and info, and a model that reads the same afterwards.
template <class Model>
struct model_refusal {
  const char* what;
  std::function<void(Model&)> call;
  const char* text;
  int info;
};

// Runs each refusal on a model made by setup; state(m) must read the same before and after.
template <class Model, class State>
void expect_model_refusals(const std::function<void(Model&)>& setup, State&& state,
                           const std::vector<model_refusal<Model>>& cases) {
  for (const model_refusal<Model>& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    setup(m);
    const auto before = state(m);
    expect_sim([&] { c.call(m); }, c.text, c.info);
    EXPECT_EQ(state(m), before) << "a refusal changes nothing";
  }
}

// A refused guarded call: the host's flag, info and text, and the probed parameters reading
// the same afterwards.
struct host_refusal {
  const char* what;
  std::function<report(block&)> call;
  int flag;
  int info;
  std::string text;
};

inline void expect_host_refusals(int type, const std::function<void(block&)>& setup, const std::vector<int>& probes,
                                 const std::vector<host_refusal>& cases) {
  for (const host_refusal& c : cases) {
    SCOPED_TRACE(c.what);
    block b(type);
    setup(b);
    const auto before = stream_checks::snapshot(b, probes);
    const report r = c.call(b);
    EXPECT_EQ(r.flag, c.flag);
    EXPECT_EQ(r.info, c.info);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(stream_checks::snapshot(b, probes), before) << "a refusal changes nothing";
  }
}

// Values no block reads as a parameter: an unknown code must be refused before any conversion.
inline std::vector<std::pair<const char*, test_host::host_value>> unreadable_values() {
  return {{"complex matrix", test_host::host_value(itpp::cmat("1+1i 2; 3 4"))},
          {"boolean matrix", test_host::host_value(itpp::bmat("1 0; 0 1"))},
          {"empty", test_host::host_value(itpp::mat())},
          {"real scalar", test_host::host_value(1.0)}};
}

// The unknown-code refusals of a block: set and get of codes it does not know, with every kind
// of value, and commands it does not know. info_is_code: the tester reports the code as info.
inline void expect_unknown_codes(int type, const std::string& name, const std::vector<int>& set_codes,
                                 const std::vector<int>& get_codes, const std::vector<int>& commands,
                                 bool info_is_code = false) {
  block b(type);
  for (int code : set_codes)
    for (auto& [what, value] : unreadable_values()) {
      SCOPED_TRACE(what);
      expect_refused(b.try_set(code, value), name + "::set - unknown param", info_is_code ? code : 0);
    }
  for (int code : get_codes) expect_refused(b.try_get(code), name + "::get - unknown param", info_is_code ? code : 0);
  for (int command : commands)
    expect_refused(b.try_exec(command), name + "::exec - unknown command", info_is_code ? command : 0, 3);
}

// The first n bits of the sequence of the connection vector with the given taps (element
// numbers that are 1), from the register [1 0 ... 0]: the polynomial 1 + g1 D + ... + gM D^M
// gives s(n) = XOR of g(k) s(n - k), and the register holds s(n - 1) ... s(n - M).
inline std::vector<int> reference_sequence(int degree, const std::vector<int>& taps, int n) {
  std::vector<int> s(degree, 0);  // s(-M) ... s(-1)
  s[degree - 1] = 1;
  for (int i = 0; i < n; ++i) {
    int bit = 0;
    for (int k : taps)
      if (k > 0) bit ^= s[s.size() - k];
    s.push_back(bit);
  }
  return std::vector<int>(s.begin() + degree, s.end());
}

// Rows [from, to) of m, possibly none (IT++ makes that 0 x 0).
template <class T>
itpp::Mat<T> rows_of(const itpp::Mat<T>& m, int from, int to) {
  itpp::Mat<T> r(to - from, m.cols());
  for (int i = from; i < to; ++i)
    for (int j = 0; j < m.cols(); ++j) r(i - from, j) = m(i, j);
  return r;
}

}  // namespace bit_test

#endif
