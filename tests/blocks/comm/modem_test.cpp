/*
 * Tests the six modem block types (QAM, PSK and PAM, each a modulator and a demodulator) through
 * the test host's block wrapper, and some SIM classes directly. The helpers at the top make every
 * family look complex: modulate widens real output, and demodulate hands PAM only the real part.
 * The tests pin down the default scale derived from the size, and that setting the size replaces
 * any scale, so a scale of one's own must be set after it. They also cover round trips under
 * bounded noise, the hold rule for disabled clocks, and refusals of unset or bad sizes, bad
 * indices and wrong argument kinds. Finally they check that a stream cut into chunks gives the
 * same samples and held state as one whole call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "blocks/comm/modem.h"
#include "framework/codes.h"
#include "tests/support/checks.h"
#include "tests/support/host.h"

using test_host::block;
using test_host::report;
using namespace test_host;

namespace {


// A crash report carries -1 in both flag and info; the text must match exactly.
void expect_crash(const report& r, const char* line) {
  EXPECT_EQ(r.flag, -1);
  EXPECT_EQ(r.info, -1);
  EXPECT_EQ(r.text, line);
}

// Pairs a modulator and a demodulator type code with the sizes the loops below try for that
// family.
struct family {
  const char* name;
  int mod, dem;
  bool real;  // PAM: real samples
  std::vector<int> sizes;
};

// QAM sizes go up by factors of four; PSK and PAM sizes go up by factors of two, from 2 to 64.
const std::vector<family> families = {
    {"qam", SCI_BLOCK_QAM_MOD, SCI_BLOCK_QAM_DEM, false, {4, 16, 64, 256, 1024}},
    {"psk", SCI_BLOCK_PSK_MOD, SCI_BLOCK_PSK_DEM, false, {2, 4, 8, 16, 32, 64}},
    {"pam", SCI_BLOCK_PAM_MOD, SCI_BLOCK_PAM_DEM, true, {2, 4, 8, 16, 32, 64}},
};

// Modulator output as complex samples, whatever the family.
itpp::cvec modulate(block& m, const itpp::ivec& x) {
  // An all-ones clock enable makes every index produce a fresh point, so no held value leaks in.
  itpp::bvec ce = itpp::ones_b(x.size());
  auto y = m.proc(ce, x);
  // PAM modulators return VAR_VEC, so callers can compare every family as complex vectors.
  return y->get_type() == VAR_VEC ? itpp::to_cvec(y->get_vec()) : y->get_cvec();
}

itpp::ivec demodulate(block& d, const itpp::cvec& y, bool real) {
  itpp::bvec ce = itpp::ones_b(y.size());
  // The PAM demodulator takes real samples only; handing it the complex vector is refused with
  // flag 2 (see ArgumentKinds).
  return real ? d.proc(ce, itpp::real(y))->get_ivec() : d.proc(ce, y)->get_ivec();
}

// Checks every pair, so it is quadratic in the point count; with fewer than two points it stays
// INFINITY.
double min_distance(const itpp::cvec& pts) {
  double d = INFINITY;
  for (int i = 0; i < pts.size(); ++i)
    for (int j = i + 1; j < pts.size(); ++j) d = std::min(d, std::abs(pts(i) - pts(j)));
  return d;
}

}  // namespace

// Literal codes, the same six that UnknownCodes pairs with the qam, psk and pam wrapper names.
TEST(Modem, TypeCodes) {
  for (int t : {7, 8, 28, 29, 39, 40}) {
    block b(t);
    EXPECT_EQ(b.get(SCI_TYPE)->get_int(), t);
  }
}

// The scales are compared with exact equality: QAM at 4 expects ...476 and PSK at 4 expects
// ...475, so a formula off by one rounding step fails. PSK at 2 gives 0.5, and every PAM default
// is negative.
TEST(Modem, DefaultScalesToTheLastDigit) {
  struct row {
    int type, M;
    double scale;
  };
  const row rows[] = {
      {SCI_BLOCK_QAM_MOD, 4, 0.7071067811865476},   {SCI_BLOCK_QAM_DEM, 16, 0.7905694150420949},
      {SCI_BLOCK_QAM_MOD, 64, 0.8100925873009827},  {SCI_BLOCK_QAM_DEM, 256, 0.8149003006503311},
      {SCI_BLOCK_QAM_MOD, 1024, 0.8160978035750373}, {SCI_BLOCK_PSK_MOD, 2, 0.5},
      {SCI_BLOCK_PSK_DEM, 4, 0.7071067811865475},   {SCI_BLOCK_PSK_MOD, 8, 0.7071067811865475},
      {SCI_BLOCK_PAM_MOD, 2, -0.5},                 {SCI_BLOCK_PAM_DEM, 4, -0.5590169943749475},
      {SCI_BLOCK_PAM_MOD, 8, -0.57282196186948},    {SCI_BLOCK_PAM_DEM, 16, -0.5762215285808054},
      {SCI_BLOCK_PAM_MOD, 32, -0.5770682910193559},
  };
  for (const row& r : rows) {
    block b(r.type);
    b.set(SCI_SIZE, r.M);
    EXPECT_EQ(b.get(SCI_SIZE)->get_int(), r.M);
    EXPECT_EQ(b.get(SCI_SCALE)->get_double(), r.scale) << "type " << r.type << " M " << r.M;
  }
}

// Setting the size replaces a scale set earlier with that size's default (2.0 becomes the QAM-16
// default), while a scale set afterwards stays.
TEST(Modem, SizeResetsTheScaleButNotTheOtherWayRound) {
  block a(SCI_BLOCK_QAM_MOD);
  a.set(SCI_SCALE, 2.0);
  a.set(SCI_SIZE, 16);
  EXPECT_EQ(a.get(SCI_SCALE)->get_double(), 0.7905694150420949);
  a.set(SCI_SCALE, 2.0);
  EXPECT_EQ(a.get(SCI_SCALE)->get_double(), 2.0);
}

// Every size IT++ accepts, default scale and scales of one's own (negative included):
// every index comes back, also after a push of just under half the minimum distance.
TEST(Modem, RoundTripEverySizeAndScale) {
  // A fixed seed keeps the perturbation angles the same from run to run.
  std::mt19937 g(7);
  std::uniform_real_distribution<double> angle(0, 2 * M_PI);
  for (const family& f : families) {
    for (int M : f.sizes) {
      // An own scale of 0.0 means keeping the default; 3.5 and -0.25 try a large scale and a
      // negative one.
      for (double own : {0.0, 3.5, -0.25}) {
        block m(f.mod), d(f.dem);
        m.set(SCI_SIZE, M);
        d.set(SCI_SIZE, M);
        if (own != 0.0) {
          m.set(SCI_SCALE, own);
          d.set(SCI_SCALE, own);
        }
        // Each index appears once in ascending and once in descending order, e.g. M=4 gives 0 1 2
        // 3 3 2 1 0.
        itpp::ivec x(2 * M);
        for (int i = 0; i < M; ++i) x(i) = i, x(M + i) = M - 1 - i;
        const itpp::cvec y = modulate(m, x);
        const std::string where = std::string(f.name) + " M " + std::to_string(M) + " scale " + std::to_string(own);
        EXPECT_EQ(demodulate(d, y, f.real), x) << where;

        // At 0.49 of the closest spacing, a pushed sample is still nearer its own point than any
        // other, whatever the direction.
        const double push = 0.49 * min_distance(y);
        itpp::cvec noisy = y;
        for (int i = 0; i < noisy.size(); ++i) {
          // PAM is decided on the real line only.
          const double a = f.real ? (i % 2 ? 0.0 : M_PI) : angle(g);
          // For PAM the push alternates: angle π on even samples, 0 on odd ones, so it moves along
          // the real axis only.
          noisy(i) += std::polar(push, a);
        }
        EXPECT_EQ(demodulate(d, noisy, f.real), x) << where << " perturbed";
      }
    }
  }
}

// Exact equality: each output is IT++'s PAM(4) symbol times the negative default scale.
TEST(Modem, PamPointsCarryTheNegativeScale) {
  block m(SCI_BLOCK_PAM_MOD);
  m.set(SCI_SIZE, 4);
  itpp::PAM ref(4);
  const itpp::vec y = m.proc(itpp::bvec("1 1 1 1"), itpp::ivec("0 1 2 3"))->get_vec();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(y(i), -0.5590169943749475 * ref.get_symbols()(i));
}

// Where the clock enable is 0, the previous output repeats. Trace: ce 1 0 1 with x 3 0 1 gives p3,
// p3, p1, and SCI_OUTPUT then holds p1.
TEST(Modem, HoldRule) {
  block m(SCI_BLOCK_QAM_MOD);
  m.set(SCI_SIZE, 4);
  const double s = m.get(SCI_SCALE)->get_double();
  itpp::QAM ref(4);
  const itpp::cvec y = m.proc(itpp::bvec("1 0 1"), itpp::ivec("3 0 1"))->get_cvec();
  EXPECT_EQ(y(0), s * ref.get_symbols()(3));
  EXPECT_EQ(y(1), y(0));
  EXPECT_EQ(y(2), s * ref.get_symbols()(1));
  EXPECT_EQ(m.get(SCI_OUTPUT)->get_complex(), y(2));

  block d(SCI_BLOCK_QAM_DEM);
  d.set(SCI_SIZE, 4);
  // A preset held output of 3 with every clock disabled makes both decisions 3, whatever the
  // samples are.
  d.set(SCI_OUTPUT, 3);
  EXPECT_EQ(d.proc(itpp::bvec("0 0"), itpp::cvec("1 2"))->get_ivec(), itpp::ivec("3 3"));

  // Empty in, empty out, held output untouched.
  EXPECT_EQ(m.proc(itpp::bvec(), itpp::ivec())->get_rows(), 0);
  EXPECT_EQ(m.get(SCI_OUTPUT)->get_complex(), y(2));
}

// With clocks disabled, a block without a size returns zeros (real for PAM) or index 0, even for
// indices 5 and 9.
TEST(Modem, FreshBlocksHoldZeroAndRefuseEnabledClocks) {
  for (const family& f : families) {
    block m(f.mod), d(f.dem);
    auto y = m.proc(itpp::bvec("0 0"), itpp::ivec("5 9"));
    if (f.real) {
      EXPECT_EQ(y->get_vec(), itpp::zeros(2));
    } else {
      EXPECT_EQ(y->get_cvec(), itpp::zeros_c(2));
    }
    if (f.real) {
      EXPECT_EQ(d.proc(itpp::bvec("0"), itpp::vec("1.5"))->get_ivec(), itpp::ivec("0"));
    } else {
      EXPECT_EQ(d.proc(itpp::bvec("0"), itpp::cvec("1.5"))->get_ivec(), itpp::ivec("0"));
    }
    // No size and no scale yet: every use of them is refused.
    expect_crash(m.try_get(SCI_SIZE), get_crash);
    expect_crash(d.try_get(SCI_SCALE), get_crash);
    expect_crash(m.try_proc(itpp::bvec("1"), itpp::ivec("0")), proc_crash);
    // A scale alone is readable but builds no constellation.
    d.set(SCI_SCALE, 1.0);
    EXPECT_EQ(d.get(SCI_SCALE)->get_double(), 1.0);
    expect_crash(f.real ? d.try_proc(itpp::bvec("1"), itpp::vec("1")) : d.try_proc(itpp::bvec("1"), itpp::cvec("1")),
                 proc_crash);
  }
  // The last argument of expect_sim is the number the refusal carries: 0 here, the refused size or
  // the input length further down.
  SIM::qam_mod m;
  expect_sim([&] { m.get_size(); }, "qam_mod.get_size - size not set", 0);
  expect_sim([&] { m.get_scale(); }, "qam_mod.get_scale - scale not set", 0);
  expect_sim([&] { m.process(itpp::bvec("1"), itpp::ivec("0")); }, "qam_mod::process() - size not set", 0);
}

// Each refusal carries the size it refused, including 0 and -4.
TEST(Modem, RefusedSizeKeepsTheSizeAndOldScale) {
  expect_sim([] { SIM::qam_mod().set_size(8); }, "qam_mod.set_size - bad size", 8);
  expect_sim([] { SIM::qam_dem().set_size(2); }, "qam_dem.set_size - bad size", 2);
  expect_sim([] { SIM::psk_mod().set_size(3); }, "psk_mod.set_size - bad size", 3);
  expect_sim([] { SIM::psk_dem().set_size(0); }, "psk_dem.set_size - bad size", 0);
  expect_sim([] { SIM::pam_mod().set_size(-4); }, "pam_mod.set_size - bad size", -4);
  expect_sim([] { SIM::pam_dem().set_size(6); }, "pam_dem.set_size - bad size", 6);

  block b(SCI_BLOCK_QAM_MOD);
  b.set(SCI_SIZE, 16);
  expect_crash(b.try_set(SCI_SIZE, 8), set_crash);
  // After the refusal, reading the size returns the refused 8, yet the scale is still the default
  // for 16.
  EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 8);
  EXPECT_EQ(b.get(SCI_SCALE)->get_double(), 0.7905694150420949);
}

// IT++ takes over a refused size without the points for it; deciding then would read past
// them. The constellation in force stays instead.
TEST(Modem, RefusedSizeKeepsTheConstellationInForce) {
  block m(SCI_BLOCK_QAM_MOD), d(SCI_BLOCK_QAM_DEM);
  for (block* b : {&m, &d}) {
    b->set(SCI_SIZE, 4);
    // A refused size reports a crash (flag -1) on both the modulator and the demodulator.
    EXPECT_EQ(b->try_set(SCI_SIZE, 8).flag, -1);
  }
  const itpp::cvec y = modulate(m, itpp::ivec("0 1 2 3"));
  EXPECT_EQ(demodulate(d, y, false), itpp::ivec("0 1 2 3"));
  // Far outside every point of the four: still one of them.
  const itpp::ivec far = demodulate(d, itpp::cvec("100+100i -100-100i"), false);
  EXPECT_TRUE(far(0) >= 0 && far(0) < 4 && far(1) >= 0 && far(1) < 4);
  // Only the four points of the size in force exist, so index 4 is refused.
  expect_crash(m.try_proc(itpp::bvec("1"), itpp::ivec("4")), proc_crash);
}

// The message texts differ between families ("::process()" against "::process"), and each is
// matched exactly; the number is the length of x.
TEST(Modem, ProcErrors) {
  expect_sim([] { SIM::qam_mod().process(itpp::bvec("1 1 1"), itpp::ivec("0 0 0 0")); },
             "qam_mod::process() - ce.size <> x.size", 4);
  expect_sim([] { SIM::qam_dem().process(itpp::bvec("1 1 1"), itpp::cvec("0 0 0 0")); },
             "qam_dem::process() - ce.size <> x.size", 4);
  expect_sim([] { SIM::psk_mod().process(itpp::bvec("1"), itpp::ivec("0 0")); },
             "psk_mod::process - ce.size <> x.size", 2);
  expect_sim([] { SIM::psk_dem().process(itpp::bvec("1"), itpp::cvec("0 0")); },
             "psk_dem::process - ce.size <> x.size", 2);
  expect_sim([] { SIM::pam_mod().process(itpp::bvec("1"), itpp::ivec("")); }, "pam_mod::process - ce.size <> x.size",
             0);
  expect_sim([] { SIM::pam_dem().process(itpp::bvec(""), itpp::vec("1")); }, "pam_dem::process - ce.size <> x.size",
             1);

  // An index outside 0 ... M-1 fails where it is enabled (Debian's IT++ would read past
  // the points), and is ignored where it is not. The held output is the last good one.
  for (const family& f : families) {
    block m(f.mod);
    m.set(SCI_SIZE, 4);
    for (const char* bad : {"1 4", "1 -1"}) {
      expect_crash(m.try_proc(itpp::bvec("1 1"), itpp::ivec(bad)), proc_crash);
      auto held = m.get(SCI_OUTPUT);  // read before anything else could set it
      const itpp::cvec p1 = modulate(m, itpp::ivec("1"));
      // The held output equals the point for index 1, the good first element; PAM holds it as a
      // real scalar.
      EXPECT_EQ(f.real ? std::complex<double>(held->get_double()) : held->get_complex(), p1(0));
      // The same bad index under a disabled clock is skipped and the call succeeds.
      EXPECT_EQ(m.try_proc(itpp::bvec("1 0"), itpp::ivec(bad)).flag, 0);
    }
  }
}

TEST(Modem, ArgumentKinds) {
  block m(SCI_BLOCK_QAM_MOD);
  m.set(SCI_SIZE, 4);
  // A real index is truncated toward zero.
  EXPECT_EQ(m.proc(itpp::bvec("1"), itpp::vec("2.9"))->get_cvec(), modulate(m, itpp::ivec("2")));
  // A QAM modulator's held output is complex, and a real value for it fails at the complex
  // conversion with flag 2.
  report r = m.try_set(SCI_OUTPUT, 1.0);
  EXPECT_EQ(r.flag, 2);
  EXPECT_EQ(r.text, "sci_var_double::get_complex() - cast not available");
  m.set(SCI_OUTPUT, std::complex<double>(1, 2));
  EXPECT_EQ(m.get(SCI_OUTPUT)->get_complex(), std::complex<double>(1, 2));

  block qd(SCI_BLOCK_QAM_DEM), pd(SCI_BLOCK_PAM_DEM);
  EXPECT_EQ(qd.try_proc(itpp::bvec("0"), itpp::mat("1")).flag, 2);
  EXPECT_EQ(pd.try_proc(itpp::bvec("0"), itpp::cvec("1")).flag, 2);
  // The clock enable is read first.
  r = qd.try_proc(std::complex<double>(1, 0), itpp::mat("1"));
  EXPECT_EQ(r.text, "sci_var_complex::get_bvec() - cast not available");
}

TEST(Modem, UnknownCodes) {
  struct row {
    int type;
    const char* name;
  };
  for (const row& r : {row{7, "sci_qam_mod"}, row{8, "sci_qam_dem"}, row{28, "sci_psk_mod"}, row{29, "sci_psk_dem"},
                       row{39, "sci_pam_mod"}, row{40, "sci_pam_dem"}}) {
    block b(r.type);
    const std::string n = r.name;
    // The type code is readable only, so setting it counts as an unknown parameter with info 0.
    report rep = b.try_set(SCI_TYPE, 1);
    EXPECT_EQ(rep.flag, 2);
    EXPECT_EQ(rep.info, 0);
    EXPECT_EQ(rep.text, n + "::set - unknown param");
    EXPECT_EQ(b.try_get(6).text, n + "::get - unknown param");
    EXPECT_EQ(b.try_exec(SCI_RESET).text, n + "::exec - unknown command");
    EXPECT_EQ(b.try_exec(SCI_RESET).flag, 3);
    EXPECT_EQ(b.try_gen(itpp::bvec("1")).text, "sci_base::gen - should have been overriden");
  }
}

// Streaming in random chunks must give the same samples and the same final held state as one whole
// call.
TEST(Modem, ChunkRule) {
  for (const family& f : families) {
    const int n = 60;
    const itpp::bvec ce = test_host::random_bits(n, 3, 0.6);
    itpp::ivec x(n);
    // Indices step by 7 modulo 8 (i=3 gives 5), so they fit both 16-QAM and the size-8 families.
    for (int i = 0; i < n; ++i) x(i) = (i * 7) % 8;
    // QAM gets 16 because it does not accept 8.
    const int M = f.mod == SCI_BLOCK_QAM_MOD ? 16 : 8;
    block whole_m(f.mod), whole_d(f.dem);
    whole_m.set(SCI_SIZE, M);
    whole_d.set(SCI_SIZE, M);
    modulate(whole_m, itpp::ivec("0"));  // a held output other than the initial one
    auto ym = whole_m.proc(ce, x);
    const itpp::cvec yc = f.real ? itpp::to_cvec(ym->get_vec()) : ym->get_cvec();
    const itpp::ivec yd = f.real ? whole_d.proc(ce, itpp::real(yc))->get_ivec() : whole_d.proc(ce, yc)->get_ivec();

    for (unsigned seed : {1u, 2u, 3u}) {
      block m(f.mod), d(f.dem);
      m.set(SCI_SIZE, M);
      d.set(SCI_SIZE, M);
      modulate(m, itpp::ivec("0"));
      const std::vector<int> cuts = test_host::random_cuts(n, seed);
      itpp::cvec ycat;
      itpp::ivec ydcat;
      for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const int a = cuts[k], len = cuts[k + 1] - cuts[k];
        // Zero-length pieces send empty vectors, so empty chunks are part of every run.
        const itpp::bvec c = len ? ce.mid(a, len) : itpp::bvec();
        const itpp::ivec xs = len ? x.mid(a, len) : itpp::ivec();
        auto part = m.proc(c, xs);
        const itpp::cvec pc = f.real ? itpp::to_cvec(part->get_vec()) : part->get_cvec();
        ycat = itpp::concat(ycat, pc);
        // The demodulator gets slices of the whole-call output, so its check does not depend on
        // the modulator's chunking.
        const itpp::cvec yin = len ? yc.mid(a, len) : itpp::cvec();
        ydcat = itpp::concat(ydcat, f.real ? d.proc(c, itpp::real(yin))->get_ivec() : d.proc(c, yin)->get_ivec());
      }
      EXPECT_EQ(ycat, yc) << f.name;
      EXPECT_EQ(ydcat, yd) << f.name;
      // The held decision after the last chunk matches the whole run's.
      EXPECT_EQ(d.get(SCI_OUTPUT)->get_int(), whole_d.get(SCI_OUTPUT)->get_int());
    }
  }
}

// A scale of one's own, set after the size, multiplies every point of the modulator and
// divides every sample of the demodulator. The scales are chosen so that a default scale in
// its place gives other points and other decisions.
TEST(Modem, OwnScaleTakesThePlaceOfTheDefault) {
  struct scale_case {
    int mod, dem, M;
    double own;
    itpp::cvec points;  // IT++'s constellation, index order
  };
  const std::vector<scale_case> cases = {
      {SCI_BLOCK_QAM_MOD, SCI_BLOCK_QAM_DEM, 16, 2.0, itpp::QAM(16).get_symbols()},
      {SCI_BLOCK_PSK_MOD, SCI_BLOCK_PSK_DEM, 8, -1.0, itpp::PSK(8).get_symbols()},
      {SCI_BLOCK_PAM_MOD, SCI_BLOCK_PAM_DEM, 4, 2.0, itpp::to_cvec(itpp::PAM(4).get_symbols())},
  };
  for (const scale_case& c : cases) {
    block m(c.mod), d(c.dem);
    m.set(SCI_SIZE, c.M);
    d.set(SCI_SIZE, c.M);
    m.set(SCI_SCALE, c.own);
    d.set(SCI_SCALE, c.own);
    const itpp::ivec all = itpp::linspace_fixed_step(0, c.M - 1, 1);
    // The expected output is the own scale times IT++'s points in index order; a default scale
    // would give other values.
    const itpp::cvec want = c.own * c.points;
    EXPECT_EQ(modulate(m, all), want) << c.M;
    // The PAM case is picked from the modulator code, so only PAM gets real samples.
    EXPECT_EQ(demodulate(d, want, c.mod == SCI_BLOCK_PAM_MOD), all) << c.M;
  }
}
