// The OFDM modulator and demodulator write their results into storage a former call of the
// same size gave back: every row must be this call's, none left over from the call before.
#include <gtest/gtest.h>

#include "framework/codes.h"
#include "tests/blocks/comm/ofdm_test_support.h"
#include "tests/support/host.h"

using test_host::block;
using namespace ofdm_test;

namespace {

TEST(CofdmStorage, RowsOfAFormerCallNeverShow) {
  struct pair_case {
    int type, in_cols, out_cols;
  } cases[] = {{SCI_BLOCK_COFDM_MOD, 8, 10}, {SCI_BLOCK_COFDM_DEM, 10, 8}};
  for (const pair_case& c : cases) {
    SCOPED_TRACE(c.type);
    block b(c.type);
    b.set(SCI_COFDM_CP, 0);
    b.set(SCI_COFDM_NFFT, 8);
    b.set(SCI_COFDM_CP, 2);
    const int rows = 40;
    // A first call fills storage of rows x out_cols with symbols of random rows.
    auto first = b.proc(itpp::ones_b(rows), random_rows(rows, c.in_cols, 5))->get_cmat();
    const itpp::cvec held = first.get_row(rows - 1);
    // The second, of the same size, has every clock off but the first: row 0 is the symbol of
    // its own first row, every later row holds it.
    const itpp::cmat x = random_rows(rows, c.in_cols, 6);
    itpp::bvec ce = itpp::zeros_b(rows);
    ce(0) = 1;
    block fresh(c.type);
    fresh.set(SCI_COFDM_CP, 0);
    fresh.set(SCI_COFDM_NFFT, 8);
    fresh.set(SCI_COFDM_CP, 2);
    const itpp::cvec symbol = fresh.proc(itpp::bvec("1"), x.get_rows(0, 0))->get_cmat().get_row(0);
    auto second = b.proc(ce, x)->get_cmat();
    ASSERT_EQ(second.rows(), rows);
    ASSERT_EQ(second.cols(), c.out_cols);
    for (int i = 0; i < rows; ++i) EXPECT_EQ(second.get_row(i), symbol) << "row " << i;
    EXPECT_NE(symbol, held);
  }
}

}  // namespace
