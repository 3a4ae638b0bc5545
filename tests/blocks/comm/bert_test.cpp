#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "blocks/comm/bert.h"
#include "tests/blocks/comm/bit_blocks_support.h"

using namespace bit_test;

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

itpp::ivec counts(block& b, int param) {
  std::unique_ptr<SCI::sci_var> v = b.get(param);
  EXPECT_EQ(v->get_type(), VAR_IVEC);
  return v->get_ivec();
}

// The states an output vector of n clocks shows: runs of (state, clocks).
itpp::ivec states(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> v;
  for (auto [state, clocks] : runs) v.insert(v.end(), clocks, state);
  itpp::ivec r(int(v.size()));
  for (int i = 0; i < r.size(); ++i) r(i) = v[i];
  return r;
}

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
  EXPECT_EQ(counts(b, SCI_CNT), itpp::ivec("0 0"));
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

TEST(Bert, Refusals) {
  const auto state = [](SIM::bert& m) {
    return std::make_tuple(m.get_length(), m.get_fsm(), m.get_poly(), m.get_acc_cnt(), m.get_symbol_size());
  };
  expect_model_refusals<SIM::bert>(
      [](SIM::bert& m) {
        m.set_length(8);
        m.set_symbol_size(2);
        m.set_prbs(3);
      },
      state,
      {
          {"threshold of 2", [](SIM::bert& m) { m.set_threshold(itpp::ivec("1 2")); }, " bert::set_threshold - length !=3 ", 2},
          {"fsm 5", [](SIM::bert& m) { m.set_fsm(5); }, " bert::set_fsm - unknown FSM state ", 5},
          {"fsm -1", [](SIM::bert& m) { m.set_fsm(-1); }, " bert::set_fsm - unknown FSM state ", -1},
          {"output 7", [](SIM::bert& m) { m.set_output(7); }, " bert::set_output - unknown state ", 7},
          {"output -1", [](SIM::bert& m) { m.set_output(-1); }, " bert::set_output - unknown state ", -1},
          {"adr 3", [](SIM::bert& m) { m.set_adr(3); }, " bert::set_adr - unknown address ", 3},
          {"adr -1", [](SIM::bert& m) { m.set_adr(-1); }, " bert::set_adr - unknown address ", -1},
          {"degree 12", [](SIM::bert& m) { m.set_prbs(12); }, "lfsr::set_prbs - unknown param", 0},
          {"W above L", [](SIM::bert& m) { m.set_symbol_size(9); }, "lsr.set_symbol_size - not in range [1.. memory.size()]", 9},
          {"columns W + 2", [](SIM::bert& m) { m.process(itpp::bvec("1 1"), itpp::bmat("1 1 1 1; 0 0 0 0")); },
           " bert::process - x.cols() != symbol_size ", 2},
          {"one row more", [](SIM::bert& m) { m.process(itpp::bvec("1"), itpp::bmat("1 1; 0 0")); },
           " bert::process - x.rows() != ce.length() ", 1},
          // Two faults at once: the column check comes first.
          {"columns and rows", [](SIM::bert& m) { m.process(itpp::bvec("1 1 1"), itpp::bmat("1")); },
           " bert::process - x.cols() != symbol_size ", -1},
          {"clocks without input", [](SIM::bert& m) { m.process(itpp::bvec("1"), itpp::bmat()); },
           " bert::process - x.cols() != symbol_size ", -2},
      });
  // A symbol size before a length: the shift register refuses it and nothing is set.
  SIM::bert fresh;
  expect_sim([&] { fresh.set_symbol_size(2); }, "lsr.set_symbol_size - not in range [1.. memory.size()]", 2);
  expect_sim([&] { fresh.get_symbol_size(); }, " bert::get_symbol_size - symbol_size not set ", 0);
}

