// The rules the block reference states for every block ("How to read a section"), applied to
// every block type and streaming operation from one table: a rule false for one block fails
// here, and a block that keeps a rule its own way is listed as the reference lists it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/runnable.h"

using namespace test_host;

namespace {

using row = std::vector<std::uint64_t>;

// A result as rows of element bit patterns (re, im per element); an empty result has no rows
// whatever its column count, so pieces of a stream join without reshaping.
std::vector<row> rows_of(const seen_value& v) {
  std::vector<row> rows(static_cast<std::size_t>(v.rows));
  for (int i = 0; i < v.rows; ++i)
    for (int j = 0; j < v.cols; ++j) {
      const std::size_t k = 2 * (static_cast<std::size_t>(j) * v.rows + i);  // stored column by column
      rows[i].push_back(v.bits[k]);
      rows[i].push_back(v.bits[k + 1]);
    }
  return rows;
}

std::unique_ptr<SCI::sci_var> as_value(host_value h) { return std::unique_ptr<SCI::sci_var>(create_var(h.record())); }

// Rows [from, to) of a and b, each element (row i, column j) taken from b where use_b says so,
// from a otherwise.
using chooser = std::function<bool(int, int)>;
template <class T>
itpp::Vec<T> pick(const itpp::Vec<T>& a, const itpp::Vec<T>& b, int from, int to, const chooser& use_b) {
  itpp::Vec<T> r(to - from);
  for (int i = from; i < to; ++i) r(i - from) = use_b(i, 0) ? b(i) : a(i);
  return r;
}
template <class T>
itpp::Mat<T> pick(const itpp::Mat<T>& a, const itpp::Mat<T>& b, int from, int to, const chooser& use_b) {
  itpp::Mat<T> r(to - from, a.cols());
  for (int i = from; i < to; ++i)
    for (int j = 0; j < a.cols(); ++j) r(i - from, j) = use_b(i, j) ? b(i, j) : a(i, j);
  return r;
}

host_value pick_rows(const host_value& a, const host_value& b, int from, int to, const chooser& use_b) {
  const auto va = as_value(a), vb = as_value(b);
  switch (va->get_type()) {
    case VAR_VEC: return pick(va->get_vec(), vb->get_vec(), from, to, use_b);
    case VAR_CVEC: return pick(va->get_cvec(), vb->get_cvec(), from, to, use_b);
    case VAR_IVEC: return pick(va->get_ivec(), vb->get_ivec(), from, to, use_b);
    case VAR_BVEC: return pick(va->get_bvec(), vb->get_bvec(), from, to, use_b);
    case VAR_MAT: return pick(va->get_mat(), vb->get_mat(), from, to, use_b);
    case VAR_CMAT: return pick(va->get_cmat(), vb->get_cmat(), from, to, use_b);
    case VAR_IMAT: return pick(va->get_imat(), vb->get_imat(), from, to, use_b);
    case VAR_BMAT: return pick(va->get_bmat(), vb->get_bmat(), from, to, use_b);
  }
  throw std::logic_error("no rows in a scalar");
}
host_value rows_between(const host_value& v, int from, int to) {
  return pick_rows(v, v, from, to, [](int, int) { return false; });
}

// A chunk's clock enable as (input clock, output clock) per row; one column gives both.
struct clock_row {
  bool in, out;
};
std::vector<clock_row> clock_rows(const runnable& r, const host_value& ce) {
  std::vector<clock_row> rows;
  const auto v = as_value(ce);
  if (r.two_clocks) {
    const itpp::bmat m = v->get_bmat();
    for (int i = 0; i < m.rows(); ++i) rows.push_back({m(i, 0) == itpp::bin(1), m(i, 1) == itpp::bin(1)});
  } else {
    const itpp::bvec c = v->get_bvec();
    for (int i = 0; i < c.size(); ++i) rows.push_back({c(i) == itpp::bin(1), c(i) == itpp::bin(1)});
  }
  return rows;
}

report call(block& b, const runnable& r, const host_value& ce, const host_value& x, std::unique_ptr<SCI::sci_var>* out) {
  report rep{};
  capture_stdout([&] { rep = r.op == stream_op::gen ? b.try_gen(ce, out) : b.try_proc(ce, x, out); });
  return rep;
}

// What the probes read; a refused probe prints its report line, which is no finding here.
std::vector<seen_value> state(block& b, const runnable& r) {
  std::vector<seen_value> v;
  capture_stdout([&] { v = probe(b, r); });
  return v;
}

const char* const kProcCrash = "sci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) CRASHED !!!";

class GeneralRule : public ::testing::TestWithParam<runnable> {};

// One result element or row per clock-enable row, and for a processing block one x element
// or row per clock-enable row: two-column blocks take one per row too, not one per input clock.
TEST_P(GeneralRule, OneXAndOneResultRowPerClockEnableRow) {
  const runnable& r = GetParam();
  for (int n : {1, 5, 9}) {
    SCOPED_TRACE(n);
    block b(r.type);
    r.setup(b);
    std::unique_ptr<SCI::sci_var> y;
    const host_value ce = clocks(r, n, 40u + n);
    ASSERT_EQ(call(b, r, ce, r.input(n, 50u + n), &y).flag, 0);
    EXPECT_EQ(y->get_type(), r.result_type);
    EXPECT_EQ(y->get_rows(), n);
    if (r.op == stream_op::gen) continue;

    int input_clocks = 0;
    for (const clock_row& c : clock_rows(r, ce)) input_clocks += c.in;
    std::vector<int> wrong = {n - 1, n + 1};
    if (r.two_clocks && input_clocks != n) wrong.push_back(input_clocks);
    for (int rows : wrong) {
      SCOPED_TRACE("x of " + std::to_string(rows) + " rows");
      // Some probes compute afresh and hold what they compute: compare with a twin, not a snapshot.
      block fresh(r.type), twin(r.type);
      r.setup(fresh);
      r.setup(twin);
      const report rep = call(fresh, r, ce, r.input(rows, 60u + n), nullptr);
      EXPECT_EQ(rep.flag, -1);
      EXPECT_EQ(rep.text, kProcCrash);
      EXPECT_EQ(state(fresh, r), state(twin, r));
    }
  }
}

// The elements of x a block does not read: those of rows without an input clock. The
// sample-rate converters' rows are [sample, t]: the t of a row is read on its output clock.
chooser unread(const runnable& r, const std::vector<clock_row>& rows) {
  const bool t_column = r.type == SCI_BLOCK_SRC || r.type == SCI_BLOCK_SRC_X;
  return [t_column, &rows](int i, int j) { return t_column && j == 1 ? !rows[i].out : !rows[i].in; };
}

// x on a row without an input clock is present but unused: other values there change nothing.
class ProcessingRule : public GeneralRule {};

TEST_P(ProcessingRule, XWithoutAnInputClockIsNotRead) {
  const runnable& r = GetParam();
  const int n = 24;
  const host_value ce = clocks(r, n, 7);
  const std::vector<clock_row> rows = clock_rows(r, ce);
  const host_value x = r.input(n, 8);
  const host_value other = pick_rows(x, r.input(n, 9), 0, n, unread(r, rows));
  block a(r.type), b(r.type);
  r.setup(a);
  r.setup(b);
  std::unique_ptr<SCI::sci_var> ya, yb;
  ASSERT_EQ(call(a, r, ce, x, &ya).flag, 0);
  ASSERT_EQ(call(b, r, ce, other, &yb).flag, 0);
  EXPECT_EQ(seen(*ya), seen(*yb));
  EXPECT_EQ(state(a, r), state(b, r));
}

// Where the clock enable is 0 (two columns: the output column) a block repeats its held
// output, kept between calls. The counter outputs 0 there; casdec_x repeats its column 0 and
// its column 1 is its output clock, 0.
TEST_P(GeneralRule, HeldOutputWhereTheOutputClockIsZero) {
  const runnable& r = GetParam();
  block b(r.type);
  r.setup(b);
  std::unique_ptr<SCI::sci_var> first, second;
  ASSERT_EQ(stream(b, r, 6, 70, &first).flag, 0);
  const host_value ce = clocks(r, 20, 71);
  ASSERT_EQ(call(b, r, ce, r.input(20, 72), &second).flag, 0);

  std::vector<row> held = rows_of(seen(*first));
  ASSERT_FALSE(held.empty());
  const std::vector<row> y = rows_of(seen(*second));
  const std::vector<clock_row> clocks_of_rows = clock_rows(r, ce);
  int disabled = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const row& last = i == 0 ? held.back() : y[i - 1];
    if (clocks_of_rows[i].out) continue;
    ++disabled;
    row expected = last;
    if (r.type == SCI_BLOCK_COUNTER) expected = {0, 0};
    if (r.type == SCI_BLOCK_CASDEC_X) expected[2] = expected[3] = 0;  // the output clock, 0+0j
    EXPECT_EQ(y[i], expected) << "row " << i;
  }
  EXPECT_GT(disabled, 0);
}

