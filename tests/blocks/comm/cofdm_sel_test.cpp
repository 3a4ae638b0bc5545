#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/comm/cofdm_sel.h"
#include "framework/codes.h"
#include "tests/support/checks.h"
#include "tests/support/host.h"
#include "tests/blocks/comm/ofdm_test_support.h"

using test_host::block;
using test_host::report;
using namespace test_host;
using namespace ofdm_test;

namespace {



}  // namespace

TEST(CofdmSel, Selections) {
  block fresh(SCI_BLOCK_COFDM_SEL);
  EXPECT_EQ(fresh.get(SCI_TYPE)->get_int(), 37);
  auto y = fresh.proc(itpp::bvec("1 1"), random_rows(2, 256, 1));
  // Two rows of nothing; IT++ keeps an empty matrix as 0 x 0.
  EXPECT_EQ(y->get_cols(), 0);

  const itpp::cmat x = random_rows(3, 256, 10);
  for (const char* sel : {"0 255 5", "3 3"}) {
    block b(SCI_BLOCK_COFDM_SEL);
    const itpp::ivec s(sel);
    b.set(SCI_COFDM_SEL_CARRIERS, s);
    const itpp::cmat got = b.proc(itpp::bvec("1 0 1"), x)->get_cmat();
    for (int k = 0; k < s.size(); ++k) {
      EXPECT_EQ(got(0, k), x(0, s(k)));
      EXPECT_EQ(got(1, k), x(0, s(k)));  // held
      EXPECT_EQ(got(2, k), x(2, s(k)));
    }
    EXPECT_EQ(b.proc(itpp::bvec("0"), random_rows(1, 256, 50))->get_cmat().get_row(0), got.get_row(2));
  }
}

TEST(CofdmSel, StoredRow) {
  block b(SCI_BLOCK_COFDM_SEL);
  b.set(SCI_COFDM_SEL_CARRIERS, itpp::ivec("7 1"));
  const itpp::cvec v = test_host::random_cvec(256, 3);
  b.set(SCI_COFDM_CARRIERS, v);
  itpp::cvec want(2);
  want(0) = v(7);
  want(1) = v(1);
  EXPECT_EQ(b.get(SCI_COFDM_SELECTED)->get_cvec(), want);
  // The get replaced the held output: a disabled row repeats it.
  EXPECT_EQ(b.proc(itpp::bvec("0"), random_rows(1, 256, 4))->get_cmat().get_row(0), want);
}

TEST(CofdmSel, Checks) {
  SIM::cofdm_sel s;
  s.set_sel_carriers(itpp::linspace_fixed_step(0, 255, 1));
  expect_sim([&] { s.set_sel_carriers(itpp::zeros_i(257)); }, "cofdm_sel::set_sel_carriers - bad cindx.size() > NFFT=",
             257);
  expect_sim([&] { s.set_sel_carriers(itpp::ivec("-2 4")); }, "cofdm_sel::set_sel_carriers - min(cindx) <  0 ", -2);
  expect_sim([&] { s.set_sel_carriers(itpp::ivec("4 300")); }, "cofdm_sel::set_sel_carriers - max(c_indx) > NFFT=",
             300);
  EXPECT_THROW(s.set_sel_carriers(itpp::ivec()), sim_exception);
  // Two faults at once: the checks run in the order size, min, max.
  expect_sim([&] { s.set_sel_carriers(itpp::concat(itpp::ivec("-2 300"), itpp::zeros_i(255))); },
             "cofdm_sel::set_sel_carriers - bad cindx.size() > NFFT=", 257);
  expect_sim([&] { s.set_sel_carriers(itpp::ivec("-2 300")); }, "cofdm_sel::set_sel_carriers - min(cindx) <  0 ", -2);
  expect_sim([&] { s.set_symbol(itpp::zeros_c(100)); }, "cofdm_sel::set_symbol - bad c.size() <> NFFT=", 100);
  expect_sim([&] { s.process(itpp::bvec("1"), itpp::zeros_c(1, 272)); }, "cofdm_sel::process - x.cols <> NFFT ", 272);
  expect_sim([&] { s.process(itpp::bvec("1"), itpp::zeros_c(2, 256)); }, "cofdm_sel::process - ce.size <> x.rows", 2);
  expect_sim([&] { s.set_NFFT(-1); }, "cofdm_sel::set_NFFT - bad size", -1);
  // The refusals left the full selection in force.
  EXPECT_EQ(s.get_selected().size(), 256);

  block b(SCI_BLOCK_COFDM_SEL);
  b.set(SCI_COFDM_SEL_CARRIERS, itpp::ivec("2"));
  EXPECT_EQ(b.try_set(SCI_COFDM_SEL_CARRIERS, itpp::ivec()).flag, -1);
  EXPECT_EQ(b.proc(itpp::bvec("1"), random_rows(1, 256, 2))->get_cols(), 1);
}

TEST(CofdmSel, HeldOutputOfAnotherLength) {
  // Before the first enabled row the held output is empty: a disabled row cannot be written.
  block b(SCI_BLOCK_COFDM_SEL);
  b.set(SCI_COFDM_SEL_CARRIERS, itpp::ivec("1 2"));
  EXPECT_EQ(b.try_proc(itpp::bvec("0 1"), random_rows(2, 256, 1)).text, proc_crash);
}

