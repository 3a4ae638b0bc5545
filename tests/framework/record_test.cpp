// Built twice: once per record layout.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/record.h"
#include "tests/support/host.h"

using namespace SCI;
using test_host::host_value;

namespace {

std::unique_ptr<sci_var> from(var_struct s) { return std::unique_ptr<sci_var>(create_var(&s)); }
std::unique_ptr<sci_var> argument(var_struct s) { return std::unique_ptr<sci_var>(create_argument_var(&s)); }

// A complex matrix as a value stored row after row (its transpose in column order).
sci_var* by_rows(const itpp::cmat& m) {
  auto* v = new sci_var_cmat_rows;
  v->value = m.transpose();
  return v;
}

#if defined(TANDREL_LAYOUT_SCILAB)
var_struct real_record(int code, int rows, int cols, double* data) { return {data, nullptr, rows, cols, code, nullptr}; }
#else
var_struct real_record(int code, int rows, int cols, double* data) { return {data, rows, cols, code, nullptr}; }
#endif

TEST(Record, ScalarCodeReadsElementZeroWhateverTheShape) {
  double data[12] = {7.5, 1, 2};
  auto v = from(real_record(VAR_DOUBLE, 3, 4, data));
  EXPECT_EQ(v->get_type(), VAR_DOUBLE);
  EXPECT_EQ(v->get_double(), 7.5);
}

TEST(Record, VectorCodeTakesEveryElementInStorageOrder) {
  double data[6] = {1, 2, 3, 4, 5, 6};
  auto v = from(real_record(VAR_VEC, 2, 3, data));
  EXPECT_EQ(v->get_vec(), itpp::vec("1 2 3 4 5 6"));
}

TEST(Record, MatrixCodeFollowsTheLayout) {
  double data[6] = {1, 2, 3, 4, 5, 6};
  auto v = from(real_record(VAR_MAT, 2, 3, data));
#if defined(TANDREL_LAYOUT_SCILAB)
  EXPECT_EQ(v->get_mat(), itpp::mat("1 3 5; 2 4 6"));  // column-major
#else
  EXPECT_EQ(v->get_mat(), itpp::mat("1 2 3; 4 5 6"));  // row-major
#endif
}

TEST(Record, ComplexMatrixResultPositions) {
  itpp::cmat m(2, 2);
  m(0, 0) = {1, -1};
  m(1, 0) = {2, -2};
  m(0, 1) = {3, -3};
  m(1, 1) = {4, -4};
  var_struct r = var_to_struct(new_cmat(m));
  EXPECT_EQ(r.sci_type, VAR_CMAT);
  EXPECT_EQ(r.rows, 2);
  EXPECT_EQ(r.cols, 2);
#if defined(TANDREL_LAYOUT_SCILAB)
  double re[4] = {}, im[4] = {};
  r.data_re = re;
  r.data_im = im;
  pop(&r);
  EXPECT_EQ(re[2], 3);  // element (0,1)
  EXPECT_EQ(im[2], -3);
  EXPECT_EQ(re[1], 2);  // element (1,0)
#else
  double bytes[8] = {};
  r.data = bytes;
  pop(&r);
  EXPECT_EQ(bytes[2], 3);  // element (0,1) at bytes 16 ... 31
  EXPECT_EQ(bytes[3], -3);
  EXPECT_EQ(bytes[4], 2);  // element (1,0)
#endif
  delete r.p_var;
}

TEST(Record, BooleanElements) {
  auto scalar = from(*host_value::raw(VAR_BOOL, 1, 1, {5}).record());
  EXPECT_TRUE(scalar->get_bool());

  auto bits = from(*host_value::raw(VAR_BVEC, 1, 3, {1, 0, 1}).record());
  EXPECT_EQ(bits->get_bvec(), itpp::bvec("1 0 1"));

  // A bit other than 0 or 1 is refused by the bit conversion; the sanitizer run shows
  // nothing of the partly filled value is left behind.
  host_value bad = host_value::raw(VAR_BVEC, 1, 3, {1, 0, 2});
  EXPECT_THROW(create_var(bad.record()), itpp_error);
  host_value bad_matrix = host_value::raw(VAR_BMAT, 2, 2, {1, 0, 0, 3});
  EXPECT_THROW(create_var(bad_matrix.record()), itpp_error);
}

TEST(Record, BooleanResultsAreWrittenAsHostBooleans) {
  var_struct r = var_to_struct(new_bvec(itpp::bvec("1 0 1")));
#if defined(TANDREL_LAYOUT_SCILAB)
  std::int32_t out[3] = {7, 7, 7};
  r.data_re = out;
#else
  unsigned char out[3] = {7, 7, 7};
  r.data = out;
#endif
  pop(&r);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 1);
  delete r.p_var;
}

