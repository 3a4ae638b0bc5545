/*
 * Tests the complex timing-error block. On a read clock it computes, per axis, an error from the
 * last three written samples a2, a1 and a0 (oldest first). Mode 0 forms (a0 - a2) * a1, mode 1
 * gives plus or minus a1 only when the two ends cross zero, and mode 2 gives plus or minus quant,
 * signed by a1 and by the crossing's direction. The first clock column shifts a sample into the
 * three-sample history and the second recomputes; between reads the last output is held. The tests
 * trace these rules by hand, then check defaults, refused settings and codes, shape errors and the
 * rule that one call equals any split.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "blocks/signal/tedg.h"
#include "tests/blocks/signal/clocked_io_support.h"
#include "tests/support/host.h"

using clocked_io::ceio;
using cplx = std::complex<double>;
using test_host::block;

namespace {

// The error after the samples a2, a1, a0 (oldest first) enter, one output clock at the end.
cplx error_after(SIM::tedg_x& m, cplx a2, cplx a1, cplx a0) {
  // Three write clocks push the samples in order and only the last row reads, so row 2 holds the
  // error with a0 as the newest sample; rows 0 and 1 only hold the previous output.
  const itpp::cvec x = clocked_io::values({a2, a1, a0});
  return m.process(ceio({{1, 0}, {1, 0}, {1, 1}}), x)(2);
}

}  // namespace

TEST(Tedg, GardnerOnAFreshBlock) {
  block b(SCI_BLOCK_TEDG_X);
  const itpp::cvec x = clocked_io::values({cplx(1, 2), cplx(3, 4), cplx(5, 6)});
  // The history starts at zeros. Row 1 sees a2 = 0, a1 = 1+2i, a0 = 3+4i, giving real (3 - 0) * 1
  // = 3 and imag (4 - 0) * 2 = 8. The axes are multiplied separately, not as a complex product,
  // and row 0 gives 0 because a1 is still 0.
  const itpp::cvec expected = clocked_io::values({cplx(0, 0), cplx(3, 8), cplx(12, 16)});
  EXPECT_EQ(b.proc(ceio({{1, 1}, {1, 1}, {1, 1}}), x)->get_cvec(), expected);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_complex(), cplx(12, 16));
}

TEST(Tedg, ErrorOfOneAxisPerMode) {
  const double nan = std::nan("");
  const struct {
    int mode;
    // Modes 1 and 2 need a2 and a0 of strictly opposite signs, so a zero or NaN end fails the sign
    // test and gives 0. In mode 2 the sign of a1 times the crossing's direction picks the sign of
    // quant: a2 = -1, a1 = -0.4, a0 = 2 gives -0.5.
    double quant, a2, a1, a0, error;
  } cases[] = {
      {0, 1.0, 1.5, -2.0, 0.5, 2.0},  // (a0 - a2) * a1
      {1, 1.0, -1, 0.4, 2, 0.4},      // rising crossing
      {1, 1.0, 1, 0.4, -2, -0.4},     // falling crossing
      {1, 1.0, 0, 0.4, 2, 0.0},       // an end at 0 is no crossing
      {1, 1.0, -1, 0.4, 0, 0.0},
      {1, 1.0, -1, 0.4, nan, 0.0},
      {1, 1.0, 1, 0.4, 2, 0.0},  // no sign change
      {2, 0.5, -1, 0.4, 2, 0.5},
      {2, 0.5, 1, 0.4, -2, -0.5},
      {2, 0.5, -1, -0.4, 2, -0.5},
      {2, 0.5, 1, -0.4, -2, 0.5},
      {2, 0.5, -1, 0.0, 2, 0.0},  // a zero middle sample on a crossing
      {2, 0.5, 0, 0.4, 2, 0.0},
      {2, -2.0, -1, 3.0, 2, -2.0},  // quant may be negative
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " a2 " + std::to_string(c.a2) + " a1 " +
                 std::to_string(c.a1) + " a0 " + std::to_string(c.a0));
    SIM::tedg_x m;
    m.set_mode(c.mode);
    m.set_quant(c.quant);
    // The axes are independent: the other one holds a constant positive level here.
    const cplx on_real = error_after(m, cplx(c.a2, 1), cplx(c.a1, 1), cplx(c.a0, 1));
    EXPECT_EQ(on_real.real(), c.error);
    EXPECT_EQ(on_real.imag(), 0.0);
    // A fresh block for the second axis, so the first run's history cannot leak into it.
    SIM::tedg_x n;
    n.set_mode(c.mode);
    n.set_quant(c.quant);
    const cplx on_imag = error_after(n, cplx(1, c.a2), cplx(1, c.a1), cplx(1, c.a0));
    EXPECT_EQ(on_imag, cplx(0, c.error));
  }
}

TEST(Tedg, ClocksShiftAndComputeIndependently) {
  block b(SCI_BLOCK_TEDG_X);
  b.set(SCI_OUTPUT, cplx(7, -7));
  // [0 0] and [1 0] keep the held output; [0 1] recomputes from the unchanged samples.
  const itpp::cvec x =
      clocked_io::values({cplx(1, 0), cplx(2, 0), cplx(9, 9), cplx(4, 0), cplx(9, 9), cplx(9, 9), cplx(6, 1)});
  const itpp::cvec y = b.proc(ceio({{1, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 1}}), x)->get_cvec();
  // Row 4 reads a2 = 1, a1 = 2, a0 = 4, because the 9+9i rows are never written: (4 - 1) * 2 = 6.
  // The last row writes before it reads: it pushes 6+1i, then computes real (6 - 2) * 4 = 16 and
  // imag (1 - 0) * 0 = 0.
  const cplx held(7, -7), first((4 - 1) * 2.0, 0), second((6 - 2) * 4.0, (1 - 0) * 0.0);
  const itpp::cvec expected = clocked_io::values({held, held, held, held, first, first, second});
  EXPECT_EQ(y, expected);

  // A new mode or level affects only later output clocks.
  b.set(SCI_MODE, 1);
  EXPECT_EQ(b.proc(ceio({{0, 0}}), itpp::cvec("0"))->get_cvec()(0), second);
}

TEST(Tedg, SettingsAndRefusals) {
  block b(SCI_BLOCK_TEDG_X);
  EXPECT_EQ(b.get(SCI_TYPE)->get_int(), SCI_BLOCK_TEDG_X);
  EXPECT_EQ(b.get(SCI_MODE)->get_int(), 0);
  EXPECT_EQ(b.get(SCI_QUANT)->get_double(), 1.0);
  // The level has no range check: negative, zero and huge values are all kept as given.
  for (double q : {-3.5, 0.0, 1e300}) {
    b.set(SCI_QUANT, q);
    EXPECT_EQ(b.get(SCI_QUANT)->get_double(), q);
  }
  for (int m = 0; m <= 2; ++m) {
    b.set(SCI_MODE, m);
    EXPECT_EQ(b.get(SCI_MODE)->get_int(), m);
  }
  // A refused mode throws with the bad value as info and leaves the mode as it was. That is 0 on
  // the fresh model and 2 on the block, the last value the loop above set.
  for (int bad : {3, -1}) {
    SIM::tedg_x m;
    try {
      m.set_mode(bad);
      ADD_FAILURE() << "mode " << bad << " accepted";
    } catch (const sim_exception& e) {
      EXPECT_STREQ(e.get_msg(), "tedg_x::set_mode - bad type");
      EXPECT_EQ(e.get_info(), bad);
    }
    EXPECT_EQ(m.get_mode(), 0);
    EXPECT_TRUE(clocked_io::is_crash(b.try_set(SCI_MODE, bad)));
    EXPECT_EQ(b.get(SCI_MODE)->get_int(), 2);
  }

  // Texts of unknown codes; every command is refused, the texts following the other blocks'.
  auto r = b.try_set(SCI_SIZE, 3);
  EXPECT_EQ(r.flag, 2);
  EXPECT_EQ(r.info, 0);
  EXPECT_EQ(r.text, "sci_tedg_x::set - unknown param");
  EXPECT_EQ(b.try_set(SCI_TYPE, 41).text, "sci_tedg_x::set - unknown param");
  r = b.try_get(SCI_SIZE);
  EXPECT_EQ(r.flag, 2);
  EXPECT_EQ(r.info, 0);
  EXPECT_EQ(r.text, "sci_tedg_x::get - unknown param");
  // SCI_RESET is refused like any other command, so the block offers no reset.
  for (int cmd : {int(SCI_RESET), 0, 7}) {
    r = b.try_exec(cmd);
    EXPECT_EQ(r.flag, 3);
    EXPECT_EQ(r.info, 0);
    EXPECT_EQ(r.text, "sci_tedg_x::exec - unknown command");
  }
  r = b.try_gen(itpp::bvec("1"));
  EXPECT_EQ(r.text, "sci_base::gen - should have been overriden");

  // Only complex samples and outputs.
  r = b.try_proc(ceio({{1, 1}}), itpp::vec("1"));
  EXPECT_EQ(r.flag, 2);
  EXPECT_EQ(r.text, "sci_var_vec::get_cvec() - cast not available");
  EXPECT_EQ(b.try_set(SCI_OUTPUT, 1.0).text, "sci_var_double::get_complex() - cast not available");
}

TEST(Tedg, ShapeErrorsLeaveTheBlockUnchanged) {
  const struct {
    int rows, cols, x_length;
    const char* text;
    // info carries the offending count, either the clock's column count or the sample vector's
    // length.
    int info;
  } cases[] = {{4, 3, 4, "tedg_x::process - ceio.cols() <> 2 ", 3},
               {4, 1, 4, "tedg_x::process - ceio.cols() <> 2 ", 1},
               {4, 2, 5, "tedg_x::process - x.lenght() <> ceio.rows() ", 5}};
  const itpp::bmat ce = ceio(test_host::random_bits(40, 1), test_host::random_bits(40, 2));
  const itpp::cvec x = test_host::random_cvec(40, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Both the model and its twin first run the same random stream, so they hold equal nonzero
    // history. An equal result after the refused call then shows that the failure changed no
    // state.
    SIM::tedg_x m, twin;
    m.process(ce, x);
    twin.process(ce, x);
    try {
      m.process(itpp::zeros_b(c.rows, c.cols), itpp::zeros_c(c.x_length));
      ADD_FAILURE() << "accepted";
    } catch (const sim_exception& e) {
      EXPECT_STREQ(e.get_msg(), c.text);
      EXPECT_EQ(e.get_info(), c.info);
    }
    EXPECT_EQ(m.process(ce, x), twin.process(ce, x));

    block b(SCI_BLOCK_TEDG_X);
    EXPECT_TRUE(clocked_io::is_crash(b.try_proc(itpp::zeros_b(c.rows, c.cols), itpp::zeros_c(c.x_length))));
  }
}

TEST(Tedg, OneCallEqualsAnySplitIntoCalls) {
  for (int mode = 0; mode <= 2; ++mode) {
    SCOPED_TRACE(mode);
    const int n = 80;
    // Both parts spread around 0: crossings occur on both axes.
    const itpp::cvec x = test_host::random_cvec(n, 10 + mode);
    const itpp::bmat ce = ceio(test_host::random_bits(n, 20 + mode, 0.7), test_host::random_bits(n, 30 + mode));
    block one(SCI_BLOCK_TEDG_X), many(SCI_BLOCK_TEDG_X);
    for (block* b : {&one, &many}) {
      b->set(SCI_MODE, mode);
      b->set(SCI_QUANT, 0.25);
    }
    const itpp::cvec y = one.proc(ce, x)->get_cvec();
    // The concatenated chunk outputs must equal the single call's, so the three-sample history and
    // the held output carry over between calls.
    EXPECT_EQ(y, clocked_io::run_in_chunks<itpp::cvec>(test_host::random_cuts(n, mode), [&](int a, int b) {
                return many.proc(clocked_io::rows(ce, a, b), clocked_io::rows(x, a, b))->get_cvec();
              }));
    EXPECT_EQ(one.get(SCI_OUTPUT)->get_complex(), many.get(SCI_OUTPUT)->get_complex());
  }
}
