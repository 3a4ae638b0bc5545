#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blocks/comm/cofdm.h"
#include "framework/codes.h"
#include "tests/support/checks.h"
#include "tests/support/host.h"
#include "tests/blocks/comm/ofdm_test_support.h"

using test_host::block;
using test_host::report;
using namespace test_host;
using namespace ofdm_test;

namespace {



double max_abs(const itpp::cmat& a) { return itpp::max(itpp::max(itpp::abs(a))); }

}  // namespace

TEST(Cofdm, FreshBlocks) {
  block m(SCI_BLOCK_COFDM_MOD), d(SCI_BLOCK_COFDM_DEM);
  EXPECT_EQ(m.get(SCI_TYPE)->get_int(), 33);
  EXPECT_EQ(d.get(SCI_TYPE)->get_int(), 34);
  for (block* b : {&m, &d}) {
    EXPECT_EQ(b->get(SCI_COFDM_NFFT)->get_int(), 256);
    EXPECT_EQ(b->get(SCI_COFDM_CP)->get_int(), 16);
  }
  EXPECT_EQ(m.get(SCI_SCALE)->get_double(), 1.0307764064044151);
  EXPECT_EQ(d.get(SCI_SCALE)->get_double(), 0.9701425001453319);
  // Stored input and held output have their lengths, and hold zeros.
  EXPECT_EQ(m.get(SCI_COFDM_CARRIERS)->get_cvec(), itpp::zeros_c(256));
  EXPECT_EQ(m.get(SCI_OUTPUT)->get_cvec(), itpp::zeros_c(272));
  EXPECT_EQ(d.get(SCI_COFDM_SYMBOL)->get_cvec(), itpp::zeros_c(272));
  EXPECT_EQ(d.get(SCI_OUTPUT)->get_cvec(), itpp::zeros_c(256));
  // Disabled rows before the first enabled one repeat those zeros.
  EXPECT_EQ(m.proc(itpp::bvec("0"), random_rows(1, 256, 1))->get_cmat(), itpp::zeros_c(1, 272));
}

TEST(Cofdm, RowsAreTheScaledTransformAndComeBack) {
  for (auto [nfft, cp] : std::vector<std::pair<int, int>>{{256, 16}, {64, 16}, {8, 0}, {16, 16}}) {
    block m(SCI_BLOCK_COFDM_MOD), d(SCI_BLOCK_COFDM_DEM);
    for (block* b : {&m, &d}) {
      b->set(SCI_COFDM_CP, cp);  // first: IT++ wants CP <= NFFT at every step
      b->set(SCI_COFDM_NFFT, nfft);
    }
    const double s = m.get(SCI_SCALE)->get_double();
    EXPECT_EQ(s, std::sqrt(double(nfft + cp)) / std::sqrt(double(nfft)));
    EXPECT_EQ(d.get(SCI_SCALE)->get_double(), std::sqrt(double(nfft)) / std::sqrt(double(nfft + cp)));

    const itpp::cmat x = random_rows(3, nfft, 10);
    const itpp::cmat y = m.proc(itpp::bvec("1 1 1"), x)->get_cmat();
    ASSERT_EQ(y.cols(), nfft + cp);
    itpp::OFDM ref(nfft, cp, 1);
    for (int i = 0; i < 3; ++i) {
      const itpp::cvec row = y.get_row(i);
      EXPECT_EQ(row, s * ref.modulate(x.get_row(i)));
      // Cyclic prefix in front: the last cp samples again.
      EXPECT_EQ(row.left(cp), row.right(cp));
    }
    const itpp::cmat back = d.proc(itpp::bvec("1 1 1"), y)->get_cmat();
    ASSERT_EQ(back.cols(), nfft);
    EXPECT_LT(max_abs(back - x), 1e-12);
  }
}

