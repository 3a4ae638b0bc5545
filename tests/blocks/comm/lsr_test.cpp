#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "blocks/comm/lsr.h"
#include "tests/blocks/comm/bit_blocks_support.h"

using namespace bit_test;

namespace {

void configure(block& b, int l, int w) {
  b.set(SCI_LENGTH, l);
  b.set(SCI_SYMBOL_SIZE, w);
}

itpp::bmat proc(block& b, const itpp::bvec& ce, const itpp::bmat& x) { return b.proc(ce, x)->get_bmat(); }

}  // namespace

TEST(Lsr, WorkedExampleAndDelay) {
  block b(SCI_BLOCK_LSR);
  configure(b, 4, 2);
  EXPECT_EQ(proc(b, itpp::bvec("1 1 1"), itpp::bmat("1 1; 0 1; 1 0")), itpp::bmat("0 0; 0 0; 1 1"));
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("1 0 0 1"));

  // L = 8, W = 2 delays by four enabled clocks; a disabled clock ignores its row.
  block d(SCI_BLOCK_LSR);
  configure(d, 8, 2);
  EXPECT_EQ(d.get(SCI_OUTPUT)->get_bvec(), itpp::bvec("0 0"));
  const itpp::bmat x("1 0; 1 1; 0 1; 1 0; 0 0; 1 1");
  const itpp::bmat y = proc(d, itpp::bvec("1 1 0 1 1 1"), x);
  EXPECT_EQ(y, itpp::bmat("0 0; 0 0; 0 0; 0 0; 0 0; 1 0"));
}

// The model's shift: the last W bits fall out, the new ones enter at the front.
TEST(Lsr, ShiftReturnsWhatFallsOut) {
  SIM::lsr m;
  m.set_length(4);
  m.set_symbol_size(2);
  EXPECT_EQ(m.shift(itpp::bvec("1 0")), itpp::bvec("0 0"));
  EXPECT_EQ(m.shift(itpp::bvec("1 1")), itpp::bvec("0 0"));
  EXPECT_EQ(m.get_state(), itpp::bvec("1 1 1 0"));
  EXPECT_EQ(m.shift(itpp::bvec("0 0")), itpp::bvec("1 0"));
  EXPECT_EQ(m.get_state(), itpp::bvec("0 0 1 1"));
  EXPECT_EQ(m.get_output(), itpp::bvec("1 0"));
}

TEST(Lsr, FreshBlockNeedsALengthBeforeASymbolSize) {
  block b(SCI_BLOCK_LSR);
  EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), 0);
  SIM::lsr model;
  expect_sim([&] { model.set_symbol_size(1); }, "lsr.set_symbol_size - not in range [1.. memory.size()]", 1);
  model.set_length(3);
  expect_sim([&] { model.set_symbol_size(4); }, "lsr.set_symbol_size - not in range [1.. memory.size()]", 4);
}

TEST(Lsr, Refusals) {
  const auto state = [](SIM::lsr& m) {
    return std::make_tuple(m.get_state(), m.get_reset_state(), m.get_output(), m.get_length());
  };
  // The symbol size has no value until set: every use of it is refused.
  expect_model_refusals<SIM::lsr>(
      [](SIM::lsr& m) { m.set_length(4); }, state,
      {
          {"get W", [](SIM::lsr& m) { m.get_symbol_size(); }, "lsr.get_symbol_size - symbol_size not set", 0},
          {"set output", [](SIM::lsr& m) { m.set_output(itpp::bvec()); }, "lsr.set_output - symbol_size not set", 0},
          {"process", [](SIM::lsr& m) { m.process(itpp::bvec("1"), itpp::bmat("1 0")); },
           "lsr::process - symbol_size not set", 0},
          {"shift", [](SIM::lsr& m) { m.shift(itpp::bvec("1")); }, "lsr::shift - symbol_size not set", 0},
      });
  expect_model_refusals<SIM::lsr>(
      [](SIM::lsr& m) {
        m.set_length(8);
        m.set_symbol_size(2);
        m.set_state(itpp::bvec("1 1 0 1 0 0 1 0"));
      },
      state,
      {
          {"W 0", [](SIM::lsr& m) { m.set_symbol_size(0); }, "lsr.set_symbol_size - not in range [1.. memory.size()]", 0},
          {"W above L", [](SIM::lsr& m) { m.set_symbol_size(9); }, "lsr.set_symbol_size - not in range [1.. memory.size()]", 9},
          {"reset state of 7", [](SIM::lsr& m) { m.set_reset_state(itpp::zeros_b(7)); }, "lsr.set_reset_state - bad size", 7},
          {"state of 9", [](SIM::lsr& m) { m.set_state(itpp::zeros_b(9)); }, "lsr.set_state  state.size() != memory.size() ", 9},
          {"output of W + 1", [](SIM::lsr& m) { m.set_output(itpp::bvec("1 1 1")); }, "lsr.set_output - bad size", 3},
          {"columns W + 1", [](SIM::lsr& m) { m.process(itpp::bvec("1 1"), itpp::bmat("1 1 1; 0 0 0")); },
           "lsr::process - x.cols <> symbol_size", 3},
          {"rows n + 1", [](SIM::lsr& m) { m.process(itpp::bvec("1 1"), itpp::bmat("1 1; 0 0; 1 1")); },
           "lsr::process - ce.size <> x.rows()", 3},
          // Two faults at once: the row check comes first.
          {"rows and columns", [](SIM::lsr& m) { m.process(itpp::bvec("1 1"), itpp::bmat("1 1 1")); },
           "lsr::process - ce.size <> x.rows()", 1},
          // A 0 x 0 input with clocks is no empty chunk.
          {"clocks without input", [](SIM::lsr& m) { m.process(itpp::bvec("1"), itpp::bmat()); },
           "lsr::process - ce.size <> x.rows()", 0},
      });
  // A fresh register has length 0, so no symbol size fits.
  SIM::lsr fresh;
  expect_sim([&] { fresh.set_symbol_size(1); }, "lsr.set_symbol_size - not in range [1.. memory.size()]", 1);
}

