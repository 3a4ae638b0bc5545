// A gen or proc argument may be read straight from the host's array instead of a copy. The
// results must be those of a copy, the host's arrays must come back as they were, and no host
// array may be freed, written or handed to another value. Built in both record layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "framework/guarded.h"
#include "tests/support/host.h"

using namespace SCI;
using namespace test_host;

namespace {

// Host memory with the elements placed at a chosen byte offset, so a record can point at an
// array aligned for its elements or not.
class host_array {
 public:
  host_array(std::size_t bytes, std::size_t offset) : storage_(bytes + offset + 16, 0xA5), offset_(offset) {}
  void* data() { return storage_.data() + offset_; }
  bool holds(const void* p) const {
    auto* b = static_cast<const unsigned char*>(p);
    return b >= storage_.data() && b < storage_.data() + storage_.size();
  }
  std::vector<unsigned char> snapshot() const { return storage_; }

 private:
  std::vector<unsigned char> storage_;
  std::size_t offset_;
};

void point(var_struct& r, void* re, [[maybe_unused]] void* im = nullptr) {
#if defined(TANDREL_LAYOUT_SCILAB)
  r.data_re = re;
  r.data_im = static_cast<double*>(im);
#else
  r.data = re;
#endif
}

// A second placement of the host arrays, misaligned for every element wider than a byte: a C
// caller may hand over any byte address.
constexpr std::size_t other_offset = 1;

// One call's argument: its host arrays and the record over them.
struct argument {
  host_array re, im;
  var_struct rec{};

  // Real numbers (one array in both layouts).
  argument(int code, int rows, int cols, const std::vector<double>& x, std::size_t offset)
      : re(sizeof(double) * x.size(), offset), im(0, 0) {
    std::memcpy(re.data(), x.data(), sizeof(double) * x.size());
    shape(code, rows, cols);
  }
  // Complex numbers: split in the Scilab-family layout, interleaved in the Python one.
  argument(int code, int rows, const std::vector<std::complex<double>>& x, std::size_t offset)
      : argument(x, rows, 1, offset) {
    shape(code, rows, 1);
  }
  // A complex matrix given row after row, placed in the layout's order (column-major in the
  // Scilab-family layout, row-major in the Python one).
  argument(const std::vector<std::complex<double>>& x, int rows, int cols, std::size_t offset)
      : re(sizeof(std::complex<double>) * x.size(), offset), im(sizeof(double) * x.size(), offset) {
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) {
        const std::complex<double> z = x[static_cast<std::size_t>(i) * cols + j];
#if defined(TANDREL_LAYOUT_SCILAB)
        const std::size_t k = static_cast<std::size_t>(i) + static_cast<std::size_t>(rows) * j;
        double r = z.real(), im_part = z.imag();
        std::memcpy(static_cast<char*>(re.data()) + sizeof(double) * k, &r, sizeof r);
        std::memcpy(static_cast<char*>(im.data()) + sizeof(double) * k, &im_part, sizeof im_part);
#else
        const std::size_t k = static_cast<std::size_t>(i) * cols + j;
        std::memcpy(static_cast<char*>(re.data()) + sizeof(z) * k, &z, sizeof z);
#endif
      }
    shape(VAR_CMAT, rows, cols);
  }
  // Bits: 32-bit integers in the Scilab-family layout, bytes in the Python one.
  explicit argument(const std::vector<int>& bits, std::size_t offset = 0)
      : re(sizeof(std::int32_t) * bits.size(), offset), im(0, 0) {
    for (std::size_t k = 0; k < bits.size(); ++k) {
#if defined(TANDREL_LAYOUT_SCILAB)
      std::int32_t b = bits[k];
      std::memcpy(static_cast<char*>(re.data()) + sizeof b * k, &b, sizeof b);
#else
      static_cast<unsigned char*>(re.data())[k] = static_cast<unsigned char>(bits[k]);
#endif
    }
    shape(VAR_BVEC, static_cast<int>(bits.size()), 1);
  }

  void shape(int code, int rows, int cols) {
    rec.sci_type = code;
    rec.rows = rows;
    rec.cols = cols;
    point(rec, re.data(), code == VAR_CVEC || code == VAR_CMAT ? im.data() : nullptr);
  }
  bool holds(const void* p) const { return re.holds(p) || im.holds(p); }
};