// Fields without value until set refuse every use, and a refused clock leaves no trace.
TEST(Bert, FieldsWithoutValueAreRefused) {
  SIM::bert model;
  expect_sim([&] { model.get_output(); }, " bert::get_output - output not set ", 0);
  expect_sim([&] { model.get_metrics(); }, " bert::get_metrics - metrics not set ", 0);
  expect_sim([&] { model.get_threshold(); }, " bert::get_threshold - thresholds not set ", 0);
  expect_sim([&] { model.get_state(); }, " bert::get_state - unknown address ", -1);
  expect_sim([&] { model.process(itpp::bvec("1"), itpp::bmat("1")); }, " bert::process - symbol_size <= 0 ", 0);

  model.set_length(4);
  model.set_symbol_size(2);
  model.set_prbs(3);
  expect_sim([&] { model.process(itpp::bvec("0 1"), itpp::bmat("1 1; 1 1")); }, " bert::process - output not set ", 0);
  for (int state : {3, 4}) {
    model.set_fsm(state);
    expect_sim([&] { model.process(itpp::bvec("1"), itpp::bmat("1 1")); }, " bert::process - thresholds not set ", 0);
  }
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

// An empty chunk (0 clocks, 0 x 0 input) gives an empty vector and changes nothing, even on a
// tester not yet configured.
TEST(Bert, EmptyChunkChangesNothing) {
  SIM::bert fresh;
  EXPECT_EQ(fresh.process(itpp::bvec(), itpp::bmat()).size(), 0);
  block b(SCI_BLOCK_BERT);
  configure(b, 16, 2, 7);
  run(b, prbs_stream(7, 2, 30));
  const itpp::ivec acc = counts(b, SCI_ACC_CNT);
  expect_empty_result([&](std::unique_ptr<SCI::sci_var>* y) { return b.try_proc(itpp::bvec(), itpp::bmat(), y); }, VAR_IVEC);
  EXPECT_EQ(counts(b, SCI_ACC_CNT), acc);
  EXPECT_EQ(b.get(SCI_FSM)->get_int(), 4);
}

TEST(Bert, StateAddresses) {
  block b(SCI_BLOCK_BERT);
  configure(b, 8, 1, 3);
  run(b, itpp::bmat("1; 1; 0"));  // three received bits load the generator from them
  b.set(SCI_ADR, 0);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("0 1 1 0 0 0 0 0"));
  b.set(SCI_ADR, 1);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::zeros_b(8));
  b.set(SCI_ADR, 2);
  // The register holds the newest received bits first, [0 1 1]; it reads reversed.
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("1 1 0"));
  EXPECT_EQ(b.get(SCI_POLY)->get_bvec(), itpp::bvec("1 0 1 1"));
  EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), 8);
  // Two generated bits later: s = s(n-2) + s(n-3) gives 0, then 1.
  run(b, itpp::bmat("1; 1"));
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("0 0 1"));
  b.set(SCI_ADR, 1);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("1 0 0 0 0 0 0 0"));
}