// A stream cut into chunks anywhere, also into empty ones, gives the same output as one call
// and leaves the block as one call does.
TEST_P(GeneralRule, ChunkedStreamEqualsOneCall) {
  const runnable& r = GetParam();
  const int n = 30;
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const host_value ce = clocks(r, n, 80 + seed), x = r.input(n, 90 + seed);
    block whole(r.type), chunked(r.type);
    r.setup(whole);
    r.setup(chunked);
    std::unique_ptr<SCI::sci_var> y;
    ASSERT_EQ(call(whole, r, ce, x, &y).flag, 0);
    const seen_value one = seen(*y);

    std::vector<row> pieces;
    const std::vector<int> cuts = random_cuts(n, seed);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      std::unique_ptr<SCI::sci_var> part;
      const host_value piece_x = r.op == stream_op::gen ? x : rows_between(x, cuts[k], cuts[k + 1]);
      ASSERT_EQ(call(chunked, r, rows_between(ce, cuts[k], cuts[k + 1]), piece_x, &part).flag, 0)
          << "chunk [" << cuts[k] << ", " << cuts[k + 1] << ")";
      EXPECT_EQ(part->get_type(), one.type);
      for (row& p : rows_of(seen(*part))) pieces.push_back(std::move(p));
    }
    const std::vector<row> all = rows_of(one);
    ASSERT_EQ(pieces.size(), all.size());
    if (r.random) continue;  // the noise blocks share one generator: equal in shape only
    EXPECT_EQ(pieces, all);
    EXPECT_EQ(state(chunked, r), state(whole, r));
  }
}

