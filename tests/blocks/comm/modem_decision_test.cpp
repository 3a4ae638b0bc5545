// The demodulators' decisions against IT++'s own nearest-point search on one sample at a time:
// random samples, every tie the constellation has, points nudged by one ulp, and samples that
// are not finite or at the ends of the double range.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "blocks/comm/modem.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan_value = std::nan("");

// The decision as IT++ makes it for a one-element vector [x / scale].
template <class Constellation, class T>
int oracle(const Constellation& c, T x, double scale) {
  itpp::Vec<T> one(1);
  one(0) = x / scale;
  itpp::ivec decided;
  c.demodulate(one, decided);
  return decided(0);
}

template <class Model, class Constellation, class T>
void expect_same_decisions(int M, double scale, const std::vector<T>& samples, const std::string& what) {
  Model dem;
  dem.set_size(M);
  dem.set_scale(scale);
  Constellation c;
  c.set_M(M);
  itpp::Vec<T> x(static_cast<int>(samples.size()));
  for (int i = 0; i < x.size(); ++i) x(i) = samples[i];
  const itpp::ivec got = dem.process(itpp::ones_b(x.size()), x);
  int wrong = 0;
  for (int i = 0; i < x.size() && wrong < 5; ++i) {
    const int want = oracle(c, x(i), scale);
    if (got(i) != want) {
      ++wrong;
      ADD_FAILURE() << what << " M=" << M << " scale=" << scale << " sample " << i << " = " << x(i)
                    << ": decided " << got(i) << ", IT++ decides " << want;
    }
  }
}

// Samples that test the decision at its hard places: on every point, between every two points
// (ties for IT++'s first-of-equals rule), on every crossing of those, one ulp off each, and
// values that are not finite or sit at the ends of the double range.
std::vector<std::complex<double>> hard_samples(const itpp::cvec& points, std::mt19937& rng) {
  std::vector<double> coords = {0.0, -0.0, 1e-300, -1e-300, 4.9e-324, 1e300, -1e300, DBL_MAX, -DBL_MAX, inf, -inf};
  std::vector<std::complex<double>> s;
  for (int i = 0; i < points.size(); ++i) {
    coords.push_back(points(i).real());
    coords.push_back(points(i).imag());
    s.push_back(points(i));
    for (int j = i + 1; j < points.size() && points.size() <= 64; ++j) s.push_back((points(i) + points(j)) * 0.5);
  }
  std::sort(coords.begin(), coords.end());
  coords.erase(std::unique(coords.begin(), coords.end()), coords.end());
  coords.push_back(nan_value);
  for (double a : coords)
    for (double b : coords) s.emplace_back(a, b);
  const std::size_t exact = s.size();
  for (std::size_t k = 0; k < exact; ++k) {
    const double re = s[k].real(), im = s[k].imag();
    s.emplace_back(std::nextafter(re, inf), im);
    s.emplace_back(re, std::nextafter(im, -inf));
  }
  std::uniform_real_distribution<double> u(-1.6, 1.6);
  for (int k = 0; k < 20000; ++k) s.emplace_back(u(rng), u(rng));
  return s;
}

std::vector<double> real_parts(const std::vector<std::complex<double>>& s) {
  std::vector<double> r;
  for (const auto& z : s) r.push_back(z.real());
  return r;
}

// Scales: the default (1 after the division), its own values, and 0 (every sample infinite or NaN).
const double scales[] = {1.0, 0.5, -2.0, 1e-300, 0.0};

template <class Model, class Constellation>
void expect_family_decides_as_itpp(const std::vector<int>& sizes, const char* name) {
  std::mt19937 rng(7);
  for (int M : sizes) {
    Constellation c(M);
    const auto samples = hard_samples(itpp::to_cvec(c.get_symbols()), rng);
    for (double scale : scales) {
      if constexpr (std::is_same_v<Model, SIM::pam_dem>)
        expect_same_decisions<Model, Constellation>(M, scale, real_parts(samples), name);
      else
        expect_same_decisions<Model, Constellation>(M, scale, samples, name);
    }
  }
}

}  // namespace

TEST(ModemDecision, EveryFamilyDecidesAsItppDoes) {
  expect_family_decides_as_itpp<SIM::qam_dem, itpp::QAM>({4, 16, 64, 256, 1024}, "qam");
  expect_family_decides_as_itpp<SIM::psk_dem, itpp::PSK>({2, 4, 8, 16, 32, 64}, "psk");
  expect_family_decides_as_itpp<SIM::pam_dem, itpp::PAM>({2, 4, 8, 16, 32, 64}, "pam");
}

// The origin is equally far from the four QAM 4 points: IT++ keeps the first it measured.
TEST(ModemDecision, TieGoesToTheFirstListedPoint) {
  SIM::qam_dem dem;
  dem.set_size(4);
  itpp::cvec x(2);
  x(0) = std::complex<double>(0.0, 0.0);
  x(1) = std::complex<double>(-0.0, -0.0);
  const itpp::ivec got = dem.process(itpp::ones_b(2), x);
  EXPECT_EQ(got(0), 0);
  EXPECT_EQ(got(1), 0);
}

// Not finite: every distance is NaN or infinite, none is smaller than the first, so point 0.
TEST(ModemDecision, NonFiniteSamplesDecidePointZero) {
  SIM::qam_dem dem;
  dem.set_size(16);
  const std::complex<double> odd[] = {{nan_value, 0.0}, {0.5, nan_value}, {inf, 0.0}, {-inf, -inf}, {0.0, -inf},
                                      {inf, nan_value}};
  itpp::cvec x(6);
  for (int i = 0; i < 6; ++i) x(i) = odd[i];
  const itpp::ivec got = dem.process(itpp::ones_b(6), x);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got(i), 0) << "sample " << i;
}