TEST(Record, VectorResultsAreColumns) {
  var_struct r = var_to_struct(new_ivec(itpp::ivec("4 3 2 1")));
  EXPECT_EQ(r.rows, 4);
  EXPECT_EQ(r.cols, 1);
  std::int32_t out[5] = {0, 0, 0, 0, 99};
#if defined(TANDREL_LAYOUT_SCILAB)
  r.data_re = out;
#else
  r.data = out;
#endif
  pop(&r);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[3], 1);
  EXPECT_EQ(out[4], 99);  // nothing past the value's own elements
  delete r.p_var;

  var_struct empty = var_to_struct(new_vec(itpp::vec()));
  EXPECT_EQ(empty.rows, 0);
  EXPECT_EQ(empty.cols, 1);
  pop(&empty);  // no buffer needed for no elements
  delete empty.p_var;
}

TEST(Record, UnknownCodes) {
  double data[1] = {1};
  var_struct seven = real_record(7, 1, 1, data);
  try {
    create_var(&seven);
    FAIL() << "code 7 accepted";
  } catch (const sci_exception& e) {
    EXPECT_STREQ(e.get_msg(), "create_var - unknown type");
    EXPECT_EQ(e.get_info(), 7);
  }
  var_struct zero{};
  try {
    pop(&zero);
    FAIL() << "all-zero record copied";
  } catch (const sci_exception& e) {
    EXPECT_STREQ(e.get_msg(), "pop(p_s_v) - unknown type");
    EXPECT_EQ(e.get_info(), 0);
  }
}

// Records come from outside: shapes and buffers that would make the copy read memory the
// host never gave are refused before anything is allocated.
TEST(Record, UnsafeInputRecordsAreRefused) {
  double data[4] = {1, 2, 3, 4};
  struct bad_case {
    var_struct record;
    const char* msg;
    int info;
  } cases[] = {
      {real_record(VAR_VEC, -1, 2, data), "create_var - bad size", -1},
      {real_record(VAR_MAT, 2, -3, data), "create_var - bad size", -3},
      {real_record(VAR_VEC, 65536, 65536, data), "create_var - bad size", 0},
      {real_record(VAR_VEC, 2, 2, nullptr), "create_var - null data", 0},
      {real_record(VAR_DOUBLE, 1, 1, nullptr), "create_var - null data", 0},
  };
  for (auto& c : cases) {
    try {
      create_var(&c.record);
      ADD_FAILURE() << "accepted rows " << c.record.rows << " cols " << c.record.cols;
    } catch (const sci_exception& e) {
      EXPECT_STREQ(e.get_msg(), c.msg);
      EXPECT_EQ(e.get_info(), c.info);
    }
  }
  // An empty vector needs no buffer.
  auto empty = from(real_record(VAR_VEC, 0, 3, nullptr));
  EXPECT_EQ(empty->get_rows(), 0);
}

TEST(Record, ValuesRoundTripThroughTheLayout) {
  itpp::cmat c(2, 3);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) c(i, j) = {double(i), double(j) - 0.5};
  host_value h(c);
  auto back = from(*h.record());
  EXPECT_EQ(back->get_cmat(), c);

  host_value ints(itpp::imat("1 -2 3; -4 5 -6"));
  EXPECT_EQ(from(*ints.record())->get_imat(), itpp::imat("1 -2 3; -4 5 -6"));
  host_value bools(itpp::bmat("1 0; 0 1; 1 1"));
  EXPECT_EQ(from(*bools.record())->get_bmat(), itpp::bmat("1 0; 0 1; 1 1"));
}

// ---- element positions, written from the layout's rule rather than read back from the code

