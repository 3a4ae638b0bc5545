/*
 * Checks the integer-to-bits and bits-to-integer converter blocks, both through the host block
 * wrapper (set, get, proc, try_proc) and directly through the SIM::int2bin and SIM::bin2int
 * models. Each enabled clock turns one input into a W-bit row or an integer. A disabled clock
 * repeats the held output, which is the last row or value made and can also be set. W must be set
 * before a non-empty chunk is processed, so the tests set it first through sized. Refusal,
 * allocation-limit and chunk-rule checks come from the shared bit-block helpers, which compare
 * state before and after a refused call.
 */
#include <gtest/gtest.h>

#include <climits>
#include <tuple>

#include "blocks/comm/bin_int.h"
#include "tests/blocks/comm/bit_blocks_support.h"

using namespace bit_test;

namespace {

// Sets the symbol size W and the bit order on a block and returns it so calls can chain; the order
// defaults to most significant bit first.
block& sized(block& b, int w, bool msb = true) {
  b.set(SCI_SYMBOL_SIZE, w);
  b.set(SCI_MSB_FLAG, msb);
  return b;
}

}  // namespace

// Worked example: with W 4, 3 is 0 0 1 1 and 11 is 1 0 1 1 most significant bit first; least
// significant bit first reverses each row, giving 1 1 0 0 and 1 1 0 1.
TEST(Int2bin, RowsInBothBitOrders) {
  struct {
    int w;
    bool msb;
    const char* ce;
    itpp::ivec x;
    const char* rows;
  } cases[] = {
      {4, true, "1 1", itpp::ivec("3 11"), "0 0 1 1; 1 0 1 1"},
      {4, false, "1 1", itpp::ivec("3 11"), "1 1 0 0; 1 1 0 1"},
      {2, true, "1 0 1", itpp::ivec("1 2 3"), "0 1; 0 1; 1 1"},
      {3, true, "0 1", itpp::ivec("5 5"), "0 0 0; 1 0 1"},  // W zeros before the first clock
  };
  // Each case uses a new block, so the initial held output, W zeros, is what a leading disabled
  // clock repeats.
  for (const auto& c : cases) {
    block b(SCI_BLOCK_INT2BIN);
    sized(b, c.w, c.msb);
    const itpp::bmat y = b.proc(itpp::bvec(c.ce), c.x)->get_bmat();
    EXPECT_EQ(y, itpp::bmat(c.rows));
    // The held output after a call is the last row of its result, whether that row was made by an
    // enabled clock or repeated.
    EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), y.get_row(y.rows() - 1));
  }
}

// The rows are IT++'s dec2bin bits, also for negative numbers and numbers wider than W.
TEST(Int2bin, RowsAreTheBitsOfDec2bin) {
  // The inputs include negatives, INT_MIN, INT_MAX and values wider than W, and the widths go past
  // 32 bits.
  const itpp::ivec x("0 1 5 255 256 -1 -2 -7 12345 2147483647 -2147483648");
  for (int w : {1, 3, 8, 16, 31, 32, 40}) {
    for (bool msb : {true, false}) {
      block b(SCI_BLOCK_INT2BIN);
      sized(b, w, msb);
      itpp::bvec ce(x.size());
      ce.ones();
      // All clocks are enabled, so each row is a fresh conversion and never a repeat.
      const itpp::bmat y = b.proc(ce, x)->get_bmat();
      for (int i = 0; i < x.size(); ++i) {
        itpp::bvec expected = itpp::dec2bin(w, x(i));
        EXPECT_EQ(y.get_row(i), msb ? expected : itpp::reverse(expected)) << "w " << w << " x " << x(i);
      }
    }
  }
}