// L = 16, W = 1, degree 7: 6 clocks synchronising, the 7th loads, the 23rd completes the fill.
// The thresholds decide at the distances they name: counting at a distance equal to thr[0],
// holding while it equals thr[1], and not resynchronising while it equals thr[2].
TEST(Bert, ThresholdsDecideAtTheirDistances) {
  struct {
    const char* what;
    const char* thr;
    std::vector<int> flipped;  // received clocks (1 on) with a wrong bit
    itpp::ivec out;
  } cases[] = {
      {"distance 0 = thr[0] counts, = thr[1] holds", "0 0 0", {}, states({{1, 6}, {2, 16}, {4, 10}})},
      {"distance 0 = thr[2] checks", "-1 -1 0", {}, states({{1, 6}, {2, 16}, {3, 10}})},
      // Two errors in the window: 2 is above thr[0] but not thr[1], so checking until they leave.
      {"the first threshold starts counting", "0 3 6", {10, 12}, states({{1, 6}, {2, 16}, {3, 5}, {4, 5}})},
      {"distance 2 = thr[1] keeps counting", "0 2 6", {26, 27}, states({{1, 6}, {2, 16}, {4, 10}})},
      {"distance 2 above thr[1] checks", "0 1 6", {26, 27}, states({{1, 6}, {2, 16}, {4, 4}, {3, 6}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    block b(SCI_BLOCK_BERT);
    configure(b, 16, 1, 7, c.thr);
    itpp::bmat x = prbs_stream(7, 1, c.out.size());
    for (int clock : c.flipped) x(clock - 1, 0) ^= itpp::bin(1);
    EXPECT_EQ(run(b, x), c.out);
  }
}

// Completing the fill clears the current counts, not the accumulated ones.
TEST(Bert, CompletingTheFillClearsTheCurrentCounts) {
  block b(SCI_BLOCK_BERT);
  configure(b, 4, 2, 3);
  b.set(SCI_FSM, 4);
  run(b, itpp::bmat("1 1"));  // the first symbol of degree 3 is 0 1: one error
  EXPECT_EQ(counts(b, SCI_ACC_CNT), itpp::ivec("1 2"));
  b.set(SCI_FSM, 2);
  run(b, itpp::bmat("1 1; 1 1"));
  EXPECT_EQ(counts(b, SCI_CNT), itpp::ivec("0 0"));
  EXPECT_EQ(counts(b, SCI_ACC_CNT), itpp::ivec("1 2"));
}

// SCI_CLEAR_CNT clears the current counts as well as the accumulated ones, errors included.
TEST(Bert, ClearCountsClearsCurrentAndAccumulated) {
  block b(SCI_BLOCK_BERT);
  configure(b, 4, 2, 3);
  b.set(SCI_FSM, 4);
  run(b, itpp::bmat("1 1"));  // the first symbol of degree 3 is 0 1: one error
  b.exec(SCI_CLEAR_CNT);
  EXPECT_EQ(counts(b, SCI_CNT), itpp::ivec("0 0"));
  EXPECT_EQ(counts(b, SCI_ACC_CNT), itpp::ivec("0 0"));
}

// A fresh tester starts with no counts and an empty fill.
TEST(Bert, FreshCountsStartAtZero) {
  block b(SCI_BLOCK_BERT);
  EXPECT_EQ(counts(b, SCI_CNT), itpp::ivec("0 0"));
  EXPECT_EQ(counts(b, SCI_ACC_CNT), itpp::ivec("0 0"));
  b.set(SCI_LENGTH, 4);
  b.set(SCI_SYMBOL_SIZE, 1);
  b.set(SCI_PRBS, 3);
  b.set(SCI_THRESHOLD, itpp::ivec("0 3 6"));
  b.set(SCI_FSM, 2);
  const itpp::ivec y = run(b, itpp::bmat("1; 1; 1; 1"));
  EXPECT_EQ(y.left(3), itpp::ivec("2 2 2"));  // four clocks fill a window of four
  EXPECT_NE(y(3), 2);
}

// Idle clears the synchronisation and fill counts too: both start over afterwards.
TEST(Bert, IdleRestartsSynchronisationAndFill) {
  const itpp::bmat x = prbs_stream(7, 1, 60);
  block b(SCI_BLOCK_BERT);
  configure(b, 16, 1, 7);
  EXPECT_EQ(run(b, rows_of(x, 0, 3)), itpp::ivec("1 1 1"));
  b.exec(SCI_RESET);
  EXPECT_EQ(run(b, rows_of(x, 3, 4)), itpp::ivec("0"));
  b.exec(SCI_SYNC);
  EXPECT_EQ(run(b, rows_of(x, 4, 11)), states({{1, 6}, {2, 1}}));  // seven more clocks to load
  EXPECT_EQ(b.get(SCI_METRICS)->get_int(), -1);

  EXPECT_EQ(run(b, rows_of(x, 11, 16)), states({{2, 5}}));  // part of the fill
  b.exec(SCI_RESET);
  run(b, rows_of(x, 16, 17));
  b.set(SCI_FSM, 2);
  const itpp::ivec fill = run(b, rows_of(x, 17, 33));
  EXPECT_EQ(fill.left(15), states({{2, 15}}));  // sixteen more clocks to complete
  EXPECT_NE(fill(15), 2);
}

// While synchronising the metric reads -1, whatever it was.
TEST(Bert, SynchronisingResetsTheMetric) {
  block b(SCI_BLOCK_BERT);
  configure(b, 16, 2, 7);
  run(b, prbs_stream(7, 2, 20));
  ASSERT_EQ(b.get(SCI_METRICS)->get_int(), 0);
  b.exec(2);  // SCI_SYNC as a literal code
  EXPECT_EQ(b.get(SCI_METRICS)->get_int(), 0) << "the command alone changes nothing";
  EXPECT_EQ(run(b, itpp::bmat("1 1")), itpp::ivec("1"));
  EXPECT_EQ(b.get(SCI_METRICS)->get_int(), -1);
  b.exec(3);  // SCI_CLEAR_CNT as a literal code
  EXPECT_EQ(counts(b, SCI_ACC_CNT), itpp::ivec("0 0"));
}

// The counts stop at 2^31-1: never negative, never down. Symbol size 2^20 reaches 2^31 bits
// in 2048 clocks; the counts start a few clocks short of the limit instead.
TEST(Bert, CountsSaturate) {
  struct near_limit : SIM::bert {
    void start_counts_at(int bits, int errors) {
      cnt_bits = acc_bits = bits;
      cnt_errors = acc_errors = errors;
    }
  } b;
  const int w = 1 << 20;
  b.set_length(w);
  b.set_symbol_size(w);
  b.set_prbs(3);
  b.set_threshold(itpp::ivec("1048576 1048576 1048576"));  // every distance keeps counting
  b.set_fsm(4);
  b.start_counts_at(INT_MAX - 2 * w - 5, INT_MAX - 10);
  itpp::bmat zeros(1, w);
  zeros.zeros();  // about half of every generated symbol differs
  const itpp::bvec ce("1");

  b.process(ce, zeros);
  EXPECT_EQ(b.get_acc_cnt(), itpp::ivec(std::to_string(INT_MAX) + " " + std::to_string(INT_MAX - w - 5)));
  b.process(ce, zeros);
  EXPECT_EQ(b.get_acc_cnt()(1), INT_MAX - 5);
  for (int k = 0; k < 2; ++k) {
    b.process(ce, zeros);
    EXPECT_EQ(b.get_acc_cnt(), itpp::ivec(std::to_string(INT_MAX) + " " + std::to_string(INT_MAX)));
  }
  EXPECT_EQ(b.get_cnt(), itpp::ivec(std::to_string(INT_MAX) + " " + std::to_string(INT_MAX)));
  b.process(ce, zeros);
  // The fifth symbol's errors are its ones: bits 4W ... 5W-1 of the period 0 1 1 1 0 0 1.
  int ones = 0;
  for (long long i = 4LL * w; i < 5LL * w; ++i) ones += "0111001"[i % 7] - '0';
  EXPECT_EQ(b.get_cnt(), itpp::ivec(std::to_string(ones) + " " + std::to_string(w)));
  EXPECT_EQ(b.get_acc_cnt(), itpp::ivec(std::to_string(INT_MAX) + " " + std::to_string(INT_MAX)));
}

// A length or symbol size whose storage cannot be had leaves the tester as it was, and working.
TEST(Bert, RefusedAllocationChangesNothing) {
  block b(SCI_BLOCK_BERT);
  configure(b, 8, 2, 3);
  run(b, prbs_stream(3, 2, 3));
  b.set(SCI_ADR, 0);
  const itpp::bvec received = b.get(SCI_STATE)->get_bvec();
  {
    allocation_limit limit(100);
    expect_crash(b.try_set(SCI_LENGTH, INT_MAX), set_crash);
    expect_crash(b.try_set(SCI_LENGTH, 101), set_crash);
  }
  {
    allocation_limit limit(2);
    expect_crash(b.try_set(SCI_SYMBOL_SIZE, 4), set_crash);
  }
  EXPECT_EQ(b.get(SCI_LENGTH)->get_int(), 8);
  EXPECT_EQ(b.get(SCI_SYMBOL_SIZE)->get_int(), 2);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), received);
  b.set(SCI_ADR, 1);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec().size(), 8);
  EXPECT_EQ(run(b, prbs_stream(3, 2, 1)).size(), 1);
}