// Where element (i, j) of a rows x cols matrix lies in the host buffer.
std::size_t position(int i, int j, int rows, int cols) {
#if defined(TANDREL_LAYOUT_SCILAB)
  (void)cols;
  return static_cast<std::size_t>(i) + static_cast<std::size_t>(rows) * j;  // column-major
#else
  (void)rows;
  return static_cast<std::size_t>(i) * cols + j;  // row-major
#endif
}

// Host buffers of one element kind, each element distinct, a sentinel after the last.
struct host_buffers {
  static constexpr int kSentinel = 99;
  std::vector<double> re, im;
  std::vector<std::int32_t> ints;
  std::vector<unsigned char> bytes;

  explicit host_buffers(std::size_t n)
      : re(2 * n + 2, kSentinel), im(n + 1, kSentinel), ints(n + 1, kSentinel), bytes(n + 1, kSentinel) {}

  // A record of code over these buffers, in the build's layout.
  var_struct record(int code, int rows, int cols) {
    void* data = re.data();
    if (code >= VAR_INT && code <= VAR_IMAT) data = ints.data();
#if defined(TANDREL_LAYOUT_SCILAB)
    if (code >= VAR_BOOL) data = ints.data();
    return {data, im.data(), rows, cols, code, nullptr};
#else
    if (code >= VAR_BOOL) data = bytes.data();
    return {data, rows, cols, code, nullptr};
#endif
  }
  void put_complex(std::size_t k, std::complex<double> z) {
#if defined(TANDREL_LAYOUT_SCILAB)
    re[k] = z.real();
    im[k] = z.imag();
#else
    re[2 * k] = z.real();
    re[2 * k + 1] = z.imag();
#endif
  }
  std::complex<double> complex_at(std::size_t k) const {
#if defined(TANDREL_LAYOUT_SCILAB)
    return {re[k], im[k]};
#else
    return {re[2 * k], re[2 * k + 1]};
#endif
  }
  void put_bit(std::size_t k, int b) {
#if defined(TANDREL_LAYOUT_SCILAB)
    ints[k] = b;
#else
    bytes[k] = static_cast<unsigned char>(b);
#endif
  }
  int bit_at(std::size_t k) const {
#if defined(TANDREL_LAYOUT_SCILAB)
    return ints[k];
#else
    return bytes[k];
#endif
  }
  // The element just past n elements of the code's kind is untouched.
  bool untouched_after(int code, std::size_t n) const {
    if (code >= VAR_COMPLEX && code <= VAR_CMAT) {
#if defined(TANDREL_LAYOUT_SCILAB)
      return re[n] == kSentinel && im[n] == kSentinel;
#else
      return re[2 * n] == kSentinel;
#endif
    }
    if (code >= VAR_BOOL) return bit_at(n) == kSentinel;
    if (code >= VAR_INT) return ints[n] == kSentinel;
    return re[n] == kSentinel;
  }
};

// What an adapter does with a result: describe it, point the record at host buffers, pop,
// delete the value. Returns the description.
var_struct pop_into(sci_var* value, host_buffers& out) {
  var_struct r = var_to_struct(value);
  var_struct host = out.record(r.sci_type, r.rows, r.cols);
#if defined(TANDREL_LAYOUT_SCILAB)
  r.data_re = host.data_re;
  r.data_im = host.data_im;
#else
  r.data = host.data;
#endif
  pop(&r);
  delete r.p_var;
  r.p_var = nullptr;
  return r;
}

// A result value of one column and what the host buffers must hold after it is copied out.
struct column_result {
  sci_var* value;
  std::function<bool(const host_buffers&)> holds;
};

// Copies each result into host buffers of n elements: n x 1, the elements the case names, and
// nothing written past them.
template <std::size_t N>
void expect_column_results(column_result (&outs)[N], int n) {
  for (auto& o : outs) {
    host_buffers out(n);
    var_struct r = pop_into(o.value, out);
    EXPECT_EQ(r.rows, n);
    EXPECT_EQ(r.cols, 1);
    EXPECT_TRUE(o.holds(out)) << "code " << r.sci_type;
    EXPECT_TRUE(out.untouched_after(r.sci_type, n)) << "code " << r.sci_type;
  }
}

double real_element(int i, int j) { return 10 * i + j + 0.25; }
int int_element(int i, int j) { return -(10 * i + j) - 1; }
std::complex<double> complex_element(int i, int j) { return {10.0 * i + j, -(10.0 * i + j) - 0.5}; }
int bit_element(int i, int j) { return (i == 0 && j == 0) || (i + 2 * j) % 3 == 1; }

