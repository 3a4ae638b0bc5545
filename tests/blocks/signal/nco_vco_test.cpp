/*
 * Tests the phase accumulators behind the NCO and VCO blocks. Both add each enabled sample x to a
 * phase kept between -1 and 1 and emit a row holding a wrap indicator and the new phase. When the
 * sum reaches +1 or -1, a whole cycle is removed and the indicator is +1 or -1; disabled samples
 * repeat the last row. The NCO keeps its phase as an integer count of 2^-N steps (N defaults to
 * 31) and truncates inputs to that grid, while the VCO works in plain doubles. Further tests cover
 * clamping, width changes, refusals that leave state untouched, and identical output when the
 * stream is split.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "blocks/signal/nco_vco.h"
#include "tests/blocks/signal/signal_checks.h"
#include "tests/support/host.h"

namespace {

using test_host::block;
using test_host::report;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Builds an expected output matrix with one row per sample: column 0 is the wrap indicator and
// column 1 is the phase.
itpp::mat rows(std::initializer_list<std::pair<double, double>> r) {
  itpp::mat m(static_cast<int>(r.size()), 2);
  int i = 0;
  for (auto [w, phase] : r) m(i, 0) = w, m(i++, 1) = phase;
  return m;
}

// Makes one call with ce given as text and returns the output as a matrix of (wrap, phase) rows.
itpp::mat run(block& b, const char* ce, const itpp::vec& x) { return b.proc(itpp::bvec(ce), x)->get_mat(); }

TEST(Oscillator, FreshBlocks) {
  block nco(SCI_BLOCK_NCO), vco(SCI_BLOCK_VCO);
  EXPECT_EQ(nco.get(SCI_TYPE)->get_int(), 21);
  EXPECT_EQ(vco.get(SCI_TYPE)->get_int(), 22);
  // Default NCO width; the exact NCO values below depend on it.
  EXPECT_EQ(nco.get(SCI_PARAM_N)->get_int(), 31);
  EXPECT_EQ(nco.get(SCI_ACC)->get_double(), 0.0);
  EXPECT_EQ(vco.get(SCI_ACC)->get_double(), 0.0);
  EXPECT_EQ(nco.get(SCI_OUTPUT)->get_vec(), itpp::zeros(2));
  EXPECT_EQ(vco.get(SCI_OUTPUT)->get_vec(), itpp::zeros(2));
}

// Phases of both accumulators to the last digit: increments, wraps and the clamps of x >= 1.
TEST(Oscillator, PhaseSequences) {
  struct sequence {
    int type;
    int n;  // nco width; 0 keeps the default
    double acc;
    const char* ce;
    itpp::vec x;
    itpp::mat expected;
  };
  // Traces: 0.25 four times reaches 1.0 on the fourth sample, which wraps to phase 0 with
  // indicator 1. On the NCO, 0.3 becomes trunc(0.3 * 2^31) / 2^31 = 0.2999999998137355 per step,
  // while the VCO sums doubles with ordinary rounding. At width 4 the step is 1/16, so 0.3
  // truncates to 0.25, and at width 1, 0.99 truncates to 0.5. Inputs of 1 or more clamp to the
  // largest value below 1, and -7 clamps to its negative. A stored phase of exactly -1 wraps to 0
  // with indicator -1.
  const sequence cases[] = {
      {SCI_BLOCK_NCO, 0, 0, "1 1 1 1", itpp::vec("0.25 0.25 0.25 0.25"), rows({{0, 0.25}, {0, 0.5}, {0, 0.75}, {1, 0}})},
      {SCI_BLOCK_VCO, 0, 0, "1 1 1 1", itpp::vec("0.25 0.25 0.25 0.25"), rows({{0, 0.25}, {0, 0.5}, {0, 0.75}, {1, 0}})},
      {SCI_BLOCK_NCO, 0, 0, "1 1", itpp::vec("-0.5 -0.5"), rows({{0, -0.5}, {-1, 0}})},
      {SCI_BLOCK_NCO, 0, 0, "1 1 1 1", itpp::vec("0.3 0.3 0.3 0.3"),
       rows({{0, 0.2999999998137355}, {0, 0.599999999627471}, {0, 0.8999999994412065}, {1, 0.19999999925494194}})},
      {SCI_BLOCK_VCO, 0, 0, "1 1 1 1", itpp::vec("0.3 0.3 0.3 0.3"),
       rows({{0, 0.3}, {0, 0.6}, {0, 0.8999999999999999}, {1, 0.19999999999999996}})},
      {SCI_BLOCK_NCO, 4, 0, "1 1 1 1", itpp::vec("0.3 0.3 0.3 0.3"), rows({{0, 0.25}, {0, 0.5}, {0, 0.75}, {1, 0}})},
      {SCI_BLOCK_NCO, 0, 0, "1 1", itpp::vec("1 1"), rows({{0, 0.9999999995343387}, {1, 0.9999999990686774}})},
      {SCI_BLOCK_VCO, 0, 0, "1 1", itpp::vec("1 1"), rows({{0, 0.9999999999999998}, {1, 0.9999999999999996}})},
      {SCI_BLOCK_NCO, 0, 0, "1 1", itpp::vec("-7 -1"), rows({{0, -0.9999999995343387}, {-1, -0.9999999990686774}})},
      {SCI_BLOCK_VCO, 0, 0, "1", itpp::vec("-1e300"), rows({{0, -0.9999999999999998}})},
      // Just past the limits: clamped, not scaled.
      {SCI_BLOCK_NCO, 0, 0, "1 1", itpp::vec("1.5 -1.5"), rows({{0, 0.9999999995343387}, {0, 0}})},
      {SCI_BLOCK_VCO, 0, 0, "1 1", itpp::vec("1.5 -1.5"), rows({{0, 0.9999999999999998}, {0, 0}})},
      {SCI_BLOCK_VCO, 0, 0, "1", itpp::vec("-1"), rows({{0, -0.9999999999999998}})},
      {SCI_BLOCK_NCO, 0, -1, "1", itpp::vec("0"), rows({{-1, 0}})},
      {SCI_BLOCK_VCO, 0, 0.5, "1", itpp::vec("0.5"), rows({{1, 0}})},
      {SCI_BLOCK_VCO, 0, -0.5, "1", itpp::vec("-0.5"), rows({{-1, 0}})},
      // The wrap indicator is part of the held row.
      {SCI_BLOCK_NCO, 0, 0.5, "1 0 0", itpp::vec("0.75 0.75 0.75"), rows({{1, 0.25}, {1, 0.25}, {1, 0.25}})},
      {SCI_BLOCK_VCO, 0, 0.5, "1 0 0", itpp::vec("0.75 0.75 0.75"), rows({{1, 0.25}, {1, 0.25}, {1, 0.25}})},
      {SCI_BLOCK_NCO, 1, 0, "1 1 1", itpp::vec("0.5 0.5 0.99"), rows({{0, 0.5}, {1, 0}, {0, 0.5}})},
      {SCI_BLOCK_NCO, 62, 0, "1 1", itpp::vec("0.25 -0.75"), rows({{0, 0.25}, {0, -0.5}})},
  };
  for (const sequence& c : cases) {
    block b(c.type);
    // A width of 0 keeps the default. The phase is set after the width, so it is quantized on the
    // chosen grid.
    if (c.n) b.set(SCI_PARAM_N, c.n);
    b.set(SCI_ACC, c.acc);
    itpp::mat y = run(b, c.ce, c.x);
    EXPECT_EQ(y, c.expected) << "type " << c.type << " x " << c.x << "\n" << y;
    // The held output after a call is the last emitted row.
    EXPECT_EQ(b.get(SCI_OUTPUT)->get_vec(), y.get_row(y.rows() - 1));
  }
}

TEST(Oscillator, SetPhaseClampsAndLeavesTheHeldRow) {
  struct clamp {
    int type;
    double set;
    double answer;
  };
  // NCO set_acc clamps to the range from -1 up to one 2^-31 step short of 1: -1 is kept exactly,
  // while 1 and above fall one step short. The VCO clamps symmetrically to just inside ±1, even
  // for infinity. Values on the grid, such as 0.5, are stored as given, and 0.3 is truncated.
  const clamp cases[] = {
      {SCI_BLOCK_NCO, 1, 0.9999999995343387},  {SCI_BLOCK_NCO, 5, 0.9999999995343387},
      {SCI_BLOCK_NCO, -1, -1.0},               {SCI_BLOCK_NCO, -1e9, -1.0},
      {SCI_BLOCK_NCO, 1.5, 0.9999999995343387}, {SCI_BLOCK_NCO, -1.5, -1.0},
      {SCI_BLOCK_VCO, 1.5, 0.9999999999999998}, {SCI_BLOCK_VCO, -1.5, -0.9999999999999998},
      {SCI_BLOCK_NCO, 0.5, 0.5},               {SCI_BLOCK_NCO, 0.3, 0.2999999998137355},
      {SCI_BLOCK_VCO, 5, 0.9999999999999998},  {SCI_BLOCK_VCO, 1, 0.9999999999999998},
      {SCI_BLOCK_VCO, -1, -0.9999999999999998}, {SCI_BLOCK_VCO, 0.5, 0.5},
      {SCI_BLOCK_VCO, std::numeric_limits<double>::infinity(), 0.9999999999999998},
  };
  for (const clamp& c : cases) {
    block b(c.type);
    b.set(SCI_OUTPUT, itpp::vec("1 0.125"));
    b.set(SCI_ACC, c.set);
    EXPECT_EQ(b.get(SCI_ACC)->get_double(), c.answer) << c.type << " " << c.set;
    // Setting the phase never touches the held output row.
    EXPECT_EQ(b.get(SCI_OUTPUT)->get_vec(), itpp::vec("1 0.125"));
  }
}

TEST(Oscillator, ChangingTheWidthRescalesThePhase) {
  block b(SCI_BLOCK_NCO);
  b.set(SCI_ACC, 0.5);
  // 0.5 at width 31 is a count of 2^30. The count is kept when the width drops to 30, so the phase
  // reads 1.0, and the next zero increment wraps it to 0 with indicator 1.
  b.set(SCI_PARAM_N, 30);
  EXPECT_EQ(b.get(SCI_PARAM_N)->get_int(), 30);
  EXPECT_EQ(b.get(SCI_ACC)->get_double(), 1.0);
  EXPECT_EQ(run(b, "1", itpp::vec("0")), rows({{1, 0}}));

  // Lowered further, the accumulator lies several cycles out and wraps once per sample.
  block c(SCI_BLOCK_NCO);
  c.set(SCI_ACC, 0.9);
  // 0.9 at width 31 is the count acc = trunc(0.9 * 2^31). Read at width 29 it is acc / 2^29, about
  // 3.6. Each enabled zero step removes one cycle of m counts and flags a wrap: 2.6, 1.6, 0.6,
  // then 0.6 with no wrap.
  const double acc = std::trunc(0.9 * 2147483648.0), m = 536870912.0;
  c.set(SCI_PARAM_N, 29);
  EXPECT_EQ(c.get(SCI_ACC)->get_double(), acc / m);
  EXPECT_EQ(run(c, "1 1 1 1", itpp::zeros(4)),
            rows({{1, (acc - m) / m}, {1, (acc - 2 * m) / m}, {1, (acc - 3 * m) / m}, {0, (acc - 3 * m) / m}}));
}

TEST(Oscillator, HeldRowAndEmptyStream) {
  for (int type : {SCI_BLOCK_NCO, SCI_BLOCK_VCO}) {
    block b(type);
    b.set(SCI_OUTPUT, itpp::vec("1 0.5"));
    // Disabled samples repeat the held row exactly, whatever x holds.
    EXPECT_EQ(run(b, "0 0", itpp::vec("0.1 0.2")), rows({{1, 0.5}, {1, 0.5}}));
    b.set(SCI_ACC, 0.25);
    // An empty call returns zero rows and changes neither the phase nor the held row.
    EXPECT_EQ(b.proc(itpp::bvec(), itpp::vec())->get_rows(), 0);
    EXPECT_EQ(b.get(SCI_ACC)->get_double(), 0.25);
    EXPECT_EQ(b.get(SCI_OUTPUT)->get_vec(), itpp::vec("1 0.5"));
  }
}

TEST(Oscillator, ModelChecksRunBeforeAnythingChanges) {
  using signal_checks::expect_sim_exception;
  // Widths outside 1..62 are refused with the width as info; both ends, 1 and 62, are accepted.
  for (int n : {0, 63, -1}) expect_sim_exception([n] { SIM::nco().set_N(n); }, "nco::set_N - invalid N ", n);
  for (int n : {1, 62}) EXPECT_NO_THROW(SIM::nco().set_N(n));
  // The output row must have exactly two elements; info is the size given.
  expect_sim_exception([] { SIM::nco().set_output(itpp::vec("3 4 5")); }, "nco::set_output - invalid size ", 3);
  expect_sim_exception([] { SIM::vco().set_output(itpp::vec("3 4 5")); }, "vco::set_output - invalid size ", 3);
  expect_sim_exception([] { SIM::vco().set_output(itpp::vec()); }, "vco::set_output - invalid size ", 0);
  // A length mismatch reports x.size as info.
  expect_sim_exception([] { SIM::nco().process(itpp::bvec("1 1"), itpp::vec("1 2 3")); },
                       "nco::process - ce.size <> x.size()", 3);
  expect_sim_exception([] { SIM::vco().process(itpp::bvec("1 1"), itpp::vec("1")); },
                       "vco::process - ce.size <> x.size()", 1);

  // A NaN phase or increment is refused (info: the sample) before any earlier sample runs.
  SIM::nco nco;
  SIM::vco vco;
  nco.set_acc(0.25);
  vco.set_acc(0.25);
  expect_sim_exception([&] { nco.set_acc(nan); }, "nco::set_acc - invalid phase ", 0);
  expect_sim_exception([&] { vco.set_acc(nan); }, "vco::set_acc - invalid phase ", 0);
  const itpp::vec x = itpp::vec("0.1 0.1");
  itpp::vec with_nan = itpp::concat(x, nan);
  expect_sim_exception([&] { nco.process(itpp::bvec("1 1 1"), with_nan); }, "nco::process - invalid x ", 2);
  expect_sim_exception([&] { vco.process(itpp::bvec("1 1 1"), with_nan); }, "vco::process - invalid x ", 2);
  EXPECT_EQ(nco.get_acc(), 0.25);
  EXPECT_EQ(vco.get_acc(), 0.25);
  EXPECT_EQ(nco.get_output(), itpp::zeros(2));
  EXPECT_EQ(vco.get_output(), itpp::zeros(2));
  // A disabled sample's value is never used.
  const double p1 = 0.1 + 0.25, p2 = 0.1 + p1;
  EXPECT_EQ(vco.process(itpp::bvec("1 1 0"), with_nan), rows({{0, p1}, {0, p2}, {0, p2}}));
}

TEST(Oscillator, RefusedCallsThroughTheHost) {
  using test_host::proc_crash;
  using test_host::set_crash;
  // Model errors reach the host only as flag -1 with the crash text. Unknown params and failed
  // casts give flag 2, unknown commands flag 3, all with info 0. Each case starts from phase
  // 0.125, and afterwards the phase, the held row and the NCO width must be unchanged.
  signal_checks::expect_refusals({
      {SCI_BLOCK_NCO, [](block& b) { return b.try_set(SCI_PARAM_N, 63); }, -1, set_crash, -1},
      {SCI_BLOCK_NCO, [](block& b) { return b.try_set(SCI_ACC, nan); }, -1, set_crash, -1},
      {SCI_BLOCK_VCO, [](block& b) { return b.try_set(SCI_ACC, nan); }, -1, set_crash, -1},
      {SCI_BLOCK_VCO, [](block& b) { return b.try_set(SCI_OUTPUT, itpp::vec("3 4 5")); }, -1, set_crash, -1},
      {SCI_BLOCK_NCO, [](block& b) { return b.try_proc(itpp::bvec("1 1"), itpp::vec("0.1")); }, -1, proc_crash, -1},
      {SCI_BLOCK_VCO, [](block& b) { return b.try_proc(itpp::bvec("1"), itpp::vec(&nan, 1)); }, -1, proc_crash, -1},
      {SCI_BLOCK_NCO, [](block& b) { return b.try_set(SCI_TYPE, 21); }, 2, "sci_nco::set - unknown param", 0},
      {SCI_BLOCK_NCO, [](block& b) { return b.try_get(SCI_GAIN); }, 2, "sci_ncon::get - unknown param", 0},
      {SCI_BLOCK_NCO, [](block& b) { return b.try_exec(SCI_RESET); }, 3, "sci_nco::exec - unknown command", 0},
      {SCI_BLOCK_VCO, [](block& b) { return b.try_set(SCI_PARAM_N, 8); }, 2, "sci_vco::set - unknown param", 0},
      {SCI_BLOCK_VCO, [](block& b) { return b.try_get(SCI_PARAM_N); }, 2, "sci_vco::get - unknown param", 0},
      {SCI_BLOCK_VCO, [](block& b) { return b.try_exec(SCI_RESET); }, 3, "sci_vco::exec - unknown command", 0},
      {SCI_BLOCK_VCO, [](block& b) { return b.try_gen(itpp::bvec("1")); }, 2,
       "sci_base::gen - should have been overriden", 0},
      {SCI_BLOCK_NCO, [](block& b) { return b.try_set(SCI_ACC, std::complex<double>(0.5, 0)); }, 2,
       "sci_var_complex::get_double() - cast not available", 0},
      {SCI_BLOCK_VCO, [](block& b) { return b.try_proc(itpp::bvec("1"), itpp::mat("0.1 0.2; 0.3 0.4")); }, 2,
       "sci_var_mat::get_vec() - bad mat size", 0},
      },
      [](block& b, const signal_checks::refusal&) { b.set(SCI_ACC, 0.125); },
      [](block& b, const signal_checks::refusal& c) {
        EXPECT_EQ(b.get(SCI_ACC)->get_double(), 0.125) << c.text;
        EXPECT_EQ(b.get(SCI_OUTPUT)->get_vec(), itpp::zeros(2)) << c.text;
        if (c.type == SCI_BLOCK_NCO) {
          EXPECT_EQ(b.get(SCI_PARAM_N)->get_int(), 31) << c.text;
        }
      });
}

TEST(Oscillator, SplitStreamGivesTheSameOutput) {
  using signal_checks::piece;
  const int n = 200;
  for (unsigned seed : {21u, 22u, 23u}) {
    const itpp::bvec ce = test_host::random_bits(n, seed);
    // Inputs are scaled by 1.5 so some samples pass the clamp limits. The NCO runs at width 12
    // from -0.3 and the VCO from 0.7, and state compares the phase plus both held-row elements
    // after the whole and piecewise runs.
    const itpp::vec x = 1.5 * test_host::random_vec(n, seed);
    auto state = [](block& b) {
      itpp::vec y = b.get(SCI_OUTPUT)->get_vec();
      return std::vector<double>{b.get(SCI_ACC)->get_double(), y(0), y(1)};
    };
    auto call = [&](block& b, int from, int to) { return b.proc(piece(ce, from, to), piece(x, from, to))->get_mat(); };
    signal_checks::expect_same_when_split<itpp::mat>(
        SCI_BLOCK_NCO, n, seed, [](block& b) { b.set(SCI_PARAM_N, 12), b.set(SCI_ACC, -0.3); }, call, state);
    signal_checks::expect_same_when_split<itpp::mat>(
        SCI_BLOCK_VCO, n, seed, [](block& b) { b.set(SCI_ACC, 0.7); }, call, state);
  }
}

}  // namespace