// Zero, infinite and NaN values against IT++. The demodulator's carriers are IT++'s bit for
// bit. A modulated sample with finite parts is IT++'s but for the sign of a zero part; where a
// part is not finite, IT++ (scaling by the complex number (scale, 0)) may give NaN in place of
// a part, and every part IT++ does not make NaN is the same value.
TEST(Cofdm, SpecialValuesAgainstItpp) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const int nfft = 8, cp = 2;
  const std::complex<double> specials[] = {{-0.0, -0.0}, {-0.0, 1.5}, {2.0, -0.0}, {0.0, 0.0},
                                           {inf, 0.5},   {-1.0, inf}, {nan, 1.0},  {1e308, -1e308}};
  // Row 0 is made of negative zeros; each further row holds one special value.
  itpp::cmat x = random_rows(9, nfft + cp, 40);
  for (int k = 0; k < nfft + cp; ++k) x(0, k) = specials[k % 2];
  for (int i = 0; i < 8; ++i) x(i + 1, (3 * i) % (nfft + cp)) = specials[i];
  block m(SCI_BLOCK_COFDM_MOD), d(SCI_BLOCK_COFDM_DEM);
  for (block* b : {&m, &d}) {
    b->set(SCI_COFDM_CP, cp);
    b->set(SCI_COFDM_NFFT, nfft);
  }
  const itpp::cmat y = m.proc(itpp::ones_b(9), x.get_cols(0, nfft - 1))->get_cmat();
  const itpp::cmat c = d.proc(itpp::ones_b(9), x)->get_cmat();
  itpp::OFDM ref(nfft, cp, 1);
  const auto same_bits = [](double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
  };
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const itpp::cvec want_y = m.get(SCI_SCALE)->get_double() * ref.modulate(x.get_row(i).left(nfft));
    const itpp::cvec want_c = d.get(SCI_SCALE)->get_double() * ref.demodulate(x.get_row(i));
    for (int k = 0; k < nfft + cp; ++k) {
      const std::complex<double> got = y(i, k), want = want_y(k);
      for (auto [g, w] : {std::pair{got.real(), want.real()}, std::pair{got.imag(), want.imag()}}) {
        if (std::isfinite(got.real()) && std::isfinite(got.imag())) {
          EXPECT_FALSE(std::isnan(w)) << k;
        }
        if (!std::isnan(w)) {
          EXPECT_EQ(g, w) << k;
        }
      }
    }
    for (int k = 0; k < nfft; ++k) {
      EXPECT_TRUE(same_bits(c(i, k).real(), want_c(k).real())) << k;
      EXPECT_TRUE(same_bits(c(i, k).imag(), want_c(k).imag())) << k;
    }
  }
}

TEST(Cofdm, Nfft64Scales) {
  block m(SCI_BLOCK_COFDM_MOD), d(SCI_BLOCK_COFDM_DEM);
  m.set(SCI_COFDM_NFFT, 64);
  d.set(SCI_COFDM_NFFT, 64);
  EXPECT_EQ(m.get(SCI_SCALE)->get_double(), 1.118033988749895);
  EXPECT_EQ(d.get(SCI_SCALE)->get_double(), 0.8944271909999159);
  // An own scale holds until NFFT or CP changes.
  m.set(SCI_SCALE, 2.0);
  EXPECT_EQ(m.get(SCI_SCALE)->get_double(), 2.0);
  m.set(SCI_COFDM_CP, 16);
  EXPECT_EQ(m.get(SCI_SCALE)->get_double(), 1.118033988749895);
}

TEST(Cofdm, HoldRule) {
  block m(SCI_BLOCK_COFDM_MOD);
  const itpp::cmat x = random_rows(3, 256, 20);
  const itpp::cmat y = m.proc(itpp::bvec("1 0 1"), x)->get_cmat();
  EXPECT_EQ(y.get_row(1), y.get_row(0));
  block ref(SCI_BLOCK_COFDM_MOD);
  EXPECT_EQ(y.get_row(2), ref.proc(itpp::bvec("1"), x.get_rows(2, 2))->get_cmat().get_row(0));
  EXPECT_EQ(m.proc(itpp::bvec("0"), random_rows(1, 256, 99))->get_cmat().get_row(0), y.get_row(2));
}

