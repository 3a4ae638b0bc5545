/*
 * Tests the two-clock upsampling FIR blocks, real and complex, both through the test host and
 * directly on the models. Each row of the clock matrix holds an input enable in column 0 and an
 * output enable in column 1. Only rows with the output enable run a filter step: they take x when
 * the input enable is on and a zero when it is off. Rows with only the input enable drop their
 * sample, and idle rows repeat the held output. The tests trace worked examples, compare against
 * the plain complex FIR on a zero-stuffed stream, and check refused shapes, missing taps,
 * parameter texts, reset, and identical results when a stream is cut into chunks.
 */
#include <complex>

#include <gtest/gtest.h>

#include "blocks/signal/fir_up.h"
#include "tests/blocks/signal/stream_checks.h"

using namespace stream_checks;
using test_host::block;
using cplx = std::complex<double>;

namespace {

// Input clock in column 0, output clock in column 1.
const itpp::bmat every_other_input("1 1; 0 1; 1 1; 0 1");

// Builds a model with two taps and a held output of 4.0, and requires process to throw exactly
// this text with info 0. It then checks that the held output and the two-entry delay line are
// untouched, so every shape check must run before any state changes.
template <class Model, class V>
void expect_refused(const itpp::bmat& ceio, const V& x, const char* text) {
  Model f;
  f.set_taps(V("1 2"));
  f.set_output(4.0);
  try {
    f.process(ceio, x);
    ADD_FAILURE() << "not refused";
  } catch (const sim_exception& e) {
    EXPECT_STREQ(e.get_msg(), text);
    EXPECT_EQ(e.get_info(), 0);
  }
  EXPECT_EQ(f.get_output(), 4.0);
  EXPECT_EQ(f.get_state(), V("0 0"));
}

}  // namespace

TEST(FirUp, WorkedExamples) {
  struct example {
    const char* name;
    itpp::vec taps, x;
    itpp::bmat ceio;
    itpp::vec out;
  };
  // Trace with taps 1 1 and every_other_input: row 1 takes 2 and gives 2. Row 2 has no input
  // enable, so a 0 enters and the output is 0 + 2 = 2; the 9s are never read. With taps 0.5 1 0.5,
  // the third row gives 0.5*4 + 1*0 + 0.5*2 = 3 and the fourth gives 4.
  const example cases[] = {
      {"sample and hold", "1 1", "2 9 5 9", every_other_input, "2 2 5 5"},
      {"linear interpolation", "0.5 1 0.5", "2 0 4 0", every_other_input, "1 2 3 4"},
      {"input-only row drops its sample", "1", "5 6", itpp::bmat("1 0; 0 1"), "0 0"},
      {"idle rows hold", "1", "5 6", itpp::bmat("1 1; 0 0"), "5 5"},
      {"a single row is filtered", "2", "3", itpp::bmat("1 1"), "6"},
  };
  for (const example& c : cases) {
    SCOPED_TRACE(c.name);
    block b(SCI_BLOCK_FIR_UP);
    b.set(SCI_TAPS, c.taps);
    EXPECT_EQ(flatten(*b.proc(c.ceio, c.x)), flatten(c.out));
  }
  // The dropped 5 never entered the delay line.
  block b(SCI_BLOCK_FIR_UP);
  // Same input-only row on a two-tap block. Had the 5 been shifted in, the delay line would not
  // read all zeros after the following zero-filling row.
  b.set(SCI_TAPS, itpp::vec("1 1"));
  b.proc(itpp::bmat("1 0; 0 1"), itpp::vec("5 6"));
  EXPECT_EQ(flatten(*b.get(SCI_STATE)), elements(2, 0.0));
}

