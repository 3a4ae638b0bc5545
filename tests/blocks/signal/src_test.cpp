#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <string>

#include "blocks/signal/src.h"
#include "tests/blocks/signal/clocked_io_support.h"
#include "tests/support/host.h"

using clocked_io::ceio;
using test_host::block;

namespace {

// The interpolation written out independently, in the order of operations the block must
// keep: its output has to agree to the last bit.
double reference(const std::deque<double>& newest_first, int win, double t) {
  const double pi = 3.141592653589793, two_pi = 6.283185307179586, four_pi = 12.566370614359172,
               six_pi = 18.84955592153876, eight_pi = 25.132741228718345;
  const int n = static_cast<int>(newest_first.size());
  const double L = n - 1;
  double sum = 0;
  for (int j = 0; j < n; ++j) {
    const double b = j + t;
    double c = 0;
    if (b >= 0 && b < L) {
      const double d = b - L * 0.5;
      c = d == 0 ? 1 : std::sin(d * pi) / (d * pi);
    }
    double w = 1;
    if (win == 1) w = (1 - std::cos((b * two_pi) / L)) * 0.5;
    if (win == 2)
      w = (1 - 1.24 * std::cos((b * two_pi) / L) + 0.244 * std::cos((b * four_pi) / L) -
           0.00305 * std::cos((b * six_pi) / L)) /
          2.48 * 0.997165059735173;
    if (win == 3)
      w = (1 - 1.93 * std::cos((b * two_pi) / L) + 1.29 * std::cos((b * four_pi) / L) -
           0.388 * std::cos((b * six_pi) / L) - 0.0322 * std::cos((b * eight_pi) / L)) /
          4.46 * 0.9746929741498753;
    sum = (w * c) * newest_first[j] + sum;
  }
  return sum;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A random stream of rows: clocks, samples and offsets spread over the whole support and
// beyond it, with the special offsets 0 and 0.5 mixed in.
struct stream {
  itpp::bmat ce;
  itpp::mat xt;
  itpp::cmat cxt;
};

stream random_stream(int rows, int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> sample(-2, 2), offset(-n - 1.0, n + 1.0);
  std::uniform_int_distribution<int> pick(0, 5);
  stream s{ceio(test_host::random_bits(rows, seed, 0.7), test_host::random_bits(rows, seed + 1, 0.6)),
           itpp::mat(rows, 2), itpp::cmat(rows, 2)};
  for (int i = 0; i < rows; ++i) {
    const int k = pick(g);
    const double t = k == 0 ? 0.0 : k == 1 ? 0.5 : offset(g);
    s.xt(i, 0) = sample(g);
    s.xt(i, 1) = t;
    s.cxt(i, 0) = {s.xt(i, 0), sample(g)};
    s.cxt(i, 1) = {t, sample(g)};  // the imaginary part of the offset must not matter
  }
  return s;
}

std::string message_of(const std::function<void()>& fn, int* info) {
  try {
    fn();
  } catch (const sim_exception& e) {
    *info = e.get_info();
    return e.get_msg();
  }
  return "no exception";
}

}  // namespace

TEST(SrcModel, WindowPeaksAndHalfwaySincFactor) {
  // kernel(7) of a size-15 converter is the window's peak (the sinc factor is 1 there).
  const struct {
    int win;
    double peak;
  } cases[] = {{0, 1.0}, {1, 1.0}, {2, 0.9999997426670816}, {3, 1.000000024913677}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.win);
    SIM::src m;
    m.set_win_type(c.win);
    EXPECT_EQ(m.kernel(7.0), c.peak);
    // Offset 0.5 puts the peak halfway between two samples: equal weights on both.
    EXPECT_DOUBLE_EQ(m.kernel(6.5), m.kernel(7.5));
    if (c.win == 0) {
      EXPECT_EQ(m.kernel(6.5), 0.6366197723675814);
    }
  }
  EXPECT_EQ(SIM::sinc(0.0), 1.0);
  EXPECT_EQ(SIM::sinc(-0.5), 0.6366197723675814);
}

