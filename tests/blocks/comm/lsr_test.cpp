#include <gtest/gtest.h>

#include "blocks/comm/lsr.h"
#include "tests/blocks/comm/bit_blocks_support.h"

using namespace bit_test;
using test_host::block;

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

TEST(Lsr, FreshBlockNeedsALengthBeforeASymbolSize) {
  block b(SCI_BLOCK_LSR);
  EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), 0);
  SIM::lsr model;
  expect_sim([&] { model.set_symbol_size(1); }, "lsr.set_symbol_size - not in range [1.. memory.size()]", 1);
  model.set_length(3);
  expect_sim([&] { model.set_symbol_size(4); }, "lsr.set_symbol_size - not in range [1.. memory.size()]", 4);
}

// The symbol size has no value until set: every use of it is refused.
TEST(Lsr, SymbolSizeWithoutValueIsRefused) {
  SIM::lsr model;
  model.set_length(4);
  expect_sim([&] { model.get_symbol_size(); }, "lsr.get_symbol_size - symbol_size not set", 0);
  expect_sim([&] { model.set_output(itpp::bvec()); }, "lsr.set_output - symbol_size not set", 0);
  expect_sim([&] { model.process(itpp::bvec(), itpp::bmat()); }, "lsr::process - symbol_size not set", 0);
  expect_sim([&] { model.shift(itpp::bvec("1")); }, "lsr::shift - symbol_size not set", 0);
  EXPECT_EQ(model.get_state(), itpp::zeros_b(4));
}

TEST(Lsr, SetterChecks) {
  SIM::lsr model;
  model.set_length(8);
  model.set_symbol_size(2);
  expect_sim([&] { model.set_reset_state(itpp::zeros_b(7)); }, "lsr.set_reset_state - bad size", 7);
  expect_sim([&] { model.set_state(itpp::zeros_b(9)); }, "lsr.set_state  state.size() != memory.size() ", 9);
  expect_sim([&] { model.set_output(itpp::bvec("1 1 1")); }, "lsr.set_output - bad size", 3);
  expect_sim([&] { model.process(itpp::bvec("1 1"), itpp::bmat("1 1 1; 0 0 0")); }, "lsr::process - x.cols <> symbol_size", 3);
  expect_sim([&] { model.process(itpp::bvec("1 1"), itpp::bmat("1 1; 0 0; 1 1")); }, "lsr::process - ce.size <> x.rows()", 3);
  // An empty clock enable with a 0 x 0 input fails the column check.
  expect_sim([&] { model.process(itpp::bvec(), itpp::bmat()); }, "lsr::process - x.cols <> symbol_size", 0);
  EXPECT_EQ(model.get_state(), itpp::zeros_b(8));
}

TEST(Lsr, ResetStateOutputAndLengthChange) {
  block b(SCI_BLOCK_LSR);
  configure(b, 8, 2);
  const itpp::bvec rs("1 0 1 0 1 0 1 0");
  b.set(SCI_RESET_STATE, rs);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::zeros_b(8));  // not loaded yet
  b.exec(SCI_RESET);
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
  block whole(SCI_BLOCK_LSR);
  configure(whole, 9, 3);
  const itpp::bmat expected = proc(whole, ce, x);
  for (unsigned seed : {1u, 2u}) {
    block b(SCI_BLOCK_LSR);
    configure(b, 9, 3);
    itpp::bmat y;
    for (auto [from, to] : chunks(n, seed)) y = stack(y, proc(b, part_of(ce, from, to), rows_of(x, from, to)));
    EXPECT_EQ(y, expected);
    EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), whole.get(SCI_STATE)->get_bvec());
  }
}

TEST(Lsr, UnknownCodes) {
  block b(SCI_BLOCK_LSR);
  EXPECT_EQ(b.get(SCI_TYPE)->get_int(), SCI_BLOCK_LSR);
  for (int code : {int(SCI_TYPE), int(SCI_PRBS), 6}) expect_refused(b.try_set(code, 1), "sci_lsr::set - unknown param", 0);
  expect_refused(b.try_get(SCI_POLY), "sci_lsr::get - unknown param", 0);
  expect_refused(b.try_exec(SCI_SYNC), "sci_lsr::exec - unknown command", 0, 3);
  expect_refused(b.try_gen(itpp::bvec("1")), "sci_base::gen - should have been overriden", 0);
}