// A selection outlives a lowered NFFT; picking past the stored row must fail, not read memory.
TEST(CofdmSel, SelectionPastALoweredNfft) {
  block b(SCI_BLOCK_COFDM_SEL);
  b.set(SCI_COFDM_SEL_CARRIERS, itpp::ivec("3 100"));
  b.set(SCI_COFDM_NFFT, 64);
  report r = b.try_proc(itpp::bvec("1"), random_rows(1, 64, 1));
  EXPECT_EQ(r.flag, -1);
  EXPECT_EQ(r.info, -1);
  EXPECT_EQ(r.text, proc_crash);
  EXPECT_EQ(b.try_proc(itpp::bvec("1"), random_rows(1, 256, 1)).flag, -1);  // inputs now need 64 columns
}

TEST(CofdmSel, UnknownCodes) {
  block b(SCI_BLOCK_COFDM_SEL);
  EXPECT_EQ(b.try_get(SCI_OUTPUT).text, "sci_cofdm_sel::get - unknown param");
  EXPECT_EQ(b.try_set(SCI_OUTPUT, itpp::zeros_c(1)).text, "sci_cofdm_sel::set - unknown param");
  EXPECT_EQ(b.try_get(SCI_COFDM_NFFT).text, "sci_cofdm_sel::get - unknown param");
  report r = b.try_set(SCI_COFDM_SELECTED, itpp::zeros_c(1));
  EXPECT_EQ(r.flag, 2);
  EXPECT_EQ(r.info, 0);
  EXPECT_EQ(r.text, "sci_cofdm_sel::set - unknown param");
  EXPECT_EQ(b.try_exec(SCI_RESET).text, "sci_cofdm_sel::exec - unknown command");
  EXPECT_EQ(b.try_gen(itpp::bvec("1")).text, "sci_base::gen - should have been overriden");
}

TEST(CofdmSel, ChunkRule) {
  const int n = 15;
  const itpp::bvec ce = test_host::random_bits(n, 6, 0.6);
  const itpp::cmat x = random_rows(n, 16, 60);
  auto run = [&](const std::vector<int>& cuts) {
    block b(SCI_BLOCK_COFDM_SEL);
    b.set(SCI_COFDM_NFFT, 16);
    b.set(SCI_COFDM_SEL_CARRIERS, itpp::ivec("15 0 7 7"));
    b.set(SCI_COFDM_CARRIERS, test_host::random_cvec(16, 2));
    b.get(SCI_COFDM_SELECTED);
    itpp::cmat y;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      const int a = cuts[k], len = cuts[k + 1] - cuts[k];
      y = stack(y, itpp::cmat(b.proc(chunk(ce, a, len), chunk(x, a, len))->get_cmat()));
    }
    return itpp::concat_vertical(y, itpp::cmat(b.proc(itpp::bvec("0"), itpp::zeros_c(1, 16))->get_cmat()));
  };
  const itpp::cmat whole = run({0, n});
  for (const std::vector<int>& cuts : cut_sets(n)) EXPECT_EQ(run(cuts), whole);
}

// A selection entry past the stored row fails before anything changes: the held output never
// keeps unwritten memory for a later disabled row to return, and the stored row stays.
TEST(CofdmSel, FailedSelectionChangesNothing) {
  const itpp::cmat first = random_rows(1, 256, 70);
  block b(SCI_BLOCK_COFDM_SEL);
  b.set(SCI_COFDM_SEL_CARRIERS, itpp::ivec("3 100"));
  b.proc(itpp::bvec("1"), first);
  b.set(SCI_COFDM_NFFT, 64);  // held output: 64 values now, no longer a row of 2

  // An enabled row whose selection reaches past its 64 values.
  expect_crash(b.try_proc(itpp::bvec("1 0"), random_rows(2, 64, 71)), proc_crash);
  expect_crash(b.try_proc(itpp::bvec("0"), random_rows(1, 64, 72)), proc_crash);
  // The stored row is still the first one.
  b.set(SCI_COFDM_SEL_CARRIERS, itpp::ivec("5 3"));
  itpp::cvec want(2);
  want(0) = first(0, 5);
  want(1) = first(0, 3);
  EXPECT_EQ(b.get(SCI_COFDM_SELECTED)->get_cvec(), want);

  // The same through get(SCI_COFDM_SELECTED) on a stored row of 64 values.
  block g(SCI_BLOCK_COFDM_SEL);
  g.set(SCI_COFDM_SEL_CARRIERS, itpp::ivec("3 100"));
  g.set(SCI_COFDM_NFFT, 64);
  g.set(SCI_COFDM_CARRIERS, test_host::random_cvec(64, 73));
  expect_crash(g.try_get(SCI_COFDM_SELECTED), get_crash);
  expect_crash(g.try_proc(itpp::bvec("0"), random_rows(1, 64, 74)), proc_crash);
}

// An enabled row becomes the stored row that get(SCI_COFDM_SELECTED) picks from after the
// call; a refused NFFT stays in the field, so every selection is now too long for it.
TEST(CofdmSel, StoredRowAndRefusedNfft) {
  const itpp::cmat x = random_rows(3, 256, 90);
  block b(SCI_BLOCK_COFDM_SEL);
  b.set(SCI_COFDM_SEL_CARRIERS, itpp::ivec("1"));
  b.proc(itpp::bvec("1 1 0"), x);
  b.set(SCI_COFDM_SEL_CARRIERS, itpp::ivec("200 4"));
  itpp::cvec want(2);
  want(0) = x(1, 200);
  want(1) = x(1, 4);
  EXPECT_EQ(b.get(SCI_COFDM_SELECTED)->get_cvec(), want);

  SIM::cofdm_sel s;
  expect_sim([&] { s.set_NFFT(-1); }, "cofdm_sel::set_NFFT - bad size", -1);
  expect_sim([&] { s.set_sel_carriers(itpp::ivec("0")); }, "cofdm_sel::set_sel_carriers - bad cindx.size() > NFFT=", 1);
}