// Every matrix kind, in and out, over shapes that tell a transpose from a run of storage.
TEST(Record, MatrixElementsLieWhereTheLayoutPutsThem) {
  const int shapes[][2] = {{2, 3}, {3, 2}, {1, 4}, {4, 1}, {1, 1}};
  for (const auto& shape : shapes) {
    const int rows = shape[0], cols = shape[1];
    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
    host_buffers in(n);
    itpp::mat m(rows, cols);
    itpp::imat im(rows, cols);
    itpp::cmat cm(rows, cols);
    itpp::bmat bm(rows, cols);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) {
        std::size_t k = position(i, j, rows, cols);
        in.re[k] = real_element(i, j);
        in.ints[k] = int_element(i, j);
        m(i, j) = real_element(i, j);
        im(i, j) = int_element(i, j);
        cm(i, j) = complex_element(i, j);
        bm(i, j) = bit_element(i, j);
      }
    EXPECT_EQ(from(in.record(VAR_MAT, rows, cols))->get_mat(), m);
    EXPECT_EQ(from(in.record(VAR_IMAT, rows, cols))->get_imat(), im);
    host_buffers cin(n), bin(n);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) {
        cin.put_complex(position(i, j, rows, cols), complex_element(i, j));
        bin.put_bit(position(i, j, rows, cols), bit_element(i, j));
      }
    EXPECT_EQ(from(cin.record(VAR_CMAT, rows, cols))->get_cmat(), cm);
    EXPECT_EQ(from(bin.record(VAR_BMAT, rows, cols))->get_bmat(), bm);
    // A call's arguments, which may be read where they lie, hold the same matrices.
    EXPECT_EQ(argument(in.record(VAR_MAT, rows, cols))->get_mat(), m);
    EXPECT_EQ(argument(in.record(VAR_IMAT, rows, cols))->get_imat(), im);
    EXPECT_EQ(argument(cin.record(VAR_CMAT, rows, cols))->get_cmat(), cm);
    EXPECT_EQ(argument(bin.record(VAR_BMAT, rows, cols))->get_bmat(), bm);

    struct {
      int code;
      sci_var* value;
      std::function<bool(const host_buffers&, std::size_t, int, int)> holds;
    } outs[] = {
        {VAR_MAT, new_mat(m), [](const host_buffers& h, std::size_t k, int i, int j) { return h.re[k] == real_element(i, j); }},
        {VAR_IMAT, new_imat(im), [](const host_buffers& h, std::size_t k, int i, int j) { return h.ints[k] == int_element(i, j); }},
        {VAR_CMAT, new_cmat(cm),
         [](const host_buffers& h, std::size_t k, int i, int j) { return h.complex_at(k) == complex_element(i, j); }},
        {VAR_CMAT, by_rows(cm),
         [](const host_buffers& h, std::size_t k, int i, int j) { return h.complex_at(k) == complex_element(i, j); }},
        {VAR_BMAT, new_bmat(bm), [](const host_buffers& h, std::size_t k, int i, int j) { return h.bit_at(k) == bit_element(i, j); }},
    };
    for (auto& o : outs) {
      host_buffers out(n);
      var_struct r = pop_into(o.value, out);
      EXPECT_EQ(r.sci_type, o.code);
      EXPECT_EQ(r.rows, rows);
      EXPECT_EQ(r.cols, cols);
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
          EXPECT_TRUE(o.holds(out, position(i, j, rows, cols), i, j)) << "code " << o.code << " (" << i << "," << j << ")";
      EXPECT_TRUE(out.untouched_after(o.code, n)) << "code " << o.code;
    }
  }
}

