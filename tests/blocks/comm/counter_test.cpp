/*
 * Checks the counter block through the test host and the SIM::counter model directly: clock-enable
 * sequences against expected outputs and final counts, defaults and reset, refused settings, host
 * error flags and messages, and chunked generation. Each enabled clock adds one to the count; once
 * the count reaches or passes N, the output is 1 and the count returns to 0. A disabled clock
 * outputs 0.
 */
#include <functional>

#include <gtest/gtest.h>

#include "blocks/comm/counter.h"
#include "tests/blocks/comm/bit_blocks_support.h"

using namespace stream_checks;
using test_host::block;

TEST(Counter, Sequences) {
  struct example {
    const char* name;
    std::function<void(block&)> setup;
    itpp::bvec ce, out;
    int count_after;
  };
  // With a start of -3 and N of 2, the count runs -2, -1, 0, 1, then 2 wraps to 0 with a 1 on the
  // fifth clock. In the lowered-modulus case the count starts at 5 with N of 3, so the first
  // enabled clock gives 6, which is already past N and wraps.
  const example cases[] = {
      {"fresh counter alternates", [](block&) {}, "1 1 1 1 1", "0 1 0 1 0", 1},
      {"modulus 3", [](block& b) { b.set(SCI_PARAM_N, 3); }, "1 1 1 1 1 1 1", "0 0 1 0 0 1 0", 1},
      {"disabled clocks neither count nor repeat", [](block&) {}, "1 0 1 0", "0 0 1 0", 0},
      {"empty clock", [](block& b) { b.set(SCI_STATE, 1); }, itpp::bvec(0), itpp::bvec(0), 1},
      {"modulus 1 wraps every clock", [](block& b) { b.set(SCI_PARAM_N, 1); }, "1 1 0 1", "1 1 0 1", 0},
      {"count N-1 wraps next", [](block& b) { b.set(SCI_PARAM_N, 5), b.set(SCI_STATE, 4); }, "1 1", "1 0", 1},
      {"negative start", [](block& b) { b.set(SCI_STATE, -3); }, "1 1 1 1 1 1 1", "0 0 0 0 1 0 1", 0},
      {"lowered modulus wraps at once",
       [](block& b) { b.set(SCI_PARAM_N, 8), b.set(SCI_STATE, 5), b.set(SCI_PARAM_N, 3); }, "0 1 1", "0 1 0", 1},
  };
  for (const example& c : cases) {
    SCOPED_TRACE(c.name);
    block b(SCI_BLOCK_COUNTER);
    c.setup(b);
    // Both sides are flattened to numeric elements, so the block's result is compared by value
    // with the integer form of the expected bits.
    EXPECT_EQ(flatten(*b.gen(c.ce)), flatten(itpp::to_ivec(c.out)));
    EXPECT_EQ(b.get(SCI_STATE)->get_int(), c.count_after);
  }
  // The count carries over to the next call.
  block b(SCI_BLOCK_COUNTER);
  b.gen(itpp::bvec("1 1 1 1 1"));
  EXPECT_EQ(flatten(*b.gen(itpp::bvec("1"))), elements{1.0});
  EXPECT_EQ(b.get(SCI_STATE)->get_int(), 0);
}

TEST(Counter, ParametersAndReset) {
  block b(SCI_BLOCK_COUNTER);
  EXPECT_EQ(b.get(SCI_TYPE)->get_int(), SCI_BLOCK_COUNTER);
  EXPECT_EQ(b.get(SCI_PARAM_N)->get_int(), 2);
  b.set(SCI_PARAM_N, 6);
  b.gen(itpp::bvec("1 1 1"));
  b.exec(SCI_RESET);
  EXPECT_EQ(b.get(SCI_STATE)->get_int(), 0);
  EXPECT_EQ(b.get(SCI_PARAM_N)->get_int(), 6);
}

TEST(Counter, Refusals) {
  struct refusal {
    const char* name;
    std::function<void(SIM::counter&)> call;
    const char* text;
    int info;
  };
  // Setting the count to N itself is refused, not only values above it; each refusal carries the
  // rejected value as its info.
  const refusal cases[] = {
      {"count equal to N", [](SIM::counter& c) { c.set_state(3); }, "counter.set_state c > Nmod", 3},
      {"zero modulus", [](SIM::counter& c) { c.set_N(0); }, "counter.set_N  N<= 0", 0},
      {"negative modulus", [](SIM::counter& c) { c.set_N(-7); }, "counter.set_N  N<= 0", -7},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    SIM::counter m;
    m.set_N(3);
    // Every case starts from N of 3 and a count of 2, so the checks after the catch show that a
    // refusal leaves both values as they were.
    m.set_state(2);
    try {
      c.call(m);
      ADD_FAILURE() << "not refused";
    } catch (const sim_exception& e) {
      EXPECT_STREQ(e.get_msg(), c.text);
      EXPECT_EQ(e.get_info(), c.info);
    }
    EXPECT_EQ(m.get_N(), 3);
    EXPECT_EQ(m.get_state(), 2);
  }

  struct host_refusal {
    std::function<test_host::report(block&)> call;
    int flag;
    const char* text;
  };
  const host_refusal host_cases[] = {
      {[](block& b) { return b.try_set(SCI_STATE, 2); }, -1, set_crash},
      {[](block& b) { return b.try_set(SCI_OUTPUT, 1); }, 2, "sci_counter::set - unknown param"},
      {[](block& b) { return b.try_get(SCI_OUTPUT); }, 2, "sci_counter::get - unknown param"},
      {[](block& b) { return b.try_exec(SCI_SYNC); }, 3, "sci_counter::exec - unknown command"},
      {[](block& b) { return b.try_proc(itpp::bvec("1"), itpp::bvec("1")); }, 2,
       "sci_base::proc - should have been overriden"},
      {[](block& b) { return b.try_gen(itpp::vec("1 0.5 2")); }, -1,
       "sci_if_gen::sci_gen(p_sci_base, p_sci_var_ce) CRASHED !!!"},
  };
  for (const host_refusal& c : host_cases) {
    SCOPED_TRACE(c.text);
    block b(SCI_BLOCK_COUNTER);
    test_host::report r = c.call(b);
    EXPECT_EQ(r.flag, c.flag);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(b.get(SCI_STATE)->get_int(), 0);
  }
}

TEST(Counter, ChunkRule) {
  const int n = 500;
  const itpp::bvec ce = test_host::random_bits(n, 61, 0.6);
  // The start of -4 with N of 7 puts the first wrap eleven enabled clocks in; the listed variables
  // are checked along with the bits.
  bit_test::expect_chunk_rule(
      SCI_BLOCK_COUNTER, n, 62, [](block& b) { b.set(SCI_PARAM_N, 7), b.set(SCI_STATE, -4); },
      [&](block& b, int from, int to) { return b.gen(slice(ce, from, to)); }, {SCI_STATE, SCI_PARAM_N}, VAR_BVEC);
}