TEST(Cofdm, StoredInputAndComputedCodes) {
  block m(SCI_BLOCK_COFDM_MOD);
  const itpp::cvec c = test_host::random_cvec(256, 5);
  m.set(SCI_COFDM_CARRIERS, c);
  EXPECT_EQ(m.get(SCI_COFDM_CARRIERS)->get_cvec(), c);
  EXPECT_EQ(m.get(SCI_OUTPUT)->get_cvec(), itpp::zeros_c(272));  // not recomputed by the set
  const itpp::cvec sym = m.get(SCI_COFDM_SYMBOL)->get_cvec();
  EXPECT_EQ(sym, 1.0307764064044151 * itpp::OFDM(256, 16, 1).modulate(c));
  EXPECT_EQ(m.get(SCI_OUTPUT)->get_cvec(), sym);

  block d(SCI_BLOCK_COFDM_DEM);
  d.set(SCI_COFDM_SYMBOL, sym);
  EXPECT_EQ(d.get(SCI_COFDM_SYMBOL)->get_cvec(), sym);
  const itpp::cvec back = d.get(SCI_COFDM_CARRIERS)->get_cvec();
  EXPECT_LT(itpp::max(itpp::abs(back - c)), 1e-12);
  EXPECT_EQ(d.get(SCI_OUTPUT)->get_cvec(), back);

  // SCI_OUTPUT takes any length; a disabled row then cannot be written.
  m.set(SCI_OUTPUT, itpp::cvec("1 2 3"));
  EXPECT_EQ(m.get(SCI_OUTPUT)->get_cvec(), itpp::cvec("1 2 3"));
  report r = m.try_proc(itpp::bvec("0"), random_rows(1, 256, 3));
  EXPECT_EQ(r.flag, -1);
  EXPECT_EQ(r.text, proc_crash);
}

// A computed get replaces a held output of any length, an empty one too, with a whole
// transform of the stored input.
TEST(Cofdm, ComputedGetReplacesAHeldOutputOfAnyLength) {
  const itpp::cvec c = test_host::random_cvec(256, 31);
  const itpp::cvec s = test_host::random_cvec(272, 32);
  itpp::OFDM ref(256, 16, 1);
  const itpp::cvec want_symbol = 1.0307764064044151 * ref.modulate(c);
  const itpp::cvec want_carriers = 0.9701425001453319 * ref.demodulate(s);
  for (int held : {0, 1, 255, 256, 272, 600}) {
    SCOPED_TRACE(held);
    SIM::cofdm_mod m;
    m.set_carriers(c);
    m.set_output(itpp::zeros_c(held));
    EXPECT_EQ(m.get_symbol(), want_symbol);
    EXPECT_EQ(m.get_output(), want_symbol);

    SIM::cofdm_dem d;
    d.set_symbol(s);
    d.set_output(itpp::zeros_c(held));
    EXPECT_EQ(d.get_carriers(), want_carriers);
    EXPECT_EQ(d.get_output(), want_carriers);
  }
}

// A refused NFFT 0 with CP 0 lets an empty stored input in: it holds no symbol, so the
// computed get answers an empty vector, which becomes the held output.
TEST(Cofdm, EmptyStoredInputTransformsToNothing) {
  SIM::cofdm_mod m;
  SIM::cofdm_dem d;
  m.set_CP(0);
  d.set_CP(0);
  expect_sim([&] { m.set_NFFT(0); }, "cofdm_mod::set_NFFT - bad size", 0);
  expect_sim([&] { d.set_N(0); }, "cofdm_dem::set_N - bad size", 0);
  m.set_carriers(itpp::cvec());
  d.set_symbol(itpp::cvec());
  EXPECT_EQ(m.get_symbol().size(), 0);
  EXPECT_EQ(m.get_output().size(), 0);
  EXPECT_EQ(d.get_carriers().size(), 0);
  EXPECT_EQ(d.get_output().size(), 0);
}

// After a change of NFFT the vectors keep their old lengths: the next input must have the
// new one, and the held output of the old length cannot fill a disabled row.
TEST(Cofdm, ChangeOfSize) {
  block m(SCI_BLOCK_COFDM_MOD), d(SCI_BLOCK_COFDM_DEM);
  m.set(SCI_COFDM_NFFT, 64);
  d.set(SCI_COFDM_NFFT, 64);
  EXPECT_EQ(m.get(SCI_COFDM_CARRIERS)->get_cvec().size(), 256);
  EXPECT_EQ(m.try_proc(itpp::bvec("0"), random_rows(1, 64, 1)).text, proc_crash);
  EXPECT_EQ(d.try_proc(itpp::bvec("0"), random_rows(1, 80, 1)).text, proc_crash);
  // The old stored 256 carriers are four symbols' worth for IT++ at 64: a longer result.
  EXPECT_EQ(m.get(SCI_COFDM_SYMBOL)->get_cvec().size(), 4 * 80);
  const itpp::cmat y = m.proc(itpp::bvec("1 0"), random_rows(2, 64, 2))->get_cmat();
  EXPECT_EQ(y.cols(), 80);
  EXPECT_EQ(y.get_row(1), y.get_row(0));
  EXPECT_EQ(d.proc(itpp::bvec("1"), y.get_rows(0, 0))->get_cmat().cols(), 64);
}