// Vector codes take rows x cols elements in storage order, whatever the shape; vector
// results are written in order, as many as the value holds.
TEST(Record, VectorElementsInStorageOrder) {
  host_buffers in(6), bits(6);  // the Scilab layout keeps integers and bits alike
  for (int k = 0; k < 6; ++k) {
    in.ints[k] = 3 - k;
    in.put_complex(k, {double(k), -double(k) - 1});
    bits.put_bit(k, k % 3 == 0);
  }
  EXPECT_EQ(from(in.record(VAR_IVEC, 2, 3))->get_ivec(), itpp::ivec("3 2 1 0 -1 -2"));
  EXPECT_EQ(from(in.record(VAR_CVEC, 3, 2))->get_cvec(), itpp::cvec("0-1i 1-2i 2-3i 3-4i 4-5i 5-6i"));
  EXPECT_EQ(from(bits.record(VAR_BVEC, 2, 3))->get_bvec(), itpp::bvec("1 0 0 1 0 0"));
  // A call's arguments, which may be read where they lie, take every element too, in any shape.
  for (auto [rows, cols] : {std::pair{2, 3}, std::pair{1, 6}, std::pair{6, 1}}) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
    EXPECT_EQ(argument(in.record(VAR_IVEC, rows, cols))->get_ivec(), itpp::ivec("3 2 1 0 -1 -2"));
    EXPECT_EQ(argument(in.record(VAR_CVEC, rows, cols))->get_cvec(), itpp::cvec("0-1i 1-2i 2-3i 3-4i 4-5i 5-6i"));
    EXPECT_EQ(argument(bits.record(VAR_BVEC, rows, cols))->get_bvec(), itpp::bvec("1 0 0 1 0 0"));
  }

  column_result outs[] = {
      {new_vec(itpp::vec("1.5 -2 3")), [](const host_buffers& h) { return h.re[0] == 1.5 && h.re[1] == -2 && h.re[2] == 3; }},
      {new_cvec(itpp::cvec("1+2i 3-4i 5")),
       [](const host_buffers& h) {
         return h.complex_at(0) == std::complex<double>(1, 2) && h.complex_at(1) == std::complex<double>(3, -4) &&
                h.complex_at(2) == std::complex<double>(5, 0);
       }},
      {new_bvec(itpp::bvec("0 1 1")), [](const host_buffers& h) { return h.bit_at(0) == 0 && h.bit_at(1) == 1 && h.bit_at(2) == 1; }},
  };
  expect_column_results(outs, 3);
}

// Scalars: element 0 in, element 0 out, a boolean as 1 or 0 of the host's boolean width.
TEST(Record, ScalarElements) {
  host_buffers in(1);
  in.re[0] = -3.75;
  in.ints[0] = -123456;
  EXPECT_EQ(from(in.record(VAR_DOUBLE, 0, 0))->get_double(), -3.75);
  EXPECT_EQ(from(in.record(VAR_INT, 5, 5))->get_int(), -123456);
  host_buffers z(1);
  z.put_complex(0, {2.5, -7});
  EXPECT_EQ(from(z.record(VAR_COMPLEX, 1, 1))->get_complex(), std::complex<double>(2.5, -7));

  // Any non-zero boolean reads as true; 256 has a zero low byte, so the whole integer counts.
  struct {
    int element;
    bool expected;
  } bools[] = {{0, false}, {1, true}, {5, true},
#if defined(TANDREL_LAYOUT_SCILAB)
               {256, true}, {-1, true}
#else
               {255, true}
#endif
  };
  for (auto& b : bools) {
    host_buffers h(1);
    h.put_bit(0, b.element);
    EXPECT_EQ(from(h.record(VAR_BOOL, 1, 1))->get_bool(), b.expected) << b.element;
  }

  column_result outs[] = {
      {new_double(-0.125), [](const host_buffers& h) { return h.re[0] == -0.125; }},
      {new_int(-77), [](const host_buffers& h) { return h.ints[0] == -77; }},
      {new_complex({1.5, -2.5}), [](const host_buffers& h) { return h.complex_at(0) == std::complex<double>(1.5, -2.5); }},
      {new_bool(true), [](const host_buffers& h) { return h.bit_at(0) == 1; }},
      {new_bool(false), [](const host_buffers& h) { return h.bit_at(0) == 0; }},
  };
  expect_column_results(outs, 1);
}

// A bit element must be 0 or 1 as a whole host integer (or unsigned byte): a value that
// would pass when cut to fewer bits, or read as signed, is still refused.
TEST(Record, BitElementsOtherThanZeroOrOneAreRefused) {
#if defined(TANDREL_LAYOUT_SCILAB)
  const int bad[] = {2, -1, 256, 257};
#else
  const int bad[] = {2, 255, 129};
#endif
  for (int code : {VAR_BVEC, VAR_BMAT})
    for (int b : bad)
      for (std::size_t at : {0u, 3u}) {
        host_buffers h(4);
        for (std::size_t k = 0; k < 4; ++k) h.put_bit(k, k == at ? b : 1);
        var_struct r = h.record(code, 2, 2);
        EXPECT_THROW(delete create_var(&r), itpp_error) << "code " << code << " element " << b << " at " << at;
      }
}

