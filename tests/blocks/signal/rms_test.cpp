/*
 * Tests the RMS meter blocks, real and complex. They keep a window of the last N enabled squared
 * magnitudes, weight each by 1/N with empty slots counting as zero, and output the square root of
 * the sum. Disabled samples stay out of the window and repeat the held output. The tests trace
 * worked examples, check the bit-exact summation order for N = 3, window and output settings, and
 * model and host refusals, and require identical results over chunked input.
 */
#include <cmath>
#include <complex>

#include <gtest/gtest.h>

#include "blocks/signal/rms.h"
#include "tests/blocks/signal/stream_checks.h"

using namespace stream_checks;
using test_host::block;
using cplx = std::complex<double>;

namespace {

// Expected meter outputs, given as the mean squares under the root.
itpp::vec roots(const itpp::vec& mean_squares) { return itpp::sqrt(mean_squares); }

}  // namespace

TEST(Rms, WorkedExamples) {
  struct example {
    const char* name;
    int type;
    int window;
    test_host::host_value ce, x;
    itpp::vec mean_squares;
  };
  // Traces: window 4 on a constant 2 gives squares of 4 weighted by 1/4, so the mean squares fill
  // as 1, 2, 3, 4 and stay at 4. Window 2 with 4, off, 2 gives 16/2 = 8, then a held 8, then (4 +
  // 16)/2 = 10; the 100 never enters.
  const example cases[] = {
      {"one-sample window is |x|", SCI_BLOCK_RMS, 1, itpp::bvec("1 1"), itpp::vec("-3 2"), "9 4"},
      {"complex magnitude", SCI_BLOCK_RMS_X, 1, itpp::bvec("1"), itpp::cvec("3+4i"), "25"},
      {"constant fills the window", SCI_BLOCK_RMS, 4, itpp::bvec("1 1 1 1 1 1 1 1"), itpp::vec("2 2 2 2 2 2 2 2"),
       "1 2 3 4 4 4 4 4"},
      {"disabled sample stays out", SCI_BLOCK_RMS, 2, itpp::bvec("1 0 1"), itpp::vec("4 100 2"), "8 8 10"},
  };
  for (const example& c : cases) {
    SCOPED_TRACE(c.name);
    block b(c.type);
    b.set(SCI_SIZE, c.window);
    expect_bit_equal(flatten(*b.proc(c.ce, c.x)), flatten(roots(c.mean_squares)));
  }
}

TEST(Rms, ThreeSampleWindowBitExact) {
  // 1/3 is not exact in binary, so only this order gives these bits: each square weighted by
  // the rounded 1.0/3, newest first, added to a sum that starts at 0.
  const int n = 200;
  const itpp::bvec ce = test_host::random_bits(n, 61, 0.7);
  const itpp::vec x = test_host::random_vec(n, 62);
  const itpp::cvec xc = test_host::random_cvec(n, 63);
  const double tap = 1.0 / 3 * 1.0;
  for (int type : {SCI_BLOCK_RMS, SCI_BLOCK_RMS_X}) {
    SCOPED_TRACE(type);
    std::vector<double> squares;  // enabled samples, oldest first
    itpp::vec want(n);
    double held = 0.0;
    for (int i = 0; i < n; ++i) {
      if (ce(i) == itpp::bin(1)) {
        // For the real block only x is used; im is read but left out of the square.
        const double re = type == SCI_BLOCK_RMS ? x(i) : xc(i).real(), im = xc(i).imag();
        squares.push_back(type == SCI_BLOCK_RMS ? re * re : re * re + im * im);
        double sum = 0.0;
        // Three slots, newest first. Slots before the first enabled sample count as zero, as in a
        // fresh window.
        for (int k = 0; k < 3; ++k) {
          const int j = static_cast<int>(squares.size()) - 1 - k;
          const double weighted = tap * (j >= 0 ? squares[j] : 0.0);
          sum = sum + weighted;
        }
        held = std::sqrt(std::fabs(sum));
      }
      // Disabled samples reuse the last computed value, starting from 0.
      want(i) = held;
    }
    block b(type);
    b.set(SCI_SIZE, 3);
    const auto got = type == SCI_BLOCK_RMS ? b.proc(ce, x) : b.proc(ce, xc);
    expect_bit_equal(flatten(*got), flatten(want));
  }
}

TEST(Rms, FreshMeterAndWindowChanges) {
  block b(SCI_BLOCK_RMS);
  EXPECT_EQ(b.get(SCI_TYPE)->get_int(), SCI_BLOCK_RMS);
  // A fresh meter has no window (size 0) and output 0.
  EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 0);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_double(), 0.0);
  b.set(SCI_SIZE, 2);
  b.proc(itpp::bvec("1 1"), itpp::vec("3 3"));  // window full of 9s
  // A new window starts empty; the held output stays until the next enabled sample.
  b.set(SCI_SIZE, 2);
  EXPECT_EQ(flatten(*b.proc(itpp::bvec("0 1"), itpp::vec("0 2"))), flatten(roots("9 2")));
  b.set(SCI_OUTPUT, 6.5);
  EXPECT_EQ(flatten(*b.proc(itpp::bvec("0"), itpp::vec("1"))), elements{6.5});
}

