#include <gtest/gtest.h>

#include <climits>
#include <tuple>
#include <vector>

#include "blocks/comm/lfsr.h"
#include "tests/blocks/comm/bit_blocks_support.h"

using namespace bit_test;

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
  EXPECT_EQ(b.get(SCI_SYMBOL_SIZE)->get_int(), 1);  // one bit per row until set
  b.set(SCI_PRBS, 3);
  EXPECT_EQ(b.get(SCI_TYPE)->get_int(), SCI_BLOCK_LFSR);
  EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), 3);
  EXPECT_EQ(b.get(SCI_POLY)->get_bvec(), itpp::bvec("1 0 1 1"));
  EXPECT_EQ(b.get(SCI_RESET_STATE)->get_bvec(), itpp::bvec("1 0 0"));
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("0 0 1"));
  b.set(SCI_REVERSE_FLAG, false);
  EXPECT_FALSE(b.get(SCI_REVERSE_FLAG)->get_bool());
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("1 0 0"));

  b.set(SCI_SYMBOL_SIZE, 3);
  EXPECT_EQ(b.get(SCI_SYMBOL_SIZE)->get_int(), 3);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), itpp::zeros_b(3));
  expect_crash(b.try_set(SCI_PRBS, 10), set_crash);  // the model's refusal ends the step
  EXPECT_EQ(b.get(SCI_POLY)->get_bvec(), itpp::bvec("1 0 1 1"));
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

// The bits of every built-in degree against a register written from the polynomial table:
// a reversed or moved tap changes them.
TEST(Lfsr, BuiltInSequencesMatchTheirPolynomials) {
  const struct {
    int degree;
    std::vector<int> taps;
  } table[] = {{3, {0, 2, 3}},  {4, {0, 3, 4}},         {5, {0, 3, 5}},   {6, {0, 5, 6}},   {7, {0, 6, 7}},
               {8, {0, 4, 5, 6, 8}}, {9, {0, 5, 9}}, {15, {0, 14, 15}}, {23, {0, 18, 23}}, {31, {0, 28, 31}}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.degree);
    block b(SCI_BLOCK_LFSR);
    prbs_block(b, row.degree, 1);
    EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), row.degree);
    itpp::bvec poly(row.degree + 1);
    poly.zeros();
    for (int k : row.taps) poly(k) = 1;
    EXPECT_EQ(b.get(SCI_POLY)->get_bvec(), poly);
    const int n = 3 * row.degree + 40;  // past the first wrap of the highest tap
    const std::vector<int> want = reference_sequence(row.degree, row.taps, n);
    const itpp::bmat y = gen(b, ones(n));
    for (int i = 0; i < n; ++i) ASSERT_EQ(int(y(i, 0)), want[i]) << "bit " << i;
  }
  // The register of degree 3 written out: s(n) = s(n-2) + s(n-3) from [1 0 0].
  EXPECT_EQ(reference_sequence(3, {0, 2, 3}, 10), (std::vector<int>{0, 1, 1, 1, 0, 0, 1, 0, 1, 1}));
}

TEST(Lfsr, Refusals) {
  expect_model_refusals<SIM::lfsr>(
      [](SIM::lfsr& m) {
        m.set_prbs(5);
        m.set_symbol_size(2);
      },
      [](SIM::lfsr& m) {
        return std::make_tuple(m.get_poly(), m.LFSR::get_state(), m.get_reset_state(), m.get_output(),
                               m.get_symbol_size());
      },
      {
          {"degree 10", [](SIM::lfsr& m) { m.set_prbs(10); }, "lfsr::set_prbs - unknown param", 0},
          {"degree 0", [](SIM::lfsr& m) { m.set_prbs(0); }, "lfsr::set_prbs - unknown param", 0},
          {"degree 32", [](SIM::lfsr& m) { m.set_prbs(32); }, "lfsr::set_prbs - unknown param", 0},
          {"symbol size 0", [](SIM::lfsr& m) { m.set_symbol_size(0); }, "lfsr.set_symbol_size - not in range [1..inf]", 0},
          {"symbol size -3", [](SIM::lfsr& m) { m.set_symbol_size(-3); }, "lfsr.set_symbol_size - not in range [1..inf]", -3},
          {"reset state one bit long", [](SIM::lfsr& m) { m.set_reset_state(itpp::bvec("1 1 1 1 1 1")); },
           "lfsr.set_reset_state - bad size", 6},
      });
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
  const itpp::bvec held = b.get(SCI_OUTPUT)->get_bvec();
  b.exec(SCI_RESET);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), held) << "the held output stays";
  EXPECT_EQ(gen(b, itpp::bvec("0")).get_row(0), first.get_row(9));
  EXPECT_EQ(gen(b, ones(10)), first);

  // A new reset state is only stored; the command loads it.
  const itpp::bvec before = b.get(SCI_STATE)->get_bvec();
  b.set(SCI_RESET_STATE, itpp::bvec("0 1 1 0 1 0"));
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), before);
  EXPECT_EQ(b.get(SCI_RESET_STATE)->get_bvec(), itpp::bvec("0 1 1 0 1 0"));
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
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), itpp::bvec("0 0"));
}

TEST(Lfsr, ChunksEqualOneCall) {
  const int n = 300;
  const itpp::bvec ce = test_host::random_bits(n, 11, 0.7);
  for (unsigned seed : {1u, 2u, 3u})
    expect_chunk_rule(
        SCI_BLOCK_LFSR, n, seed, [](block& b) { prbs_block(b, 7, 3); },
        [&](block& b, int from, int to) { return b.gen(stream_checks::slice(ce, from, to)); },
        {SCI_STATE, SCI_OUTPUT}, VAR_BMAT);
}