TEST(Src, AgreesBitForBitWithTheReferenceInterpolation) {
  for (int n : {15, 8, 2}) {
    for (int win = 0; win <= 3; ++win) {
      SCOPED_TRACE("N " + std::to_string(n) + " window " + std::to_string(win));
      const stream s = random_stream(120, n, 17u * n + win);
      block real(SCI_BLOCK_SRC), cplx(SCI_BLOCK_SRC_X);
      for (block* b : {&real, &cplx}) {
        b->set(SCI_SIZE, n);
        b->set(SCI_WIN_TYPE, win);
      }
      const itpp::vec y = real.proc(s.ce, s.xt)->get_vec();
      const itpp::cvec cy = cplx.proc(s.ce, s.cxt)->get_cvec();

      std::deque<double> re(n, 0.0), im(n, 0.0);
      double held = 0, held_re = 0, held_im = 0;
      for (int i = 0; i < s.ce.rows(); ++i) {
        if (s.ce(i, 0) == 1) {
          re.push_front(s.cxt(i, 0).real());
          re.pop_back();
          im.push_front(s.cxt(i, 0).imag());
          im.pop_back();
        }
        if (s.ce(i, 1) == 1) {
          const double t = s.xt(i, 1);
          held = held_re = reference(re, win, t);
          held_im = reference(im, win, t);
        }
        ASSERT_TRUE(same_bits(y(i), held)) << "row " << i << ": " << y(i) << " vs " << held;
        ASSERT_TRUE(same_bits(cy(i).real(), held_re)) << "row " << i;
        ASSERT_TRUE(same_bits(cy(i).imag(), held_im)) << "row " << i;
      }
    }
  }
}

TEST(Src, ZeroOffsetReadsBackTheMiddleSample) {
  // Fresh block: the newest sample sits where the Hann window is 0, the rest are zeros.
  block b(SCI_BLOCK_SRC);
  itpp::mat xt(8, 2);
  for (int i = 0; i < 8; ++i) {
    xt(i, 0) = i + 1;
    xt(i, 1) = 0;
  }
  const itpp::vec y = b.proc(itpp::bmat(itpp::ones_b(8, 2)), xt)->get_vec();
  EXPECT_EQ(y(0), 0.0);
  EXPECT_NEAR(y(7), 1.0, 1e-15);

  // Any samples, any window: x_7 times the window's peak, up to the sinc residues.
  const double peaks[] = {1.0, 1.0, 0.9999997426670816, 1.000000024913677};
  for (int win = 0; win <= 3; ++win) {
    SCOPED_TRACE(win);
    SIM::src m;
    m.set_win_type(win);
    const itpp::vec x = 10.0 * test_host::random_vec(15, 3 + win);
    for (int i = 0; i < 15; ++i) m.push(x(i));
    // x(7) was written 7 writes before the newest, x(14).
    EXPECT_NEAR(m.interpolate(0.0), x(7) * peaks[win], 1e-15 * itpp::max(itpp::abs(x)) * 15);
  }
}

TEST(Src, OutputOutsideTheSupportAndWithNonFiniteSamples) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  // Outside the support every weight is 0: finite samples give 0 whatever the window.
  for (int win = 0; win <= 3; ++win)
    for (double t : {14.0, 14.5, 1e6, -14.5, -100.0}) {
      SCOPED_TRACE(std::to_string(win) + " t " + std::to_string(t));
      SIM::src m;
      m.set_win_type(win);
      for (int i = 0; i < 15; ++i) m.push(1e3 * (i + 1));
      EXPECT_EQ(m.interpolate(t), 0.0);
    }

  // N = 1: the support is empty; the window divides by L = 0.
  for (int win = 0; win <= 3; ++win) {
    SIM::src m;
    m.set_size(1);
    m.set_win_type(win);
    m.push(5.0);
    const double y = m.interpolate(0.0);
    if (win == 0)
      EXPECT_EQ(y, 0.0);
    else
      EXPECT_TRUE(std::isnan(y)) << win;
  }

  // A non-finite sample poisons every interpolation, also at zero weight, until overwritten.
  for (double bad : {nan, inf}) {
    SIM::src m;
    m.set_size(4);
    m.push(bad);
    EXPECT_FALSE(std::isfinite(m.interpolate(100.0)));
    EXPECT_FALSE(std::isfinite(m.interpolate(0.0)));
    for (int i = 0; i < 3; ++i) m.push(1.0);
    EXPECT_FALSE(std::isfinite(m.interpolate(0.0)));
    m.push(1.0);
    EXPECT_TRUE(std::isfinite(m.interpolate(0.0)));
  }
}