TEST(FirUp, ComplexTwinFiltersTheZeroStuffedStream) {
  // fir_up_x on a clock pattern equals fir_x on the same stream with zeros stuffed in.
  const int n = 300;
  const itpp::bvec cei = test_host::random_bits(n, 31, 0.4), ceo = test_host::random_bits(n, 32, 0.7);
  const itpp::cvec x = test_host::random_cvec(n, 33), taps = test_host::random_cvec(7, 34);
  itpp::bmat ceio(n, 2);
  ceio.set_col(0, cei);
  ceio.set_col(1, ceo);
  itpp::cvec stuffed(n);
  // The stream holds x where the input clock is on and zero elsewhere; the plain block then runs
  // on the output clock alone.
  for (int i = 0; i < n; ++i) stuffed(i) = cei(i) == itpp::bin(1) ? x(i) : cplx(0, 0);
  block up(SCI_BLOCK_FIR_UP_X), plain(SCI_BLOCK_FIR_X);
  up.set(SCI_TAPS, taps);
  plain.set(SCI_TAPS, taps);
  // Outputs must match bit for bit and the delay lines must match afterwards, so zero stuffing is
  // the only difference between the two blocks.
  expect_bit_equal(flatten(*up.proc(ceio, x)), flatten(*plain.proc(ceo, stuffed)));
  EXPECT_EQ(flatten(*up.get(SCI_STATE)), flatten(*plain.get(SCI_STATE)));
}

TEST(FirUp, ClockShapeRefusals) {
  // A one-column clock with a mismatched length is refused for its columns, so the column check
  // comes before the length check.
  expect_refused<SIM::fir_up>(itpp::bmat("1; 1"), itpp::vec("1 2 3"), "fir_up::process - ceio.cols <> 2");
  expect_refused<SIM::fir_up>(itpp::bmat("1 1 1"), itpp::vec("1"), "fir_up::process - ceio.cols <> 2");
  // Four rows against three samples: the row count must equal x.size.
  expect_refused<SIM::fir_up>(itpp::bmat("1 1; 1 1; 1 1; 1 1"), itpp::vec("1 2 3"),
                              "fir_up::process - cei.size <> x.size");
  expect_refused<SIM::fir_up_x>(itpp::bmat("1 1 0"), itpp::cvec("1"), "fir_up_x::process - ceio.cols <> 2");
  expect_refused<SIM::fir_up_x>(itpp::bmat("1 1"), itpp::cvec("1 2"), "fir_up_x::process - cei.size <> x.size");

  // An empty clock (IT++ holds it as 0 x 0) with an empty input gives an empty result.
  block b(SCI_BLOCK_FIR_UP);
  // host_value::raw builds a 0-row, 2-column clock. With no rows no filter step runs, so the
  // untapped block answers with an empty result.
  EXPECT_TRUE(flatten(*b.proc(test_host::host_value::raw(VAR_BMAT, 0, 2, {}), itpp::vec(0))).empty());
  // A 0 x 2 matrix passes the column check but fails the length check against one sample.
  expect_refused<SIM::fir_up>(itpp::bmat(0, 2), itpp::vec("1"), "fir_up::process - cei.size <> x.size");
  // b was never given taps, so its first filtering row crashes the step.
  expect_crash(b.try_proc(itpp::bmat("1 1"), itpp::vec("1 2")), proc_crash);
}

TEST(FirUp, FilteringRowWithoutTapsIsRefused) {
  for (int type : {SCI_BLOCK_FIR_UP, SCI_BLOCK_FIR_UP_X}) {
    SCOPED_TRACE(type);
    block b(type);
    test_host::host_value x = type == SCI_BLOCK_FIR_UP ? test_host::host_value(itpp::vec("1 2 3"))
                                                       : test_host::host_value(itpp::cvec("1 2 3"));
    // Rows without the output clock need no taps.
    EXPECT_EQ(flatten(*b.proc(itpp::bmat("1 0; 0 0; 1 0"), x)), elements(3, 0.0));
    // A zero-filling row is a filter step too.
    expect_crash(b.try_proc(itpp::bmat("1 0; 0 0; 0 1"), x), proc_crash);
    // After the crash the block still reports size 0.
    EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 0);
  }
}