// The bit order takes effect on the next enabled clock: the held row is not rewritten.
TEST(Int2bin, BitOrderLeavesTheHeldOutput) {
  // Trace: 3 gives 0 0 1 1. The flip to least significant bit first leaves that row held. In the
  // next call the disabled clock repeats it and the enabled one turns 11 into 1 1 0 1.
  block b(SCI_BLOCK_INT2BIN);
  sized(b, 4);
  EXPECT_EQ(b.proc(itpp::bvec("1"), itpp::ivec("3"))->get_bmat(), itpp::bmat("0 0 1 1"));
  b.set(SCI_MSB_FLAG, false);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), itpp::bvec("0 0 1 1"));
  EXPECT_EQ(b.proc(itpp::bvec("0 1"), itpp::ivec("9 11"))->get_bmat(), itpp::bmat("0 0 1 1; 1 1 0 1"));
  b.set(SCI_MSB_FLAG, true);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), itpp::bvec("1 1 0 1"));
  EXPECT_EQ(b.proc(itpp::bvec("0"), itpp::ivec("0"))->get_bmat(), itpp::bmat("1 1 0 1"));
}

TEST(Int2bin, RealInputIsTruncated) {
  block b(SCI_BLOCK_INT2BIN);
  sized(b, 3);
  // 2.9 becomes 2, which is 0 1 0 in three bits.
  EXPECT_EQ(b.proc(itpp::bvec("1"), itpp::vec("2.9"))->get_bmat(), itpp::bmat("0 1 0"));
}

TEST(Int2bin, HeldOutputOfAnotherLength) {
  block b(SCI_BLOCK_INT2BIN);
  sized(b, 3);
  // A held row of two bits while W is 3 cannot fill a row of the result, so the disabled clock is
  // refused and the row is kept.
  b.set(SCI_OUTPUT, itpp::bvec("1 1"));
  expect_crash(b.try_proc(itpp::bvec("0"), itpp::ivec("1")), proc_crash);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), itpp::bvec("1 1"));
  // An enabled first clock replaces the odd-length row with 6 as 1 1 0, which the disabled second
  // clock then repeats.
  EXPECT_EQ(b.proc(itpp::bvec("1 0"), itpp::ivec("6 1"))->get_bmat(), itpp::bmat("1 1 0; 1 1 0"));
}

TEST(Int2bin, Refusals) {
  // Every case starts from a model with W 4 and a four-bit held output. It must read the same
  // after the refusal. The info is the rejected W or the number of inputs given.
  expect_model_refusals<SIM::int2bin>(
      [](SIM::int2bin& m) {
        m.set_symbol_size(4);
        m.set_output(itpp::bvec("1 0 0 1"));
      },
      [](SIM::int2bin& m) { return std::make_tuple(m.get_symbol_size(), m.get_output(), m.get_msb_flag()); },
      {
          {"W 0", [](SIM::int2bin& m) { m.set_symbol_size(0); }, "int2bin.set_symbol_size - not in range [ >0 ]", 0},
          {"W -2", [](SIM::int2bin& m) { m.set_symbol_size(-2); }, "int2bin.set_symbol_size - not in range [ >0 ]", -2},
          {"three inputs for two clocks", [](SIM::int2bin& m) { m.process(itpp::bvec("1 1"), itpp::ivec("1 2 3")); },
           "int2bin::process - ce.size <> x.rows()", 3},
          {"clocks without input", [](SIM::int2bin& m) { m.process(itpp::bvec("1"), itpp::ivec()); },
           "int2bin::process - ce.size <> x.rows()", 0},
      });
  // A model never given a W refuses both reading W and processing a non-empty chunk.
  SIM::int2bin fresh;
  expect_sim([&] { fresh.get_symbol_size(); }, "int2bin.get_symbol_size - symbol_size not set", 0);
  expect_sim([&] { fresh.process(itpp::bvec("1"), itpp::ivec("1")); }, "int2bin::process - symbol_size not set", 0);
  // An empty chunk is no use of W: it gives an empty matrix even before W is set.
  EXPECT_EQ(fresh.process(itpp::bvec(), itpp::ivec()).size(), 0);
}

