#include <gtest/gtest.h>

#include "blocks/comm/bin_int.h"
#include "tests/blocks/comm/bit_blocks_support.h"

using namespace bit_test;
using test_host::block;

namespace {

block& sized(block& b, int w, bool msb = true) {
  b.set(SCI_SYMBOL_SIZE, w);
  b.set(SCI_MSB_FLAG, msb);
  return b;
}

}  // namespace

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
  for (const auto& c : cases) {
    block b(SCI_BLOCK_INT2BIN);
    sized(b, c.w, c.msb);
    const itpp::bmat y = b.proc(itpp::bvec(c.ce), c.x)->get_bmat();
    EXPECT_EQ(y, itpp::bmat(c.rows));
    EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), y.get_row(y.rows() - 1));
  }
}

// The rows are IT++'s dec2bin bits, also for negative numbers and numbers wider than W.
TEST(Int2bin, RowsAreTheBitsOfDec2bin) {
  const itpp::ivec x("0 1 5 255 256 -1 -2 -7 12345 2147483647 -2147483648");
  for (int w : {1, 3, 8, 16, 31, 32, 40}) {
    for (bool msb : {true, false}) {
      block b(SCI_BLOCK_INT2BIN);
      sized(b, w, msb);
      itpp::bvec ce(x.size());
      ce.ones();
      const itpp::bmat y = b.proc(ce, x)->get_bmat();
      for (int i = 0; i < x.size(); ++i) {
        itpp::bvec expected = itpp::dec2bin(w, x(i));
        EXPECT_EQ(y.get_row(i), msb ? expected : itpp::reverse(expected)) << "w " << w << " x " << x(i);
      }
    }
  }
}

TEST(Int2bin, RealInputIsTruncated) {
  block b(SCI_BLOCK_INT2BIN);
  sized(b, 3);
  EXPECT_EQ(b.proc(itpp::bvec("1"), itpp::vec("2.9"))->get_bmat(), itpp::bmat("0 1 0"));
}

TEST(Int2bin, HeldOutputOfAnotherLength) {
  block b(SCI_BLOCK_INT2BIN);
  sized(b, 3);
  b.set(SCI_OUTPUT, itpp::bvec("1 1"));
  expect_crash(b.try_proc(itpp::bvec("0"), itpp::ivec("1")), proc_crash);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), itpp::bvec("1 1"));
  EXPECT_EQ(b.proc(itpp::bvec("1 0"), itpp::ivec("6 1"))->get_bmat(), itpp::bmat("1 1 0; 1 1 0"));
}

TEST(Int2bin, ChecksAndEmptyInput) {
  SIM::int2bin model;
  expect_sim([&] { model.get_symbol_size(); }, "int2bin.get_symbol_size - symbol_size not set", 0);
  expect_sim([&] { model.process(itpp::bvec("1"), itpp::ivec("1")); }, "int2bin::process - symbol_size not set", 0);
  expect_sim([&] { model.set_symbol_size(0); }, "int2bin.set_symbol_size - not in range [ >0 ]", 0);
  model.set_symbol_size(4);
  expect_sim([&] { model.set_symbol_size(-2); }, "int2bin.set_symbol_size - not in range [ >0 ]", -2);
  EXPECT_EQ(model.get_symbol_size(), 4);
  expect_sim([&] { model.process(itpp::bvec("1 1"), itpp::ivec("1 2 3")); }, "int2bin::process - ce.size <> x.rows()", 3);

  model.set_output(itpp::bvec("1 0 0 1"));
  EXPECT_EQ(model.process(itpp::bvec(), itpp::ivec()).rows(), 0);
  EXPECT_EQ(model.get_output(), itpp::bvec("1 0 0 1"));
}