TEST(Cofdm, RefusedSizes) {
  expect_sim([] { SIM::cofdm_mod().set_NFFT(1); }, "cofdm_mod::set_NFFT - bad size", 1);
  expect_sim([] { SIM::cofdm_mod().set_CP(300); }, "cofdm_mod::set_CP - bad size", 300);
  expect_sim([] { SIM::cofdm_dem().set_N(-3); }, "cofdm_dem::set_N - bad size", -3);
  expect_sim([] { SIM::cofdm_dem().set_CP(-1); }, "cofdm_dem::set_CP - bad size", -1);

  // The field keeps the refused value; scale and IT++ keep theirs.
  block m(SCI_BLOCK_COFDM_MOD);
  m.set(SCI_COFDM_NFFT, 64);
  EXPECT_EQ(m.try_set(SCI_COFDM_CP, 65).text, set_crash);
  EXPECT_EQ(m.get(SCI_COFDM_CP)->get_int(), 65);
  EXPECT_EQ(m.get(SCI_SCALE)->get_double(), 1.118033988749895);
  m.set(SCI_COFDM_CARRIERS, test_host::random_cvec(64, 1));
  EXPECT_EQ(m.get(SCI_COFDM_SYMBOL)->get_cvec().size(), 80);
  // A transform IT++ refuses: the modulator's error, held output unchanged.
  SIM::cofdm_mod mm;
  mm.set_NFFT(100);  // the 256 stored carriers are no whole number of symbols
  mm.set_output(itpp::cvec("7"));
  expect_sim([&] { mm.get_symbol(); }, "cofdm_mod::get_symbol - modulataion error", 0);
  EXPECT_EQ(mm.get_output(), itpp::cvec("7"));
}

TEST(Cofdm, Errors) {
  SIM::cofdm_mod m;
  SIM::cofdm_dem d;
  expect_sim([&] { m.process(itpp::bvec("1"), itpp::zeros_c(1, 255)); }, "cofdm_mod::process - x.cols <> NFFT ", 255);
  expect_sim([&] { m.process(itpp::bvec("1 1"), itpp::zeros_c(3, 256)); }, "cofdm_mod::process - ce.size <> x.rows",
             3);
  expect_sim([&] { d.process(itpp::bvec("1"), itpp::zeros_c(1, 256)); }, "cofdm_dem::process - x.cols <> NFFT+CP ",
             256);
  expect_sim([&] { d.process(itpp::bvec("1"), itpp::zeros_c(2, 272)); }, "cofdm_dem::process - ce.size <> x.rows", 2);
  expect_sim([&] { m.set_carriers(itpp::zeros_c(255)); }, "cofdm_mod::set_carriers - x.lenght()<> NFFT =", 256);
  expect_sim([&] { d.set_symbol(itpp::zeros_c(256)); }, "cofdm_dem::set_symbol -x.lenght<>(NFFT+CP)=", 272);
  // A demodulator whose stored symbol no longer fits the transform.
  d.set_CP(8);
  expect_sim([&] { d.get_carriers(); }, "cofdm_dem::get_carriers - demodulation error", 0);
  EXPECT_EQ(d.get_output(), itpp::zeros_c(256));

  block bm(SCI_BLOCK_COFDM_MOD), bd(SCI_BLOCK_COFDM_DEM);
  for (auto [b, name] : {std::pair<block*, std::string>{&bm, "sci_cofdm_mod"}, {&bd, "sci_cofdm_dem"}}) {
    report r = b->try_set(SCI_TYPE, 1);
    EXPECT_EQ(r.flag, 2);
    EXPECT_EQ(r.text, name + "::set - unknown param");
    EXPECT_EQ(b->try_get(SCI_SIZE).text, name + "::get - unknown param");
    EXPECT_EQ(b->try_exec(SCI_RESET).text, name + "::exec - unknown command");
    EXPECT_EQ(b->try_gen(itpp::bvec("1")).text, "sci_base::gen - should have been overriden");
  }
  EXPECT_EQ(bm.try_set(SCI_COFDM_SYMBOL, itpp::zeros_c(272)).text, "sci_cofdm_mod::set - unknown param");
  EXPECT_EQ(bd.try_set(SCI_COFDM_CARRIERS, itpp::zeros_c(256)).text, "sci_cofdm_dem::set - unknown param");
  // The clock enable is read before the input.
  EXPECT_EQ(bm.try_proc(std::complex<double>(1, 0), 1.0).text, "sci_var_complex::get_bvec() - cast not available");
}