// A result past 2^31-1 elements would wrap IT++'s count: refused before anything is made.
TEST(Int2bin, HugeResultIsRefusedFirst) {
  SIM::int2bin m;
  // With W 2^20, 2048 clocks give 2^31 elements, one past the limit, and 4096 give 2^32.
  m.set_symbol_size(1 << 20);
  m.set_output(itpp::bvec("1 0 1"));
  for (int n : {2048, 4096}) {
    SCOPED_TRACE(n);
    expect_sim([&] { m.process(itpp::ones_b(n), itpp::ivec(n)); }, "int2bin::process - ce.size * symbol_size > 2^31-1", n);
  }
  EXPECT_EQ(m.get_output(), itpp::bvec("1 0 1"));

  block b(SCI_BLOCK_INT2BIN);
  sized(b, 1 << 20);
  expect_crash(b.try_proc(itpp::ones_b(4096), itpp::ivec(4096)), proc_crash);
  // After the refusal the block still works once W is small: 1 gives 0 1 and 2 gives 1 0.
  b.set(SCI_SYMBOL_SIZE, 2);
  EXPECT_EQ(b.proc(itpp::ones_b(2), itpp::ivec("1 2"))->get_bmat(), itpp::bmat("0 1; 1 0"));
}

TEST(Int2bin, EmptyChunkKeepsTheHeldOutput) {
  block b(SCI_BLOCK_INT2BIN);
  sized(b, 4);
  b.set(SCI_OUTPUT, itpp::bvec("1 0 0 1"));
  // No clocks, so the result is an empty boolean matrix and the held row stays.
  expect_empty_result([&](std::unique_ptr<SCI::sci_var>* y) { return b.try_proc(itpp::bvec(), itpp::ivec(), y); }, VAR_BMAT);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), itpp::bvec("1 0 0 1"));
}

// Sizes whose storage cannot be had leave the converters as they were, and working.
TEST(BinInt, RefusedAllocationChangesNothing) {
  block to_bits(SCI_BLOCK_INT2BIN);
  sized(to_bits, 3);
  to_bits.set(SCI_OUTPUT, itpp::bvec("1 1 0"));
  {
    // While the limit lives, storage past 1000 elements is refused, which covers W INT_MAX and a
    // 1001-bit held output.
    allocation_limit limit(1000);
    expect_crash(to_bits.try_set(SCI_SYMBOL_SIZE, INT_MAX), set_crash);
    expect_crash(to_bits.try_set(SCI_OUTPUT, itpp::zeros_b(1001)), set_crash);
  }
  EXPECT_EQ(to_bits.get(SCI_SYMBOL_SIZE)->get_int(), 3);
  EXPECT_EQ(to_bits.get(SCI_OUTPUT)->get_bvec(), itpp::bvec("1 1 0"));
  // The disabled clock repeats the untouched 1 1 0, and the enabled one gives 5 as 1 0 1.
  EXPECT_EQ(to_bits.proc(itpp::bvec("0 1"), itpp::ivec("0 5"))->get_bmat(), itpp::bmat("1 1 0; 1 0 1"));

  // bin2int keeps no storage of W bits: any W is taken, and a row of other width refused.
  block to_int(SCI_BLOCK_BIN2INT);
  // bin2int accepts W INT_MAX but then refuses any row whose width differs from it.
  sized(to_int, INT_MAX);
  EXPECT_EQ(to_int.get(SCI_SYMBOL_SIZE)->get_int(), INT_MAX);
  expect_crash(to_int.try_proc(itpp::bvec("1"), itpp::bmat("1 0")), proc_crash);
  to_int.set(SCI_SYMBOL_SIZE, 2);
  EXPECT_EQ(to_int.proc(itpp::bvec("1"), itpp::bmat("1 0"))->get_ivec(), itpp::ivec("2"));
}