// An empty chunk (0 clocks, 0 x 0 input) gives an empty matrix, even before W is set.
TEST(Lsr, EmptyChunkChangesNothing) {
  SIM::lsr fresh;
  EXPECT_EQ(fresh.process(itpp::bvec(), itpp::bmat()).size(), 0);
  block b(SCI_BLOCK_LSR);
  configure(b, 4, 2);
  proc(b, itpp::bvec("1"), itpp::bmat("1 1"));
  expect_empty_result([&](std::unique_ptr<SCI::sci_var>* y) { return b.try_proc(itpp::bvec(), itpp::bmat(), y); }, VAR_BMAT);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("1 1 0 0"));
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), itpp::bvec("0 0"));
}

// Lengths and symbol sizes whose storage cannot be had leave the block as it was, and working.
TEST(Lsr, RefusedAllocationChangesNothing) {
  block b(SCI_BLOCK_LSR);
  configure(b, 6, 2);
  b.set(SCI_STATE, itpp::bvec("1 0 1 1 0 1"));
  b.set(SCI_RESET_STATE, itpp::bvec("0 1 1 1 1 0"));
  {
    allocation_limit limit(100);
    expect_crash(b.try_set(SCI_LENGTH, 1000), set_crash);
    expect_crash(b.try_set(SCI_LENGTH, INT_MAX), set_crash);
  }
  EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), 6);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("1 0 1 1 0 1"));
  EXPECT_EQ(b.get(SCI_RESET_STATE)->get_bvec(), itpp::bvec("0 1 1 1 1 0"));
  {
    allocation_limit limit(1);
    expect_crash(b.try_set(SCI_SYMBOL_SIZE, 3), set_crash);
  }
  EXPECT_EQ(b.get(SCI_SYMBOL_SIZE)->get_int(), 2);
  EXPECT_EQ(proc(b, itpp::bvec("1"), itpp::bmat("0 0")), itpp::bmat("0 1"));
}

TEST(Lsr, ResetStateOutputAndLengthChange) {
  block b(SCI_BLOCK_LSR);
  configure(b, 8, 2);
  const itpp::bvec rs("1 0 1 0 1 0 1 0");
  proc(b, itpp::bvec("1 1"), itpp::bmat("1 1; 0 1"));
  b.set(SCI_RESET_STATE, rs);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("0 1 1 1 0 0 0 0"));  // not loaded yet
  b.set(SCI_OUTPUT, itpp::bvec("1 0"));
  b.exec(SCI_RESET);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), itpp::bvec("1 0")) << "the held output stays";
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), rs);
  EXPECT_EQ(b.get(SCI_RESET_STATE)->get_bvec(), rs);

  b.set(SCI_OUTPUT, itpp::bvec("1 1"));
  EXPECT_EQ(proc(b, itpp::bvec("0 0"), itpp::bmat("0 0; 0 0")), itpp::bmat("1 1; 1 1"));

  b.set(SCI_LENGTH, 6);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::zeros_b(6));
  EXPECT_EQ(b.get(SCI_RESET_STATE)->get_bvec(), itpp::zeros_b(6));
  EXPECT_EQ(b.get(SCI_SYMBOL_SIZE)->get_int(), 2);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_bvec(), itpp::bvec("1 1"));
}