// Copies a result into host buffers and deletes it, as a host adapter does.
std::unique_ptr<sci_var> take(var_struct y) {
  EXPECT_NE(y.p_var, nullptr);
  return fetch(y);
}

// Storage that values made after the call get: none of it may be a host array of the call.
void expect_no_value_reuses(const argument& a, int elements) {
  std::vector<sci_var*> made;
  std::vector<double> zeros(static_cast<std::size_t>(elements), 0.0);
  for (int k = 0; k < 8; ++k) {
    var_struct r{};
    r.sci_type = VAR_VEC;
    r.rows = elements;
    r.cols = 1;
    point(r, zeros.data());
    made.push_back(create_var(&r));
    EXPECT_FALSE(a.holds(dynamic_cast<sci_var_vec&>(*made.back()).value._data()));
  }
  for (sci_var* v : made) release_var(v);
}

TEST(LentArgument, ResultsAndHostArraysAsWithACopy) {
  const std::vector<double> x = {0.25, -1.5, 3.0, 1e300, -0.0};
  // Aligned arrays may be lent, misaligned ones are copied: both give the same.
  for (std::size_t offset : {std::size_t(0), other_offset}) {
    SCOPED_TRACE("offset " + std::to_string(offset));
    block amp(SCI_BLOCK_AMP);
    amp.set(SCI_GAIN, 2.0);
    amp.set(SCI_OFFSET, 0.5);
    argument ce(std::vector<int>{1, 1, 0, 1, 1}, offset), in(VAR_VEC, 5, 1, x, offset);
    auto ce_before = ce.re.snapshot(), in_before = in.re.snapshot();
    clear_error_flag();
    auto y = take(sci_if_proc(amp.handle(), &ce.rec, &in.rec));
    ASSERT_EQ(last_report().flag, 0);
    // gain * x + offset where clocked; the third clock is off, so the second output holds.
    EXPECT_EQ(y->get_vec(), itpp::vec("1.0 -2.5 -2.5 2e300 0.5"));
    EXPECT_EQ(ce.re.snapshot(), ce_before);
    EXPECT_EQ(in.re.snapshot(), in_before);
    expect_no_value_reuses(in, 5);
    expect_no_value_reuses(ce, 5);

    // Complex samples: lent in the Python layout, recombined from two arrays in the other.
    block amp_x(SCI_BLOCK_AMP_X);
    amp_x.set(SCI_GAIN, std::complex<double>(0.0, 1.0));
    argument cx(VAR_CVEC, 2, {{1.0, 2.0}, {-3.0, 0.5}}, offset);
    argument ce2(std::vector<int>{1, 1}, offset);
    auto yx = take(sci_if_proc(amp_x.handle(), &ce2.rec, &cx.rec));
    EXPECT_EQ(yx->get_cvec(), itpp::cvec("-2+1i -0.5-3i"));

    // A one-row matrix is one run in both layouts: the mixer's product of its two columns.
    block mix(SCI_BLOCK_MIX);
    argument row(VAR_MAT, 1, 2, {3.0, -0.5}, offset);
    argument ce1(std::vector<int>{1}, offset);
    auto ym = take(sci_if_proc(mix.handle(), &ce1.rec, &row.rec));
    EXPECT_EQ(ym->get_vec(), itpp::vec("-1.5"));
  }
}