// A value's elements row by row.
flat_value elements_of(const host_value& v) { return flatten(*as_value(v)); }

// What one call on a freshly set-up block shows: the report, or the result and the probes.
std::string outcome_of(const runnable& r, const host_value& ce, const host_value& x) {
  block b(r.type);
  r.setup(b);
  std::unique_ptr<SCI::sci_var> y;
  std::ostringstream o;
  const report rep = call(b, r, ce, x, &y);
  o << "flag " << rep.flag;
  if (rep.flag != 0) o << ", info " << rep.info << ", \"" << rep.text << "\"";
  // The noise blocks share one generator: equal in kind and shape only.
  else if (r.random) o << ", type " << y->get_type() << ", " << y->get_rows() << "x" << y->get_cols();
  else o << ", " << seen(*y) << " " << ::testing::PrintToString(rows_of(seen(*y))) << "; " << ::testing::PrintToString(state(b, r));
  return o.str();
}

// Elements m, each mapped by f, as a value of the given code: a vector of all elements in row
// order, or a rows x cols matrix of them.
host_value value_of(int code, const flat_value& m, int rows, int cols,
                    const std::function<std::complex<double>(std::complex<double>)>& f = nullptr) {
  std::vector<std::complex<double>> all;
  for (const std::complex<double>& z : m.elems) all.push_back(f ? f(z) : z);
  return host_value::of_elements(code, rows, cols, all);
}