// Buffers the copy would need but the record lacks, and sizes at the edge of the 32-bit range.
TEST(Record, RecordsWithoutTheNeededBuffers) {
  auto message = [](var_struct r, bool result) -> std::string {
    try {
      if (result)
        pop(&r);
      else
        delete create_var(&r);
    } catch (const sci_exception& e) {
      return std::string(e.get_msg()) + ":" + std::to_string(e.get_info());
    }
    return "accepted";
  };
  // rows x cols of exactly INT_MAX elements is a size; the missing buffer is what fails.
  EXPECT_EQ(message(real_record(VAR_VEC, 1, INT_MAX, nullptr), false), "create_var - null data:0");
  EXPECT_EQ(message(real_record(VAR_VEC, 2, 1073741824, nullptr), false), "create_var - bad size:0");
  // Every array code checks its shape and needs no buffer when empty; every scalar code
  // reads element 0, so it needs a buffer whatever the shape says.
  for (int code : {VAR_VEC, VAR_MAT, VAR_CVEC, VAR_CMAT, VAR_IVEC, VAR_IMAT, VAR_BVEC, VAR_BMAT}) {
    EXPECT_EQ(message(real_record(code, 0, -1, nullptr), false), "create_var - bad size:-1") << code;
    EXPECT_EQ(message(real_record(code, -2, 3, nullptr), false), "create_var - bad size:-2") << code;
    EXPECT_EQ(message(real_record(code, 3, 0, nullptr), false), "accepted") << code;
    EXPECT_EQ(message(real_record(code, 2, 1, nullptr), false), "create_var - null data:0") << code;
  }
  for (int code : {VAR_DOUBLE, VAR_COMPLEX, VAR_INT, VAR_BOOL})
    EXPECT_EQ(message(real_record(code, 0, 0, nullptr), false), "create_var - null data:0") << code;

  // Results: a value with elements needs the buffer it is written to; one without none.
  [[maybe_unused]] double re[2] = {0, 0};
  struct {
    const char* name;
    sci_var* value;
    const char* expected;
  } results[] = {
      {"cvec of 1", new_cvec(itpp::cvec("1+1i")), "pop(p_s_v) - null data:0"},
      {"mat 1x2", new_mat(itpp::mat("1 2")), "pop(p_s_v) - null data:0"},
      {"complex", new_complex({1, 1}), "pop(p_s_v) - null data:0"},
      {"empty mat", new_mat(itpp::mat(0, 0)), "accepted"},
      {"empty cmat", new_cmat(itpp::cmat(0, 0)), "accepted"},
  };
  for (auto& r : results) {
    var_struct result = var_to_struct(r.value);
    EXPECT_EQ(message(result, true), r.expected) << r.name;
#if defined(TANDREL_LAYOUT_SCILAB)
    // A complex value needs both arrays; a real one only data_re.
    if (r.value->get_type() >= VAR_COMPLEX && r.value->get_type() <= VAR_CMAT) {
      result.data_re = re;
      EXPECT_EQ(message(result, true), r.expected) << r.name << " without data_im";
      EXPECT_EQ(re[0], 0) << r.name;
    }
#endif
    delete r.value;
  }
#if defined(TANDREL_LAYOUT_SCILAB)
  for (int code : {VAR_COMPLEX, VAR_CVEC, VAR_CMAT}) {
    var_struct complex_in{re, nullptr, 1, 1, code, nullptr};
    EXPECT_EQ(message(complex_in, false), "create_var - null data:0") << code;
  }
#endif

  // An unknown code writes no element.
  sci_var* d = new_vec(itpp::vec("5 6"));
  double out[2] = {0, 0};
  var_struct bad = real_record(19, 2, 1, out);
  bad.p_var = d;
  EXPECT_EQ(message(bad, true), "pop(p_s_v) - unknown type:19");
  EXPECT_EQ(out[0], 0);
  delete d;
}

