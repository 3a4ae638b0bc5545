/*
 * Tests the real and complex white Gaussian noise sources. They draw from IT++'s global normal
 * generator only on enabled clock bits and otherwise repeat their held output. Each test reseeds
 * that generator with RNG_reset and replays the same draws through reference_draws, so samples
 * compare exactly. The real output is sigma * draw + mean; the complex output takes two draws per
 * clock scaled by sigma / sqrt(2), the second going to the real part. Reading the next draw after
 * a run shows how many draws it took.
 */
#include <cmath>
#include <complex>

#include <gtest/gtest.h>

#include "tests/blocks/signal/signal_checks.h"
#include "tests/support/host.h"

namespace {

using cd = std::complex<double>;
using test_host::block;

// Each part of the complex noise has a spread of sigma / sqrt(2), so the two parts together carry
// power sigma^2.
constexpr double inv_sqrt2 = 0.7071067811865475;

// The next draws of IT++'s generator, as the blocks take them.
itpp::vec reference_draws(unsigned seed, int n) {
  // Reseeding the shared generator also resets what the blocks will draw next, so this replays
  // exactly the draws a run made from the same seed.
  itpp::RNG_reset(seed);
  itpp::vec d(n);
  for (int i = 0; i < n; ++i) d(i) = itpp::Normal_RNG().sample();
  return d;
}
// Reads the generator where it stands, without reseeding, so after a run it yields the first draw
// no block took.
double next_draw() { return itpp::Normal_RNG().sample(); }

TEST(NoiseSource, FreshBlocksAndParameters) {
  block r(SCI_BLOCK_WGN), c(SCI_BLOCK_WGN_X);
  // The complex block keeps a real sigma but a complex mean and output.
  EXPECT_EQ(r.get(SCI_TYPE)->get_int(), 13);
  EXPECT_EQ(c.get(SCI_TYPE)->get_int(), 14);
  EXPECT_EQ(r.get(SCI_SIGMA)->get_double(), 1.0);
  EXPECT_EQ(r.get(SCI_MEAN)->get_double(), 0.0);
  EXPECT_EQ(r.get(SCI_OUTPUT)->get_double(), 0.0);
  EXPECT_EQ(c.get(SCI_SIGMA)->get_double(), 1.0);
  EXPECT_EQ(c.get(SCI_MEAN)->get_complex(), cd(0, 0));
  EXPECT_EQ(c.get(SCI_OUTPUT)->get_complex(), cd(0, 0));

  // A negative sigma is stored as given, not refused.
  r.set(SCI_SIGMA, -2.5);
  r.set(SCI_MEAN, 4.0);
  r.set(SCI_OUTPUT, 7.0);
  EXPECT_EQ(r.get(SCI_SIGMA)->get_double(), -2.5);
  EXPECT_EQ(r.get(SCI_MEAN)->get_double(), 4.0);
  EXPECT_EQ(r.get(SCI_OUTPUT)->get_double(), 7.0);
  c.set(SCI_SIGMA, 3.0);
  c.set(SCI_MEAN, cd(1, -2));
  c.set(SCI_OUTPUT, cd(-5, 6));
  EXPECT_EQ(c.get(SCI_SIGMA)->get_double(), 3.0);
  EXPECT_EQ(c.get(SCI_MEAN)->get_complex(), cd(1, -2));
  EXPECT_EQ(c.get(SCI_OUTPUT)->get_complex(), cd(-5, 6));
}

TEST(NoiseSource, RefusedCallsLeaveTheBlockAsItWas) {
  signal_checks::expect_refusals({
      {SCI_BLOCK_WGN, [](block& b) { return b.try_set(SCI_TYPE, 13); }, 2, "sci_wgn::set - unknown param", 0},
      {SCI_BLOCK_WGN, [](block& b) { return b.try_get(SCI_GAIN); }, 2, "sci_wgn::get - unknown param", 0},
      {SCI_BLOCK_WGN, [](block& b) { return b.try_exec(SCI_RESET); }, 3, "wgn::exec - unknown command", 0},
      {SCI_BLOCK_WGN_X, [](block& b) { return b.try_set(SCI_GAIN, 1.0); }, 2, "sci_wgn_x::set - unknown param", 0},
      {SCI_BLOCK_WGN_X, [](block& b) { return b.try_get(99); }, 2, "sci_wgn_x::get - unknown param", 0},
      {SCI_BLOCK_WGN_X, [](block& b) { return b.try_exec(SCI_RESET); }, 3, "wgn_x::exec - unknown command", 0},
      {SCI_BLOCK_WGN, [](block& b) { return b.try_proc(itpp::bvec("1"), 1.0); }, 2,
       "sci_base::proc - should have been overriden", 0},
      {SCI_BLOCK_WGN_X, [](block& b) { return b.try_proc(itpp::bvec("1"), 1.0); }, 2,
       "sci_base::proc - should have been overriden", 0},
      // No conversion from real to complex, none out of the complex family.
      {SCI_BLOCK_WGN_X, [](block& b) { return b.try_set(SCI_MEAN, 2.0); }, 2,
       "sci_var_double::get_complex() - cast not available", 0},
      {SCI_BLOCK_WGN_X, [](block& b) { return b.try_set(SCI_OUTPUT, 2.0); }, 2,
       "sci_var_double::get_complex() - cast not available", 0},
      {SCI_BLOCK_WGN_X, [](block& b) { return b.try_set(SCI_SIGMA, cd(1, 0)); }, 2,
       "sci_var_complex::get_double() - cast not available", 0},
      {SCI_BLOCK_WGN, [](block& b) { return b.try_gen(itpp::cvec("1")); }, 2,
       "sci_var_cvec::get_bvec() - cast not available", 0},
      },
      [](block&, const signal_checks::refusal&) { itpp::RNG_reset(5); },
      [](block& b, const signal_checks::refusal& c) {
        // Setup reseeds with 5 before each refused call. The sigma is still its default and the
        // next draw is still seed 5's first, so no refused call consumed a draw.
        EXPECT_EQ(b.get(SCI_SIGMA)->get_double(), 1.0) << c.text;
        double next = next_draw();
        EXPECT_EQ(next, reference_draws(5, 1)(0)) << c.text << ": took a draw";
      });
}

// The samples against IT++'s own generator with a known seed: one draw per enabled clock
// (complex: the second draw is the real part), none on a disabled clock.
TEST(NoiseSource, SamplesAreTheGeneratorsDrawsInOrder) {
  const itpp::bvec ce("1 0 1 1 0");
  const unsigned seed = 12345;
  struct setting {
    double sigma, mean;
  };
  // Sigma 0 makes every sample equal the mean; a negative sigma flips each draw's sign.
  for (setting s : {setting{1.0, 0.0}, setting{-2.0, 0.5}, setting{0.0, 3.25}}) {
    block b(SCI_BLOCK_WGN);
    b.set(SCI_SIGMA, s.sigma);
    b.set(SCI_MEAN, s.mean);
    itpp::RNG_reset(seed);
    itpp::vec y = b.gen(ce)->get_vec();
    double after = next_draw();
    itpp::vec d = reference_draws(seed, 4);
    // The clock bits 1 0 1 1 0 make rows 0, 2 and 3 draw, while rows 1 and 4 repeat the row
    // before.
    const int draw_of[] = {0, 0, 1, 2, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(y(i), s.sigma * d(draw_of[i]) + s.mean) << i;
    EXPECT_EQ(after, d(3)) << "three enabled clocks take exactly three draws";
  }
  for (setting s : {setting{1.0, 0.0}, setting{-2.0, 0.5}, setting{0.0, 3.25}}) {
    const cd mean(s.mean, -1.5);
    block b(SCI_BLOCK_WGN_X);
    b.set(SCI_SIGMA, s.sigma);
    b.set(SCI_MEAN, mean);
    itpp::RNG_reset(seed);
    itpp::cvec y = b.gen(ce)->get_cvec();
    double after = next_draw();
    itpp::vec d = reference_draws(seed, 7);
    const double k = s.sigma * inv_sqrt2;
    // Pair p uses draws 2p and 2p + 1: the first goes to the imaginary part, the second to the
    // real part, both scaled by k. Row 3 (p = 2) takes d(4) for its imaginary part and d(5) for
    // its real part.
    const int pair_of[] = {0, 0, 1, 2, 2};
    for (int i = 0; i < 5; ++i) {
      int p = pair_of[i];
      EXPECT_EQ(y(i).real(), mean.real() + k * d(2 * p + 1)) << i;
      EXPECT_EQ(y(i).imag(), mean.imag() + k * d(2 * p)) << i;
    }
    EXPECT_EQ(after, d(6)) << "three enabled clocks take exactly six draws";
  }
}

TEST(NoiseSource, DisabledOrEmptyClockTakesNoDraw) {
  block r(SCI_BLOCK_WGN), c(SCI_BLOCK_WGN_X);
  itpp::RNG_reset(77);
  // Disabled clocks repeat the initial held output 0, and an empty clock vector gives an empty
  // result.
  EXPECT_EQ(r.gen(itpp::bvec("0 0 0"))->get_vec(), itpp::zeros(3));
  EXPECT_EQ(c.gen(itpp::bvec("0 0"))->get_cvec(), itpp::zeros_c(2));
  EXPECT_EQ(r.gen(itpp::bvec())->get_vec().size(), 0);
  EXPECT_EQ(c.gen(itpp::bvec())->get_cvec().size(), 0);
  // The first draw after all these calls is still seed 77's first, so none of them drew.
  double next = next_draw();
  EXPECT_EQ(next, reference_draws(77, 1)(0));
  EXPECT_EQ(r.get(SCI_OUTPUT)->get_double(), 0.0);
  EXPECT_EQ(c.get(SCI_OUTPUT)->get_complex(), cd(0, 0));

  // The held output can be set directly, and disabled clocks repeat it.
  r.set(SCI_OUTPUT, -1.25);
  EXPECT_EQ(r.gen(itpp::bvec("0 0"))->get_vec(), itpp::vec("-1.25 -1.25"));
}

double sample_mean(const itpp::vec& v) { return itpp::sum(v) / v.size(); }
double sample_std(const itpp::vec& v) {
  double m = sample_mean(v);
  // Divides by n - 1, the unbiased sample estimate.
  return std::sqrt(itpp::sum(itpp::sqr(v - m)) / (v.size() - 1));
}

TEST(NoiseSource, StatisticsOverManySamples) {
  const int n = 100000;
  const itpp::bvec ce = itpp::ones_b(n);
  itpp::RNG_reset(2024);

  block r(SCI_BLOCK_WGN);
  r.set(SCI_SIGMA, 2.0);
  r.set(SCI_MEAN, 3.0);
  itpp::vec y = r.gen(ce)->get_vec();
  // With 100000 samples the standard error of the mean is 2 / sqrt(100000), about 0.0063, so 0.03
  // leaves about 4.7 standard errors. The fixed seed 2024 gives the same outcome on every run.
  EXPECT_NEAR(sample_mean(y), 3.0, 0.03);
  EXPECT_NEAR(sample_std(y), 2.0, 0.02);

  block c(SCI_BLOCK_WGN_X);
  c.set(SCI_SIGMA, 2.0);
  c.set(SCI_MEAN, cd(3.0, -4.0));
  itpp::cvec z = c.gen(ce)->get_cvec();
  itpp::vec re = itpp::real(z), im = itpp::imag(z);
  EXPECT_NEAR(sample_mean(re), 3.0, 0.03);
  EXPECT_NEAR(sample_mean(im), -4.0, 0.04);
  const double part_sigma = 2.0 * inv_sqrt2;
  EXPECT_NEAR(sample_std(re), part_sigma, 0.01 * part_sigma);
  EXPECT_NEAR(sample_std(im), part_sigma, 0.01 * part_sigma);
  // Power of the complex noise around its mean is sigma^2.
  double power = (itpp::sum(itpp::sqr(re - 3.0)) + itpp::sum(itpp::sqr(im + 4.0))) / n;
  // The squared distances average to 2 * (2 / sqrt(2))^2 = 4, so their root is sigma = 2.
  EXPECT_NEAR(std::sqrt(power), 2.0, 0.02);
}

TEST(NoiseSource, SplitStreamTakesTheSameDraws) {
  const int n = 300;
  for (unsigned seed : {1u, 2u, 3u}) {
    const itpp::bvec ce = test_host::random_bits(n, seed);
    // Setup reseeds for each block it prepares, so the whole run and the split run start from the
    // same generator state.
    auto setup = [seed](block& b) {
      b.set(SCI_SIGMA, 1.5);
      itpp::RNG_reset(seed);
    };
    // The draw after the stream shows both runs took the same number of draws.
    auto state = [](block& b) {
      return std::vector<double>{b.get(SCI_OUTPUT)->get_double(), next_draw()};
    };
    signal_checks::expect_same_when_split<itpp::vec>(
        SCI_BLOCK_WGN, n, seed, setup,
        [&](block& b, int from, int to) { return b.gen(signal_checks::piece(ce, from, to))->get_vec(); }, state);
    // The complex block reuses the same setup and clock bits; its state adds the imaginary part of
    // the held output.
    signal_checks::expect_same_when_split<itpp::cvec>(
        SCI_BLOCK_WGN_X, n, seed, setup,
        [&](block& b, int from, int to) { return b.gen(signal_checks::piece(ce, from, to))->get_cvec(); },
        [](block& b) {
          cd y = b.get(SCI_OUTPUT)->get_complex();
          return std::vector<double>{y.real(), y.imag(), next_draw()};
        });
  }
}

}  // namespace