std::complex<double> away_from_zero(std::complex<double> z) { return z.real() + (z.real() < 0 ? -0.9 : 0.9); }
std::complex<double> real_bit(std::complex<double> z) { return z.real() == 1 ? 1.9 : -0.4; }
std::complex<double> one(std::complex<double>) { return 1.0; }

// The clock enable and x read through the conversions of "Value kinds": another shape of the
// same kind, reals for integers (truncated toward zero) and for bits (truncated, then 0 or 1),
// integers 0 and 1 for bits, and nothing else.
TEST_P(GeneralRule, ClockEnableAndXReadAsValueKindsSays) {
  const runnable& r = GetParam();
  const int n = 12;
  const host_value ce = clocks(r, n, 5), x = r.input(n, 6);
  auto outcome = [&](const host_value& c, const host_value& v) { return outcome_of(r, c, v); };
  const std::string expected = outcome(ce, x);
  const char* const crash = r.op == stream_op::gen ? "sci_if_gen::sci_gen(p_sci_base, p_sci_var_ce) CRASHED !!!" : kProcCrash;

  struct form {
    std::string what;
    host_value ce, x;
  };
  std::vector<form> same, refused, bad_bits;
  // The clock enable: bits as integers or reals.
  const flat_value c = elements_of(ce);
  const int ce_shape = r.two_clocks ? 2 : 1;
  same.push_back({"clocks as integers", value_of(VAR_INT + ce_shape, c, c.rows, c.cols), x});
  same.push_back({"clocks as reals 1.9 and -0.4", value_of(VAR_DOUBLE + ce_shape, c, c.rows, c.cols, real_bit), x});
  for (auto [family, bit] : {std::pair<int, double>{VAR_INT, 2.0}, {VAR_INT, -1.0}, {VAR_DOUBLE, 2.0}, {VAR_DOUBLE, -1.5}}) {
    const host_value spoiled =
        value_of(family + ce_shape, c, c.rows, c.cols, [&, k = 0](std::complex<double> z) mutable { return k++ == 0 ? bit : z; });
    bad_bits.push_back({"a clock of " + std::to_string(bit), spoiled, x});
  }
  refused.push_back({"clocks as complex values", value_of(VAR_COMPLEX + ce_shape, c, c.rows, c.cols), x});

  if (r.op == stream_op::proc) {
    const int code = host_value(x).record()->sci_type, family = code & ~3;
    const bool matrix = code % 4 == 2;
    const flat_value m = elements_of(x);
    auto as = [&](int f, const std::function<std::complex<double>(std::complex<double>)>& map = nullptr) {
      return value_of(f + (matrix ? 2 : 1), m, m.rows, m.cols, map);
    };
    if (!matrix) {
      same.push_back({"x as a 1 x N matrix", ce, value_of(family + 2, m, 1, n)});
      same.push_back({"x as an N x 1 matrix", ce, value_of(family + 2, m, n, 1)});
    }
    if (family == VAR_INT) same.push_back({"x as reals, truncated", ce, as(VAR_DOUBLE, away_from_zero)});
    if (family == VAR_BOOL) {
      same.push_back({"x bits as integers", ce, as(VAR_INT)});
      same.push_back({"x bits as reals 1.9 and -0.4", ce, as(VAR_DOUBLE, real_bit)});
    }
    if (family == VAR_DOUBLE) refused.push_back({"x as integers", ce, as(VAR_INT, [](std::complex<double> z) { return std::trunc(z.real()); })});
    if (family == VAR_COMPLEX) {
      refused.push_back({"x as reals", ce, as(VAR_DOUBLE)});
      refused.push_back({"x as integers", ce, as(VAR_INT)});
    } else {
      refused.push_back({"x as complex values", ce, as(VAR_COMPLEX)});
    }
    if (family != VAR_BOOL) refused.push_back({"x as booleans", ce, as(VAR_BOOL, one)});
    // Nothing grows: a vector is no matrix.
    if (matrix) refused.push_back({"x as a vector", ce, value_of(family + 1, m, 0, 0)});
  }
  for (const form& f : same) EXPECT_EQ(outcome(f.ce, f.x), expected) << f.what;
  // Bits that are not 0 or 1 once truncated: refused before anything changes.
  for (const form& f : bad_bits) {
    block b(r.type), twin(r.type);
    r.setup(b);
    r.setup(twin);
    const report rep = call(b, r, f.ce, f.x, nullptr);
    EXPECT_EQ(rep.flag, -1) << f.what;
    EXPECT_EQ(rep.info, -1) << f.what;
    EXPECT_EQ(rep.text, crash) << f.what;
    if (!r.random) {
      EXPECT_EQ(state(b, r), state(twin, r)) << f.what;
    }
  }
  for (const form& f : refused) {
    block b(r.type);
    r.setup(b);
    const report rep = call(b, r, f.ce, f.x, nullptr);
    EXPECT_EQ(rep.flag, 2) << f.what;
    EXPECT_EQ(rep.info, 0) << f.what;
    EXPECT_NE(rep.text.find("cast not available"), std::string::npos) << f.what << ": " << rep.text;
  }
}