TEST(Cofdm, ChunkRule) {
  const int n = 12;
  const itpp::bvec ce = test_host::random_bits(n, 4, 0.6);
  const itpp::cmat x = random_rows(n, 16, 40);
  auto run = [&](const std::vector<int>& cuts, itpp::cmat& ym, itpp::cmat& yd, itpp::cvec& held) {
    block m(SCI_BLOCK_COFDM_MOD), d(SCI_BLOCK_COFDM_DEM);
    for (block* b : {&m, &d}) {
      b->set(SCI_COFDM_NFFT, 16);
      b->set(SCI_COFDM_CP, 4);
    }
    m.proc(itpp::bvec("1"), random_rows(1, 16, 1));  // a held output of the right length
    d.proc(itpp::bvec("1"), itpp::zeros_c(1, 20));
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      const int a = cuts[k], len = cuts[k + 1] - cuts[k];
      const itpp::cmat part = m.proc(chunk(ce, a, len), chunk(x, a, len))->get_cmat();
      ym = stack(ym, part);
      yd = stack(yd, itpp::cmat(d.proc(chunk(ce, a, len), part)->get_cmat()));
    }
    held = d.get(SCI_OUTPUT)->get_cvec();
  };
  itpp::cmat ym, yd;
  itpp::cvec held;
  run({0, n}, ym, yd, held);
  for (const std::vector<int>& cuts : cut_sets(n)) {
    itpp::cmat cm, cd;
    itpp::cvec ch;
    run(cuts, cm, cd, ch);
    EXPECT_EQ(cm, ym);
    EXPECT_EQ(cd, yd);
    EXPECT_EQ(ch, held);
  }
}

// NFFT and CP come from the host: their sum may pass the int range. It is formed wide, so
// the scale stays the formula's and the checks refuse instead of wrapping.
TEST(Cofdm, SizesNearTheIntLimit) {
  const int big = std::numeric_limits<int>::max();
  const int big_even = big - 1;
  SIM::cofdm_mod m;
  SIM::cofdm_dem d;
  m.set_NFFT(big_even);  // IT++ takes any even NFFT >= CP
  d.set_N(big_even);
  EXPECT_EQ(m.get_scale(), std::sqrt(double(big_even) + 16) / std::sqrt(double(big_even)));
  EXPECT_EQ(d.get_scale(), std::sqrt(double(big_even)) / std::sqrt(double(big_even) + 16));

  // Rows of exactly INT_MAX samples are a size: an empty chunk gives an empty result, needing no
  // room for rows it does not have.
  SIM::cofdm_mod m1;
  SIM::cofdm_dem d1;
  m1.set_CP(1);
  m1.set_NFFT(big_even);
  d1.set_CP(1);
  d1.set_N(big_even);
  EXPECT_EQ(m1.process(itpp::bvec(), itpp::cmat()).rows(), 0);
  EXPECT_EQ(d1.process(itpp::bvec(), itpp::cmat()).rows(), 0);

  // A refused CP stays in the field; the row length it implies is out of reach.
  SIM::cofdm_mod m2;
  SIM::cofdm_dem d2;
  expect_sim([&] { m2.set_CP(big); }, "cofdm_mod::set_CP - bad size", big);
  expect_sim([&] { d2.set_CP(big); }, "cofdm_dem::set_CP - bad size", big);
  expect_sim([&] { m2.process(itpp::bvec("1"), itpp::zeros_c(1, 256)); },
             "cofdm_mod::process - ce.size * (NFFT+CP) too large", 1);
  expect_sim([&] { d2.set_symbol(itpp::zeros_c(272)); }, "cofdm_dem::set_symbol -x.lenght<>(NFFT+CP)=",
             static_cast<int>(256LL + big - (1LL << 32)));
  expect_sim([&] { d2.process(itpp::bvec("1"), itpp::zeros_c(1, 272)); }, "cofdm_dem::process - x.cols <> NFFT+CP ",
             272);
}

