#include <gtest/gtest.h>

#include "blocks/comm/lfsr.h"
#include "tests/blocks/comm/bit_blocks_support.h"

using namespace bit_test;
using test_host::block;

namespace {

itpp::bmat gen(block& b, const itpp::bvec& ce) { return b.gen(ce)->get_bmat(); }

itpp::bvec ones(int n) { return itpp::ones_b(n); }

block& prbs_block(block& b, int m, int w) {
  b.set(SCI_PRBS, m);
  b.set(SCI_SYMBOL_SIZE, w);
  return b;
}

}  // namespace

TEST(Lfsr, PrbsSetsPolynomialLengthAndRegister) {
  block b(SCI_BLOCK_LFSR);
  b.set(SCI_PRBS, 3);
  EXPECT_EQ(b.get(SCI_TYPE)->get_int(), SCI_BLOCK_LFSR);
  EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), 3);
  EXPECT_EQ(b.get(SCI_POLY)->get_bvec(), itpp::bvec("1 0 1 1"));
  EXPECT_EQ(b.get(SCI_RESET_STATE)->get_bvec(), itpp::bvec("1 0 0"));
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("0 0 1"));
  b.set(SCI_REVERSE_FLAG, false);
  EXPECT_FALSE(b.get(SCI_REVERSE_FLAG)->get_bool());
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("1 0 0"));
}

// Each built-in polynomial up to degree 15 is maximal: period 2^M - 1 and no shorter one.
TEST(Lfsr, BuiltInPolynomialsHaveFullPeriod) {
  for (int m : {3, 4, 5, 6, 7, 8, 9, 15}) {
    SCOPED_TRACE(m);
    block b(SCI_BLOCK_LFSR);
    prbs_block(b, m, 1);
    const int period = (1 << m) - 1;
    const itpp::bmat y = gen(b, ones(2 * period));
    auto has_period = [&](int d) {
      for (int i = 0; i + d < y.rows(); ++i)
        if (y(i, 0) != y(i + d, 0)) return false;
      return true;
    };
    EXPECT_TRUE(has_period(period));
    for (int d = 1; d < period; ++d)
      if (period % d == 0) {
        EXPECT_FALSE(has_period(d)) << "shorter period " << d;
      }
  }
}

TEST(Lfsr, LargeBuiltInDegreesAndRefusedOnes) {
  for (int m : {23, 31}) {
    block b(SCI_BLOCK_LFSR);
    b.set(SCI_PRBS, m);
    EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), m);
  }
  block b(SCI_BLOCK_LFSR);
  b.set(SCI_PRBS, 5);
  for (int m : {0, 2, 10, 14, 16, 22, 30, 32}) {
    SCOPED_TRACE(m);
    expect_crash(b.try_set(SCI_PRBS, m), set_crash);
  }
  EXPECT_EQ(b.get(SCI_POLY)->get_bvec(), itpp::bvec("1 0 0 1 0 1"));
  EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), 5);

  SIM::lfsr model;
  expect_sim([&] { model.set_prbs(10); }, "lfsr::set_prbs - unknown param", 0);
}

TEST(Lfsr, SymbolSizeAndResetStateChecks) {
  SIM::lfsr model;
  model.set_prbs(4);
  expect_sim([&] { model.set_symbol_size(0); }, "lfsr.set_symbol_size - not in range [1..inf]", 0);
  expect_sim([&] { model.set_reset_state(itpp::bvec("1 1 1 1 1")); }, "lfsr.set_reset_state - bad size", 5);
  EXPECT_EQ(model.get_symbol_size(), 1);
  EXPECT_EQ(model.get_reset_state(), itpp::bvec("1 0 0 0"));

  block b(SCI_BLOCK_LFSR);
  b.set(SCI_SYMBOL_SIZE, 3);
  EXPECT_EQ(b.get(SCI_SYMBOL_SIZE)->get_int(), 3);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), itpp::zeros_b(3));
}

// Rows carry consecutive W-bit slices, reversed with the flag; a disabled clock repeats.
TEST(Lfsr, RowsAreSlicesOfOneSequence) {
  block serial(SCI_BLOCK_LFSR);
  prbs_block(serial, 5, 1);
  const itpp::bmat bits = gen(serial, ones(8));

  for (bool reversed : {true, false}) {
    SCOPED_TRACE(reversed);
    block b(SCI_BLOCK_LFSR);
    prbs_block(b, 5, 4);
    b.set(SCI_REVERSE_FLAG, reversed);
    const itpp::bmat y = gen(b, itpp::bvec("1 0 1"));
    ASSERT_EQ(y.rows(), 3);
    ASSERT_EQ(y.cols(), 4);
    EXPECT_EQ(y.get_row(1), y.get_row(0));
    for (int r : {0, 2}) {
      const int slice = r == 0 ? 0 : 1;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(y(r, reversed ? 3 - k : k), bits(4 * slice + k, 0));
    }
    // The held output keeps generation order whatever the flag.
    EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), bits.get_col(0).right(4));
  }
}