TEST(Src, ClocksWriteAndReadIndependently) {
  // Each row's own reference: a block fed only the writes up to it.
  block b(SCI_BLOCK_SRC);
  b.set(SCI_OUTPUT, 2.5);
  const itpp::bmat ce = ceio({{0, 0}, {1, 0}, {1, 0}, {0, 1}, {0, 0}, {0, 1}, {1, 1}});
  itpp::mat xt = "9 0; 3 0; 4 0; 9 0.25; 9 9; 9 -0.75; 5 0.5";
  const itpp::vec y = b.proc(ce, xt)->get_vec();

  SIM::src m;
  m.push(3);
  m.push(4);
  const double first = m.interpolate(0.25), second = m.interpolate(-0.75);
  m.push(5);
  const double third = m.interpolate(0.5);
  const itpp::vec expected = clocked_io::values({2.5, 2.5, 2.5, first, first, second, third});
  EXPECT_EQ(y, expected);
  EXPECT_NE(first, 0.0);  // the offsets reach the written samples
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_double(), third);
}

TEST(Src, SizeAndWindowSettings) {
  // A new size, the same one included, clears the buffer and keeps y and the window.
  for (int n : {15, 6, 3}) {  // 3: below the old write position
    SIM::src m, fresh;
    m.set_win_type(3);
    fresh.set_win_type(3);
    for (int i = 0; i < 20; ++i) m.push(i + 1);
    m.set_output(7.5);
    m.set_size(n);
    fresh.set_size(n);
    EXPECT_EQ(m.get_size(), n);
    EXPECT_EQ(m.get_win_type(), 3);
    EXPECT_EQ(m.get_output(), 7.5);
    for (int i = 0; i < 3; ++i) {
      m.push(i - 1.5);
      fresh.push(i - 1.5);
    }
    for (double t : {0.0, 0.3, -1.0, 2.5}) EXPECT_EQ(m.interpolate(t), fresh.interpolate(t)) << n;
  }

  const struct {
    bool size;
    int value;
    const char* text;
  } refused[] = {{true, 0, "src::set_size - bad size"},
                 {true, -3, "src::set_size - bad size"},
                 {false, 4, "src::set_win_type - bad type"},
                 {false, -1, "src::set_win_type - bad type"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.value);
    SIM::src m;
    int info = 0;
    EXPECT_EQ(message_of([&] { c.size ? m.set_size(c.value) : m.set_win_type(c.value); }, &info), c.text);
    EXPECT_EQ(info, c.value);
    EXPECT_EQ(m.get_size(), 15);
    EXPECT_EQ(m.get_win_type(), 1);

    // At the guarded layer: the set step's crash, the block unchanged; src_x refuses alike.
    for (int type : {SCI_BLOCK_SRC, SCI_BLOCK_SRC_X}) {
      block b(type);
      b.set(SCI_SIZE, 9);
      b.set(SCI_WIN_TYPE, 2);
      EXPECT_TRUE(clocked_io::is_crash(b.try_set(c.size ? SCI_SIZE : SCI_WIN_TYPE, c.value)));
      EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 9);
      EXPECT_EQ(b.get(SCI_WIN_TYPE)->get_int(), 2);
    }
  }
  for (int win = 0; win <= 3; ++win) {
    block b(SCI_BLOCK_SRC_X);
    b.set(SCI_WIN_TYPE, win);
    EXPECT_EQ(b.get(SCI_WIN_TYPE)->get_int(), win);
  }
  block x(SCI_BLOCK_SRC_X);
  x.set(SCI_SIZE, 8);
  EXPECT_EQ(x.get(SCI_SIZE)->get_int(), 8);
}

