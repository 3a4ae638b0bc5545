/*
 * Tests three clocked converter blocks through the test host: one turns a phase in cycles into a
 * complex number, one turns (amplitude, angle) rows into I/Q samples, and one turns I/Q samples
 * into (magnitude, angle) rows. On each call, enabled clock entries compute a new value and
 * disabled ones repeat the held output, which stays in SCI_OUTPUT for later calls. The tests cover
 * fresh state, exact results, shape exceptions from the models, host refusals that must leave the
 * held output alone, and the rule that a stream split into pieces gives the same output as one
 * call.
 */
#include <cmath>
#include <complex>
#include <limits>

#include <gtest/gtest.h>

#include "blocks/signal/ejp_iq.h"
#include "tests/blocks/signal/signal_checks.h"
#include "tests/support/host.h"

namespace {

using cd = std::complex<double>;
using test_host::block;
using test_host::report;
// Infinite and NaN parts are fed to the I/Q-to-polar block to pin down what each magnitude and
// angle becomes.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The double nearest pi, so expected angles can be compared with EXPECT_EQ rather than a
// tolerance.
constexpr double pi = 3.141592653589793;

// Builds an IT++ complex vector element by element from a brace list of std::complex values.
itpp::cvec cvec_of(std::initializer_list<cd> v) {
  itpp::cvec r(static_cast<int>(v.size()));
  int i = 0;
  for (cd z : v) r(i++) = z;
  return r;
}

// Each block reports its type code, and the held outputs start as 1+0i, 0 and a two-element zero
// row.
TEST(PhaseAndIQ, FreshBlocks) {
  block ejp(SCI_BLOCK_EJP), ap2iq(SCI_BLOCK_AP2IQ), iq2ap(SCI_BLOCK_IQ2AP);
  EXPECT_EQ(ejp.get(SCI_TYPE)->get_int(), 23);
  EXPECT_EQ(ap2iq.get(SCI_TYPE)->get_int(), 24);
  EXPECT_EQ(iq2ap.get(SCI_TYPE)->get_int(), 25);
  EXPECT_EQ(ejp.get(SCI_OUTPUT)->get_complex(), cd(1, 0));
  EXPECT_EQ(ap2iq.get(SCI_OUTPUT)->get_complex(), cd(0, 0));
  EXPECT_EQ(iq2ap.get(SCI_OUTPUT)->get_vec(), itpp::zeros(2));
  // Held outputs before the first enabled clock.
  EXPECT_EQ(ejp.proc(itpp::bvec("0 0"), itpp::vec("0.3 0.4"))->get_cvec(), cvec_of({1, 1}));
  // The input row would give 1+1i if clocked, so the 0 proves that the held value was returned.
  EXPECT_EQ(ap2iq.proc(itpp::bvec("0"), itpp::mat("1 1"))->get_cvec(), cvec_of({0}));
  EXPECT_EQ(iq2ap.proc(itpp::bvec("0"), cvec_of({1}))->get_mat(), itpp::zeros(1, 2));
}

TEST(PhaseAndIQ, ComplexExponentialOfCycles) {
  block ejp(SCI_BLOCK_EJP);
  // The input is in cycles, so 0.25 becomes the angle pi/2 and its cosine is about 6.1e-17, not 0;
  // the last sample is disabled and repeats y(3).
  itpp::cvec y = ejp.proc(itpp::bvec("1 1 1 1 0"), itpp::vec("0 0.25 0.5 1 0.125"))->get_cvec();
  // The sine and cosine of the doubles nearest pi/2, pi and 2 pi.
  EXPECT_EQ(y(0), cd(1, 0));
  EXPECT_EQ(y(1), cd(6.123233995736766e-17, 1));
  EXPECT_EQ(y(2), cd(-1, 1.2246467991473532e-16));
  EXPECT_EQ(y(3), cd(1, -2.4492935982947064e-16));
  EXPECT_EQ(y(4), y(3));
  // Writing SCI_OUTPUT replaces the value that a disabled clock repeats.
  ejp.set(SCI_OUTPUT, cd(0, -1));
  EXPECT_EQ(ejp.proc(itpp::bvec("0"), itpp::vec("0"))->get_cvec(), cvec_of({cd(0, -1)}));
}

TEST(PhaseAndIQ, PolarToIQ) {
  block ap2iq(SCI_BLOCK_AP2IQ);
  // Rows are (amplitude, angle); pi/4 is written after parsing, and row 1 gives cos and sin of
  // pi/4, which differ in the last digit.
  itpp::mat x = "2 0; 1 0; -1 0; 3 3";
  x(1, 1) = pi / 4;
  itpp::cvec y = ap2iq.proc(itpp::bvec("1 1 1 0"), x)->get_cvec();
  EXPECT_EQ(y(0), cd(2, 0));
  EXPECT_EQ(y(1), cd(0.7071067811865476, 0.7071067811865475));
  // Amplitude -1 at angle 0 gives -1+0i, and the disabled fourth row repeats it.
  EXPECT_EQ(y(2), cd(-1, 0)) << "a negative amplitude points the other way";
  EXPECT_EQ(y(3), y(2));
}

TEST(PhaseAndIQ, IQToPolar) {
  struct sample {
    cd x;
    double magnitude, angle;
  };
  // Each case lists the input and its expected magnitude and angle: (3,4) gives 5 and atan2(4,3),
  // an infinite part gives an infinite magnitude even beside a NaN, and a finite part beside a NaN
  // gives NaN for both.
  const sample cases[] = {
      {cd(3, 4), 5, 0.9272952180016122},
      {cd(-1, 0), 1, pi},
      {cd(0, 0), 0, 0},
      {cd(0, -2), 2, -pi / 2},
      {cd(inf, nan), inf, nan},
      {cd(nan, -inf), inf, nan},
      {cd(nan, 1), nan, nan},
  };
  // A new block for each case, so no held row carries over; NaN never equals itself, so it is
  // checked with isnan.
  for (const sample& c : cases) {
    block b(SCI_BLOCK_IQ2AP);
    itpp::vec row = b.proc(itpp::bvec("1"), cvec_of({c.x}))->get_mat().get_row(0);
    if (std::isnan(c.magnitude)) {
      EXPECT_TRUE(std::isnan(row(0))) << c.x;
    } else {
      EXPECT_EQ(row(0), c.magnitude) << c.x;
    }
    if (std::isnan(c.angle)) {
      EXPECT_TRUE(std::isnan(row(1))) << c.x;
    } else {
      EXPECT_EQ(row(1), c.angle) << c.x;
    }
  }
  // Scaled magnitude: no overflow in between.
  block b(SCI_BLOCK_IQ2AP);
  // Squaring 1e200 overflows a double to infinity, so a plain root of the sum of squares would
  // fail; the expected value is sqrt(2) times 1e200.
  itpp::mat big = b.proc(itpp::bvec("1"), cvec_of({cd(1e200, 1e200)}))->get_mat();
  EXPECT_EQ(big(0, 0), 1.414213562373095e200);
  EXPECT_EQ(big(0, 1), pi / 4);

  block held(SCI_BLOCK_IQ2AP);
  itpp::mat expected = "5 0.9272952180016122; 5 0.9272952180016122";
  // The second sample is disabled, so its row copies the (3,4) row, and that row is also what
  // SCI_OUTPUT holds afterwards.
  EXPECT_EQ(held.proc(itpp::bvec("1 0"), cvec_of({cd(3, 4), cd(1, 0)}))->get_mat(), expected);
  EXPECT_EQ(held.get(SCI_OUTPUT)->get_vec(), expected.get_row(1));
}

// Each exception carries the offending length as info; the 3x3 case shows that when both the rows
// and the columns are wrong, the row-count message is the one thrown.
TEST(PhaseAndIQ, ModelShapeChecks) {
  using signal_checks::expect_sim_exception;
  expect_sim_exception([] { SIM::ejp().process(itpp::bvec("1 1"), itpp::vec("1 2 3")); },
                       "ejp::process - ce.size <> x.size()", 3);
  expect_sim_exception([] { SIM::ap2iq().process(itpp::bvec("1 1"), itpp::zeros(2, 3)); },
                       "ap2iq::process - x.cols <> 2", 3);
  expect_sim_exception([] { SIM::ap2iq().process(itpp::bvec("1 1"), itpp::zeros(3, 2)); },
                       "ap2iq::process - ce.size <> x.rows()", 3);
  expect_sim_exception([] { SIM::ap2iq().process(itpp::bvec("1 1"), itpp::zeros(3, 3)); },
                       "ap2iq::process - ce.size <> x.rows()", 3);
  expect_sim_exception([] { SIM::iq2ap().process(itpp::bvec("1"), itpp::zeros_c(2)); },
                       "iq2ap::process - ce.size <> x.size()", 2);
}

TEST(PhaseAndIQ, RefusedCallsThroughTheHost) {
  using signal_checks::proc_crash;
  // Every refused call runs on a block whose held output was first set to a marked value, and
  // afterwards that value must be unchanged; shape faults surface at the host as a step crash with
  // flag and info -1.
  signal_checks::expect_refusals({
      {SCI_BLOCK_EJP, [](block& b) { return b.try_proc(itpp::bvec("1"), itpp::vec("1 2")); }, -1, proc_crash, -1},
      {SCI_BLOCK_AP2IQ, [](block& b) { return b.try_proc(itpp::bvec("1 1"), itpp::zeros(2, 3)); }, -1, proc_crash, -1},
      {SCI_BLOCK_IQ2AP, [](block& b) { return b.try_proc(itpp::bvec("1 1"), cvec_of({1})); }, -1, proc_crash, -1},
      {SCI_BLOCK_EJP, [](block& b) { return b.try_set(5, cd(1, 0)); }, 2, "sci_ejp::set - unknown param", 0},
      {SCI_BLOCK_EJP, [](block& b) { return b.try_get(5); }, 2, "sci_ejp::get - unknown param", 0},
      {SCI_BLOCK_AP2IQ, [](block& b) { return b.try_set(5, cd(1, 0)); }, 2, "sci_ap2iq::set - unknown param", 0},
      {SCI_BLOCK_AP2IQ, [](block& b) { return b.try_get(5); }, 2, "sci_ap2iq::get - unknown param", 5},
      {SCI_BLOCK_IQ2AP, [](block& b) { return b.try_set(SCI_TYPE, 25); }, 2, "sci_iq2ap::set - unknown param", 0},
      {SCI_BLOCK_IQ2AP, [](block& b) { return b.try_get(SCI_ACC); }, 2, "sci_iq2ap::get - unknown param", SCI_ACC},
      {SCI_BLOCK_EJP, [](block& b) { return b.try_exec(SCI_RESET); }, 3, "sci_ejp::exec - unknown command", 0},
      {SCI_BLOCK_AP2IQ, [](block& b) { return b.try_exec(SCI_RESET); }, 3, "sci_ap2iq::exec - unknown command", 0},
      {SCI_BLOCK_IQ2AP, [](block& b) { return b.try_exec(9); }, 3, "sci_iq2ap::exec - unknown command", 0},
      {SCI_BLOCK_IQ2AP, [](block& b) { return b.try_gen(itpp::bvec("1")); }, 2,
       "sci_base::gen - should have been overriden", 0},
      {SCI_BLOCK_EJP, [](block& b) { return b.try_set(SCI_OUTPUT, 1.0); }, 2,
       "sci_var_double::get_complex() - cast not available", 0},
      {SCI_BLOCK_EJP, [](block& b) { return b.try_proc(itpp::bvec("1"), cvec_of({1})); }, 2,
       "sci_var_cvec::get_vec() - cast not available", 0},
      {SCI_BLOCK_AP2IQ, [](block& b) { return b.try_proc(itpp::bvec("1"), itpp::cmat("1 2")); }, 2,
       "sci_var_cmat::get_mat() - cast not available", 0},
      {SCI_BLOCK_IQ2AP, [](block& b) { return b.try_proc(itpp::bvec("1"), itpp::vec("1")); }, 2,
       "sci_var_vec::get_cvec() - cast not available", 0},
      },
      [](block& b, const signal_checks::refusal& c) {
        // The I/Q-to-polar block holds a row, the others a complex scalar, so each is marked with
        // a value of its own kind.
        if (c.type == SCI_BLOCK_IQ2AP) b.set(SCI_OUTPUT, itpp::vec("2 0.5"));
        else b.set(SCI_OUTPUT, cd(2, 0.5));
      },
      [](block& b, const signal_checks::refusal& c) {
        // Reads back the held output after the refusal and checks it against the marked value.
        auto held = b.get(SCI_OUTPUT);
        if (c.type == SCI_BLOCK_IQ2AP) {
          EXPECT_EQ(held->get_vec(), itpp::vec("2 0.5")) << c.text;
        } else {
          EXPECT_EQ(held->get_complex(), cd(2, 0.5)) << c.text;
        }
      });
}

// A held row of another length cannot be written into 2-column rows: reported as a failure of
// the step, with the held row left as it was.
TEST(PhaseAndIQ, HeldRowOfAnotherLength) {
  struct bad_row {
    const char* held;
    const char* ce;
  };
  // Disabled first samples ("0 1", "0") fail too, so the held row is written even when no new
  // value is computed.
  for (bad_row c : {bad_row{"7", "1 1"}, bad_row{"7", "0 1"}, bad_row{"1 2 3", "1"}, bad_row{"1 2 3", "0"}}) {
    block b(SCI_BLOCK_IQ2AP);
    b.set(SCI_OUTPUT, itpp::vec(c.held));
    itpp::bvec ce(c.ce);
    // The input length matches the clock, so the held row is the only fault.
    report r = b.try_proc(ce, itpp::cvec(itpp::ones_c(ce.size())));
    EXPECT_EQ(r.flag, -1) << c.held << " / " << c.ce;
    EXPECT_EQ(r.info, -1);
    EXPECT_EQ(r.text, signal_checks::proc_crash);
    EXPECT_EQ(b.get(SCI_OUTPUT)->get_vec(), itpp::vec(c.held));
  }
  // With an empty held row, an empty stream still succeeds because no row is written, but a single
  // enabled sample fails.
  block empty(SCI_BLOCK_IQ2AP);
  empty.set(SCI_OUTPUT, itpp::vec());
  EXPECT_EQ(empty.get(SCI_OUTPUT)->get_rows(), 0);
  EXPECT_EQ(empty.proc(itpp::bvec(), itpp::cvec())->get_rows(), 0) << "no row, nothing to write";
  EXPECT_EQ(empty.try_proc(itpp::bvec("1"), cvec_of({1})).flag, -1);
  // A 2-element row set again makes the block usable.
  empty.set(SCI_OUTPUT, itpp::vec("0 0"));
  // 3+4i has magnitude 5, which shows that the block works again.
  EXPECT_EQ(empty.proc(itpp::bvec("1"), cvec_of({cd(3, 4)}))->get_mat()(0, 0), 5.0);
}

// Empty streams return zero rows and leave each held output at its default.
TEST(PhaseAndIQ, EmptyStreamChangesNothing) {
  block ejp(SCI_BLOCK_EJP), ap2iq(SCI_BLOCK_AP2IQ), iq2ap(SCI_BLOCK_IQ2AP);
  EXPECT_EQ(ejp.proc(itpp::bvec(), itpp::vec())->get_rows(), 0);
  EXPECT_EQ(ap2iq.proc(itpp::bvec(), itpp::mat())->get_rows(), 0);
  EXPECT_EQ(iq2ap.proc(itpp::bvec(), itpp::cvec())->get_rows(), 0);
  EXPECT_EQ(ejp.get(SCI_OUTPUT)->get_complex(), cd(1, 0));
  EXPECT_EQ(ap2iq.get(SCI_OUTPUT)->get_complex(), cd(0, 0));
  EXPECT_EQ(iq2ap.get(SCI_OUTPUT)->get_vec(), itpp::zeros(2));
}

TEST(PhaseAndIQ, SplitStreamGivesTheSameOutput) {
  using signal_checks::expect_same_when_split;
  using signal_checks::piece;
  // Three seeds of 200 samples each; the polar input pairs random amplitudes with random values
  // scaled by pi as angles.
  const int n = 200;
  // Reads the held complex output as two doubles so the helper can compare state between split and
  // whole runs.
  auto complex_state = [](block& b) {
    cd y = b.get(SCI_OUTPUT)->get_complex();
    return std::vector<double>{y.real(), y.imag()};
  };
  for (unsigned seed : {31u, 32u, 33u}) {
    const itpp::bvec ce = test_host::random_bits(n, seed);
    const itpp::vec x = test_host::random_vec(n, seed);
    const itpp::mat polar = itpp::concat_horizontal(itpp::mat(x), itpp::mat(pi * test_host::random_vec(n, seed + 1)));
    const itpp::cvec z = test_host::random_cvec(n, seed);
    expect_same_when_split<itpp::cvec>(
        SCI_BLOCK_EJP, n, seed, [](block&) {},
        [&](block& b, int from, int to) { return b.proc(piece(ce, from, to), piece(x, from, to))->get_cvec(); },
        complex_state);
    expect_same_when_split<itpp::cvec>(
        SCI_BLOCK_AP2IQ, n, seed, [](block&) {},
        [&](block& b, int from, int to) { return b.proc(piece(ce, from, to), piece(polar, from, to))->get_cvec(); },
        complex_state);
    expect_same_when_split<itpp::mat>(
        SCI_BLOCK_IQ2AP, n, seed, [](block&) {},
        [&](block& b, int from, int to) { return b.proc(piece(ce, from, to), piece(z, from, to))->get_mat(); },
        [](block& b) {
          itpp::vec y = b.get(SCI_OUTPUT)->get_vec();
          return std::vector<double>(y._data(), y._data() + y.size());
        });
  }
}

}  // namespace
