#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include <itpp/itcomm.h>

#include "blocks/comm/nearest_point.h"

namespace {

struct shape {
  const char* name;
  itpp::cvec points;
};

SIM::nearest_point built_from(const itpp::cvec& p) {
  std::vector<double> re, im;
  for (int j = 0; j < p.size(); ++j) {
    re.push_back(p(j).real());
    im.push_back(p(j).imag());
  }
  SIM::nearest_point n;
  n.build(re.data(), im.data(), p.size());
  return n;
}

}  // namespace

// A grid (QAM), a line (PAM) and a circle (PSK): a sample on a point, or a tenth of the spacing
// off it in any direction, is settled without IT++; an exact tie and a sample that is not
// finite are not.
TEST(NearestPoint, SettlesClearSamplesAndOnlyThose) {
  const shape shapes[] = {{"qam16", itpp::QAM(16).get_symbols()},
                          {"qam64", itpp::QAM(64).get_symbols()},
                          {"pam8", itpp::to_cvec(itpp::PAM(8).get_symbols())},
                          {"psk8", itpp::PSK(8).get_symbols()}};
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  for (const shape& s : shapes) {
    SCOPED_TRACE(s.name);
    const SIM::nearest_point n = built_from(s.points);
    double spacing = inf;
    for (int i = 0; i < s.points.size(); ++i)
      for (int j = i + 1; j < s.points.size(); ++j) spacing = std::min(spacing, std::abs(s.points(i) - s.points(j)));
    for (int j = 0; j < s.points.size(); ++j) {
      const std::complex<double> p = s.points(j);
      EXPECT_EQ(n.find(p.real(), p.imag()), j);
      for (double angle : {0.0, 1.0, 2.5, 4.0, 5.5}) {
        const std::complex<double> q = p + std::polar(0.1 * spacing, angle);
        EXPECT_EQ(n.find(q.real(), q.imag()), j) << "point " << j << " angle " << angle;
      }
    }
    EXPECT_EQ(n.find(nan, 0.0), -1);
    EXPECT_EQ(n.find(0.0, nan), -1);
    EXPECT_EQ(n.find(inf, 0.0), -1);
    EXPECT_EQ(n.find(-inf, -inf), -1);
  }
  // Exactly halfway between two points on a line: a tie, left to IT++.
  const double line[] = {-3, -1, 1, 3}, zeros[] = {0, 0, 0, 0};
  SIM::nearest_point n;
  n.build(line, zeros, 4);
  EXPECT_EQ(n.find(-2.0, 0.0), -1);
  EXPECT_EQ(n.find(2.0, 5.0), -1);
  EXPECT_EQ(n.find(-1.9, 0.0), 1);
  EXPECT_EQ(n.find(100.0, 0.0), 3);
  // The same along the other axis.
  SIM::nearest_point column;
  const double levels[] = {-2, 0, 2};
  column.build(zeros, levels, 3);
  EXPECT_EQ(column.find(0.0, 1.0), -1);
  EXPECT_EQ(column.find(0.0, -1.0), -1);
  EXPECT_EQ(column.find(0.0, 1.5), 2);
  // A point listed twice ties with itself wherever the sample is: IT++ takes the first.
  SIM::nearest_point twice;
  const double twice_re[] = {0, 0, 1, 1}, twice_im[] = {0, 0, 1, 1};
  twice.build(twice_re, twice_im, 4);
  EXPECT_EQ(twice.find(0.01, 0.0), -1);
  EXPECT_EQ(twice.find(1.0, 0.99), -1);
  // Cleared, or rebuilt from points that are not finite: nothing is settled.
  n.clear();
  EXPECT_EQ(n.find(-3.0, 0.0), -1);
  n.build(line, zeros, 4);
  const double odd[] = {0.0, nan};
  n.build(odd, zeros, 2);
  EXPECT_EQ(n.find(-3.0, 0.0), -1);
  EXPECT_EQ(n.find(0.0, 0.0), -1);
}
