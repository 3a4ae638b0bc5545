#include <gtest/gtest.h>

#include <climits>
#include <tuple>

#include "blocks/comm/binbuff.h"
#include "tests/blocks/comm/bit_blocks_support.h"

using namespace bit_test;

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

  // The smallest capacity holds the newest bit, whichever way it is written.
  block one(SCI_BLOCK_BINBUFF);
  sized(one, 1, 1);
  one.set(SCI_VEC, itpp::bvec("1 0"));
  EXPECT_EQ(bits(one, SCI_PEEK_VEC), itpp::bvec("0"));
  one.set(SCI_SINGLETON, true);
  EXPECT_EQ(bits(one, SCI_PEEK_VEC), itpp::bvec("1"));
  EXPECT_EQ(one.proc(itpp::bmat("1 0"), itpp::bmat("0"))->get_bmat(), itpp::bmat("0"));
  EXPECT_EQ(bits(one, SCI_PEEK_VEC), itpp::bvec("0"));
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

// A read that finds k < W bits fails after taking them out: they stand in front of the held
// output, whose other bits stay as they were; earlier rows of the call keep their effects.
TEST(Binbuff, ShortReadReplacesOnlyTheBitsItTook) {
  block g(SCI_BLOCK_BINBUFF);
  sized(g, 8, 4);
  g.set(SCI_OUTPUT, itpp::bvec("1 1 1 1"));
  g.set(SCI_VEC, itpp::bvec("0 1"));
  expect_crash(g.try_gen(itpp::bvec("1")), gen_crash);
  EXPECT_EQ(bits(g, SCI_OUTPUT), itpp::bvec("0 1 1 1"));
  EXPECT_EQ(g.get(SCI_N_OF_ELEM)->get_int(), 0);

  // Row 0 reads 1 0 1 1 and leaves 1 0; row 1 writes a 1 and then finds three bits.
  block p(SCI_BLOCK_BINBUFF);
  sized(p, 8, 4);
  p.set(SCI_VEC, itpp::bvec("1 0 1 1 1 0"));
  expect_crash(p.try_proc(itpp::bmat("0 1; 1 1"), itpp::bmat("0; 1")), proc_crash);
  EXPECT_EQ(bits(p, SCI_OUTPUT), itpp::bvec("1 0 1 1"));
  EXPECT_EQ(p.get(SCI_N_OF_ELEM)->get_int(), 0);
  p.set(SCI_VEC, itpp::bvec("0 0"));
  expect_crash(p.try_proc(itpp::bmat("0 1"), itpp::bmat("0")), proc_crash);
  EXPECT_EQ(bits(p, SCI_OUTPUT), itpp::bvec("0 0 1 1"));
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

TEST(Binbuff, Refusals) {
  const auto state = [](SIM::binbuff& m) {
    return std::make_tuple(m.get_size(), m.peek_all(), m.get_output(), m.get_symbol_size());
  };
  expect_model_refusals<SIM::binbuff>(
      [](SIM::binbuff& m) {
        m.set_size(4);
        m.set_symbol_size(2);
        m.put_bits(itpp::bvec("1 1 0"));
      },
      state,
      {
          {"capacity 0", [](SIM::binbuff& m) { m.set_size(0); }, "binbuff::set_size - bad size", 0},
          {"capacity -3", [](SIM::binbuff& m) { m.set_size(-3); }, "binbuff::set_size - bad size", -3},
          {"W -1", [](SIM::binbuff& m) { m.set_symbol_size(-1); }, "binbuff::set_symbol_size - bad size", -1},
          {"output of W + 1", [](SIM::binbuff& m) { m.set_output(itpp::bvec("1 0 1")); },
           "binbuff::set_output yout.size <> symbol_size ", 2},
          {"clock enable of one column", [](SIM::binbuff& m) { m.process(itpp::bmat("1; 1"), itpp::bmat("1; 1")); },
           "binbuff::process - ceio.cols() <> 2 ", 1},
          {"one input row more", [](SIM::binbuff& m) { m.process(itpp::bmat("1 1"), itpp::bmat("1 1; 0 0")); },
           "binbuff::process - x.rows() <> ceio.rows() ", 2},
          // Two faults at once: the clock enable's columns are checked first.
          {"columns and rows", [](SIM::binbuff& m) { m.process(itpp::bmat("1 1 1"), itpp::bmat("1; 1")); },
           "binbuff::process - ceio.cols() <> 2 ", 3},
          {"clocks without input", [](SIM::binbuff& m) { m.process(itpp::bmat("1 1"), itpp::bmat()); },
           "binbuff::process - x.rows() <> ceio.rows() ", 0},
          {"input without clocks", [](SIM::binbuff& m) { m.process(itpp::bmat(), itpp::bmat("1 1")); },
           "binbuff::process - ceio.cols() <> 2 ", 0},
      });
  // The symbol size has no value until set.
  SIM::binbuff m;
  expect_sim([&] { m.get_symbol_size(); }, "binbuff::get_symbol_size - symbol_size not set", 0);
  expect_sim([&] { m.set_output(itpp::bvec("1")); }, "binbuff::set_output - symbol_size not set", 0);
  expect_sim([&] { m.generate(itpp::bvec("0")); }, "binbuff::generate - symbol_size not set", 0);
  expect_sim([&] { m.process(itpp::bmat("0 0"), itpp::bmat("1")); }, "binbuff::process - symbol_size not set", 0);

  // A short read fails after taking out what was there, which stands in front.
  m.set_size(4);
  m.set_symbol_size(2);
  expect_sim([&] { m.process(itpp::bmat("1 1"), itpp::bmat("1")); }, " binbuff::process - error for get()", 0);
  EXPECT_EQ(m.get_output(), itpp::bvec("1 0"));
  expect_sim([&] { m.generate(itpp::bvec("1")); }, " binbuff::generate - error for get()/put()", 0);
}

// Results past 2^31-1 elements would wrap IT++'s count: refused before anything moves.
TEST(Binbuff, HugeResultIsRefusedFirst) {
  SIM::binbuff m;
  m.set_size(8);
  m.set_symbol_size(1 << 20);
  m.put_bits(itpp::bvec("1 0 1"));
  expect_sim([&] { m.generate(itpp::ones_b(2048)); }, "binbuff::generate - ce.size * symbol_size > 2^31-1", 2048);
  itpp::bmat ceio(4096, 2), x(4096, 1);
  ceio.ones();
  x.ones();
  expect_sim([&] { m.process(ceio, x); }, "binbuff::process - ceio.rows * symbol_size > 2^31-1", 4096);
  EXPECT_EQ(m.peek_all(), itpp::bvec("1 0 1"));

  block b(SCI_BLOCK_BINBUFF);
  sized(b, 8, 1 << 20);
  expect_crash(b.try_gen(itpp::ones_b(4096)), gen_crash);
  expect_crash(b.try_proc(ceio, x), proc_crash);
  EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 0);
}