TEST(Lfsr, HeldOutputOfAnotherLengthFailsOnADisabledClock) {
  block fresh(SCI_BLOCK_LFSR);
  fresh.set(SCI_PRBS, 3);
  expect_crash(fresh.try_gen(itpp::bvec("0 1")), gen_crash);
  EXPECT_EQ(fresh.get(SCI_STATE)->get_bvec(), itpp::bvec("0 0 1"));  // nothing moved
  const itpp::bmat y = gen(fresh, itpp::bvec("1 0"));
  EXPECT_EQ(y.get_row(1), y.get_row(0));

  block b(SCI_BLOCK_LFSR);
  prbs_block(b, 3, 2);
  b.set(SCI_OUTPUT, itpp::bvec("1 1 1"));
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), itpp::bvec("1 1 1"));
  expect_crash(b.try_gen(itpp::bvec("0")), gen_crash);
  EXPECT_EQ(gen(b, itpp::bvec("1")).cols(), 2);
}

TEST(Lfsr, ResetReplaysTheSequence) {
  block b(SCI_BLOCK_LFSR);
  prbs_block(b, 6, 3);
  const itpp::bmat first = gen(b, ones(10));
  b.exec(SCI_RESET);
  EXPECT_EQ(gen(b, ones(10)), first);

  // A replaced reset state is what the command loads.
  b.set(SCI_RESET_STATE, itpp::bvec("0 1 1 0 1 0"));
  b.exec(SCI_RESET);
  b.set(SCI_REVERSE_FLAG, false);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("0 1 1 0 1 0"));
}

TEST(Lfsr, StateWritesAreNeverReversed) {
  block b(SCI_BLOCK_LFSR);
  b.set(SCI_POLY, itpp::bvec("1 0 0 1 1"));
  b.set(SCI_STATE, itpp::bvec("1 1 0 0"));
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("0 0 1 1"));
  b.set(SCI_STATE, b.get(SCI_STATE)->get_bvec());  // the round trip reverses with the flag
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("1 1 0 0"));
  b.set(SCI_REVERSE_FLAG, false);  // the register now holds [0 0 1 1]
  b.set(SCI_STATE, b.get(SCI_STATE)->get_bvec());
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("0 0 1 1"));
}

// Vectors IT++ would take without a check of its own: an empty connection vector (sizes the
// register at -1) and a register of another length.
TEST(Lfsr, MalformedVectorsAreRefusedAndChangeNothing) {
  block b(SCI_BLOCK_LFSR);
  b.set(SCI_PRBS, 3);
  expect_crash(b.try_set(SCI_POLY, itpp::bvec()), set_crash);
  expect_crash(b.try_set(SCI_STATE, itpp::bvec("1 0")), set_crash);
  EXPECT_EQ(b.get(SCI_POLY)->get_bvec(), itpp::bvec("1 0 1 1"));
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("0 0 1"));
}

TEST(Lfsr, EmptyClockEnableYieldsNothingAndKeepsRegister) {
  block b(SCI_BLOCK_LFSR);
  prbs_block(b, 4, 2);
  const itpp::bmat y = gen(b, itpp::bvec());
  EXPECT_EQ(y.rows(), 0);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("0 0 0 1"));
}

TEST(Lfsr, ChunksEqualOneCall) {
  const itpp::bvec ce = test_host::random_bits(300, 11, 0.7);
  block whole(SCI_BLOCK_LFSR);
  prbs_block(whole, 7, 3);
  const itpp::bmat expected = gen(whole, ce);
  for (unsigned seed : {1u, 2u, 3u}) {
    block b(SCI_BLOCK_LFSR);
    prbs_block(b, 7, 3);
    const std::vector<int> cuts = test_host::random_cuts(ce.size(), seed);
    itpp::bmat y(0, 3);
    for (size_t k = 0; k + 1 < cuts.size(); ++k) y = stack(y, gen(b, part_of(ce, cuts[k], cuts[k + 1])));
    EXPECT_EQ(y, expected);
    EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), whole.get(SCI_STATE)->get_bvec());
    EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), whole.get(SCI_OUTPUT)->get_bvec());
  }
}

TEST(Lfsr, UnknownCodes) {
  block b(SCI_BLOCK_LFSR);
  for (int code : {int(SCI_TYPE), int(SCI_LENGTH), 6, 49}) expect_refused(b.try_set(code, 1), "sci_lfsr::set - unknown param", 0);
  for (int code : {int(SCI_PRBS), 6, 49}) expect_refused(b.try_get(code), "sci_lfsr::get - unknown param", 0);
  expect_refused(b.try_exec(SCI_SYNC), "sci_lfsr::exec - unknown command", 0, 3);
  expect_refused(b.try_proc(itpp::bvec("1"), itpp::bvec("1")), "sci_base::proc - should have been overriden", 0);
}
