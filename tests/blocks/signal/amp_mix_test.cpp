/*
 * Tests for the real and complex gain stages (amp, amp_x) and mixers (mix, mix_x), driven both
 * through the host block wrapper and through the SIM model classes. An enabled row computes
 * gain·x+offset, or the product of the row's two entries for a mixer. A disabled row repeats the
 * held output, which persists across calls and can be read or set as SCI_OUTPUT. Other tests check
 * shape errors and their info values, refusals that leave the held output alone, empty calls, and
 * streams split into pieces that match one whole call, held output included.
 */
#include <cmath>
#include <complex>
#include <limits>

#include <gtest/gtest.h>

#include "blocks/signal/amp_mix.h"
#include "tests/blocks/signal/signal_checks.h"
#include "tests/support/host.h"

namespace {

using cd = std::complex<double>;
using test_host::block;
using test_host::report;
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(GainAndMixer, FreshBlocksAnswerTheirDefaults) {
  block amp(SCI_BLOCK_AMP), amp_x(SCI_BLOCK_AMP_X), mix(SCI_BLOCK_MIX), mix_x(SCI_BLOCK_MIX_X);
  EXPECT_EQ(amp.get(SCI_TYPE)->get_int(), 17);
  EXPECT_EQ(amp_x.get(SCI_TYPE)->get_int(), 18);
  EXPECT_EQ(mix.get(SCI_TYPE)->get_int(), 19);
  EXPECT_EQ(mix_x.get(SCI_TYPE)->get_int(), 20);
  EXPECT_EQ(amp.get(SCI_GAIN)->get_double(), 1.0);
  EXPECT_EQ(amp.get(SCI_OFFSET)->get_double(), 0.0);
  EXPECT_EQ(amp.get(SCI_OUTPUT)->get_double(), 0.0);
  EXPECT_EQ(amp_x.get(SCI_GAIN)->get_complex(), cd(1, 0));
  EXPECT_EQ(amp_x.get(SCI_OFFSET)->get_complex(), cd(0, 0));
  EXPECT_EQ(amp_x.get(SCI_OUTPUT)->get_complex(), cd(0, 0));
  EXPECT_EQ(mix.get(SCI_OUTPUT)->get_double(), 0.0);
  EXPECT_EQ(mix_x.get(SCI_OUTPUT)->get_complex(), cd(0, 0));

  // A fresh stage passes samples through and holds 0 before its first enabled clock.
  EXPECT_EQ(amp.proc(itpp::bvec("0 0"), itpp::vec("4 5"))->get_vec(), itpp::vec("0 0"));
  EXPECT_EQ(amp.proc(itpp::bvec("1 1"), itpp::vec("4 -5.5"))->get_vec(), itpp::vec("4 -5.5"));
}

TEST(GainAndMixer, GainOffsetAndHold) {
  block amp(SCI_BLOCK_AMP);
  amp.set(SCI_GAIN, 2.0);
  amp.set(SCI_OFFSET, 1.0);
  EXPECT_EQ(amp.get(SCI_OUTPUT)->get_double(), 0.0) << "a new gain does not touch the held output";
  // With gain 2 and offset 1 the rows give 2·1+1=3, then 3 held on the disabled row, then 2·3+1=7.
  EXPECT_EQ(amp.proc(itpp::bvec("1 0 1"), itpp::vec("1 5 3"))->get_vec(), itpp::vec("3 3 7"));
  // The held 7 carries over into a new call.
  EXPECT_EQ(amp.proc(itpp::bvec("0"), itpp::vec("9"))->get_vec(), itpp::vec("7"));
  amp.set(SCI_GAIN, -1.0);
  // Changing the gain leaves the held output alone; only an enabled row recomputes it.
  EXPECT_EQ(amp.get(SCI_OUTPUT)->get_double(), 7.0);
  amp.set(SCI_OUTPUT, 5.0);
  EXPECT_EQ(amp.proc(itpp::bvec("0 0 0"), itpp::vec("1 2 3"))->get_vec(), itpp::vec("5 5 5"));
  EXPECT_EQ(amp.get(SCI_OUTPUT)->get_double(), 5.0);
  // Nothing is validated: infinities pass through the arithmetic.
  amp.set(SCI_OFFSET, -inf);
  EXPECT_EQ(amp.proc(itpp::bvec("1"), itpp::vec("1"))->get_vec()(0), -inf);

  block amp_x(SCI_BLOCK_AMP_X);
  amp_x.set(SCI_GAIN, cd(0, 1));
  amp_x.set(SCI_OFFSET, cd(1, 0));
  // i·2+1 = 1+2i on the enabled row; the disabled row repeats it and ignores 7+7i.
  EXPECT_EQ(amp_x.proc(itpp::bvec("1 0"), itpp::cvec("2+0i 7+7i"))->get_cvec(), itpp::cvec("1+2i 1+2i"));
  amp_x.set(SCI_OUTPUT, cd(-3, 4));
  EXPECT_EQ(amp_x.proc(itpp::bvec("0"), itpp::cvec("1"))->get_cvec(), itpp::cvec("-3+4i"));
}

TEST(GainAndMixer, MixersMultiplyTheRowsTwoEntries) {
  block mix(SCI_BLOCK_MIX);
  EXPECT_EQ(mix.proc(itpp::bvec("1 1"), itpp::mat("2 3; 4 0.5"))->get_vec(), itpp::vec("6 2"));
  // Row 0 is disabled and repeats 2, which is held from the previous call's last row; row 1 gives
  // −1·3=−3, and row 2 holds that −3.
  EXPECT_EQ(mix.proc(itpp::bvec("0 1 0"), itpp::mat("9 9; -1 3; 9 9"))->get_vec(), itpp::vec("2 -3 -3"));
  mix.set(SCI_OUTPUT, 1.5);
  EXPECT_EQ(mix.proc(itpp::bvec("0"), itpp::mat("9 9"))->get_vec(), itpp::vec("1.5"));

  block mix_x(SCI_BLOCK_MIX_X);
  itpp::cmat x(3, 2);
  x(0, 0) = cd(1, 1), x(0, 1) = cd(1, -1);  // no conjugation: (1+i)(1-i) = 2
  x(1, 0) = cd(0, 1), x(1, 1) = cd(0, 1);
  x(2, 0) = cd(inf, inf), x(2, 1) = cd(0, 1);
  // Row 2 traced: re = ∞·0 − ∞·1 = NaN and im = ∞·1 + ∞·0 = NaN, so both parts are NaN.
  itpp::cvec y = mix_x.proc(itpp::bvec("1 1 1"), x)->get_cvec();
  EXPECT_EQ(y(0), cd(2, 0));
  EXPECT_EQ(y(1), cd(-1, 0));
  // The plain four-product form: no infinity recovery turns this into an infinite result.
  EXPECT_TRUE(std::isnan(y(2).real()) && std::isnan(y(2).imag())) << y(2);
}

TEST(GainAndMixer, ModelShapeChecks) {
  // The info value is x's size, 4, not the clock-enable count.
  signal_checks::expect_sim_exception([] { SIM::amp().process(itpp::bvec("1 1 1"), itpp::zeros(4)); },
                                      "amp::process - ce.size <> x.size()", 4);
  // An empty x against one clock gives info 0, which is x's size.
  signal_checks::expect_sim_exception([] { SIM::amp_x().process(itpp::bvec("1"), itpp::zeros_c(0)); },
                                      "amp_x::process - ce.size <> x.size()", 0);
  // Rows match here, so the column check fires, and its info is the column count 3.
  signal_checks::expect_sim_exception([] { SIM::mix().process(itpp::bvec("1 1"), itpp::zeros(2, 3)); },
                                      "mix::process - x=[x1,x1] - x.cols()!=2", 3);
  // The row check comes first.
  signal_checks::expect_sim_exception([] { SIM::mix().process(itpp::bvec("1 1"), itpp::zeros(3, 3)); },
                                      "mix::process - ce.size <> x.rows()", 3);
  // For mix_x the info is the single column it found.
  signal_checks::expect_sim_exception([] { SIM::mix_x().process(itpp::bvec("1 1"), itpp::zeros_c(2, 1)); },
                                      "mix_x::process - x=[x1,x1] - x.cols()!=2", 1);
  // Rows and columns are both 2 here, so only the row count is wrong; its info is x's row count.
  signal_checks::expect_sim_exception([] { SIM::mix_x().process(itpp::bvec("1"), itpp::zeros_c(2, 2)); },
                                      "mix_x::process - ce.size <> x.rows()", 2);
}

// Each case lists a block type, the refused call, the expected flag, message text and info; the
// lambdas below set and then check the held output around it.
TEST(GainAndMixer, RefusedCallsLeaveTheBlockAsItWas) {
  using signal_checks::proc_crash;
  signal_checks::expect_refusals({
      {SCI_BLOCK_AMP, [](block& b) { return b.try_proc(itpp::bvec("1 1 1"), itpp::vec("1 2 3 4")); }, -1, proc_crash, -1},
      {SCI_BLOCK_MIX, [](block& b) { return b.try_proc(itpp::bvec("1 1"), itpp::mat("1 2 3; 4 5 6")); }, -1, proc_crash, -1},
      {SCI_BLOCK_AMP, [](block& b) { return b.try_set(SCI_TYPE, 17); }, 2, "sci_amp::set - unknown param", 0},
      {SCI_BLOCK_AMP, [](block& b) { return b.try_get(SCI_SIGMA); }, 2, "sci_amp::get - unknown param", 0},
      {SCI_BLOCK_AMP_X, [](block& b) { return b.try_set(SCI_MEAN, cd(1, 1)); }, 2, "sci_amp_x::set - unknown param", 0},
      {SCI_BLOCK_AMP_X, [](block& b) { return b.try_get(SCI_MEAN); }, 2, "sci_amp_x::get - unknown param", 0},
      {SCI_BLOCK_MIX, [](block& b) { return b.try_set(SCI_GAIN, 2.0); }, 2, "sci_mix::set - unknown param", 0},
      {SCI_BLOCK_MIX, [](block& b) { return b.try_get(SCI_GAIN); }, 2, "sci_mix::get - unknown param", 0},
      {SCI_BLOCK_MIX_X, [](block& b) { return b.try_set(SCI_OFFSET, cd(2, 0)); }, 2, "sci_mix_x::set - unknown param", 0},
      {SCI_BLOCK_MIX_X, [](block& b) { return b.try_get(SCI_OFFSET); }, 2, "sci_mix_x::get - unknown param", 0},
      {SCI_BLOCK_AMP, [](block& b) { return b.try_exec(SCI_RESET); }, 3, "sci_amp::exec - unknown command", 0},
      {SCI_BLOCK_AMP_X, [](block& b) { return b.try_exec(SCI_RESET); }, 3, "sci_amp_x::exec - unknown command", 0},
      {SCI_BLOCK_MIX, [](block& b) { return b.try_exec(7); }, 3, "sci_mix::exec - unknown command", 0},
      {SCI_BLOCK_MIX_X, [](block& b) { return b.try_exec(SCI_RESET); }, 3, "sci_mix_x::exec - unknown command", 0},
      {SCI_BLOCK_AMP, [](block& b) { return b.try_gen(itpp::bvec("1")); }, 2,
       "sci_base::gen - should have been overriden", 0},
      // Conversions: none from real to complex, none from integer to real, none out of complex.
      {SCI_BLOCK_AMP_X, [](block& b) { return b.try_set(SCI_GAIN, itpp::mat("2")); }, 2,
       "sci_var_mat::get_complex() - cast not available", 0},
      {SCI_BLOCK_AMP, [](block& b) { return b.try_set(SCI_GAIN, 2); }, 2,
       "sci_var_int::get_double() - cast not available", 0},
      {SCI_BLOCK_AMP, [](block& b) { return b.try_proc(itpp::bvec("1"), itpp::cvec("1")); }, 2,
       "sci_var_cvec::get_vec() - cast not available", 0},
      // Both arguments wrong: the clock enable is read first.
      {SCI_BLOCK_MIX_X, [](block& b) { return b.try_proc(itpp::cvec("1"), itpp::mat("1 2")); }, 2,
       "sci_var_cvec::get_bvec() - cast not available", 0},
      },
      [](block& b, const signal_checks::refusal& c) {
        // Before each case the held output is set to 0.5; the complex blocks are given a complex
        // value.
        if (c.type == SCI_BLOCK_AMP_X || c.type == SCI_BLOCK_MIX_X) b.set(SCI_OUTPUT, cd(0.5, 0));
        else b.set(SCI_OUTPUT, 0.5);
      },
      [](block& b, const signal_checks::refusal& c) {
        // After the refusal, the output held from before must still read 0.5.
        auto held = b.get(SCI_OUTPUT);
        bool complex = c.type == SCI_BLOCK_AMP_X || c.type == SCI_BLOCK_MIX_X;
        EXPECT_EQ(complex ? held->get_complex().real() : held->get_double(), 0.5) << c.text;
      });
}

// A call with no rows returns no rows and keeps the held output, whether it was set (3.0) or is
// the default (0).
TEST(GainAndMixer, EmptyStreamChangesNothing) {
  block amp(SCI_BLOCK_AMP), mix_x(SCI_BLOCK_MIX_X);
  amp.set(SCI_OUTPUT, 3.0);
  EXPECT_EQ(amp.proc(itpp::bvec(), itpp::vec())->get_rows(), 0);
  EXPECT_EQ(amp.get(SCI_OUTPUT)->get_double(), 3.0);
  EXPECT_EQ(mix_x.proc(itpp::bvec(), itpp::cmat())->get_rows(), 0);
  EXPECT_EQ(mix_x.get(SCI_OUTPUT)->get_complex(), cd(0, 0));
}

TEST(GainAndMixer, SplitStreamGivesTheSameOutput) {
  using signal_checks::expect_same_when_split;
  using signal_checks::piece;
  // 200 rows per seed, cut into pieces according to that seed.
  const int n = 200;
  for (unsigned seed : {11u, 12u, 13u}) {
    const itpp::bvec ce = test_host::random_bits(n, seed);
    const itpp::vec x = test_host::random_vec(n, seed);
    const itpp::cvec z = test_host::random_cvec(n, seed);
    // The mixers need two columns per row, so a second random column from seed+100 is put beside
    // x, or beside z for mix_x.
    const itpp::mat xx = itpp::concat_horizontal(itpp::mat(x), itpp::mat(test_host::random_vec(n, seed + 100)));
    const itpp::cmat zz = itpp::concat_horizontal(itpp::cmat(z), itpp::cmat(test_host::random_cvec(n, seed + 100)));
    // The state compared after the split run is the held output alone, given as doubles: one for
    // the real blocks and the real and imaginary parts for the complex ones.
    auto real_state = [](block& b) { return std::vector<double>{b.get(SCI_OUTPUT)->get_double()}; };
    auto complex_state = [](block& b) {
      cd y = b.get(SCI_OUTPUT)->get_complex();
      return std::vector<double>{y.real(), y.imag()};
    };
    // The gains and offsets are chosen away from 1 and 0, so a piece that was computed from the
    // wrong held value would differ.
    expect_same_when_split<itpp::vec>(
        SCI_BLOCK_AMP, n, seed, [](block& b) { b.set(SCI_GAIN, -1.25), b.set(SCI_OFFSET, 0.5); },
        [&](block& b, int from, int to) { return b.proc(piece(ce, from, to), piece(x, from, to))->get_vec(); },
        real_state);
    expect_same_when_split<itpp::cvec>(
        SCI_BLOCK_AMP_X, n, seed, [](block& b) { b.set(SCI_GAIN, cd(0.5, -2)), b.set(SCI_OFFSET, cd(1, 1)); },
        [&](block& b, int from, int to) { return b.proc(piece(ce, from, to), piece(z, from, to))->get_cvec(); },
        complex_state);
    expect_same_when_split<itpp::vec>(
        SCI_BLOCK_MIX, n, seed, [](block&) {},
        [&](block& b, int from, int to) { return b.proc(piece(ce, from, to), piece(xx, from, to))->get_vec(); },
        real_state);
    expect_same_when_split<itpp::cvec>(
        SCI_BLOCK_MIX_X, n, seed, [](block&) {},
        [&](block& b, int from, int to) { return b.proc(piece(ce, from, to), piece(zz, from, to))->get_cvec(); },
        complex_state);
  }
}

}  // namespace
