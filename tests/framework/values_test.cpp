/*
 * Checks the conversions each value kind offers, every getter reached by index through convert,
 * which turns a returned value or a thrown exception into one string so each expectation is a
 * plain string comparison. A table of one-element values pins which of the twelve getters work for
 * each kind and which refuse the cast. A second table gives wrong shapes and fractional or non-bit
 * elements to test the size rules and truncation. Further tests cover the shapes of
 * default-constructed values, converted containers that outlive their released source, and how
 * truncate_to_int handles doubles outside int range.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "framework/values.h"

using namespace SCI;

namespace {

// Renders what a conversion returns, or what it throws, as one comparable string.
template <class T>
std::string render(const T& v) {
  // Uses the type's own stream operator, so IT++ containers render in their bracketed form, e.g. a
  // 2x3 matrix as two bracketed rows joined by a newline, as the expected strings spell out.
  std::ostringstream s;
  // boolalpha makes get_bool results render as true or false rather than 1 or 0, which is what the
  // table cells hold.
  s << std::boolalpha << v;
  return s.str();
}

// Calls the getter at position op, in kOps order, on v and renders the outcome; an op outside 0 to
// 11 falls out of the switch and gives bad op rather than throwing.
std::string convert(const sci_var& v, int op) {
  try {
    switch (op) {
      // Each case returns at once, so only one getter runs per call and anything it throws is
      // caught below.
      case 0: return render(v.get_bool());
      case 1: return render(v.get_bvec());
      case 2: return render(v.get_bmat());
      case 3: return render(v.get_int());
      case 4: return render(v.get_ivec());
      case 5: return render(v.get_imat());
      case 6: return render(v.get_double());
      case 7: return render(v.get_vec());
      case 8: return render(v.get_mat());
      case 9: return render(v.get_complex());
      case 10: return render(v.get_cvec());
      case 11: return render(v.get_cmat());
    }
  } catch (const sci_exception& e) {
    // Listed before std::exception so a sci_exception keeps its own message; its info number
    // follows a colon, e.g. bad vec length:3 for a three-element vector, and 0 for the
    // cast-not-available and matrix-size refusals in the tables.
    return std::string("throws ") + e.get_msg() + ":" + std::to_string(e.get_info());
  } catch (const std::exception& e) {
    // Any other standard exception, such as those thrown for elements other than 0 or 1 in a bit
    // conversion, collapses to one phrase, so the tests do not depend on IT++ message text.
    return "refused by IT++";
  }
  return "bad op";
}

// Indexed by the same op numbers as convert; builds the expected cast-not-available message and
// the failure labels.
const char* const kOps[12] = {"get_bool", "get_bvec", "get_bmat", "get_int",     "get_ivec", "get_imat",
                              "get_double", "get_vec", "get_mat", "get_complex", "get_cvec", "get_cmat"};

// One value kind: how to build it, what get_type, get_rows and get_cols must report, and the
// expected outcome of each getter.
struct value_row {
  // The class name that appears in the value's exception messages, so the expected dash messages
  // can be built from it.
  const char* name;
  // Returns a new heap value; the test takes ownership through unique_ptr.
  std::function<sci_var*()> make;
  int type, rows, cols;  // the type code as the number hosts see
  // One cell per operation: the rendering of the result, or "-" for cast not available.
  const char* cells[12];
};

// Every value here has one element, so each size rule passes and the cell shows the conversion.
// A complex matrix as a value stored row after row (its transpose in column order).
sci_var* by_rows(const itpp::cmat& m) {
  auto* v = new sci_var_cmat_rows;
  // For a 2x3 input the stored matrix is 3x2, yet get_rows and get_cols must still answer 2 and 3;
  // for 1x1 the two layouts coincide.
  v->value = m.transpose();
  return v;
}

const value_row kRows[] = {
    {"sci_var_double", [] { return new_double(-2.7); }, 4, 1, 1,
     {"true", "-", "-", "-2", "-", "-", "-2.7", "-", "-", "-", "-", "-"}},
    {"sci_var_vec", [] { return new_vec(itpp::vec("1.9")); }, 5, 1, 1,
     {"true", "[1]", "-", "1", "[1]", "-", "1.9", "[1.9]", "-", "-", "-", "-"}},
    {"sci_var_mat", [] { return new_mat(itpp::mat("1.9")); }, 6, 1, 1,
     {"true", "[1]", "[[1]]", "1", "[1]", "[[1]]", "1.9", "[1.9]", "[[1.9]]", "-", "-", "-"}},
    {"sci_var_complex", [] { return new_complex({1, 2}); }, 12, 1, 1,
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "1+2i", "-", "-"}},
    {"sci_var_cvec", [] { return new_cvec(itpp::cvec("1+2i")); }, 13, 1, 1,
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "1+2i", "[1+2i]", "-"}},
    {"sci_var_cmat", [] { return new_cmat(itpp::cmat("1+2i")); }, 14, 1, 1,
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "1+2i", "[1+2i]", "[[1+2i]]"}},
    // Stored row after row, a complex matrix is still a complex matrix to every caller.
    {"sci_var_cmat", [] { return by_rows(itpp::cmat("1+2i")); }, 14, 1, 1,
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "1+2i", "[1+2i]", "[[1+2i]]"}},
    {"sci_var_int", [] { return new_int(-7); }, 16, 1, 1,
     {"true", "-", "-", "-7", "-", "-", "-", "-", "-", "-", "-", "-"}},
    {"sci_var_ivec", [] { return new_ivec(itpp::ivec("1")); }, 17, 1, 1,
     {"true", "[1]", "-", "1", "[1]", "-", "-", "-", "-", "-", "-", "-"}},
    {"sci_var_imat", [] { return new_imat(itpp::imat("1")); }, 18, 1, 1,
     {"true", "[1]", "[[1]]", "1", "[1]", "[[1]]", "-", "-", "-", "-", "-", "-"}},
    {"sci_var_bool", [] { return new_bool(true); }, 32, 1, 1,
     {"true", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}},
    {"sci_var_bvec", [] { return new_bvec(itpp::bvec("1")); }, 33, 1, 1,
     {"true", "[1]", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}},
    {"sci_var_bmat", [] { return new_bmat(itpp::bmat("1")); }, 34, 1, 1,
     {"true", "[1]", "[[1]]", "-", "-", "-", "-", "-", "-", "-", "-", "-"}},
};

// Builds each row's value once and checks its type code and shape before running all twelve
// getters on it.
TEST(Values, ConversionTableAllCells) {
  for (const value_row& row : kRows) {
    std::unique_ptr<sci_var> v(row.make());
    EXPECT_EQ(v->get_type(), row.type) << row.name;
    EXPECT_EQ(v->get_rows(), row.rows) << row.name;
    EXPECT_EQ(v->get_cols(), row.cols) << row.name;
    for (int op = 0; op < 12; ++op) {
      std::string expected = row.cells[op];
      // A dash means the getter must throw with the row's class name, the getter name and info 0,
      // e.g. sci_var_int::get_double() - cast not available:0.
      if (expected == "-") {
        expected = std::string("throws ") + row.name + "::" + kOps[op] + "() - cast not available:0";
      }
      EXPECT_EQ(convert(*v, op), expected) << row.name << "::" << kOps[op];
    }
  }
}

// The size rules: every cell with [L], [M] or [R], given a value of the wrong shape.
struct size_case {
  const char* what;
  std::function<sci_var*()> make;
  // Index of the getter, in kOps order.
  int op;
  const char* expected;
};

// Vector length failures carry the length as info, 3 for a three-element vector and 0 for an empty
// one, while each matrix size failure here carries 0. A matrix reads as a vector with one row or
// one column, and as a scalar at 1x1 but not at 2x3 or 3x1. Fractions are cut toward zero before
// the zero test or the bit conversion: 0.5 and -0.7 give false, and 2.5 gives true as bool but is
// refused as a bit.
const size_case kSizeCases[] = {
    {"vec of 3", [] { return new_vec(itpp::vec("1 0 1")); }, 0, "throws sci_var_vec::get_bool() - bad vec length:3"},
    {"vec of 3", [] { return new_vec(itpp::vec("1 0 1")); }, 3, "throws sci_var_vec::get_int() - bad vec length:3"},
    {"vec of 3", [] { return new_vec(itpp::vec("1 0 1")); }, 6, "throws sci_var_vec::get_double() - bad vec length:3"},
    {"empty vec", [] { return new_vec(itpp::vec()); }, 6, "throws sci_var_vec::get_double() - bad vec length:0"},
    {"cvec of 2", [] { return new_cvec(itpp::cvec("1 2")); }, 9, "throws sci_var_cvec::get_complex() - bad vec length:2"},
    {"ivec of 2", [] { return new_ivec(itpp::ivec("1 0")); }, 0, "throws sci_var_ivec::get_bool() - bad vec length:2"},
    {"ivec of 2", [] { return new_ivec(itpp::ivec("1 0")); }, 3, "throws sci_var_ivec::get_int() - bad vec length:2"},
    {"bvec of 2", [] { return new_bvec(itpp::bvec("1 0")); }, 0, "throws sci_var_bvec::get_bool() - bad vec length:2"},
    {"mat 2x3", [] { return new_mat(itpp::mat("1 0 1;0 1 0")); }, 0, "throws sci_var_mat::get_bool() - bad mat size:0"},
    {"mat 2x3", [] { return new_mat(itpp::mat("1 0 1;0 1 0")); }, 1, "throws sci_var_mat::get_bvec() - bad mat size:0"},
    {"mat 2x3", [] { return new_mat(itpp::mat("1 0 1;0 1 0")); }, 3, "throws sci_var_mat::get_int() - bad mat size:0"},
    {"mat 2x3", [] { return new_mat(itpp::mat("1 0 1;0 1 0")); }, 4, "throws sci_var_mat::get_ivec() - bad mat size:0"},
    {"mat 2x3", [] { return new_mat(itpp::mat("1 0 1;0 1 0")); }, 6, "throws sci_var_mat::get_double() - bad mat size:0"},
    {"mat 2x3", [] { return new_mat(itpp::mat("1 0 1;0 1 0")); }, 7, "throws sci_var_mat::get_vec() - bad mat size:0"},
    {"cmat 2x2", [] { return new_cmat(itpp::cmat("1 2;3 4")); }, 9, "throws sci_var_cmat::get_complex() - bad mat size:0"},
    {"cmat 2x2", [] { return new_cmat(itpp::cmat("1 2;3 4")); }, 10, "throws sci_var_cmat::get_cvec() - bad mat size:0"},
    {"imat 2x2", [] { return new_imat(itpp::imat("1 0;0 1")); }, 0, "throws sci_var_imat::get_bool() - bad mat size:0"},
    {"imat 2x2", [] { return new_imat(itpp::imat("1 0;0 1")); }, 1, "throws sci_var_imat::get_bvec() - bad mat size:0"},
    {"imat 2x2", [] { return new_imat(itpp::imat("1 0;0 1")); }, 3, "throws sci_var_imat::get_int() - bad mat size:0"},
    {"imat 2x2", [] { return new_imat(itpp::imat("1 0;0 1")); }, 4, "throws sci_var_imat::get_ivec() - bad mat size:0"},
    {"bmat 3x1", [] { return new_bmat(itpp::bmat("1;0;1")); }, 0, "throws sci_var_bmat::get_bool() - bad mat size:0"},
    {"bmat 2x2", [] { return new_bmat(itpp::bmat("1 0;0 1")); }, 1, "throws sci_var_bmat::get_bvec() - bad mat size:0"},
    // Shapes the size rules accept.
    {"mat 1x4 row", [] { return new_mat(itpp::mat("1 2 3 4")); }, 7, "[1 2 3 4]"},
    {"mat 4x1 column", [] { return new_mat(itpp::mat("1;2;3;4")); }, 7, "[1 2 3 4]"},
    // IT++ keeps every empty matrix as 0x0, so a 1x0 or 0x1 value has no row or column to give.
    {"mat 1x0", [] { return new_mat(itpp::mat(1, 0)); }, 7, "throws sci_var_mat::get_vec() - bad mat size:0"},
    {"mat 0x1", [] { return new_mat(itpp::mat(0, 1)); }, 7, "throws sci_var_mat::get_vec() - bad mat size:0"},
    {"mat 0x0", [] { return new_mat(itpp::mat(0, 0)); }, 7, "throws sci_var_mat::get_vec() - bad mat size:0"},
    {"bmat 3x1 column", [] { return new_bmat(itpp::bmat("1;0;1")); }, 1, "[1 0 1]"},
    {"mat 1x1 of 3.7", [] { return new_mat(itpp::mat("3.7")); }, 6, "3.7"},
    {"mat 1x1 of 3.7", [] { return new_mat(itpp::mat("3.7")); }, 3, "3"},
    {"mat 1x1 of 3.7", [] { return new_mat(itpp::mat("3.7")); }, 0, "true"},
    {"mat 1x1 of 3.7", [] { return new_mat(itpp::mat("3.7")); }, 7, "[3.7]"},
    {"mat 1x1 of 3.7", [] { return new_mat(itpp::mat("3.7")); }, 4, "[3]"},
    // Truncation toward zero, then the test against zero or the bit conversion.
    {"double 0.5", [] { return new_double(0.5); }, 0, "false"},
    {"double -0.5", [] { return new_double(-0.5); }, 0, "false"},
    {"double -1.2", [] { return new_double(-1.2); }, 0, "true"},
    {"double 2.9", [] { return new_double(2.9); }, 3, "2"},
    {"double -2.9", [] { return new_double(-2.9); }, 3, "-2"},
    {"int 0", [] { return new_int(0); }, 0, "false"},
    {"vec [0 1.9 -0.4]", [] { return new_vec(itpp::vec("0 1.9 -0.4")); }, 1, "[0 1 0]"},
    {"vec [0 2]", [] { return new_vec(itpp::vec("0 2")); }, 1, "refused by IT++"},
    {"vec [-1]", [] { return new_vec(itpp::vec("-1")); }, 1, "refused by IT++"},
    {"ivec [1 0 1]", [] { return new_ivec(itpp::ivec("1 0 1")); }, 1, "[1 0 1]"},
    {"ivec [1 2]", [] { return new_ivec(itpp::ivec("1 2")); }, 1, "refused by IT++"},
    {"imat with a 2", [] { return new_imat(itpp::imat("1 2;0 1")); }, 2, "refused by IT++"},
    {"mat with 2.5", [] { return new_mat(itpp::mat("2.5")); }, 2, "refused by IT++"},
    {"vec [2.5]", [] { return new_vec(itpp::vec("2.5")); }, 0, "true"},
    {"ivec [1.9 as trunc]", [] { return new_vec(itpp::vec("1.9 -2.9")); }, 4, "[1 -2]"},
    // Conversions of several elements keep each element at its own position.
    {"mat 2x3 truncated", [] { return new_mat(itpp::mat("1.9 -2.9 3.5; -0.5 4.99 -6")); }, 5, "[[1 -2 3]\n [0 4 -6]]"},
    {"mat 2x3 as bits", [] { return new_mat(itpp::mat("0 1.9 0; 1 0 1.5")); }, 2, "[[0 1 0]\n [1 0 1]]"},
    {"mat 3x1 as ivec", [] { return new_mat(itpp::mat("1.5;-2.5;3.5")); }, 4, "[1 -2 3]"},
    {"mat 1x3 as bits", [] { return new_mat(itpp::mat("1 0 1.2")); }, 1, "[1 0 1]"},
    {"mat 1x3 with a 2 as bits", [] { return new_mat(itpp::mat("1 2 0")); }, 1, "refused by IT++"},
    {"imat 2x2 as bits", [] { return new_imat(itpp::imat("1 0; 1 1")); }, 2, "[[1 0]\n [1 1]]"},
    {"imat 1x3 as bits", [] { return new_imat(itpp::imat("0 1 1")); }, 1, "[0 1 1]"},
    {"imat 3x1 as ivec", [] { return new_imat(itpp::imat("4;-5;6")); }, 4, "[4 -5 6]"},
    {"imat 1x3 as ivec", [] { return new_imat(itpp::imat("4 -5 6")); }, 4, "[4 -5 6]"},
    {"bmat 1x3 row", [] { return new_bmat(itpp::bmat("0 1 1")); }, 1, "[0 1 1]"},
    {"cmat 3x1 column", [] { return new_cmat(itpp::cmat("1+1i;2-2i;3")); }, 10, "[1+1i 2-2i 3+0i]"},
    {"cmat 1x2 row", [] { return new_cmat(itpp::cmat("1+1i 2-2i")); }, 10, "[1+1i 2-2i]"},
    {"cmat 2x2 by rows", [] { return by_rows(itpp::cmat("1 2;3 4")); }, 9, "throws sci_var_cmat::get_complex() - bad mat size:0"},
    {"cmat 2x2 by rows", [] { return by_rows(itpp::cmat("1 2;3 4")); }, 10, "throws sci_var_cmat::get_cvec() - bad mat size:0"},
    {"cmat 0x0 by rows", [] { return by_rows(itpp::cmat()); }, 10, "throws sci_var_cmat::get_cvec() - bad mat size:0"},
    {"cmat 0x0 by rows", [] { return by_rows(itpp::cmat()); }, 11, "[]"},
    {"cmat 3x1 column by rows", [] { return by_rows(itpp::cmat("1+1i;2-2i;3")); }, 10, "[1+1i 2-2i 3+0i]"},
    {"cmat 1x2 row by rows", [] { return by_rows(itpp::cmat("1+1i 2-2i")); }, 10, "[1+1i 2-2i]"},
    {"cmat 2x3 by rows", [] { return by_rows(itpp::cmat("1+1i 2 3; 4 5-1i 6")); }, 11,
     "[[1+1i 2+0i 3+0i]\n [4+0i 5-1i 6+0i]]"},
    {"cmat 3x2 by rows", [] { return by_rows(itpp::cmat("1 2; 3 4; 5 0+6i")); }, 11,
     "[[1+0i 2+0i]\n [3+0i 4+0i]\n [5+0i 0+6i]]"},
    {"vec 3 truncated", [] { return new_vec(itpp::vec("-0.9 7.7 -8.1")); }, 4, "[0 7 -8]"},
    {"ivec [0 1 0] as bits", [] { return new_ivec(itpp::ivec("0 1 0")); }, 1, "[0 1 0]"},
    {"ivec [-1] as bits", [] { return new_ivec(itpp::ivec("-1")); }, 1, "refused by IT++"},
    {"bvec [0] as bool", [] { return new_bvec(itpp::bvec("0")); }, 0, "false"},
    {"bmat [0] as bool", [] { return new_bmat(itpp::bmat("0")); }, 0, "false"},
    {"imat [0] as bool", [] { return new_imat(itpp::imat("0")); }, 0, "false"},
    {"ivec [0] as bool", [] { return new_ivec(itpp::ivec("0")); }, 0, "false"},
    {"mat [0.7] as bool", [] { return new_mat(itpp::mat("0.7")); }, 0, "false"},
    {"vec [-0.7] as bool", [] { return new_vec(itpp::vec("-0.7")); }, 0, "false"},
};

// Each case builds a fresh value and runs one getter; the row-stored cases expect the same answers
// as column-stored ones, and an empty row-stored matrix reads as [] from get_cmat but fails
// get_cvec.
TEST(Values, SizeRulesAndTruncation) {
  for (const size_case& c : kSizeCases) {
    std::unique_ptr<sci_var> v(c.make());
    EXPECT_EQ(convert(*v, c.op), c.expected) << c.what << " " << kOps[c.op];
  }
}

TEST(Values, FreshValuesAndShapes) {
  EXPECT_EQ(sci_var_complex().value, std::complex<double>(0, 0));
  sci_var_vec v;
  // An empty vector reports 0 rows but one column: vectors count as columns, as the four-element
  // ivec below reports 4x1.
  EXPECT_EQ(v.get_rows(), 0);
  EXPECT_EQ(v.get_cols(), 1);
  sci_var_cmat m;
  // An empty matrix reports zero in both directions, unlike the empty vector.
  EXPECT_EQ(m.get_rows(), 0);
  EXPECT_EQ(m.get_cols(), 0);
  std::unique_ptr<sci_var> col(new_ivec(itpp::ivec("1 2 3 4")));
  EXPECT_EQ(col->get_rows(), 4);
  EXPECT_EQ(col->get_cols(), 1);
  // Stored row after row, a 2x3 matrix keeps its own shape, not its storage's.
  std::unique_ptr<sci_var> rows(by_rows(itpp::cmat("1 2 3; 4 5 6")));
  // It reports the same type as an ordinary complex matrix, so callers cannot tell the two layouts
  // apart by type.
  EXPECT_EQ(rows->get_type(), VAR_CMAT);
  EXPECT_EQ(rows->get_rows(), 2);
  EXPECT_EQ(rows->get_cols(), 3);
}

// A conversion leaves the value whole, and what it returns is storage of its own: after the
// value is gone and its storage serves a new value, the converted elements are unchanged.
// The converted container, kept alive and rendered on demand.
template <class C>
std::function<std::string()> kept(C c) {
  // std::function needs a copyable callable, so the container goes behind a shared_ptr and every
  // copy of the lambda renders the same one.
  auto held = std::make_shared<C>(std::move(c));
  return [held] { return render(*held); };
}

TEST(Values, ConvertedElementsOutliveTheValue) {
  struct {
    const char* name;
    std::function<sci_var*()> make, successor;
    std::function<std::function<std::string()>(const sci_var&)> convert_and_keep;
    const char* expected;
  } cases[] = {
      {"vec", [] { return new_vec(itpp::vec("1 2 3")); }, [] { return new_vec(itpp::vec("7 7 7")); }, [](const sci_var& v) { return kept(v.get_vec()); }, "[1 2 3]"},
      {"mat", [] { return new_mat(itpp::mat("1 2; 3 4")); }, [] { return new_mat(itpp::mat("7 7; 7 7")); }, [](const sci_var& v) { return kept(v.get_mat()); }, "[[1 2]\n [3 4]]"},
      {"mat row", [] { return new_mat(itpp::mat("1 2 3")); }, [] { return new_vec(itpp::vec("7 7 7")); }, [](const sci_var& v) { return kept(v.get_vec()); }, "[1 2 3]"},
      {"cvec", [] { return new_cvec(itpp::cvec("1+2i 3")); }, [] { return new_cvec(itpp::cvec("7 7")); }, [](const sci_var& v) { return kept(v.get_cvec()); }, "[1+2i 3+0i]"},
      {"cmat", [] { return new_cmat(itpp::cmat("1+2i 3")); }, [] { return new_cmat(itpp::cmat("7 7")); }, [](const sci_var& v) { return kept(v.get_cmat()); }, "[[1+2i 3+0i]]"},
      {"ivec", [] { return new_ivec(itpp::ivec("1 -2")); }, [] { return new_ivec(itpp::ivec("7 7")); }, [](const sci_var& v) { return kept(v.get_ivec()); }, "[1 -2]"},
      {"imat", [] { return new_imat(itpp::imat("1;-2")); }, [] { return new_imat(itpp::imat("7;7")); }, [](const sci_var& v) { return kept(v.get_imat()); }, "[[1]\n [-2]]"},
      {"bvec", [] { return new_bvec(itpp::bvec("1 0 1")); }, [] { return new_bvec(itpp::bvec("0 1 0")); }, [](const sci_var& v) { return kept(v.get_bvec()); }, "[1 0 1]"},
      {"bmat", [] { return new_bmat(itpp::bmat("1 0")); }, [] { return new_bmat(itpp::bmat("0 1")); }, [](const sci_var& v) { return kept(v.get_bmat()); }, "[[1 0]]"},
  };
  for (auto& c : cases) {
    // A raw pointer because release_var takes the value back afterwards.
    sci_var* v = c.make();
    std::function<std::string()> converted = c.convert_and_keep(*v);
    EXPECT_EQ(converted(), c.expected) << c.name;
    // Converting again must give the same text, showing the first conversion left the value
    // unchanged.
    EXPECT_EQ(c.convert_and_keep(*v)(), c.expected) << c.name << ": the value changed by its conversion";
    release_var(v);
    // Each successor has its predecessor's element count but different elements, 7s or flipped
    // bits, so a converted container sharing the released storage would render those instead of
    // the expected ones.
    std::unique_ptr<sci_var> next(c.successor());
    EXPECT_EQ(converted(), c.expected) << c.name;
  }
}

TEST(Values, TruncationOutsideIntRangeIsDefined) {
  // Doubles past either end of int range, and NaN, all give INT_MIN, the same as the lowest int
  // itself.
  EXPECT_EQ(truncate_to_int(3e9), INT_MIN);
  EXPECT_EQ(truncate_to_int(-3e9), INT_MIN);
  EXPECT_EQ(truncate_to_int(std::nan("")), INT_MIN);
  // Inside the range the fraction is dropped toward zero, so 2147483647.9 still fits as INT_MAX.
  EXPECT_EQ(truncate_to_int(2147483647.9), 2147483647);
  // -2147483648.9 truncates to -2147483648, which is INT_MIN by value rather than by falling out
  // of range.
  EXPECT_EQ(truncate_to_int(-2147483648.9), INT_MIN);
  // The first numbers outside the range on either side.
  EXPECT_EQ(truncate_to_int(2147483648.0), INT_MIN);
  EXPECT_EQ(truncate_to_int(-2147483649.0), INT_MIN);
  EXPECT_EQ(truncate_to_int(-2147483648.0), INT_MIN);
  // 2147483647.0 is exact and in range, so it converts to INT_MAX, one step below the first
  // out-of-range value.
  EXPECT_EQ(truncate_to_int(2147483647.0), INT_MAX);
}

}  // namespace
