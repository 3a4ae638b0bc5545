#include <gtest/gtest.h>

#include "blocks/comm/bert.h"
#include "tests/blocks/comm/bit_blocks_support.h"

using namespace bit_test;
using test_host::block;

namespace {

// n symbols of W bits of the PRBS of degree m, as an LFSR block delivers them.
itpp::bmat prbs_stream(int m, int w, int n) {
  block source(SCI_BLOCK_LFSR);
  source.set(SCI_PRBS, m);
  source.set(SCI_SYMBOL_SIZE, w);
  return source.gen(itpp::ones_b(n))->get_bmat();
}

void configure(block& b, int l, int w, int m, const char* thr = "0 3 6") {
  b.set(SCI_LENGTH, l);
  b.set(SCI_SYMBOL_SIZE, w);
  b.set(SCI_PRBS, m);
  b.set(SCI_THRESHOLD, itpp::ivec(thr));
  b.exec(SCI_SYNC);
}

itpp::ivec run(block& b, const itpp::bmat& x) { return b.proc(itpp::ones_b(x.rows()), x)->get_ivec(); }

itpp::ivec counts(block& b, int param) { return b.get(param)->get_ivec(); }

}  // namespace

// 1 for ceil(m/W) - 1 clocks, 2 from the loading clock on, 4 from the clock that completes
// a clean window, ceil(L/W) clocks after the loading one.
TEST(Bert, SynchronisesToAMatchingStream) {
  struct {
    int w, sync_clocks, fill_clocks;
  } cases[] = {{1, 7, 16}, {2, 4, 8}, {3, 3, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    block b(SCI_BLOCK_BERT);
    configure(b, 16, c.w, 7);
    const int n = c.sync_clocks + c.fill_clocks + 5;
    const itpp::ivec y = run(b, prbs_stream(7, c.w, n));
    for (int i = 0; i < n; ++i) {
      const int expected = i + 1 < c.sync_clocks ? 1 : i + 1 < c.sync_clocks + c.fill_clocks ? 2 : 4;
      EXPECT_EQ(y(i), expected) << "clock " << i + 1;
    }
    EXPECT_EQ(b.get(SCI_METRICS)->get_int(), 0);
    EXPECT_EQ(counts(b, SCI_CNT), itpp::ivec(std::to_string(0) + " " + std::to_string(5 * c.w)));
  }
}

TEST(Bert, CountsInjectedErrorsAndLosesSyncOnABurst) {
  const int w = 2;
  itpp::bmat x = prbs_stream(7, w, 12 + 40 + 60 + 10 + 60);
  block b(SCI_BLOCK_BERT);
  configure(b, 16, w, 7);

  const itpp::ivec sync = run(b, rows_of(x, 0, 52));
  EXPECT_EQ(sync(11), 4);
  EXPECT_EQ(sync(51), 4);
  EXPECT_EQ(counts(b, SCI_CNT), itpp::ivec("0 80"));  // the completing clock counts nothing
  EXPECT_EQ(counts(b, SCI_CNT), itpp::ivec("0 0"));   // reading clears

  // k single errors further apart than the window: each is counted once, sync holds.
  const int k = 3;
  for (int e = 0; e < k; ++e) x(52 + 5 + 20 * e, e % w) ^= itpp::bin(1);
  const itpp::ivec counting = run(b, rows_of(x, 52, 112));
  EXPECT_EQ(counting, itpp::ivec(60) = 4);
  EXPECT_EQ(counts(b, SCI_CNT), itpp::ivec("3 120"));
  EXPECT_EQ(counts(b, SCI_ACC_CNT), itpp::ivec("3 200"));
  EXPECT_EQ(counts(b, SCI_ACC_CNT), itpp::ivec("3 200"));  // not cleared by reading

  // A burst: the window distance passes thr[1] (to checking), then thr[2] (synchronising).
  for (int i = 112; i < 122; ++i)
    for (int j = 0; j < w; ++j) x(i, j) ^= itpp::bin(1);
  const itpp::ivec burst = run(b, rows_of(x, 112, 122));
  int to_checking = -1, to_sync = -1;
  for (int i = 0; i < burst.size(); ++i) {
    if (to_checking < 0 && burst(i) == 3) to_checking = i;
    if (to_checking >= 0 && to_sync < 0 && burst(i) == 1) to_sync = i;
  }
  EXPECT_EQ(burst(0), 4);
  EXPECT_EQ(to_checking, 1);  // distance 4 > 3
  EXPECT_EQ(to_sync, 3);      // distance 8 > 6
  EXPECT_EQ(burst.right(burst.size() - to_checking).left(to_sync - to_checking), itpp::ivec("3 3"));

  // Clean data again: it synchronises and counts once more.
  const itpp::ivec again = run(b, rows_of(x, 122, 182));
  EXPECT_EQ(again(again.size() - 1), 4);
}

TEST(Bert, ResetClearsOnTheNextClockAndDisabledClocksHold) {
  block b(SCI_BLOCK_BERT);
  configure(b, 16, 2, 7);
  run(b, prbs_stream(7, 2, 30));
  const itpp::ivec acc = counts(b, SCI_ACC_CNT);
  EXPECT_EQ(acc, itpp::ivec("0 36"));
  EXPECT_EQ(b.proc(itpp::bvec("0 0"), itpp::bmat("1 1; 1 1"))->get_ivec(), itpp::ivec("4 4"));
  EXPECT_EQ(counts(b, SCI_ACC_CNT), acc);

  b.exec(SCI_RESET);
  EXPECT_EQ(b.get(SCI_FSM)->get_int(), 0);
  EXPECT_EQ(b.proc(itpp::bvec("0"), itpp::bmat("1 1"))->get_ivec(), itpp::ivec("4"));  // commands leave the output
  EXPECT_EQ(counts(b, SCI_ACC_CNT), acc);
  EXPECT_EQ(b.proc(itpp::bvec("1"), itpp::bmat("1 1"))->get_ivec(), itpp::ivec("0"));
  EXPECT_EQ(counts(b, SCI_ACC_CNT), itpp::ivec("0 0"));
  EXPECT_EQ(counts(b, SCI_CNT), itpp::ivec("0 0"));
  EXPECT_EQ(b.get(SCI_METRICS)->get_int(), -1);

  b.set(SCI_FSM, 4);  // counting without synchronisation
  b.proc(itpp::bvec("1"), itpp::bmat("1 1"));
  EXPECT_EQ(counts(b, SCI_ACC_CNT)(1), 2);
  b.exec(SCI_CLEAR_CNT);
  EXPECT_EQ(counts(b, SCI_ACC_CNT), itpp::ivec("0 0"));
}

TEST(Bert, SetterAndInputChecks) {
  SIM::bert model;
  expect_sim([&] { model.set_symbol_size(2); }, "lsr.set_symbol_size - not in range [1.. memory.size()]", 2);
  expect_sim([&] { model.get_symbol_size(); }, " bert::get_symbol_size - symbol_size not set ", 0);
  expect_sim([&] { model.set_threshold(itpp::ivec("1 2")); }, " bert::set_threshold - length !=3 ", 2);
  expect_sim([&] { model.set_fsm(5); }, " bert::set_fsm - unknown FSM state ", 5);
  expect_sim([&] { model.set_fsm(-1); }, " bert::set_fsm - unknown FSM state ", -1);
  expect_sim([&] { model.set_output(7); }, " bert::set_output - unknown state ", 7);
  expect_sim([&] { model.set_adr(3); }, " bert::set_adr - unknown address ", 3);
  expect_sim([&] { model.set_prbs(12); }, "lfsr::set_prbs - unknown param", 0);

  model.set_length(8);
  model.set_symbol_size(2);
  expect_sim([&] { model.process(itpp::bvec("1 1"), itpp::bmat("1 1 1 1; 0 0 0 0")); }, " bert::process - x.cols() != symbol_size ", 2);
  expect_sim([&] { model.process(itpp::bvec("1"), itpp::bmat("1 1; 0 0")); }, " bert::process - x.rows() != ce.length() ", 1);
  EXPECT_EQ(model.get_symbol_size(), 2);
}

// Fields without value until set refuse every use, and a refused clock leaves no trace.
TEST(Bert, FieldsWithoutValueAreRefused) {
  SIM::bert model;
  expect_sim([&] { model.get_output(); }, " bert::get_output - output not set ", 0);
  expect_sim([&] { model.get_metrics(); }, " bert::get_metrics - metrics not set ", 0);
  expect_sim([&] { model.get_threshold(); }, " bert::get_threshold - thresholds not set ", 0);
  expect_sim([&] { model.get_state(); }, " bert::get_state - unknown address ", -1);
  expect_sim([&] { model.process(itpp::bvec(), itpp::bmat()); }, " bert::process - symbol_size <= 0 ", 0);

  model.set_length(4);
  model.set_symbol_size(2);
  model.set_prbs(3);
  expect_sim([&] { model.process(itpp::bvec("0 1"), itpp::bmat("1 1; 1 1")); }, " bert::process - output not set ", 0);
  model.set_fsm(3);
  expect_sim([&] { model.process(itpp::bvec("1"), itpp::bmat("1 1")); }, " bert::process - thresholds not set ", 0);
  model.set_adr(0);
  EXPECT_EQ(model.get_state(), itpp::zeros_b(4));  // the refused clock received nothing

  // Filling uses the thresholds only on its completing clock.
  model.set_fsm(2);
  EXPECT_EQ(model.process(itpp::bvec("1"), itpp::bmat("1 1")), itpp::ivec("2"));
  expect_sim([&] { model.process(itpp::bvec("1"), itpp::bmat("1 1")); }, " bert::process - thresholds not set ", 0);
  EXPECT_EQ(model.get_state(), itpp::bvec("1 1 0 0"));
  model.set_threshold(itpp::ivec("0 1 2"));
  EXPECT_EQ(model.get_threshold(), itpp::ivec("0 1 2"));
  model.process(itpp::bvec("1"), itpp::bmat("1 1"));
  EXPECT_EQ(model.get_fsm(), model.get_output());
}

TEST(Bert, StateAddresses) {
  block b(SCI_BLOCK_BERT);
  configure(b, 8, 1, 3);
  run(b, itpp::bmat("1; 0; 1"));  // three received bits load the generator from them
  b.set(SCI_ADR, 0);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("1 0 1 0 0 0 0 0"));
  b.set(SCI_ADR, 1);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::zeros_b(8));
  b.set(SCI_ADR, 2);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("1 0 1"));  // reversed register
  EXPECT_EQ(b.get(SCI_POLY)->get_bvec(), itpp::bvec("1 0 1 1"));
  EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), 8);
}

