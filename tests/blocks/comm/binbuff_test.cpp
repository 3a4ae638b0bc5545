#include <gtest/gtest.h>

#include "blocks/comm/binbuff.h"
#include "tests/blocks/comm/bit_blocks_support.h"

using namespace bit_test;
using test_host::block;

namespace {

block& sized(block& b, int capacity, int w) {
  b.set(SCI_SIZE, capacity);
  b.set(SCI_SYMBOL_SIZE, w);
  return b;
}

itpp::bvec bits(block& b, int param) { return b.get(param)->get_bvec(); }

}  // namespace

TEST(Binbuff, WritesPeeksAndTakes) {
  block b(SCI_BLOCK_BINBUFF);
  b.set(SCI_SIZE, 8);
  b.set(SCI_VEC, itpp::bvec("1 0 1 1"));
  EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 4);
  EXPECT_EQ(bits(b, SCI_PEEK_VEC), itpp::bvec("1 0 1 1"));
  EXPECT_EQ(bits(b, SCI_PEEK_REV_VEC), itpp::bvec("1 1 0 1"));
  EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 4);
  EXPECT_TRUE(b.get(SCI_SINGLETON)->get_bool());
  EXPECT_EQ(bits(b, SCI_PEEK_VEC), itpp::bvec("0 1 1"));
  EXPECT_EQ(bits(b, SCI_VEC), itpp::bvec("0 1 1"));
  EXPECT_EQ(bits(b, SCI_VEC).size(), 0);
  b.set(SCI_SINGLETON, true);
  b.set(SCI_SINGLETON, false);
  EXPECT_EQ(bits(b, SCI_PEEK_VEC), itpp::bvec("1 0"));
}

TEST(Binbuff, CapacityBoundsTheContents) {
  block b(SCI_BLOCK_BINBUFF);
  b.set(SCI_SIZE, 4);
  b.set(SCI_VEC, itpp::bvec("1 1 0 0 1 0 1 1 0 1"));
  EXPECT_EQ(bits(b, SCI_PEEK_VEC), itpp::bvec("1 1 0 1"));
  b.set(SCI_SIZE, 4);  // the same capacity keeps the contents
  EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 4);
  b.set(SCI_SIZE, 5);
  EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 5);
  EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 0);
}

TEST(Binbuff, GeneratorPlaysTheContentsCyclically) {
  block b(SCI_BLOCK_BINBUFF);
  sized(b, 3, 2);
  b.set(SCI_VEC, itpp::bvec("1 0 1"));
  EXPECT_EQ(b.gen(itpp::bvec("1 1 1"))->get_bmat(), itpp::bmat("1 0; 1 1; 0 1"));
  EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 3);
  const itpp::bmat y = b.gen(itpp::bvec("1 0"))->get_bmat();
  EXPECT_EQ(y.get_row(1), y.get_row(0));

  // Fewer bits than a symbol: the clock fails after taking out what was there.
  block s(SCI_BLOCK_BINBUFF);
  sized(s, 3, 4);
  s.set(SCI_VEC, itpp::bvec("1 1 1"));
  expect_crash(s.try_gen(itpp::bvec("1")), gen_crash);
  EXPECT_EQ(s.get(SCI_N_OF_ELEM)->get_int(), 0);
  EXPECT_EQ(bits(s, SCI_OUTPUT), itpp::bvec("1 1 1 0"));
}

TEST(Binbuff, ProcessWritesBeforeItReads) {
  block b(SCI_BLOCK_BINBUFF);
  sized(b, 4, 2);
  const itpp::bmat y = b.proc(itpp::bmat("1 0; 1 1; 0 1"), itpp::bmat("1 1; 0 0; 1 0"))->get_bmat();
  EXPECT_EQ(y, itpp::bmat("0 0; 1 1; 0 0"));
  EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 0);

  // All columns of an input row go in, whatever W.
  b.proc(itpp::bmat("1 0"), itpp::bmat("1 0 1"));
  EXPECT_EQ(bits(b, SCI_PEEK_VEC), itpp::bvec("1 0 1"));
}