// src_x is two converters: the window type reaches the imaginary one as it reaches the real
// one, and each part's output is its own converter's interpolation. The block's output cannot
// show a window left behind on the imaginary part while both parts share one set of weights.
TEST(SrcModel, ComplexWindowTypeReachesBothParts) {
  struct parts : SIM::src_x {
    const SIM::src& real() const { return re; }
    const SIM::src& imag() const { return im; }
  };
  const stream s = random_stream(40, 15, 9);
  for (int win : {0, 2, 3, 1}) {
    SCOPED_TRACE(win);
    parts m;
    m.set_win_type(win == 1 ? 3 : 1);
    m.process(s.ce, s.cxt);
    m.set_win_type(win);
    EXPECT_EQ(m.real().get_win_type(), win);
    EXPECT_EQ(m.imag().get_win_type(), win);
    for (double t : {0.0, 0.5, 3.25}) {
      itpp::cmat xt(1, 2);
      xt(0, 0) = 0.0;
      xt(0, 1) = {t, 0.0};
      const std::complex<double> y = m.process(ceio({{0, 1}}), xt)(0);
      EXPECT_TRUE(same_bits(y.real(), m.real().interpolate(t))) << t;
      EXPECT_TRUE(same_bits(y.imag(), m.imag().interpolate(t))) << t;
      EXPECT_TRUE(same_bits(y.imag(), m.imag().get_output())) << t;
    }
    // A refused type is refused by the real part before the imaginary one is touched.
    EXPECT_THROW(m.set_win_type(4), sim_exception);
    EXPECT_EQ(m.real().get_win_type(), win);
    EXPECT_EQ(m.imag().get_win_type(), win);
  }
}

TEST(Src, ShapeErrorsLeaveTheBlockUnchanged) {
  const struct {
    itpp::bmat ce;
    int xt_rows, xt_cols;
    const char* text;
    const char* text_x;
    int info;
  } cases[] = {
      {itpp::zeros_b(4, 1), 4, 2, "src::process - ceio.cols() <> 2 ", "src_x::process - ceio.cols() <> 2 ", 1},
      {itpp::zeros_b(4, 2), 4, 3, "src::process - xt.cols() <> 2 ", "src_x::process - xt.cols() <> 2 ", 3},
      {itpp::zeros_b(4, 2), 5, 2, "src::process - xt.rows() <> ceio.rows() ",
       "src_x::process - xt.rows() <> ceio.rows() ", 5},
      // Several shapes wrong at once: the clock's columns first, then the input's, then the rows.
      {itpp::zeros_b(4, 3), 5, 1, "src::process - ceio.cols() <> 2 ", "src_x::process - ceio.cols() <> 2 ", 3},
      {itpp::zeros_b(4, 2), 5, 3, "src::process - xt.cols() <> 2 ", "src_x::process - xt.cols() <> 2 ", 3},
  };
  const stream s = random_stream(30, 15, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    itpp::bmat ce = c.ce;
    ce.ones();
    SIM::src m, twin;
    SIM::src_x mx, twin_x;
    m.process(s.ce, s.xt);
    twin.process(s.ce, s.xt);
    mx.process(s.ce, s.cxt);
    twin_x.process(s.ce, s.cxt);
    int info = 0;
    EXPECT_EQ(message_of([&] { m.process(ce, itpp::zeros(c.xt_rows, c.xt_cols)); }, &info), c.text);
    EXPECT_EQ(info, c.info);
    EXPECT_EQ(message_of([&] { mx.process(ce, itpp::zeros_c(c.xt_rows, c.xt_cols)); }, &info), c.text_x);
    EXPECT_EQ(info, c.info);
    // Same output and state as the twin that never saw the failed call.
    EXPECT_EQ(m.process(s.ce, s.xt), twin.process(s.ce, s.xt));
    EXPECT_EQ(mx.process(s.ce, s.cxt), twin_x.process(s.ce, s.cxt));
    EXPECT_EQ(mx.get_output(), twin_x.get_output());

    block b(SCI_BLOCK_SRC);
    EXPECT_TRUE(clocked_io::is_crash(b.try_proc(ce, itpp::zeros(c.xt_rows, c.xt_cols))));
  }
}