// A window shorter than the polynomial's degree or than a symbol: the register reads that
// would leave it end the call instead.
TEST(Bert, RegistersTooShortFailTheCall) {
  block b(SCI_BLOCK_BERT);
  configure(b, 4, 1, 7);
  expect_crash(b.try_proc(itpp::ones_b(7), itpp::bmat("1; 0; 1; 1; 0; 1; 1")), proc_crash);
  // The clocks before the failing load, and its own receive, stay in effect.
  b.set(SCI_ADR, 0);
  EXPECT_EQ(b.get(SCI_STATE)->get_bvec(), itpp::bvec("1 1 0 1"));  // newest first
  EXPECT_EQ(b.get(SCI_FSM)->get_int(), 1);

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
  {
    block probe(SCI_BLOCK_BERT);
    configure(probe, 10, 2, 5, "1 2 4");
    ASSERT_EQ(itpp::max(probe.proc(ce, x)->get_ivec()), 4);  // the stream reaches counting
  }
  for (unsigned seed : {1u, 2u})
    expect_chunk_rule(
        SCI_BLOCK_BERT, n, seed, [](block& b) { configure(b, 10, 2, 5, "1 2 4"); },
        [&](block& b, int from, int to) { return b.proc(stream_checks::slice(ce, from, to), rows_of(x, from, to)); },
        {SCI_ACC_CNT, SCI_CNT, SCI_METRICS, SCI_FSM, SCI_OUTPUT}, VAR_IVEC);
}