std::vector<runnable> processing_types() {
  std::vector<runnable> p;
  for (const runnable& r : runnable_types())
    if (r.op == stream_op::proc) p.push_back(r);
  return p;
}

// The blocks that read x as bits convert all of it before they look at the clock: a bit that
// is not 0 or 1 refuses the call even on a row without an input clock, and nothing changes.
// Every other processing block leaves such a row unread. The set is found over every type.
TEST(GeneralRuleException, OnlyTheBitBlocksRefuseABadBitOnARowWithoutAnInputClock) {
  const std::set<std::string> bit_blocks = {"lsr", "bert", "bin2int", "binbuff_proc"};
  std::set<std::string> refusing;
  for (const runnable& r : processing_types()) {
    SCOPED_TRACE(r.name);
    const int n = 24;
    const host_value ce = clocks(r, n, 11), x = r.input(n, 12);
    const std::vector<clock_row> rows = clock_rows(r, ce);
    int unread_rows = 0;
    for (const clock_row& c : rows) unread_rows += !c.in;
    ASSERT_GT(unread_rows, 0);
    const int code = host_value(x).record()->sci_type, family = code & ~3, shape = code % 4;
    const flat_value m = elements_of(x);
    // A bit 2 as an integer and as a real; other kinds carry a 2 of their own.
    std::vector<int> families = {family};
    if (family == VAR_BOOL) families = {VAR_INT, VAR_DOUBLE};
    const std::string expected = outcome_of(r, ce, x);
    int verdicts = 0;
    for (int f : families) {
      const host_value as_f = value_of(f + shape, m, m.rows, m.cols);
      const host_value all_twos = value_of(f + shape, m, m.rows, m.cols, [](std::complex<double>) { return 2.0; });
      const host_value twos = pick_rows(as_f, all_twos, 0, n, unread(r, rows));
      block b(r.type), twin(r.type);
      r.setup(b);
      r.setup(twin);
      const report rep = call(b, r, ce, twos, nullptr);
      if (rep.flag == 0) {
        EXPECT_EQ(outcome_of(r, ce, twos), expected) << "family " << f;
        continue;
      }
      ++verdicts;
      refusing.insert(r.name);
      EXPECT_EQ(rep.flag, -1) << "family " << f;
      EXPECT_EQ(rep.info, -1) << "family " << f;
      EXPECT_EQ(rep.text, kProcCrash) << "family " << f;
      EXPECT_EQ(state(b, r), state(twin, r)) << "family " << f;
    }
    EXPECT_TRUE(verdicts == 0 || verdicts == static_cast<int>(families.size())) << "an integer 2 and a real 2.0 differ";
  }
  EXPECT_EQ(refusing, bit_blocks);
}