// ---- host arrays at any byte address: a C caller may hand over one that is not aligned for
// its elements, and every element must still be read and written as it lies.

#if defined(TANDREL_LAYOUT_SCILAB)
constexpr std::size_t host_bool_size = sizeof(std::int32_t);
constexpr bool split_complex = true;  // real and imaginary parts in two arrays
#else
constexpr std::size_t host_bool_size = 1;
constexpr bool split_complex = false;
#endif

// Bytes at a chosen offset from an address aligned for every element kind.
class placed_bytes {
 public:
  placed_bytes(std::size_t size, std::size_t offset) : storage_(size / sizeof(double) + 2, 0.0), offset_(offset), size_(size) {}
  void* data() { return reinterpret_cast<unsigned char*>(storage_.data()) + offset_; }
  std::vector<unsigned char> bytes() const {
    auto* p = reinterpret_cast<const unsigned char*>(storage_.data()) + offset_;
    return {p, p + size_};
  }

 private:
  std::vector<double> storage_;
  std::size_t offset_, size_;
};

// A record of rows x cols elements of code, given in storage order, whose arrays lie at offset.
struct placed_record {
  static bool complex(int code) { return code >= VAR_COMPLEX && code <= VAR_CMAT; }
  static std::size_t element_size(int code) {
    if (code >= VAR_BOOL) return host_bool_size;
    if (code >= VAR_INT) return sizeof(std::int32_t);
    return complex(code) && !split_complex ? 2 * sizeof(double) : sizeof(double);
  }

  placed_record(int code, int rows, int cols, const std::vector<std::complex<double>>& elements, std::size_t offset)
      : n(code == VAR_DOUBLE || code == VAR_COMPLEX || code == VAR_INT || code == VAR_BOOL
              ? 1
              : static_cast<std::size_t>(rows) * cols),
        re(element_size(code) * n, offset),
        // The imaginary array of the Scilab layout, misaligned differently from the real one.
        im(split_complex && complex(code) ? sizeof(double) * n : 0, offset == 0 ? 0 : offset + 2) {
    for (std::size_t k = 0; k < elements.size(); ++k) put(code, k, elements[k]);
    rec.sci_type = code;
    rec.rows = rows;
    rec.cols = cols;
#if defined(TANDREL_LAYOUT_SCILAB)
    rec.data_re = re.data();
    rec.data_im = complex(code) ? static_cast<double*>(im.data()) : nullptr;
#else
    rec.data = re.data();
#endif
  }
  // The host's bytes of every element, the imaginary array last.
  std::vector<unsigned char> bytes() const {
    std::vector<unsigned char> b = re.bytes(), i = im.bytes();
    b.insert(b.end(), i.begin(), i.end());
    return b;
  }

  std::size_t n;
  placed_bytes re, im;
  var_struct rec{};

 private:
  template <class T>
  static void put_bytes(void* base, std::size_t at, T v) {
    std::memcpy(static_cast<unsigned char*>(base) + at, &v, sizeof v);
  }
  void put(int code, std::size_t k, std::complex<double> z) {
    const std::size_t at = element_size(code) * k;
    if (code >= VAR_BOOL && host_bool_size == 1)
      put_bytes(re.data(), at, static_cast<unsigned char>(z.real()));
    else if (code >= VAR_INT)
      put_bytes(re.data(), at, static_cast<std::int32_t>(z.real()));
    else if (!complex(code))
      put_bytes(re.data(), at, z.real());
    else if (split_complex) {
      put_bytes(re.data(), at, z.real());
      put_bytes(im.data(), at, z.imag());
    } else {
      put_bytes(re.data(), at, z.real());
      put_bytes(re.data(), at + sizeof(double), z.imag());
    }
  }
};

// The host bytes that copying v out through the guarded layer writes into arrays at offset.
std::vector<unsigned char> copied_out(sci_var& v, std::size_t offset) {
  placed_record out(v.get_type(), v.get_rows(), v.get_cols(), {}, offset);
  var_struct r = out.rec;
  r.p_var = &v;
  test_host::clear_error_flag();
  sci_if_copy_var(&r);
  EXPECT_EQ(sci_error_flag, 0) << sci_error_text;
  return out.bytes();
}