// IT++ refuses a negative size in its checked builds; Debian's would quietly empty the register.
TEST(Lsr, NegativeLengthIsRefused) {
  block b(SCI_BLOCK_LSR);
  configure(b, 4, 2);
  b.set(SCI_STATE, itpp::bvec("1 0 1 1"));
  expect_crash(b.try_set(SCI_LENGTH, -1), set_crash);
  EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), 4);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("1 0 1 1"));
  b.set(SCI_LENGTH, 0);  // an empty register is a length like any other
  EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), 0);
}

// A register shortened below W: taking the last W bits would read outside it.
TEST(Lsr, RegisterShorterThanSymbolFailsTheCall) {
  block b(SCI_BLOCK_LSR);
  configure(b, 4, 3);
  b.set(SCI_LENGTH, 2);
  expect_crash(b.try_proc(itpp::bvec("1"), itpp::bmat("1 1 1")), proc_crash);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::zeros_b(2));
  // Disabled clocks do not shift, so they still pass.
  EXPECT_EQ(proc(b, itpp::bvec("0"), itpp::bmat("1 1 1")), itpp::bmat("0 0 0"));
}

TEST(Lsr, ChunksEqualOneCall) {
  const int n = 200;
  const itpp::bvec ce = test_host::random_bits(n, 5, 0.6);
  const itpp::bvec bits = test_host::random_bits(3 * n, 6);
  itpp::bmat x(n, 3);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) x(i, k) = bits(3 * i + k);
  for (unsigned seed : {1u, 2u})
    expect_chunk_rule(
        SCI_BLOCK_LSR, n, seed, [](block& b) { configure(b, 9, 3); },
        [&](block& b, int from, int to) {
          return b.proc(stream_checks::slice(ce, from, to), rows_of(x, from, to));
        },
        {SCI_STATE, SCI_OUTPUT}, VAR_BMAT);
}

// Thousands of bits through registers of several shapes against the delay line written out:
// memory := input followed by memory(0 ... L-W-1), output := memory(L-W ... L-1). The stream
// is long enough for the register storage to wrap many times over, and state loads and resets
// land between calls.
TEST(Lsr, LongStreamsMatchTheDelayLine) {
  const struct {
    int l, w;
  } shapes[] = {{16, 1}, {9, 3}, {7, 2}, {5, 5}, {40, 13}, {1, 1}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.l) + "/" + std::to_string(shape.w));
    const int l = shape.l, w = shape.w, n = 6000 / w;
    const itpp::bvec ce = test_host::random_bits(n, 21, 0.8);
    const itpp::bvec bits = test_host::random_bits(n * w, 22);
    itpp::bmat x(n, w);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < w; ++k) x(i, k) = bits(w * i + k);

    std::vector<int> memory(l, 0), held(w, 0);
    block b(SCI_BLOCK_LSR);
    configure(b, l, w);
    const itpp::bvec loaded = test_host::random_bits(l, 23);
    b.set(SCI_RESET_STATE, test_host::random_bits(l, 24));
    const int cuts[] = {0, n / 3, n / 2, 2 * n / 3, n};
    for (int c = 0; c + 1 < 5; ++c) {
      const int from = cuts[c], to = cuts[c + 1];
      if (c == 1) {
        b.set(SCI_STATE, loaded);
        for (int k = 0; k < l; ++k) memory[k] = loaded(k);
      }
      if (c == 2) {
        b.exec(SCI_RESET);
        const itpp::bvec rs = b.get(SCI_RESET_STATE)->get_bvec();
        for (int k = 0; k < l; ++k) memory[k] = rs(k);
      }
      const itpp::bmat y = proc(b, stream_checks::slice(ce, from, to), rows_of(x, from, to));
      for (int i = from; i < to; ++i) {
        if (ce(i) == itpp::bin(1)) {
          for (int k = 0; k < w; ++k) held[k] = memory[l - w + k];
          for (int k = l - 1; k >= w; --k) memory[k] = memory[k - w];
          for (int k = 0; k < w; ++k) memory[k] = x(i, k);
        }
        for (int k = 0; k < w; ++k) ASSERT_EQ(int(y(i - from, k)), held[k]) << "clock " << i << " bit " << k;
      }
      const itpp::bvec state = b.get(SCI_STATE)->get_bvec();
      ASSERT_EQ(state.size(), l);
      for (int k = 0; k < l; ++k) ASSERT_EQ(int(state(k)), memory[k]) << "after clock " << to << " element " << k;
    }
  }
}

TEST(Lsr, UnknownCodes) {
  expect_unknown_codes(SCI_BLOCK_LSR, "sci_lsr", {SCI_TYPE, SCI_PRBS, 6}, {SCI_POLY, 6}, {2, 3});
  block b(SCI_BLOCK_LSR);
  EXPECT_EQ(b.get(SCI_TYPE)->get_int(), SCI_BLOCK_LSR);
  expect_refused(b.try_gen(itpp::bvec("1")), "sci_base::gen - should have been overriden", 0);
}