TEST(Bin2int, ValuesInBothBitOrders) {
  for (bool msb : {true, false}) {
    block b(SCI_BLOCK_BIN2INT);
    sized(b, 3, msb);
    // Most significant bit first, 1 1 0 is 6 and 0 0 1 is 1. Least significant bit first they read
    // 3 and 4.
    EXPECT_EQ(b.proc(itpp::bvec("1 1"), itpp::bmat("1 1 0; 0 0 1"))->get_ivec(), msb ? itpp::ivec("6 1") : itpp::ivec("3 4"));
  }
  block fresh(SCI_BLOCK_BIN2INT);
  sized(fresh, 2);
  // With no enabled clock a new block repeats its initial output 0, and later a set output of 5.
  EXPECT_EQ(fresh.proc(itpp::bvec("0 0"), itpp::bmat("1 1; 1 1"))->get_ivec(), itpp::ivec("0 0"));
  fresh.set(SCI_OUTPUT, 5);
  EXPECT_EQ(fresh.get(SCI_OUTPUT)->get_int(), 5);
  EXPECT_EQ(fresh.proc(itpp::bvec("0 0"), itpp::bmat("1 1; 1 1"))->get_ivec(), itpp::ivec("5 5"));
}

// The symbol size and the bit order take effect on the next enabled clock: the held output
// stays as it was.
TEST(Bin2int, SettingsLeaveTheHeldOutput) {
  block b(SCI_BLOCK_BIN2INT);
  sized(b, 3);
  EXPECT_EQ(b.proc(itpp::bvec("1"), itpp::bmat("1 1 0"))->get_ivec(), itpp::ivec("6"));
  b.set(SCI_SYMBOL_SIZE, 2);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_int(), 6);
  b.set(SCI_MSB_FLAG, false);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_int(), 6);
  // The disabled clock repeats 6. The enabled one reads 1 0 with W 2, least significant bit first,
  // as 1.
  EXPECT_EQ(b.proc(itpp::bvec("0 1"), itpp::bmat("0 0; 1 0"))->get_ivec(), itpp::ivec("6 1"));
}

TEST(Bin2int, Refusals) {
  // The info here is the row count of x for a clock mismatch and its column count for a width
  // mismatch.
  expect_model_refusals<SIM::bin2int>(
      [](SIM::bin2int& m) {
        m.set_symbol_size(3);
        m.set_output(5);
      },
      [](SIM::bin2int& m) { return std::make_tuple(m.get_symbol_size(), m.get_output(), m.get_msb_flag()); },
      {
          {"W 0", [](SIM::bin2int& m) { m.set_symbol_size(0); }, "bin2int.set_symbol_size - not in range [ >0 ]", 0},
          {"two rows for three clocks", [](SIM::bin2int& m) { m.process(itpp::bvec("1 1 1"), itpp::bmat("1 0 1; 0 0 0")); },
           "bin2int::process - ce.size <> x.rows()", 2},
          {"four columns", [](SIM::bin2int& m) { m.process(itpp::bvec("1"), itpp::bmat("1 0 1 1")); },
           "bin2int::process - x.cols <> symbol_size", 4},
          // Two faults at once: the row check comes first.
          {"rows and columns", [](SIM::bin2int& m) { m.process(itpp::bvec("1 1"), itpp::bmat("1 0 1 1")); },
           "bin2int::process - ce.size <> x.rows()", 1},
          {"clocks without input", [](SIM::bin2int& m) { m.process(itpp::bvec("1"), itpp::bmat()); },
           "bin2int::process - ce.size <> x.rows()", 0},
      });
  SIM::bin2int fresh;
  expect_sim([&] { fresh.get_symbol_size(); }, "bin2int.get_symbol_size - symbol_size not set", 0);
  expect_sim([&] { fresh.process(itpp::bvec("1"), itpp::bmat("1")); }, "bin2int::process - symbol_size not set", 0);
  // An empty chunk (0 clocks, 0 x 0 input) is no use of W and passes the column check.
  EXPECT_EQ(fresh.process(itpp::bvec(), itpp::bmat()).size(), 0);
  // A set output of 4 must survive an empty chunk, which yields an empty integer vector.
  block b(SCI_BLOCK_BIN2INT);
  sized(b, 3);
  b.set(SCI_OUTPUT, 4);
  expect_empty_result([&](std::unique_ptr<SCI::sci_var>* y) { return b.try_proc(itpp::bvec(), itpp::bmat(), y); }, VAR_IVEC);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_int(), 4);

  // A real element 2.0 is refused by the bit conversion of the input.
  expect_crash(b.try_proc(itpp::bvec("1"), itpp::mat("1 2 0")), proc_crash);
}