// A window shorter than the polynomial's degree or than a symbol: the register reads that
// would leave it end the call instead.
TEST(Bert, RegistersTooShortFailTheCall) {
  block b(SCI_BLOCK_BERT);
  configure(b, 4, 1, 7);
  expect_crash(b.try_proc(itpp::ones_b(7), itpp::bmat("1; 1; 1; 1; 1; 1; 1")), proc_crash);

  block c(SCI_BLOCK_BERT);
  configure(c, 4, 3, 3);
  c.set(SCI_LENGTH, 2);
  expect_crash(c.try_proc(itpp::bvec("1"), itpp::bmat("1 1 1")), proc_crash);
  c.set(SCI_ADR, 0);
  EXPECT_EQ(c.get(SCI_STATE)->get_bvec(), itpp::zeros_b(2));
}

TEST(Bert, ChunksEqualOneCall) {
  const int n = 400;
  itpp::bmat x = prbs_stream(5, 2, n);
  for (int i : {60, 61, 62, 63, 64, 65, 200, 300}) x(i, 1) ^= itpp::bin(1);
  itpp::bvec ce = test_host::random_bits(n, 4, 0.8);
  ce(0) = 1;  // the held output has no value before the first enabled clock
  block whole(SCI_BLOCK_BERT);
  configure(whole, 10, 2, 5, "1 2 4");
  const itpp::ivec expected = whole.proc(ce, x)->get_ivec();
  ASSERT_EQ(itpp::max(expected), 4);  // the stream reaches counting
  for (unsigned seed : {1u, 2u}) {
    block b(SCI_BLOCK_BERT);
    configure(b, 10, 2, 5, "1 2 4");
    itpp::ivec y;
    for (auto [from, to] : chunks(n, seed)) y = itpp::concat(y, b.proc(part_of(ce, from, to), rows_of(x, from, to))->get_ivec());
    EXPECT_EQ(y, expected);
    for (int param : {int(SCI_ACC_CNT), int(SCI_CNT)}) EXPECT_EQ(counts(b, param), counts(whole, param));
    EXPECT_EQ(b.get(SCI_METRICS)->get_int(), whole.get(SCI_METRICS)->get_int());
    EXPECT_EQ(b.get(SCI_FSM)->get_int(), whole.get(SCI_FSM)->get_int());
  }
}

TEST(Bert, UnknownCodesCarryTheCode) {
  block b(SCI_BLOCK_BERT);
  EXPECT_EQ(b.get(SCI_TYPE)->get_int(), SCI_BLOCK_BERT);
  expect_refused(b.try_get(SCI_PRBS), "sci_bert::get - unknown param", SCI_PRBS);
  expect_refused(b.try_get(SCI_ADR), "sci_bert::get - unknown param", SCI_ADR);
  expect_refused(b.try_set(SCI_STATE, itpp::bvec("1")), "sci_bert::set - unknown param", SCI_STATE);
  expect_refused(b.try_set(SCI_CNT, 1), "sci_bert::set - unknown param", SCI_CNT);
  expect_refused(b.try_exec(4), "sci_bert::exec - unknown command", 4, 3);
  expect_refused(b.try_gen(itpp::bvec("1")), "sci_base::gen - should have been overriden", 0);
  b.set(SCI_OUTPUT, 3);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_int(), 3);
}