// IT++'s OFDM transforms only NFFT-1 carriers of an odd NFFT and leaves the last sample of
// each symbol unwritten: an odd NFFT is refused like any size IT++ cannot use, also when a
// later CP would pair with it.
TEST(Cofdm, OddNfftRefused) {
  struct odd_case {
    int type;
    int code;
    const char* text;
    double scale;
  };
  const std::vector<odd_case> cases = {
      {SCI_BLOCK_COFDM_MOD, SCI_COFDM_NFFT, "cofdm_mod::set_NFFT - bad size", 1.118033988749895},
      {SCI_BLOCK_COFDM_DEM, SCI_COFDM_NFFT, "cofdm_dem::set_N - bad size", 0.8944271909999159},
      {SCI_BLOCK_COFDM_MOD, SCI_COFDM_CP, "cofdm_mod::set_CP - bad size", 1.118033988749895},
      {SCI_BLOCK_COFDM_DEM, SCI_COFDM_CP, "cofdm_dem::set_CP - bad size", 0.8944271909999159},
  };
  for (const odd_case& c : cases) {
    block b(c.type);
    b.set(SCI_COFDM_NFFT, 64);
    const int bad = c.code == SCI_COFDM_NFFT ? 97 : 8;
    if (c.code == SCI_COFDM_CP) {
      EXPECT_EQ(b.try_set(SCI_COFDM_NFFT, 97).flag, -1);
    }
    expect_crash(b.try_set(c.code, bad), set_crash);
    EXPECT_EQ(b.get(SCI_COFDM_NFFT)->get_int(), 97) << c.text;
    EXPECT_EQ(b.get(SCI_SCALE)->get_double(), c.scale) << c.text;
    // IT++ still works at 64 and CP 16: the 256 stored carriers are four symbols of 80.
    if (c.type == SCI_BLOCK_COFDM_MOD) {
      EXPECT_EQ(b.get(SCI_COFDM_SYMBOL)->get_cvec().size(), 4 * 80) << c.text;
    }
  }
  expect_sim([] { SIM::cofdm_mod().set_NFFT(97); }, "cofdm_mod::set_NFFT - bad size", 97);
  expect_sim([] { SIM::cofdm_dem().set_N(97); }, "cofdm_dem::set_N - bad size", 97);
  SIM::cofdm_mod m;
  EXPECT_THROW(m.set_NFFT(97), sim_exception);
  expect_sim([&] { m.set_CP(8); }, "cofdm_mod::set_CP - bad size", 8);
}

// Every output bit is IT++'s: scale times OFDM::modulate / demodulate, over sizes FFTW plans
// in different ways (powers of two, other even sizes), prefixes from none to NFFT, and stored
// inputs of several symbols after a change of size.
TEST(Cofdm, BitForBitIttppTransform) {
  auto bits_equal = [](const itpp::cvec& a, const itpp::cvec& b) {
    return a.size() == b.size() && std::memcmp(a._data(), b._data(), sizeof(std::complex<double>) * a.size()) == 0;
  };
  std::vector<std::pair<int, int>> pairs;
  for (int n : {2, 4, 6, 10, 12, 30, 64, 96, 100, 128, 250, 256, 510, 1000, 1024, 2048, 4094})
    for (int cp : {0, 1, n / 4, n}) pairs.push_back({n, cp});
  unsigned seed = 500;
  for (auto [n, cp] : pairs) {
    SIM::cofdm_mod m;
    SIM::cofdm_dem d;
    m.set_CP(0);  // CP may not pass NFFT at any step
    d.set_CP(0);
    m.set_NFFT(n);
    d.set_N(n);
    m.set_CP(cp);
    d.set_CP(cp);
    itpp::OFDM ref(n, cp, 1);
    const itpp::cmat x = random_rows(2, n, seed++);
    const itpp::cmat y = m.process(itpp::bvec("1 1"), x);
    const itpp::cmat back = d.process(itpp::bvec("1 1"), y);
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(bits_equal(y.get_row(i), m.get_scale() * ref.modulate(x.get_row(i)))) << n << " " << cp;
      EXPECT_TRUE(bits_equal(back.get_row(i), d.get_scale() * ref.demodulate(y.get_row(i)))) << n << " " << cp;
    }
  }
  // Three symbols' worth of stored values after NFFT is lowered to a third.
  SIM::cofdm_mod m;
  SIM::cofdm_dem d;
  const itpp::cvec c = test_host::random_cvec(192, 7);
  m.set_NFFT(192);
  m.set_carriers(c);
  d.set_N(192);
  const itpp::cvec s = test_host::random_cvec(208, 8);
  d.set_symbol(s);
  m.set_NFFT(64);
  d.set_N(88);
  d.set_CP(16);  // 208 = 2 x (88 + 16)
  itpp::OFDM mref(64, 16, 1), dref(88, 16, 1);
  EXPECT_TRUE(bits_equal(m.get_symbol(), m.get_scale() * mref.modulate(c)));
  EXPECT_TRUE(bits_equal(d.get_carriers(), d.get_scale() * dref.demodulate(s)));
  EXPECT_EQ(m.get_output().size(), 3 * 80);
  EXPECT_EQ(d.get_output().size(), 2 * 88);
}