// OFDM rows of two carriers and a one-sample prefix, worked out by hand: the inverse transform
// of (a, b) is ((a + b) / 2, (a - b) / 2); the modulator multiplies it by the normalisation
// sqrt(4/3) and by its scale sqrt(3)/sqrt(2) and puts the last sample in front. The
// demodulator transforms the two samples after the prefix, (s0 + s1, s0 - s1), divides by
// the normalisation and multiplies by sqrt(2)/sqrt(3). A matrix of several rows and columns
// is the case the Python layout reads where it lies and returns in its own row order.
TEST(LentArgument, OfdmRowsAsWorkedOut) {
  using cplx = std::complex<double>;
  const double norm = std::sqrt(2.0 * 2.0 / 3.0), mod_scale = std::sqrt(3.0) / std::sqrt(2.0),
               dem_scale = std::sqrt(2.0) / std::sqrt(3.0);
  auto modulated = [&](cplx f) { return ((f * 0.5) * norm) * mod_scale; };
  auto demodulated = [&](cplx f) { return (f / norm) * dem_scale; };
  const std::vector<cplx> carriers = {{1, 2}, {3, -1}, {0.5, 0}, {0, -4}, {2, 0}, {2, 0}};
  // Rows (1+2i, 3-1i), (0.5, -4i), (2, 2); the second clock is off, so its row holds the first's.
  const cplx first_even = modulated({4, 1}), first_odd = modulated({-2, 3});
  const cplx third_even = modulated({4, 0}), third_odd = modulated({0, 0});
  itpp::cmat symbols(3, 3);
  for (int i : {0, 1}) {
    symbols(i, 0) = first_odd;
    symbols(i, 1) = first_even;
    symbols(i, 2) = first_odd;
  }
  symbols(2, 0) = third_odd;
  symbols(2, 1) = third_even;
  symbols(2, 2) = third_odd;
  itpp::cmat back(3, 2);
  for (int i = 0; i < 3; ++i) {
    back(i, 0) = demodulated(symbols(i, 1) + symbols(i, 2));
    back(i, 1) = demodulated(symbols(i, 1) - symbols(i, 2));
  }

  for (std::size_t offset : {std::size_t(0), other_offset}) {
    SCOPED_TRACE("offset " + std::to_string(offset));
    block mod(SCI_BLOCK_COFDM_MOD), dem(SCI_BLOCK_COFDM_DEM);
    for (block* b : {&mod, &dem}) {
      b->set(SCI_COFDM_CP, 1);
      b->set(SCI_COFDM_NFFT, 2);
    }
    argument ce(std::vector<int>{1, 0, 1}, offset), x(carriers, 3, 2, offset);
    auto ce_before = ce.re.snapshot(), x_before = x.re.snapshot();
#if defined(TANDREL_LAYOUT_PYTHON)
    // The case this test is for: the aligned host rows are read where they lie.
    EXPECT_EQ(std::unique_ptr<sci_var>(create_argument_var(&x.rec))->is_lent(), offset == 0);
#endif
    auto y = take(sci_if_proc(mod.handle(), &ce.rec, &x.rec));
    ASSERT_EQ(last_report().flag, 0);
    EXPECT_EQ(y->get_cmat(), symbols);
    EXPECT_EQ(x.re.snapshot(), x_before);
    EXPECT_EQ(ce.re.snapshot(), ce_before);
    expect_no_value_reuses(x, 6);
    // The block keeps the third row as its stored input and its symbol as the held output.
    EXPECT_EQ(mod.get(SCI_COFDM_CARRIERS)->get_cvec(), itpp::cvec("2 2"));
    EXPECT_EQ(mod.get(SCI_OUTPUT)->get_cvec(), symbols.get_row(2));

    std::vector<cplx> rows;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) rows.push_back(symbols(i, j));
    argument all(std::vector<int>{1, 1, 1}, offset), s(rows, 3, 3, offset);
    auto c = take(sci_if_proc(dem.handle(), &all.rec, &s.rec));
    ASSERT_EQ(last_report().flag, 0);
    EXPECT_EQ(c->get_cmat(), back);
    EXPECT_EQ(dem.get(SCI_OUTPUT)->get_cvec(), back.get_row(2));
  }
}

// The arrays of one call are read in place, later calls bring other arrays: each result is
// that of its own call's samples, never of an array a former call lent.
TEST(LentArgument, EachCallReadsItsOwnArrays) {
  block amp(SCI_BLOCK_AMP);
  amp.set(SCI_GAIN, -1.0);
  for (int call = 0; call < 4; ++call) {
    std::vector<double> x = {double(call), double(call) + 0.5, double(call) * 3.0};
    argument ce(std::vector<int>{1, 1, 1}), in(VAR_VEC, 3, 1, x, 0);
    auto y = take(sci_if_proc(amp.handle(), &ce.rec, &in.rec));
    EXPECT_EQ(y->get_vec(), itpp::vec(std::vector<double>{-x[0], -x[1], -x[2]}.data(), 3)) << "call " << call;
  }
}