TEST(Rms, Refusals) {
  // Model texts and infos, which the host only sees as the step's crash line.
  struct refusal {
    const char* name;
    int window_before;
    std::function<void(SIM::rms&)> call;
    const char* text;
    int info;
  };
  // A window of zero or less is refused with the current size as info, and a length mismatch
  // reports x.size. With no window, the first enabled sample fails in the filter step, while the
  // disabled sample before it does not.
  const refusal cases[] = {
      {"zero window on a fresh meter", 0, [](SIM::rms& m) { m.set_size(0); }, "rms::set_size N = ", 0},
      {"negative window reports the current one", 4, [](SIM::rms& m) { m.set_size(-2); }, "rms::set_size N = ", 4},
      {"lengths differ", 4, [](SIM::rms& m) { m.process(itpp::bvec("1 1"), itpp::vec("1 2 3")); },
       "rms::process() - ce.size <> x.size", 3},
      {"no window yet", 0, [](SIM::rms& m) { m.process(itpp::bvec("0 1"), itpp::vec("1 2")); }, "fir.step - no taps",
       0},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    SIM::rms m;
    if (c.window_before) m.set_size(c.window_before);
    m.set_output(1.5);
    try {
      c.call(m);
      ADD_FAILURE() << "not refused";
    } catch (const sim_exception& e) {
      EXPECT_STREQ(e.get_msg(), c.text);
      EXPECT_EQ(e.get_info(), c.info);
    }
    // Every refusal leaves the window size and the held 1.5 as they were.
    EXPECT_EQ(m.get_size(), c.window_before);
    EXPECT_EQ(m.get_output(), 1.5);
  }
  SIM::rms_x mx;
  // The complex meter also refuses an enabled sample when it has no window.
  EXPECT_THROW(mx.process(itpp::bvec("1"), itpp::cvec("1+1i")), sim_exception);

  struct host_refusal {
    int type;
    std::function<test_host::report(block&)> call;
    int flag;
    const char* text;
  };
  // Host flags: 3 for unknown commands, 2 for unknown params and failed casts, and -1 with the
  // generic crash text for model errors. Each case runs on a fresh block, so the size must still
  // read 0 afterwards.
  const host_refusal host_cases[] = {
      {SCI_BLOCK_RMS, [](block& b) { return b.try_exec(SCI_RESET); }, 3, "rms::exec - unknown command"},
      {SCI_BLOCK_RMS_X, [](block& b) { return b.try_exec(SCI_RESET); }, 3, "rms_x::exec - unknown command"},
      {SCI_BLOCK_RMS, [](block& b) { return b.try_set(SCI_TAPS, itpp::vec("1")); }, 2,
       "sci_rms::set - unknown param"},
      {SCI_BLOCK_RMS_X, [](block& b) { return b.try_get(SCI_STATE); }, 2, "sci_rms_x::get - unknown param"},
      {SCI_BLOCK_RMS_X, [](block& b) { return b.try_proc(itpp::bvec("1"), itpp::cvec("1")); }, -1,
       proc_crash},
      {SCI_BLOCK_RMS, [](block& b) { return b.try_set(SCI_SIZE, 0); }, -1, set_crash},
      // Both arguments bad: the clock enable is read first.
      {SCI_BLOCK_RMS, [](block& b) { return b.try_proc(cplx(1, 0), true); }, 2,
       "sci_var_complex::get_bvec() - cast not available"},
      {SCI_BLOCK_RMS_X, [](block& b) { return b.try_proc(cplx(1, 0), true); }, 2,
       "sci_var_complex::get_bvec() - cast not available"},
  };
  for (const host_refusal& c : host_cases) {
    block b(c.type);
    test_host::report r = c.call(b);
    EXPECT_EQ(r.flag, c.flag) << c.text;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 0);
  }
}

TEST(Rms, ChunkRule) {
  const int n = 400;
  const itpp::bvec ce = test_host::random_bits(n, 51, 0.6);
  const itpp::vec x = test_host::random_vec(n, 52);
  const itpp::cvec xc = test_host::random_cvec(n, 53);
  // Window 6 on a random clock. The output and size must match between the whole and piecewise
  // runs.
  expect_chunk_rule(
      SCI_BLOCK_RMS, n, 54, [](block& b) { b.set(SCI_SIZE, 6); },
      [&](block& b, int from, int to) { return b.proc(slice(ce, from, to), slice(x, from, to)); },
      {SCI_OUTPUT, SCI_SIZE});
  expect_chunk_rule(
      SCI_BLOCK_RMS_X, n, 55, [](block& b) { b.set(SCI_SIZE, 6); },
      [&](block& b, int from, int to) { return b.proc(slice(ce, from, to), slice(xc, from, to)); },
      {SCI_OUTPUT, SCI_SIZE});
}