// Past 46340 carriers IT++'s normalisation squares NFFT in an int and its symbols come out
// as NaN or zeros; here the square is formed in double, so the pair still gives its input
// back.
TEST(Cofdm, LargeNfftKeepsItsNormalisation) {
  const int n = 65536, cp = 16;
  SIM::cofdm_mod m;
  SIM::cofdm_dem d;
  m.set_NFFT(n);
  d.set_N(n);
  const itpp::cmat x = random_rows(1, n, 3);
  const itpp::cmat y = m.process(itpp::bvec("1"), x);
  // Carrier 0 alone: every sample is scale * sqrt(n^2 / (n + cp)) / n = 1 / sqrt(n).
  m.set_carriers(itpp::concat(itpp::cvec("1"), itpp::zeros_c(n - 1)));
  const itpp::cvec one = m.get_symbol();
  EXPECT_NEAR(one(0).real(), 1.0 / std::sqrt(double(n)), 1e-15);
  EXPECT_NEAR(one(n + cp - 1).real(), 1.0 / std::sqrt(double(n)), 1e-15);
  EXPECT_LT(max_abs(d.process(itpp::bvec("1"), y) - x), 1e-12);
}

// Many rows, enabled ones scattered so that the last one falls mid-way through a call: every
// row is the scaled IT++ symbol of the last enabled input row at or before it, and afterwards
// the stored input and the held output are that row's.
TEST(Cofdm, LongCallsHoldAndStoreTheLastEnabledRow) {
  const int rows = 41;
  itpp::bvec ce = itpp::zeros_b(rows);
  for (int i : {0, 1, 2, 5, 15, 16, 17, 20, 33}) ce(i) = 1;
  const itpp::cmat x = random_rows(rows, 64, 80);
  const itpp::cmat s = random_rows(rows, 80, 180);
  block m(SCI_BLOCK_COFDM_MOD), d(SCI_BLOCK_COFDM_DEM);
  m.set(SCI_COFDM_NFFT, 64);
  d.set(SCI_COFDM_NFFT, 64);
  const double ms = 1.118033988749895, ds = 0.8944271909999159;
  itpp::OFDM ref(64, 16, 1);
  const itpp::cmat ym = m.proc(ce, x)->get_cmat();
  const itpp::cmat yd = d.proc(ce, s)->get_cmat();
  int last = 0;
  for (int i = 0; i < rows; ++i) {
    if (ce(i) == itpp::bin(1)) last = i;
    EXPECT_EQ(ym.get_row(i), ms * ref.modulate(x.get_row(last))) << i;
    EXPECT_EQ(yd.get_row(i), ds * ref.demodulate(s.get_row(last))) << i;
  }
  EXPECT_EQ(m.get(SCI_COFDM_CARRIERS)->get_cvec(), x.get_row(33));
  EXPECT_EQ(m.get(SCI_OUTPUT)->get_cvec(), ym.get_row(33));
  EXPECT_EQ(d.get(SCI_COFDM_SYMBOL)->get_cvec(), s.get_row(33));
  EXPECT_EQ(d.get(SCI_OUTPUT)->get_cvec(), yd.get_row(33));
  // A disabled-only call repeats them; its input is never read.
  EXPECT_EQ(m.proc(itpp::bvec("0 0"), random_rows(2, 64, 1))->get_cmat().get_row(1), ym.get_row(33));
  EXPECT_EQ(d.proc(itpp::bvec("0"), random_rows(1, 80, 1))->get_cmat().get_row(0), yd.get_row(33));
  // A call whose only enabled row is its first: that row is stored and its transform held.
  const itpp::cmat x2 = random_rows(2, 64, 81), s2 = random_rows(2, 80, 181);
  const itpp::cvec want_m = ms * ref.modulate(x2.get_row(0)), want_d = ds * ref.demodulate(s2.get_row(0));
  EXPECT_EQ(m.proc(itpp::bvec("1 0"), x2)->get_cmat().get_row(1), want_m);
  EXPECT_EQ(d.proc(itpp::bvec("1 0"), s2)->get_cmat().get_row(1), want_d);
  EXPECT_EQ(m.get(SCI_COFDM_CARRIERS)->get_cvec(), x2.get_row(0));
  EXPECT_EQ(m.get(SCI_OUTPUT)->get_cvec(), want_m);
  EXPECT_EQ(d.get(SCI_COFDM_SYMBOL)->get_cvec(), s2.get_row(0));
  EXPECT_EQ(d.get(SCI_OUTPUT)->get_cvec(), want_d);
}