// Over a long stream with scattered errors and bursts that force new synchronisations, every
// distance the tester decides on is the count of differing bits between the window of received
// bits (which must hold the last L received, newest symbol first) and the window of generated
// bits, as read from them after that clock.
TEST(Bert, MetricIsTheDistanceOfTheTwoWindows) {
  const int l = 10, w = 2, n = 1500;
  itpp::bmat x = prbs_stream(5, w, n);
  const itpp::bvec noise = test_host::random_bits(n * w, 41, 0.02);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < w; ++k) x(i, k) ^= noise(w * i + k);
    if (i % 300 >= 200 && i % 300 < 206) x(i, 0) ^= itpp::bin(1);  // a burst every 300 clocks
  }
  block b(SCI_BLOCK_BERT);
  configure(b, l, w, 5, "1 2 4");
  std::vector<int> seen(5, 0);
  int state = 1;
  for (int i = 0; i < n; ++i) {
    const int next = run(b, rows_of(x, i, i + 1))(0);
    ++seen[next];
    b.set(SCI_ADR, 0);
    const itpp::bvec received = b.get(SCI_STATE)->get_bvec();
    for (int j = 0; j < l && i - j / w >= 0; ++j) ASSERT_EQ(received(j), x(i - j / w, j % w)) << "clock " << i;
    const bool decided = state == 3 || state == 4 || (state == 2 && next != 2);
    if (decided) {
      b.set(SCI_ADR, 1);
      const itpp::bvec generated = b.get(SCI_STATE)->get_bvec();
      int d = 0;
      for (int j = 0; j < l; ++j) d += received(j) != generated(j);
      ASSERT_EQ(b.get(SCI_METRICS)->get_int(), d) << "clock " << i;
    }
    state = next;
  }
  for (int s : {1, 2, 3, 4}) EXPECT_GT(seen[s], 0) << "state " << s << " never reached";
}

TEST(Bert, UnknownCodesCarryTheCode) {
  expect_unknown_codes(SCI_BLOCK_BERT, "sci_bert", {SCI_TYPE, SCI_STATE, SCI_CNT, 6, 49}, {SCI_PRBS, SCI_ADR, 6, 49},
                       {0, 4, 5}, true);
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