// A symbol size whose storage cannot be had leaves the block as it was, and working.
TEST(Lfsr, RefusedAllocationChangesNothing) {
  block b(SCI_BLOCK_LFSR);
  prbs_block(b, 5, 3);
  gen(b, ones(2));
  const itpp::bvec held = b.get(SCI_OUTPUT)->get_bvec();
  {
    allocation_limit limit(1000);
    expect_crash(b.try_set(SCI_SYMBOL_SIZE, INT_MAX), set_crash);
    expect_crash(b.try_set(SCI_OUTPUT, itpp::zeros_b(1001)), set_crash);
    itpp::bvec long_poly = itpp::zeros_b(1001);
    long_poly(0) = 1;
    long_poly(1000) = 1;
    expect_crash(b.try_set(SCI_POLY, long_poly), set_crash);
  }
  EXPECT_EQ(b.get(SCI_SYMBOL_SIZE)->get_int(), 3);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), held);
  EXPECT_EQ(b.get(SCI_POLY)->get_bvec(), itpp::bvec("1 0 0 1 0 1"));
  EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), 5);
  EXPECT_EQ(b.get(SCI_RESET_STATE)->get_bvec(), itpp::bvec("1 0 0 0 0"));
  EXPECT_EQ(gen(b, itpp::bvec("0 1")).cols(), 3);
}

// A result past 2^31-1 elements would wrap IT++'s count: refused before anything moves.
TEST(Lfsr, HugeResultIsRefusedFirst) {
  block b(SCI_BLOCK_LFSR);
  prbs_block(b, 9, 1 << 20);
  const itpp::bvec state = b.get(SCI_STATE)->get_bvec();
  expect_crash(b.try_gen(ones(2048)), gen_crash);
  expect_crash(b.try_gen(ones(4096)), gen_crash);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), state);
  EXPECT_EQ(gen(b, ones(2)).rows(), 2);

  SIM::lfsr m;
  m.set_symbol_size(1 << 20);
  expect_sim([&] { m.generate(itpp::ones_b(2048)); }, "lfsr::generate - ce.size * symbol_size > 2^31-1", 2048);
}

// The bits, held output and register against IT++'s own LFSR clocked one bit at a time, for
// polynomials of every shape: element 0 of no account, taps next to each other, a register
// longer than a machine word. Thousands of bits, in calls of several sizes, with a register
// load between them; the model's IT++ register must read right after every call.
TEST(Lfsr, MatchesItppShiftByShift) {
  itpp::bvec long_poly = itpp::zeros_b(71);
  for (int k : {0, 1, 7, 64, 69, 70}) long_poly(k) = 1;
  const struct {
    const char* what;
    itpp::bvec poly;
    int w;
    bool reversed;
  } cases[] = {
      {"degree 3, element 0 cleared", itpp::bvec("0 0 1 1"), 1, true},
      {"neighbouring taps", itpp::bvec("1 1 1 0 1"), 3, false},
      {"degree 70", long_poly, 5, true},
      {"one tap", itpp::bvec("1 0 0 0 0 1"), 2, false},
      {"no tap", itpp::bvec("1 0 0 0"), 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int w = c.w, n = 4000 / w;
    const itpp::bvec ce = test_host::random_bits(n, 31, 0.9);
    SIM::lfsr m;
    m.set_poly(c.poly);
    m.set_symbol_size(w);
    m.set_reverse_flag(c.reversed);
    itpp::LFSR reference;
    reference.set_connections(c.poly);
    reference.set_state(m.LFSR::get_state());
    itpp::bvec held = itpp::zeros_b(w);
    const int cuts[] = {0, 1, n / 4, n / 2, n};
    for (int piece = 0; piece + 1 < 5; ++piece) {
      const int from = cuts[piece], to = cuts[piece + 1];
      if (piece == 2) {
        const itpp::bvec loaded = test_host::random_bits(m.get_length(), 32);
        m.load_state(loaded);
        reference.set_state(loaded);
      }
      const itpp::bmat y = m.generate(stream_checks::slice(ce, from, to));
      for (int i = from; i < to; ++i) {
        if (ce(i) == itpp::bin(1))
          for (int k = 0; k < w; ++k) held(k) = reference.shift();
        for (int k = 0; k < w; ++k)
          ASSERT_EQ(y(i - from, k), held(c.reversed ? w - 1 - k : k)) << "clock " << i << " column " << k;
      }
      EXPECT_EQ(m.LFSR::get_state(), reference.get_state()) << "after clock " << to;
      EXPECT_EQ(m.get_output(), held);
    }
  }
}

// Before a polynomial the register is empty: IT++ gives 0 bits and has nothing to move.
TEST(Lfsr, NoPolynomialGivesZeros) {
  block b(SCI_BLOCK_LFSR);
  b.set(SCI_SYMBOL_SIZE, 3);
  EXPECT_EQ(gen(b, itpp::bvec("1 0 1")), itpp::bmat("0 0 0; 0 0 0; 0 0 0"));
  EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), 0);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec().size(), 0);
  b.set(SCI_PRBS, 3);
  EXPECT_EQ(gen(b, itpp::bvec("1")), itpp::bmat("1 1 0"));  // s(n) = s(n-2) + s(n-3) gives 0 1 1, reversed
}

TEST(Lfsr, UnknownCodes) {
  expect_unknown_codes(SCI_BLOCK_LFSR, "sci_lfsr", {SCI_TYPE, SCI_LENGTH, 6, 49}, {SCI_PRBS, 6, 49}, {2, 3, 0});
  block b(SCI_BLOCK_LFSR);
  expect_refused(b.try_proc(itpp::bvec("1"), itpp::bvec("1")), "sci_base::proc - should have been overriden", 0);
}