TEST(FirUp, ParametersAndTexts) {
  struct names {
    int type;
    const char *set, *get, *exec;
  };
  const names cases[] = {
      {SCI_BLOCK_FIR_UP, "sci_fir_up::set - unknown param", "sci_fir_up::get - unknown param",
       "sci_fir_up::exec - unknown command"},
      {SCI_BLOCK_FIR_UP_X, "sci_fir_up_x::set - unknown param", "sci_fir_up_x::get - unknown param",
       "sci_fir_up_x::exec - unknown command"},
  };
  for (const names& c : cases) {
    SCOPED_TRACE(c.type);
    block b(c.type);
    EXPECT_EQ(b.get(SCI_TYPE)->get_int(), c.type);
    // Setting SCI_SIZE is refused as an unknown parameter, although the block answers a get of it.
    EXPECT_EQ(b.try_set(SCI_SIZE, 2).text, c.set);
    EXPECT_EQ(b.try_get(SCI_PARAM_N).text, c.get);
    EXPECT_EQ(b.try_exec(SCI_SYNC).text, c.exec);
    EXPECT_EQ(b.try_gen(itpp::bvec("1")).text, "sci_base::gen - should have been overriden");
    // A vector is not a clock matrix: the conversion refuses it.
    EXPECT_EQ(b.try_proc(itpp::bvec("1 1"), itpp::vec("1 1")).text, "sci_var_bvec::get_bmat() - cast not available");
    // Both arguments bad: the clock enable is read first.
    EXPECT_EQ(b.try_proc(cplx(1, 0), true).text, "sci_var_complex::get_bmat() - cast not available");
  }
  // Reset clears the delay line and the held output, keeping the taps.
  block b(SCI_BLOCK_FIR_UP);
  b.set(SCI_TAPS, itpp::vec("1 1"));
  b.set(SCI_OUTPUT, 3.0);
  // Rows 0 0 and 1 0 run no filter step, so both outputs repeat the held 3.0.
  EXPECT_EQ(flatten(*b.proc(itpp::bmat("0 0; 1 0"), itpp::vec("1 2"))), elements(2, 3.0));
  // A filtering row moves 8 into the delay line and changes the held output, so the reset has
  // something to clear.
  b.proc(itpp::bmat("1 1"), itpp::vec("8"));
  b.exec(SCI_RESET);
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_double(), 0.0);
  EXPECT_EQ(flatten(*b.get(SCI_STATE)), elements(2, 0.0));
  EXPECT_EQ(flatten(*b.get(SCI_TAPS)), flatten(itpp::vec("1 1")));
}

TEST(FirUp, ChunkRule) {
  const int n = 400;
  itpp::bmat ceio(n, 2);
  // Both clock columns are random, from different seeds. expect_chunk_rule compares one
  // whole-stream call with calls on pieces, including the delay line and held output left behind.
  ceio.set_col(0, test_host::random_bits(n, 41, 0.5));
  ceio.set_col(1, test_host::random_bits(n, 42, 0.8));
  const itpp::vec x = test_host::random_vec(n, 43);
  const itpp::cvec xc = test_host::random_cvec(n, 44);
  expect_chunk_rule(
      SCI_BLOCK_FIR_UP, n, 45, [](block& b) { b.set(SCI_TAPS, test_host::random_vec(5, 46)); },
      [&](block& b, int from, int to) { return b.proc(slice_rows(ceio, from, to), slice(x, from, to)); },
      {SCI_STATE, SCI_OUTPUT});
  expect_chunk_rule(
      SCI_BLOCK_FIR_UP_X, n, 47, [](block& b) { b.set(SCI_TAPS, test_host::random_cvec(5, 48)); },
      [&](block& b, int from, int to) { return b.proc(slice_rows(ceio, from, to), slice(xc, from, to)); },
      {SCI_STATE, SCI_OUTPUT});
}