TEST(Bin2int, ValuesInBothBitOrders) {
  for (bool msb : {true, false}) {
    block b(SCI_BLOCK_BIN2INT);
    sized(b, 3, msb);
    EXPECT_EQ(b.proc(itpp::bvec("1 1"), itpp::bmat("1 1 0; 0 0 1"))->get_ivec(), msb ? itpp::ivec("6 1") : itpp::ivec("3 4"));
  }
  block fresh(SCI_BLOCK_BIN2INT);
  sized(fresh, 2);
  EXPECT_EQ(fresh.proc(itpp::bvec("0 0"), itpp::bmat("1 1; 1 1"))->get_ivec(), itpp::ivec("0 0"));
  fresh.set(SCI_OUTPUT, 5);
  EXPECT_EQ(fresh.get(SCI_OUTPUT)->get_int(), 5);
  EXPECT_EQ(fresh.proc(itpp::bvec("0 0"), itpp::bmat("1 1; 1 1"))->get_ivec(), itpp::ivec("5 5"));
}

TEST(Bin2int, ChecksAndBitConversion) {
  SIM::bin2int model;
  expect_sim([&] { model.get_symbol_size(); }, "bin2int.get_symbol_size - symbol_size not set", 0);
  expect_sim([&] { model.process(itpp::bvec("1"), itpp::bmat("1")); }, "bin2int::process - symbol_size not set", 0);
  expect_sim([&] { model.set_symbol_size(0); }, "bin2int.set_symbol_size - not in range [ >0 ]", 0);
  model.set_symbol_size(3);
  expect_sim([&] { model.process(itpp::bvec("1 1 1"), itpp::bmat("1 0 1; 0 0 0")); }, "bin2int::process - ce.size <> x.rows()", 2);
  expect_sim([&] { model.process(itpp::bvec("1"), itpp::bmat("1 0 1 1")); }, "bin2int::process - x.cols <> symbol_size", 4);
  expect_sim([&] { model.process(itpp::bvec(), itpp::bmat()); }, "bin2int::process - x.cols <> symbol_size", 0);

  // A real element 2.0 is refused by the bit conversion of the input.
  block b(SCI_BLOCK_BIN2INT);
  sized(b, 2);
  expect_crash(b.try_proc(itpp::bvec("1"), itpp::mat("1 2")), proc_crash);
}

// With equal W and flag the two blocks undo each other for every value of W bits.
TEST(BinInt, RoundTripForEveryValue) {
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
  for (int i = 0; i < n; ++i) x(i) = (i * 37) % 32;
  block whole_bits(SCI_BLOCK_INT2BIN), whole_int(SCI_BLOCK_BIN2INT);
  sized(whole_bits, 5, false);
  sized(whole_int, 5, false);
  const itpp::bmat rows = whole_bits.proc(ce, x)->get_bmat();
  const itpp::ivec values = whole_int.proc(ce, rows)->get_ivec();
  for (unsigned seed : {1u, 2u}) {
    block to_bits(SCI_BLOCK_INT2BIN), to_int(SCI_BLOCK_BIN2INT);
    sized(to_bits, 5, false);
    sized(to_int, 5, false);
    itpp::bmat y;
    itpp::ivec v;
    for (auto [from, to] : chunks(n, seed)) {
      y = stack(y, to_bits.proc(part_of(ce, from, to), part_of(x, from, to))->get_bmat());
      v = itpp::concat(v, to_int.proc(part_of(ce, from, to), rows_of(rows, from, to))->get_ivec());
    }
    EXPECT_EQ(y, rows);
    EXPECT_EQ(v, values);
  }
}

TEST(BinInt, UnknownCodes) {
  struct {
    int type;
    const char *set, *get, *exec;
  } cases[] = {
      {SCI_BLOCK_INT2BIN, "sci_int2bin::set - unknown param", "sci_int2bin::get - unknown param", "sci_int2bin::exec - unknown command"},
      {SCI_BLOCK_BIN2INT, "sci_bin2int::set - unknown param", "sci_bin2int::get - unknown param", "sci_bin2int::exec - unknown command"},
  };
  for (const auto& c : cases) {
    block b(c.type);
    EXPECT_EQ(b.get(SCI_TYPE)->get_int(), c.type);
    EXPECT_TRUE(b.get(SCI_MSB_FLAG)->get_bool());
    expect_refused(b.try_set(SCI_TYPE, 1), c.set, 0);
    expect_refused(b.try_get(SCI_LENGTH), c.get, 0);
    expect_refused(b.try_exec(SCI_RESET), c.exec, 0, 3);
    expect_refused(b.try_gen(itpp::bvec("1")), "sci_base::gen - should have been overriden", 0);
  }
}