// With equal W and flag the two blocks undo each other for every value of W bits.
TEST(BinInt, RoundTripForEveryValue) {
  // Every W from 1 to 16 runs all 2^W values through both blocks with the same bit order, up to
  // 65536 rows.
  for (bool msb : {true, false}) {
    for (int w = 1; w <= 16; ++w) {
      SCOPED_TRACE(w);
      block to_bits(SCI_BLOCK_INT2BIN), to_int(SCI_BLOCK_BIN2INT);
      sized(to_bits, w, msb);
      sized(to_int, w, msb);
      const int n = 1 << w;
      itpp::ivec x(n);
      for (int v = 0; v < n; ++v) x(v) = v;
      const itpp::bvec ce = itpp::ones_b(n);
      const itpp::bmat rows = to_bits.proc(ce, x)->get_bmat();
      EXPECT_EQ(to_int.proc(ce, rows)->get_ivec(), x);
    }
  }
}

TEST(BinInt, ChunksEqualOneCall) {
  const int n = 120;
  const itpp::bvec ce = test_host::random_bits(n, 8, 0.6);
  itpp::ivec x(n);
  // (i * 37) % 32 stays in 0 to 31, so every value fits in five bits.
  for (int i = 0; i < n; ++i) x(i) = (i * 37) % 32;
  itpp::bmat rows(n, 5);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 5; ++k) rows(i, k) = (x(i) >> k) & 1;  // least significant bit first
  // Each seed cuts the stream differently, and the shared check puts an empty chunk before every
  // piece.
  for (unsigned seed : {1u, 2u}) {
    expect_chunk_rule(
        SCI_BLOCK_INT2BIN, n, seed, [](block& b) { sized(b, 5, false); },
        [&](block& b, int from, int to) { return b.proc(stream_checks::slice(ce, from, to), stream_checks::slice(x, from, to)); },
        {SCI_OUTPUT}, VAR_BMAT);
    expect_chunk_rule(
        SCI_BLOCK_BIN2INT, n, seed, [](block& b) { sized(b, 5, false); },
        [&](block& b, int from, int to) { return b.proc(stream_checks::slice(ce, from, to), rows_of(rows, from, to)); },
        {SCI_OUTPUT}, VAR_IVEC);
  }
}

// Both converters must refuse unknown parameter codes and commands, start with most significant
// bit first, and refuse gen, since they only process.
TEST(BinInt, UnknownCodes) {
  const struct {
    int type;
    const char* name;
  } cases[] = {{SCI_BLOCK_INT2BIN, "sci_int2bin"}, {SCI_BLOCK_BIN2INT, "sci_bin2int"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_unknown_codes(c.type, c.name, {SCI_TYPE, SCI_LENGTH, 6}, {SCI_LENGTH, SCI_PRBS, 6}, {1, 2, 3});
    block b(c.type);
    EXPECT_EQ(b.get(SCI_TYPE)->get_int(), c.type);
    EXPECT_TRUE(b.get(SCI_MSB_FLAG)->get_bool());
    expect_refused(b.try_gen(itpp::bvec("1")), "sci_base::gen - should have been overriden", 0);
  }
}
