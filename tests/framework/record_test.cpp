// Built twice: once per record layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/record.h"
#include "tests/support/host.h"

using namespace SCI;
using test_host::host_value;

namespace {

std::unique_ptr<sci_var> from(var_struct s) { return std::unique_ptr<sci_var>(create_var(&s)); }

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

}  // namespace