TEST(Record, ElementsAtAnyByteAddress) {
  using cplx = std::complex<double>;
  struct record_case {
    const char* name;
    int code, rows, cols;
    std::vector<cplx> elements;  // in storage order
    std::vector<cplx> back;      // what a copy out writes, where it differs from elements
  } cases[] = {
      {"double", VAR_DOUBLE, 1, 1, {-2.5}, {}},
      {"vec", VAR_VEC, 3, 1, {1.5, -0.0, 1e300}, {}},
      {"mat 2x3", VAR_MAT, 2, 3, {1.25, 2, -3, 4, 5.5, -6}, {}},
      {"mat 1x3", VAR_MAT, 1, 3, {7, -8, 9.75}, {}},
      {"complex", VAR_COMPLEX, 1, 1, {{2.5, -7}}, {}},
      {"cvec", VAR_CVEC, 3, 1, {{1, 2}, {-3, 0.5}, {0, -0.0}}, {}},
      {"cmat 2x3", VAR_CMAT, 2, 3, {{1, -1}, {2, -2}, {3, -3}, {4, -4}, {5, -5}, {6, -6}}, {}},
      {"cmat 3x1", VAR_CMAT, 3, 1, {{1, 0.5}, {-2, 0}, {0, 3}}, {}},
      {"int", VAR_INT, 1, 1, {-123456}, {}},
      {"ivec", VAR_IVEC, 4, 1, {3, -2, 2147483647, -2147483648.0}, {}},
      {"imat 2x2", VAR_IMAT, 2, 2, {1, -2, 3, -4}, {}},
      // Any non-zero boolean scalar reads as true and is written back as 1.
      {"bool", VAR_BOOL, 1, 1, {5}, {1}},
      {"bvec", VAR_BVEC, 5, 1, {1, 0, 1, 1, 0}, {}},
      {"bmat 2x3", VAR_BMAT, 2, 3, {1, 0, 0, 1, 1, 0}, {}},
  };
  for (const record_case& c : cases) {
    const std::vector<unsigned char> expected =
        placed_record(c.code, c.rows, c.cols, c.back.empty() ? c.elements : c.back, 0).bytes();
    for (std::size_t offset : {0, 1, 4}) {
      SCOPED_TRACE(std::string(c.name) + " at offset " + std::to_string(offset));
      placed_record in(c.code, c.rows, c.cols, c.elements, offset);
      for (bool lent : {false, true}) {
        std::unique_ptr<sci_var> v(lent ? create_argument_var(&in.rec) : create_var(&in.rec));
        // An array is read in place only where it is aligned for the value's elements.
        const std::size_t alignment = c.code >= VAR_BOOL ? 1 : c.code >= VAR_INT ? 4 : 8;
        EXPECT_FALSE(v->is_lent() && offset % alignment != 0);
        EXPECT_EQ(copied_out(*v, 0), expected) << (lent ? "argument" : "copy");
        EXPECT_EQ(copied_out(*v, offset), expected) << (lent ? "argument" : "copy");
      }
    }
  }

  // A complex matrix kept row after row is written out split or interleaved the same way.
  const itpp::cmat m("1-1i 3-3i 5-5i; 2-2i 4-4i 6-6i");
  std::unique_ptr<sci_var> rows(by_rows(m));
  const std::vector<cplx> by_layout =
#if defined(TANDREL_LAYOUT_SCILAB)
      {{1, -1}, {2, -2}, {3, -3}, {4, -4}, {5, -5}, {6, -6}};
#else
      {{1, -1}, {3, -3}, {5, -5}, {2, -2}, {4, -4}, {6, -6}};
#endif
  for (std::size_t offset : {0, 1, 4})
    EXPECT_EQ(copied_out(*rows, offset), placed_record(VAR_CMAT, 2, 3, by_layout, 0).bytes()) << offset;

  // A bit other than 0 or 1 is found wherever the array lies.
  for (int code : {VAR_BVEC, VAR_BMAT})
    for (std::size_t offset : {0, 1, 4}) {
      placed_record bad(code, 2, 2, {1, 0, 2, 1}, offset);
      EXPECT_THROW(delete create_var(&bad.rec), itpp_error) << code << " at " << offset;
      EXPECT_THROW(delete create_argument_var(&bad.rec), itpp_error) << code << " at " << offset;
    }
}

}  // namespace