TEST(Binbuff, ModelFailures) {
  SIM::binbuff m;
  expect_sim([&] { m.set_size(0); }, "binbuff::set_size - bad size", 0);
  expect_sim([&] { m.set_symbol_size(-1); }, "binbuff::set_symbol_size - bad size", -1);
  // The symbol size has no value until set.
  expect_sim([&] { m.get_symbol_size(); }, "binbuff::get_symbol_size - symbol_size not set", 0);
  expect_sim([&] { m.set_output(itpp::bvec("1")); }, "binbuff::set_output - symbol_size not set", 0);
  expect_sim([&] { m.generate(itpp::bvec()); }, "binbuff::generate - symbol_size not set", 0);
  expect_sim([&] { m.process(itpp::bmat("0 0"), itpp::bmat("1")); }, "binbuff::process - symbol_size not set", 0);

  m.set_size(4);
  m.set_symbol_size(2);
  expect_sim([&] { m.set_output(itpp::bvec("1 0 1")); }, "binbuff::set_output yout.size <> symbol_size ", 2);
  expect_sim([&] { m.process(itpp::bmat("1; 1"), itpp::bmat("1; 1")); }, "binbuff::process - ceio.cols() <> 2 ", 1);
  expect_sim([&] { m.process(itpp::bmat("1 1"), itpp::bmat("1 1; 0 0")); }, "binbuff::process - x.rows() <> ceio.rows() ", 2);
  expect_sim([&] { m.process(itpp::bmat("1 1"), itpp::bmat("1")); }, " binbuff::process - error for get()", 0);
  EXPECT_EQ(m.get_output(), itpp::bvec("1 0"));  // the one bit there stands in front
  expect_sim([&] { m.generate(itpp::bvec("1")); }, " binbuff::generate - error for get()/put()", 0);
}

// Capacity 0 and an empty buffer: IT++'s empty-buffer error, reported as a crash of the step.
TEST(Binbuff, EmptyBufferErrors) {
  block b(SCI_BLOCK_BINBUFF);
  expect_crash(b.try_set(SCI_VEC, itpp::bvec("1")), set_crash);
  expect_crash(b.try_set(SCI_SINGLETON, true), set_crash);
  b.set(SCI_SYMBOL_SIZE, 1);
  expect_crash(b.try_proc(itpp::bmat("1 0"), itpp::bmat("1")), proc_crash);
  expect_crash(b.try_get(SCI_SINGLETON), get_crash);
  EXPECT_EQ(bits(b, SCI_PEEK_VEC).size(), 0);
  EXPECT_EQ(bits(b, SCI_PEEK_REV_VEC).size(), 0);
  b.set(SCI_SIZE, 2);
  expect_crash(b.try_get(SCI_SINGLETON), get_crash);
}

TEST(Binbuff, ChunksEqualOneCall) {
  const int n = 150;
  const itpp::bvec in = test_host::random_bits(n, 21, 0.7), out = test_host::random_bits(n, 22, 0.4);
  const itpp::bvec data = test_host::random_bits(2 * n, 23);
  itpp::bmat ceio(n, 2), x(n, 2);
  for (int i = 0; i < n; ++i) {
    ceio(i, 0) = in(i);
    ceio(i, 1) = out(i);
    x(i, 0) = data(2 * i);
    x(i, 1) = data(2 * i + 1);
  }
  // Reads never outrun writes: two bits in per input clock, three out per output clock,
  // from a buffer preloaded with plenty.
  auto fresh = [](block& b) {
    sized(b, 400, 3);
    b.set(SCI_VEC, test_host::random_bits(300, 24));
  };
  block whole(SCI_BLOCK_BINBUFF);
  fresh(whole);
  const itpp::bmat expected = whole.proc(ceio, x)->get_bmat();
  const itpp::bvec ce = test_host::random_bits(n, 25);
  const itpp::bmat expected_gen = whole.gen(ce)->get_bmat();
  for (unsigned seed : {1u, 2u}) {
    block b(SCI_BLOCK_BINBUFF);
    fresh(b);
    itpp::bmat y, g;
    for (auto [from, to] : chunks(n, seed)) y = stack(y, b.proc(rows_of(ceio, from, to), rows_of(x, from, to))->get_bmat());
    for (auto [from, to] : chunks(n, seed + 10)) g = stack(g, b.gen(part_of(ce, from, to))->get_bmat());
    EXPECT_EQ(y, expected);
    EXPECT_EQ(g, expected_gen);
    EXPECT_EQ(bits(b, SCI_PEEK_VEC), bits(whole, SCI_PEEK_VEC));
  }
}

TEST(Binbuff, UnknownCodes) {
  block b(SCI_BLOCK_BINBUFF);
  EXPECT_EQ(b.get(SCI_TYPE)->get_int(), SCI_BLOCK_BINBUFF);
  expect_refused(b.try_set(SCI_TYPE, 1), "sci_binbuff::set - unknown param", 0);
  expect_refused(b.try_set(SCI_PEEK_VEC, itpp::bvec("1")), "sci_binbuff::set - unknown param", 0);
  expect_refused(b.try_get(SCI_STATE), "sci_binbuff::get - unknown param", 0);
  expect_refused(b.try_exec(SCI_RESET), "sci_binbuff::exec - unknown command", 0, 3);
}