// A scale of one's own replaces the computed one in every row until NFFT or CP changes.
TEST(Cofdm, OwnScaleMultipliesEveryRow) {
  const itpp::cmat x = random_rows(2, 256, 95);
  const itpp::cmat s = random_rows(2, 272, 96);
  itpp::OFDM ref(256, 16, 1);
  for (double own : {2.0, -0.5, 0.0}) {
    block m(SCI_BLOCK_COFDM_MOD), d(SCI_BLOCK_COFDM_DEM);
    m.set(SCI_SCALE, own);
    d.set(SCI_SCALE, own);
    const itpp::cmat ym = m.proc(itpp::bvec("1 1"), x)->get_cmat();
    const itpp::cmat yd = d.proc(itpp::bvec("1 1"), s)->get_cmat();
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(ym.get_row(i), own * ref.modulate(x.get_row(i))) << own;
      EXPECT_EQ(yd.get_row(i), own * ref.demodulate(s.get_row(i))) << own;
    }
    m.set(SCI_COFDM_CARRIERS, x.get_row(0));
    EXPECT_EQ(m.get(SCI_COFDM_SYMBOL)->get_cvec(), own * ref.modulate(x.get_row(0)));
  }
}

// After a refused NFFT or CP the fields no longer match the pair IT++ keeps: an enabled row
// fails (no whole number of symbols, or a symbol of another length than the row), and no part
// of a row is returned. The row is stored before that, and a transform that works replaces the
// held output before the row write fails: both stay, so a later computed get answers from them.
TEST(Cofdm, EnabledRowsAfterARefusedSizeFail) {
  struct refusal {
    int type, code, value, width;
    bool transforms;  // IT++'s kept pair (64, 16) can transform the stored row
  };
  const std::vector<refusal> cases = {
      {SCI_BLOCK_COFDM_MOD, SCI_COFDM_NFFT, 97, 97, false},
      {SCI_BLOCK_COFDM_MOD, SCI_COFDM_CP, 65, 64, true},
      {SCI_BLOCK_COFDM_DEM, SCI_COFDM_NFFT, 97, 97 + 16, false},
      {SCI_BLOCK_COFDM_DEM, SCI_COFDM_CP, 65, 64 + 65, false},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", code " + std::to_string(c.code));
    const bool mod = c.type == SCI_BLOCK_COFDM_MOD;
    const int stored_code = mod ? SCI_COFDM_CARRIERS : SCI_COFDM_SYMBOL;
    block b(c.type);
    b.set(SCI_COFDM_NFFT, 64);
    EXPECT_EQ(b.try_set(c.code, c.value).flag, -1);
    const itpp::cvec held = b.get(SCI_OUTPUT)->get_cvec();
    const itpp::cmat x = random_rows(1, c.width, 5);
    expect_crash(b.try_proc(itpp::bvec("1"), x), proc_crash);
    EXPECT_EQ(b.get(stored_code)->get_cvec(), x.get_row(0));
    if (!c.transforms) {
      EXPECT_EQ(b.get(SCI_OUTPUT)->get_cvec(), held);
      continue;
    }
    // What a block with IT++'s pair and the unchanged scale makes of the same row.
    block ref(c.type);
    ref.set(SCI_COFDM_NFFT, 64);
    ref.set(SCI_COFDM_CARRIERS, x.get_row(0));
    const itpp::cvec want = ref.get(SCI_COFDM_SYMBOL)->get_cvec();
    EXPECT_EQ(b.get(SCI_OUTPUT)->get_cvec(), want);
    EXPECT_EQ(b.get(SCI_COFDM_SYMBOL)->get_cvec(), want);
  }
}
