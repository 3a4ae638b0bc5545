// What the bit-stream blocks share: the order in which a call reads its arguments.
#include <gtest/gtest.h>

#include <functional>

#include "tests/blocks/comm/bit_blocks_support.h"

using namespace bit_test;

// The clock enable is converted before the input: with both unreadable (each in a kind its
// getter refuses), the clock enable's error is the one reported and nothing changes.
TEST(BitBlocks, ClockEnableIsConvertedBeforeTheInput) {
  const itpp::cvec ce("1 1");
  const itpp::cmat x("1 1; 1 1");
  const struct {
    int type;
    std::function<void(block&)> setup;
    std::vector<int> probes;
    test_host::host_value ce, x;
    const char* text;
  } cases[] = {
      {SCI_BLOCK_LSR, [](block& b) { b.set(SCI_LENGTH, 4), b.set(SCI_SYMBOL_SIZE, 2); }, {SCI_STATE, SCI_OUTPUT}, ce, x,
       "sci_var_cvec::get_bvec() - cast not available"},
      {SCI_BLOCK_BERT, [](block& b) { b.set(SCI_LENGTH, 4), b.set(SCI_SYMBOL_SIZE, 2), b.exec(SCI_SYNC); }, {SCI_FSM},
       ce, x, "sci_var_cvec::get_bvec() - cast not available"},
      {SCI_BLOCK_BIN2INT, [](block& b) { b.set(SCI_SYMBOL_SIZE, 2); }, {SCI_OUTPUT}, ce, x,
       "sci_var_cvec::get_bvec() - cast not available"},
      {SCI_BLOCK_INT2BIN, [](block& b) { b.set(SCI_SYMBOL_SIZE, 2); }, {SCI_OUTPUT}, ce, x,
       "sci_var_cvec::get_bvec() - cast not available"},
      // The buffer reads both as matrices.
      {SCI_BLOCK_BINBUFF, [](block& b) { b.set(SCI_SIZE, 4), b.set(SCI_SYMBOL_SIZE, 2); }, {SCI_N_OF_ELEM, SCI_OUTPUT},
       x, ce, "sci_var_cmat::get_bmat() - cast not available"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    block b(c.type);
    c.setup(b);
    const auto before = stream_checks::snapshot(b, c.probes);
    expect_refused(b.try_proc(c.ce, c.x), c.text, 0);
    EXPECT_EQ(stream_checks::snapshot(b, c.probes), before);
  }
}