TEST(Src, CodesAndArgumentKinds) {
  const struct {
    int type;
    const char* set_text;
    const char* get_text;
    const char* exec_text;
  } blocks[] = {
      {SCI_BLOCK_SRC, "sci_src::set - unknown param", "sci_src::get - unknown param", "src::exec - unknown command"},
      {SCI_BLOCK_SRC_X, "sci_src_x::set - unknown param", "sci_src_x::get - unknown param",
       "src_x::exec - unknown command"},
  };
  for (const auto& k : blocks) {
    SCOPED_TRACE(k.type);
    block b(k.type);
    EXPECT_EQ(b.get(SCI_TYPE)->get_int(), k.type);
    EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 15);
    EXPECT_EQ(b.get(SCI_WIN_TYPE)->get_int(), 1);
    for (int code : {SCI_TYPE, SCI_TAPS, SCI_QUANT}) {
      auto r = b.try_set(code, 1);
      EXPECT_EQ(r.flag, 2);
      EXPECT_EQ(r.text, k.set_text);
      EXPECT_EQ(r.info, 0);
    }
    auto r = b.try_get(SCI_TAPS);
    EXPECT_EQ(r.flag, 2);
    EXPECT_EQ(r.text, k.get_text);
    for (int cmd : {int(SCI_RESET), 0, 99}) {
      r = b.try_exec(cmd);
      EXPECT_EQ(r.flag, 3);
      EXPECT_EQ(r.text, k.exec_text);
      EXPECT_EQ(r.info, 0);
    }
    r = b.try_gen(itpp::bvec("1 0"));
    EXPECT_EQ(r.flag, 2);
    EXPECT_EQ(r.text, "sci_base::gen - should have been overriden");
  }

  block real(SCI_BLOCK_SRC);
  real.set(SCI_OUTPUT, -1.25);
  EXPECT_EQ(real.get(SCI_OUTPUT)->get_double(), -1.25);
  EXPECT_EQ(real.proc(ceio({{0, 0}}), itpp::mat("1 2"))->get_vec(), itpp::vec("-1.25"));

  block cplx(SCI_BLOCK_SRC_X);
  EXPECT_EQ(cplx.get(SCI_OUTPUT)->get_complex(), std::complex<double>(0, 0));
  cplx.set(SCI_OUTPUT, std::complex<double>(1, -2));
  EXPECT_EQ(cplx.get(SCI_OUTPUT)->get_complex(), std::complex<double>(1, -2));
  // src_x takes only complex values.
  auto r = cplx.try_set(SCI_OUTPUT, 1.0);
  EXPECT_EQ(r.flag, 2);
  EXPECT_EQ(r.text, "sci_var_double::get_complex() - cast not available");
  r = cplx.try_proc(ceio({{1, 1}}), itpp::mat("1 0"));
  EXPECT_EQ(r.flag, 2);
  EXPECT_EQ(r.text, "sci_var_mat::get_cmat() - cast not available");
  EXPECT_EQ(cplx.get(SCI_OUTPUT)->get_complex(), std::complex<double>(1, -2));
}

TEST(Src, OneCallEqualsAnySplitIntoCalls) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const stream s = random_stream(90, 15, 40 + seed);
    const auto cuts = test_host::random_cuts(90, seed, 7);
    block one(SCI_BLOCK_SRC), many(SCI_BLOCK_SRC), one_x(SCI_BLOCK_SRC_X), many_x(SCI_BLOCK_SRC_X);
    const itpp::vec y = one.proc(s.ce, s.xt)->get_vec();
    const itpp::cvec yx = one_x.proc(s.ce, s.cxt)->get_cvec();
    using clocked_io::rows;
    EXPECT_EQ(y, clocked_io::run_in_chunks<itpp::vec>(cuts, [&](int a, int b) {
                return many.proc(rows(s.ce, a, b), rows(s.xt, a, b))->get_vec();
              }));
    EXPECT_EQ(yx, clocked_io::run_in_chunks<itpp::cvec>(cuts, [&](int a, int b) {
                return many_x.proc(rows(s.ce, a, b), rows(s.cxt, a, b))->get_cvec();
              }));
    EXPECT_EQ(one.get(SCI_OUTPUT)->get_double(), many.get(SCI_OUTPUT)->get_double());
    EXPECT_EQ(one_x.get(SCI_OUTPUT)->get_complex(), many_x.get(SCI_OUTPUT)->get_complex());
  }
}