// A capacity or symbol size whose storage cannot be had leaves the buffer as it was, and
// working; before, a refused capacity left a size without storage behind.
TEST(Binbuff, RefusedAllocationChangesNothing) {
  block b(SCI_BLOCK_BINBUFF);
  sized(b, 8, 2);
  b.set(SCI_VEC, itpp::bvec("1 0 1 1 0"));
  {
    allocation_limit limit(100);
    expect_crash(b.try_set(SCI_SIZE, INT_MAX), set_crash);
    expect_crash(b.try_set(SCI_SIZE, 101), set_crash);
    expect_crash(b.try_set(SCI_SYMBOL_SIZE, 101), set_crash);
  }
  EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 8);
  EXPECT_EQ(b.get(SCI_SYMBOL_SIZE)->get_int(), 2);
  EXPECT_EQ(bits(b, SCI_PEEK_VEC), itpp::bvec("1 0 1 1 0"));
  b.set(SCI_VEC, itpp::bvec("1 1 1 0"));  // one past the capacity drops the oldest
  EXPECT_EQ(bits(b, SCI_PEEK_VEC), itpp::bvec("0 1 1 0 1 1 1 0"));
  EXPECT_EQ(b.gen(itpp::bvec("1"))->get_bmat(), itpp::bmat("0 1"));
  b.set(SCI_SIZE, 3);  // a capacity that can be had: new and empty
  EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 0);
  b.set(SCI_VEC, itpp::bvec("1 0 1 1"));
  EXPECT_EQ(bits(b, SCI_PEEK_VEC), itpp::bvec("0 1 1"));
}

// An empty chunk changes nothing and gives an empty matrix: as 0 x 0 values (the 0 x 2 clock
// enable of an empty chunk arrives so), even before W is set.
TEST(Binbuff, EmptyChunkChangesNothing) {
  SIM::binbuff fresh;
  EXPECT_EQ(fresh.generate(itpp::bvec()).size(), 0);
  EXPECT_EQ(fresh.process(itpp::bmat(), itpp::bmat()).size(), 0);
  block b(SCI_BLOCK_BINBUFF);
  sized(b, 4, 2);
  b.set(SCI_VEC, itpp::bvec("1 0 1"));
  expect_empty_result([&](std::unique_ptr<SCI::sci_var>* y) { return b.try_proc(itpp::bmat(), itpp::bmat(), y); }, VAR_BMAT);
  expect_empty_result([&](std::unique_ptr<SCI::sci_var>* y) { return b.try_gen(itpp::bvec(), y); }, VAR_BMAT);
  EXPECT_EQ(bits(b, SCI_PEEK_VEC), itpp::bvec("1 0 1"));
  EXPECT_EQ(bits(b, SCI_OUTPUT), itpp::bvec("0 0"));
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
  const auto fresh = [](block& b) {
    sized(b, 400, 3);
    b.set(SCI_VEC, test_host::random_bits(300, 24));
  };
  const itpp::bvec ce = test_host::random_bits(n, 25);
  for (unsigned seed : {1u, 2u}) {
    expect_chunk_rule(
        SCI_BLOCK_BINBUFF, n, seed, fresh,
        [&](block& b, int from, int to) { return b.proc(rows_of(ceio, from, to), rows_of(x, from, to)); },
        {SCI_PEEK_VEC, SCI_OUTPUT}, VAR_BMAT);
    expect_chunk_rule(
        SCI_BLOCK_BINBUFF, n, seed + 10, fresh,
        [&](block& b, int from, int to) { return b.gen(stream_checks::slice(ce, from, to)); }, {SCI_PEEK_VEC, SCI_OUTPUT},
        VAR_BMAT);
  }
}

TEST(Binbuff, UnknownCodes) {
  expect_unknown_codes(SCI_BLOCK_BINBUFF, "sci_binbuff", {SCI_TYPE, SCI_PEEK_VEC, SCI_N_OF_ELEM, 6},
                       {SCI_STATE, 6, 49}, {1, 2, 3});
  block b(SCI_BLOCK_BINBUFF);
  EXPECT_EQ(b.get(SCI_TYPE)->get_int(), SCI_BLOCK_BINBUFF);
}