// A bit other than 0 or 1 in a clock enable fails as it does for a copied one, lent or not,
// and the block is not reached.
TEST(LentArgument, BadBitsFailAsForACopy) {
  std::string printed[2];
  report reports[2];
  int run = 0;
  for (std::size_t offset : {std::size_t(0), other_offset}) {
    block amp(SCI_BLOCK_AMP);
    amp.set(SCI_OUTPUT, 7.0);
    argument ce(std::vector<int>{1, 2, 1}, offset), in(VAR_VEC, 3, 1, {1.0, 2.0, 3.0}, offset);
    clear_error_flag();
    var_struct y{};
    printed[run] = capture_stdout([&] { y = sci_if_proc(amp.handle(), &ce.rec, &in.rec); });
    reports[run++] = last_report();
    EXPECT_EQ(y.p_var, nullptr);
    EXPECT_EQ(amp.get(SCI_OUTPUT)->get_double(), 7.0);
  }
  EXPECT_EQ(reports[0].flag, 5);
  EXPECT_EQ(printed[0], printed[1]);
  EXPECT_EQ(reports[0].text, reports[1].text);
  EXPECT_EQ(reports[0].info, reports[1].info);
}

}  // namespace

namespace {

// Bits are checked element by element whatever path the argument takes: a record whose only
// wrong elements differ from 0 and 1 in one binary digit, with no 1 beside them, is refused
// like any other, copied or lent.
TEST(LentArgument, EveryBitIsCheckedOnBothPaths) {
  const std::vector<std::vector<int>> records = {{2}, {0, 2, 0}, {2, 2, 2, 2}, {0, 0, 3}, {1, 0, 4}};
  for (const auto& bits : records)
    for (bool lent : {false, true}) {
      argument a(bits);
      EXPECT_THROW(delete (lent ? create_argument_var(&a.rec) : create_var(&a.rec)), itpp_error)
          << (lent ? "argument" : "copy") << " of " << bits.size() << " bits starting " << bits[0];
    }
}

}  // namespace

namespace {

std::string refusal(const std::function<sci_var*()>& make) {
  try {
    delete make();
  } catch (const sci_exception& e) {
    return std::string(e.get_msg()) + ":" + std::to_string(e.get_info());
  }
  return "accepted";
}

// The argument path refuses every record create_var refuses, with the same report, before it
// would read the host's array: sizes past the element count, arrays missing.
TEST(LentArgument, RefusesWhatACopyRefuses) {
  double elements[4] = {1, 2, 3, 4};
  struct bad_record {
    const char* name;
    int code, rows, cols;
    bool with_data, with_imaginary;
    const char* expected;
  } cases[] = {
      {"vec past the count", VAR_VEC, 2, 1073741824, true, true, "create_var - bad size:0"},
      {"mat past the count", VAR_MAT, 65536, 65536, true, true, "create_var - bad size:0"},
      {"negative rows", VAR_IVEC, -2, 3, true, true, "create_var - bad size:-2"},
      {"no data", VAR_VEC, 4, 1, false, false, "create_var - null data:0"},
      {"no data, bits", VAR_BMAT, 2, 2, false, false, "create_var - null data:0"},
#if defined(TANDREL_LAYOUT_SCILAB)
      {"no imaginary part", VAR_CVEC, 4, 1, true, false, "create_var - null data:0"},
      {"no imaginary part, matrix", VAR_CMAT, 2, 2, true, false, "create_var - null data:0"},
#endif
  };
  for (const bad_record& c : cases) {
    var_struct r{};
    r.sci_type = c.code;
    r.rows = c.rows;
    r.cols = c.cols;
    point(r, c.with_data ? elements : nullptr, c.with_imaginary ? elements : nullptr);
    EXPECT_EQ(refusal([&] { return create_var(&r); }), c.expected) << c.name;
    EXPECT_EQ(refusal([&] { return create_argument_var(&r); }), c.expected) << c.name;
  }
}

// An argument without elements has the shape a copy of it has, whatever pointer the host
// gives with it (a numpy array without elements still has one).
TEST(LentArgument, EmptyArgumentsKeepTheirCopiedShape) {
  double elements[4] = {1, 2, 3, 4};
  for (int code : {VAR_VEC, VAR_MAT, VAR_CVEC, VAR_CMAT, VAR_IVEC, VAR_IMAT, VAR_BVEC, VAR_BMAT})
    for (auto [rows, cols] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{3, 0}}) {
      var_struct r{};
      r.sci_type = code;
      r.rows = rows;
      r.cols = cols;
      point(r, elements, elements);
      std::unique_ptr<sci_var> copy(create_var(&r)), argument(create_argument_var(&r));
      EXPECT_EQ(argument->get_rows(), copy->get_rows()) << code << " " << rows << "x" << cols;
      EXPECT_EQ(argument->get_cols(), copy->get_cols()) << code << " " << rows << "x" << cols;
      EXPECT_FALSE(argument->is_lent()) << code;
    }
}

}  // namespace
