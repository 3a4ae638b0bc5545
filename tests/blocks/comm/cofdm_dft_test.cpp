#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "framework/codes.h"
#include "tests/support/host.h"
#include "tests/blocks/comm/ofdm_test_support.h"

using test_host::block;
using namespace ofdm_test;

namespace {

using cplx = std::complex<double>;
const double pi = 3.14159265358979323846;

// With the computed scales the pair is the unitary DFT: the modulator's scale times IT++'s
// normalisation sqrt(N^2/(N+CP)) times the 1/N of the inverse transform is 1/sqrt(N), and
// the demodulator's is its reciprocal path. Written out sum by sum, independent of FFTW.
itpp::cvec plain_idft(const itpp::cvec& c) {
  const int n = c.size();
  itpp::cvec y(n);
  for (int k = 0; k < n; ++k) {
    cplx s = 0.0;
    for (int m = 0; m < n; ++m) s += c(m) * std::polar(1.0, 2.0 * pi * m * k / n);
    y(k) = s / std::sqrt(double(n));
  }
  return y;
}

itpp::cvec plain_dft(const itpp::cvec& x) {
  const int n = x.size();
  itpp::cvec c(n);
  for (int m = 0; m < n; ++m) {
    cplx s = 0.0;
    for (int k = 0; k < n; ++k) s += x(k) * std::polar(1.0, -2.0 * pi * m * k / n);
    c(m) = s / std::sqrt(double(n));
  }
  return c;
}

double max_diff(const itpp::cvec& a, const itpp::cvec& b) { return itpp::max(itpp::abs(a - b)); }

}  // namespace

// Each output row is the prefix (the last CP samples) followed by the NFFT-point inverse
// transform; the demodulator drops the prefix and transforms forward.
TEST(CofdmDft, RowsAreThePlainTransforms) {
  struct size_case {
    int nfft, cp;
  };
  for (const size_case& s : {size_case{8, 2}, size_case{6, 0}, size_case{4, 4}}) {
    block m(SCI_BLOCK_COFDM_MOD), d(SCI_BLOCK_COFDM_DEM);
    for (block* b : {&m, &d}) {
      b->set(SCI_COFDM_CP, 0);
      b->set(SCI_COFDM_NFFT, s.nfft);
      b->set(SCI_COFDM_CP, s.cp);
    }
    const itpp::cmat x = random_rows(2, s.nfft, 70);
    const itpp::cmat t = random_rows(2, s.nfft + s.cp, 71);
    const itpp::cmat y = m.proc(itpp::bvec("1 1"), x)->get_cmat();
    const itpp::cmat c = d.proc(itpp::bvec("1 1"), t)->get_cmat();
    ASSERT_EQ(y.cols(), s.nfft + s.cp);
    ASSERT_EQ(c.cols(), s.nfft);
    for (int i = 0; i < 2; ++i) {
      const itpp::cvec body = plain_idft(x.get_row(i));
      const itpp::cvec want = s.cp ? itpp::concat(body.right(s.cp), body) : body;
      EXPECT_LT(max_diff(y.get_row(i), want), 1e-12) << s.nfft << "/" << s.cp << " row " << i;
      EXPECT_LT(max_diff(c.get_row(i), plain_dft(t.get_row(i).right(s.nfft))), 1e-12)
          << s.nfft << "/" << s.cp << " row " << i;
    }
  }
}

// A single carrier k gives the samples exp(2 pi i k t / N) / sqrt(N): pins the direction of
// the transform and the place of the prefix with numbers worked by hand.
TEST(CofdmDft, OneCarrierIsAToneWithItsPrefix) {
  block m(SCI_BLOCK_COFDM_MOD);
  m.set(SCI_COFDM_CP, 0);
  m.set(SCI_COFDM_NFFT, 4);
  m.set(SCI_COFDM_CP, 1);
  itpp::cvec c = itpp::zeros_c(4);
  c(1) = 2.0;  // carrier 1: samples 1, i, -1, -i
  m.set(SCI_COFDM_CARRIERS, c);
  const itpp::cvec y = m.get(SCI_COFDM_SYMBOL)->get_cvec();
  const cplx want[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};  // 2/sqrt(4) = 1
  ASSERT_EQ(y.size(), 5);
  for (int k = 0; k < 5; ++k) EXPECT_LT(std::abs(y(k) - want[k]), 1e-15) << k;
}