// Before an order is set casdec_x has no cells and holds nothing: every row, disabled or not,
// is the new input beside its clock enable, and nothing is kept from one call to the next.
TEST(GeneralRuleException, CasdecWithoutAnOrderReturnsEachInputBesideItsClock) {
  block d(SCI_BLOCK_CASDEC_X);
  struct chunk {
    itpp::bvec ce;
    itpp::cvec x;
  };
  const std::vector<chunk> chunks = {{itpp::bvec("1 0"), itpp::cvec("1+1i 2+2i")},
                                     {random_bits(9, 21), random_cvec(9, 22)},
                                     {itpp::bvec("0 0 1"), random_cvec(3, 23)}};
  for (const chunk& c : chunks) {
    ASSERT_GT(c.ce.size() - itpp::sum(itpp::to_ivec(c.ce)), 0) << "a disabled row shows the fault";
    itpp::cmat rows(c.ce.size(), 2);
    for (int i = 0; i < c.ce.size(); ++i) {
      rows(i, 0) = c.x(i);
      rows(i, 1) = c.ce(i) == itpp::bin(1) ? 1.0 : 0.0;
    }
    std::unique_ptr<SCI::sci_var> y;
    report rep{};
    capture_stdout([&] { rep = d.try_proc(c.ce, c.x, &y); });
    ASSERT_EQ(rep.flag, 0) << rep.text;
    EXPECT_EQ(seen(*y), seen(*as_value(rows))) << c.ce;
  }
}

// Rows without columns are no rows: an empty matrix is 0 x 0, so two blocks return none for a
// chunk of clocks. cofdm_sel has no selection yet; cofdm_map after an NFFT of 0 holds a row of
// no carriers, which its disabled clocks repeat (an enabled clock is refused there).
TEST(GeneralRuleException, RowsWithoutColumnsComeBackAsNoRows) {
  const auto nothing = [](block&) {};
  const auto no_carriers = [](block& b) { b.set(SCI_COFDM_NFFT, 0); };
  const itpp::cmat carriers = itpp::zeros_c(3, 256);
  const itpp::imat symbols = itpp::zeros_i(3, 256);
  struct form {
    std::string what;
    int type;
    std::function<void(block&)> setup;
    itpp::bvec ce;
    host_value x;
    bool refused;
  };
  const std::vector<form> forms = {
      {"cofdm_sel without a selection, clocks enabled", SCI_BLOCK_COFDM_SEL, nothing, itpp::bvec("1 1 1"), carriers, false},
      {"cofdm_sel without a selection, clocks mixed", SCI_BLOCK_COFDM_SEL, nothing, itpp::bvec("0 1 0"), carriers, false},
      {"cofdm_map at NFFT 0, clocks disabled", SCI_BLOCK_COFDM_MAP, no_carriers, itpp::bvec("0 0 0"), symbols, false},
      {"cofdm_map at NFFT 0, a clock enabled", SCI_BLOCK_COFDM_MAP, no_carriers, itpp::bvec("0 1 0"), symbols, true},
  };
  for (const form& f : forms) {
    block b(f.type);
    f.setup(b);
    std::unique_ptr<SCI::sci_var> y;
    report rep{};
    capture_stdout([&] { rep = b.try_proc(f.ce, f.x, &y); });
    if (f.refused) {
      EXPECT_EQ(rep.flag, -1) << f.what;
      EXPECT_EQ(rep.text, kProcCrash) << f.what;
      continue;
    }
    ASSERT_EQ(rep.flag, 0) << f.what << ": " << rep.text;
    EXPECT_EQ(y->get_type(), VAR_CMAT) << f.what;
    EXPECT_EQ(y->get_rows(), 0) << f.what;
    EXPECT_EQ(y->get_cols(), 0) << f.what;
  }
}

std::string name_of(const ::testing::TestParamInfo<runnable>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(AllTypes, GeneralRule, ::testing::ValuesIn(runnable_types()), name_of);
INSTANTIATE_TEST_SUITE_P(AllTypes, ProcessingRule, ::testing::ValuesIn(processing_types()), name_of);

}  // namespace
