/*
 * Implements each value class's shape queries and its conversions to every scalar, vector and
 * matrix kind, then the release path. A scalar request needs exactly one element, a vector request
 * from a matrix needs one row or one column, reals reach integers and bits by truncation toward
 * zero, and bits must be 0 or 1. A refused conversion throws sci_exception with a text naming the
 * class and method. The row-stored complex matrix keeps its transpose and answers as sci_var_cmat;
 * cmat_result builds either kind, and release_var passes storage that is not lent to
 * recycle_storage before deleting.
 */
#include "framework/values.h"

#include <climits>
#include <cmath>

namespace SCI {

// Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2. The open bounds admit every double
// whose truncation fits in int: -2147483648.9 gives INT_MIN and 2147483647.9 gives INT_MAX. NaN
// fails both comparisons, and NaN or any value past the bounds, such as 3e9, gives INT_MIN instead
// of reaching a cast whose result would be undefined.
int truncate_to_int(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT_MIN;
  return static_cast<int>(x);
}

itpp::bin to_bit(int x) {
  // Anything but 0 or 1 goes to raise_itpp_error, which throws itpp_error through it_error_f, so
  // no bin is ever made from other input.
  if (x != 0 && x != 1) raise_itpp_error("bin::bin(): value must be 0 or 1");
  return itpp::bin(x);
}

namespace {

// Stringizing builds each failure text at compile time, e.g. CAST_MSG(sci_var_vec, get_mat) gives
// "sci_var_vec::get_mat() - cast not available".
#define CAST_MSG(cls, op) #cls "::" #op "() - cast not available"
#define LEN_MSG(cls, op) #cls "::" #op "() - bad vec length"
#define SIZE_MSG(cls, op) #cls "::" #op "() - bad mat size"

// [L]: a vector must have exactly one element.
template <class T>
T only_element(const itpp::Vec<T>& v, const char* msg) {
  // The code is the actual length: a 3-element vector throws with 3 and an empty one with 0.
  if (v.size() != 1) throw sci_exception(msg, v.size());
  return v._data()[0];
}

// [M]: a matrix must be 1x1.
template <class T>
T only_element(const itpp::Mat<T>& m, const char* msg) {
  // Unlike the vector form, the code is always 0.
  if (m.rows() != 1 || m.cols() != 1) throw sci_exception(msg, 0);
  return m._data()[0];
}

// [R]: a matrix with one row gives that row, else one with one column gives that column.
// Either way the row or column is the whole of the matrix's storage.
template <class T>
itpp::Vec<T> row_or_column(const itpp::Mat<T>& m, const char* msg) {
  // 1xN, Nx1 and 1x0 qualify; 0x5 and 2x3 are refused. Column-major storage makes both a single
  // row and a single column one contiguous run, so copying rows*cols elements from the start gives
  // the vector in order.
  if (m.rows() != 1 && m.cols() != 1) throw sci_exception(msg, 0);
  itpp::Vec<T> r;
  assign_elements(r, m._data(), m.rows() * m.cols());
  return r;
}

void truncate_elements(const double* from, int* to, int n) {
  // Out-of-range and NaN elements become INT_MIN here rather than failing.
  for (int k = 0; k < n; ++k) to[k] = truncate_to_int(from[k]);
}
itpp::ivec truncate(const itpp::vec& v) {
  itpp::ivec r(v.size());
  truncate_elements(v._data(), r._data(), v.size());
  return r;
}
itpp::imat truncate(const itpp::mat& m) {
  itpp::imat r(m.rows(), m.cols());
  truncate_elements(m._data(), r._data(), m.rows() * m.cols());
  return r;
}
// Integer input comes back as the same object, uncopied. bits and bit_matrix bind either result to
// a const reference, which also keeps a real input's temporary alive for their bodies.
const itpp::ivec& truncate(const itpp::ivec& v) { return v; }
const itpp::imat& truncate(const itpp::imat& m) { return m; }

// The bit conversion of n integers: every one must be 0 or 1.
void bit_elements(const int* from, itpp::bin* to, int n) {
  unsigned char* out = bit_bytes(to);
  // Each element is checked before its byte is written, so a bad one stops the loop with the
  // exception from to_bit.
  for (int k = 0; k < n; ++k) {
    if (from[k] != 0 && from[k] != 1) to_bit(from[k]);  // fails through the IT++ error path
    out[k] = static_cast<unsigned char>(from[k]);
  }
}
// Reals are truncated first: {0.7, 1.9, -0.5} becomes {0, 1, 0} and passes, while {2.0} or {-1.2}
// (truncated to -1) throws.
template <class V>
itpp::bvec bits(const V& v) {
  const itpp::ivec& n = truncate(v);
  itpp::bvec r(n.size());
  bit_elements(n._data(), r._data(), n.size());
  return r;
}
template <class M>
itpp::bmat bit_matrix(const M& m) {
  const itpp::imat& n = truncate(m);
  itpp::bmat r(n.rows(), n.cols());
  bit_elements(n._data(), r._data(), n.rows() * n.cols());
  return r;
}

}  // namespace

// One refused conversion: it throws sci_exception with the CAST_MSG text and code 0.
#define REFUSE(cls, type, op) \
  type cls::op() const { throw sci_exception(CAST_MSG(cls, op), 0); }
#define SCALAR_SHAPE(cls, code)           \
  int cls::get_type() const { return code; } \
  int cls::get_rows() const { return 1; }    \
  int cls::get_cols() const { return 1; }
// A vector reports as a column, its size in rows and one column.
#define VECTOR_SHAPE(cls, code)                    \
  int cls::get_type() const { return code; }          \
  int cls::get_rows() const { return value.size(); }  \
  int cls::get_cols() const { return 1; }
#define MATRIX_SHAPE(cls, code)                    \
  int cls::get_type() const { return code; }          \
  int cls::get_rows() const { return value.rows(); }  \
  int cls::get_cols() const { return value.cols(); }

// Refusals shared by whole families: nothing leaves the complex or boolean family, nothing
// goes from integer to real or complex, nothing from real to complex.
#define REFUSE_REAL_AND_COMPLEX(cls)           \
  REFUSE(cls, double, get_double)              \
  REFUSE(cls, itpp::vec, get_vec)              \
  REFUSE(cls, itpp::mat, get_mat)              \
  REFUSE(cls, std::complex<double>, get_complex) \
  REFUSE(cls, itpp::cvec, get_cvec)            \
  REFUSE(cls, itpp::cmat, get_cmat)
#define REFUSE_COMPLEX(cls)                      \
  REFUSE(cls, std::complex<double>, get_complex) \
  REFUSE(cls, itpp::cvec, get_cvec)              \
  REFUSE(cls, itpp::cmat, get_cmat)
// Complex classes refuse all of these, so only complex scalar, vector and matrix requests remain
// to them.
#define REFUSE_BOOL_INT_REAL(cls)     \
  REFUSE(cls, bool, get_bool)         \
  REFUSE(cls, itpp::bvec, get_bvec)   \
  REFUSE(cls, itpp::bmat, get_bmat)   \
  REFUSE(cls, int, get_int)           \
  REFUSE(cls, itpp::ivec, get_ivec)   \
  REFUSE(cls, itpp::imat, get_imat)   \
  REFUSE(cls, double, get_double)     \
  REFUSE(cls, itpp::vec, get_vec)     \
  REFUSE(cls, itpp::mat, get_mat)
#define REFUSE_INT(cls)             \
  REFUSE(cls, int, get_int)         \
  REFUSE(cls, itpp::ivec, get_ivec) \
  REFUSE(cls, itpp::imat, get_imat)

// ---- real scalar
SCALAR_SHAPE(sci_var_double, VAR_DOUBLE)
bool sci_var_double::get_bool() const { return truncate_to_int(value) != 0; }
// A real scalar yields only scalars. Its bool is true when the truncated value is non-zero: 0.5 is
// false, -1.5 true, and NaN (INT_MIN) true.
REFUSE(sci_var_double, itpp::bvec, get_bvec)
REFUSE(sci_var_double, itpp::bmat, get_bmat)
int sci_var_double::get_int() const { return truncate_to_int(value); }
REFUSE(sci_var_double, itpp::ivec, get_ivec)
REFUSE(sci_var_double, itpp::imat, get_imat)
double sci_var_double::get_double() const { return value; }
REFUSE(sci_var_double, itpp::vec, get_vec)
REFUSE(sci_var_double, itpp::mat, get_mat)
REFUSE_COMPLEX(sci_var_double)

// ---- real vector
VECTOR_SHAPE(sci_var_vec, VAR_VEC)
bool sci_var_vec::get_bool() const {
  return truncate_to_int(only_element(value, LEN_MSG(sci_var_vec, get_bool))) != 0;
}
// Any length is accepted; every truncated element must be 0 or 1.
itpp::bvec sci_var_vec::get_bvec() const { return bits(value); }
REFUSE(sci_var_vec, itpp::bmat, get_bmat)
int sci_var_vec::get_int() const { return truncate_to_int(only_element(value, LEN_MSG(sci_var_vec, get_int))); }
itpp::ivec sci_var_vec::get_ivec() const { return truncate(value); }
REFUSE(sci_var_vec, itpp::imat, get_imat)
double sci_var_vec::get_double() const { return only_element(value, LEN_MSG(sci_var_vec, get_double)); }
itpp::vec sci_var_vec::get_vec() const { return copy_of(value); }
REFUSE(sci_var_vec, itpp::mat, get_mat)
REFUSE_COMPLEX(sci_var_vec)

// ---- real matrix
MATRIX_SHAPE(sci_var_mat, VAR_MAT)
bool sci_var_mat::get_bool() const {
  return truncate_to_int(only_element(value, SIZE_MSG(sci_var_mat, get_bool))) != 0;
}
// A one-row or one-column matrix is flattened first, then converted like a real vector; other
// shapes are refused before any bit is tested.
itpp::bvec sci_var_mat::get_bvec() const { return bits(row_or_column(value, SIZE_MSG(sci_var_mat, get_bvec))); }
// Any shape converts, element by element in column order.
itpp::bmat sci_var_mat::get_bmat() const { return bit_matrix(value); }
int sci_var_mat::get_int() const { return truncate_to_int(only_element(value, SIZE_MSG(sci_var_mat, get_int))); }
itpp::ivec sci_var_mat::get_ivec() const { return truncate(row_or_column(value, SIZE_MSG(sci_var_mat, get_ivec))); }
itpp::imat sci_var_mat::get_imat() const { return truncate(value); }
double sci_var_mat::get_double() const { return only_element(value, SIZE_MSG(sci_var_mat, get_double)); }
itpp::vec sci_var_mat::get_vec() const { return row_or_column(value, SIZE_MSG(sci_var_mat, get_vec)); }
itpp::mat sci_var_mat::get_mat() const { return copy_of(value); }
REFUSE_COMPLEX(sci_var_mat)

// ---- complex scalar
SCALAR_SHAPE(sci_var_complex, VAR_COMPLEX)
REFUSE_BOOL_INT_REAL(sci_var_complex)
std::complex<double> sci_var_complex::get_complex() const { return value; }
REFUSE(sci_var_complex, itpp::cvec, get_cvec)
REFUSE(sci_var_complex, itpp::cmat, get_cmat)

// ---- complex vector
VECTOR_SHAPE(sci_var_cvec, VAR_CVEC)
REFUSE_BOOL_INT_REAL(sci_var_cvec)
std::complex<double> sci_var_cvec::get_complex() const {
  return only_element(value, LEN_MSG(sci_var_cvec, get_complex));
}
itpp::cvec sci_var_cvec::get_cvec() const { return copy_of(value); }
REFUSE(sci_var_cvec, itpp::cmat, get_cmat)

// ---- complex matrix
MATRIX_SHAPE(sci_var_cmat, VAR_CMAT)
REFUSE_BOOL_INT_REAL(sci_var_cmat)
std::complex<double> sci_var_cmat::get_complex() const {
  return only_element(value, SIZE_MSG(sci_var_cmat, get_complex));
}
itpp::cvec sci_var_cmat::get_cvec() const { return row_or_column(value, SIZE_MSG(sci_var_cmat, get_cvec)); }
itpp::cmat sci_var_cmat::get_cmat() const { return copy_of(value); }

// ---- complex matrix stored row after row: value is its transpose, and each conversion is
// sci_var_cmat's, texts included. A row or a column of the matrix is the whole of either storage.
int sci_var_cmat_rows::get_type() const { return VAR_CMAT; }
// value holds the transpose: a 2x3 matrix is kept as a 3x2 value, and the swap here reports 2x3.
int sci_var_cmat_rows::get_rows() const { return value.cols(); }
int sci_var_cmat_rows::get_cols() const { return value.rows(); }
// Failure texts name sci_var_cmat, so callers see the same message whichever complex matrix class
// holds the data.
#define REFUSE_AS_CMAT(type, op) \
  type sci_var_cmat_rows::op() const { throw sci_exception(CAST_MSG(sci_var_cmat, op), 0); }
REFUSE_AS_CMAT(bool, get_bool)
REFUSE_AS_CMAT(itpp::bvec, get_bvec)
REFUSE_AS_CMAT(itpp::bmat, get_bmat)
REFUSE_AS_CMAT(int, get_int)
REFUSE_AS_CMAT(itpp::ivec, get_ivec)
REFUSE_AS_CMAT(itpp::imat, get_imat)
REFUSE_AS_CMAT(double, get_double)
REFUSE_AS_CMAT(itpp::vec, get_vec)
REFUSE_AS_CMAT(itpp::mat, get_mat)
#undef REFUSE_AS_CMAT
std::complex<double> sci_var_cmat_rows::get_complex() const {
  return only_element(value, SIZE_MSG(sci_var_cmat, get_complex));
}
// A 1xN matrix is kept as Nx1 and an Nx1 as 1xN; either way its N elements are contiguous and
// already in vector order.
itpp::cvec sci_var_cmat_rows::get_cvec() const { return row_or_column(value, SIZE_MSG(sci_var_cmat, get_cvec)); }
itpp::cmat sci_var_cmat_rows::get_cmat() const {
  // Builds a column-major copy. For a 2x3 matrix, the element at row 1, column 0 moves from index
  // 3 in the row-after-row storage to index 1 in column order.
  const int rows = get_rows(), cols = get_cols();
  itpp::cmat m;
  size_for_overwrite(m, rows, cols);
  const std::complex<double>* from = value._data();
  std::complex<double>* to = m._data();
  visit_transposed<std::complex<double>>(rows, cols, [&](std::size_t by_rows, std::size_t by_columns) {
    to[by_columns] = from[by_rows];
  });
  return m;
}

cplx_rows read_cmat_rows(const sci_var& v, itpp::cmat& scratch) {
  // A row-stored matrix gives a row view over its own storage, with no copy; any other value is
  // read through read_view with the caller's scratch matrix and viewed by columns.
  if (auto* by_rows = dynamic_cast<const sci_var_cmat_rows*>(&v)) return rows_of_transpose(by_rows->value);
  return columns_of(read_view(v, scratch));
}

cmat_result::cmat_result(bool by_rows, int rows, int cols) : by_rows_(by_rows) {
  // With by_rows the owned value is sized cols x rows, the transpose, so the finished value still
  // reports rows x cols. storage_ points into the object value_ owns; moving the unique_ptr does
  // not move that object, so the pointer stays valid.
  if (by_rows) {
    auto v = std::make_unique<sci_var_cmat_rows>();
    size_for_overwrite(v->value, cols, rows);
    storage_ = &v->value;
    value_ = std::move(v);
  } else {
    auto v = std::make_unique<sci_var_cmat>();
    size_for_overwrite(v->value, rows, cols);
    storage_ = &v->value;
    value_ = std::move(v);
  }
}

matrix_rows<std::complex<double>> cmat_result::elements() {
  // The view matches how storage_ holds the elements, so a writer fills the same logical matrix
  // either way.
  return by_rows_ ? rows_of_transpose(*storage_) : columns_of(*storage_);
}

// ---- integer scalar
SCALAR_SHAPE(sci_var_int, VAR_INT)
bool sci_var_int::get_bool() const { return value != 0; }
// get_bool above tests for non-zero without a 0/1 check, so 5 is true.
REFUSE(sci_var_int, itpp::bvec, get_bvec)
REFUSE(sci_var_int, itpp::bmat, get_bmat)
int sci_var_int::get_int() const { return value; }
REFUSE(sci_var_int, itpp::ivec, get_ivec)
REFUSE(sci_var_int, itpp::imat, get_imat)
REFUSE_REAL_AND_COMPLEX(sci_var_int)

// ---- integer vector
VECTOR_SHAPE(sci_var_ivec, VAR_IVEC)
bool sci_var_ivec::get_bool() const { return only_element(value, LEN_MSG(sci_var_ivec, get_bool)) != 0; }
// Unlike get_bool, every element must be exactly 0 or 1; 5 throws.
itpp::bvec sci_var_ivec::get_bvec() const { return bits(value); }
REFUSE(sci_var_ivec, itpp::bmat, get_bmat)
int sci_var_ivec::get_int() const { return only_element(value, LEN_MSG(sci_var_ivec, get_int)); }
itpp::ivec sci_var_ivec::get_ivec() const { return copy_of(value); }
REFUSE(sci_var_ivec, itpp::imat, get_imat)
REFUSE_REAL_AND_COMPLEX(sci_var_ivec)

// ---- integer matrix
MATRIX_SHAPE(sci_var_imat, VAR_IMAT)
bool sci_var_imat::get_bool() const { return only_element(value, SIZE_MSG(sci_var_imat, get_bool)) != 0; }
itpp::bvec sci_var_imat::get_bvec() const { return bits(row_or_column(value, SIZE_MSG(sci_var_imat, get_bvec))); }
itpp::bmat sci_var_imat::get_bmat() const { return bit_matrix(value); }
int sci_var_imat::get_int() const { return only_element(value, SIZE_MSG(sci_var_imat, get_int)); }
itpp::ivec sci_var_imat::get_ivec() const { return row_or_column(value, SIZE_MSG(sci_var_imat, get_ivec)); }
itpp::imat sci_var_imat::get_imat() const { return copy_of(value); }
REFUSE_REAL_AND_COMPLEX(sci_var_imat)

// ---- boolean scalar
SCALAR_SHAPE(sci_var_bool, VAR_BOOL)
bool sci_var_bool::get_bool() const { return value; }
// Booleans convert only to boolean kinds.
REFUSE(sci_var_bool, itpp::bvec, get_bvec)
REFUSE(sci_var_bool, itpp::bmat, get_bmat)
REFUSE_INT(sci_var_bool)
REFUSE_REAL_AND_COMPLEX(sci_var_bool)

// ---- boolean vector
VECTOR_SHAPE(sci_var_bvec, VAR_BVEC)
bool sci_var_bvec::get_bool() const { return bit_is_set(only_element(value, LEN_MSG(sci_var_bvec, get_bool))); }
itpp::bvec sci_var_bvec::get_bvec() const { return copy_of(value); }
REFUSE(sci_var_bvec, itpp::bmat, get_bmat)
REFUSE_INT(sci_var_bvec)
REFUSE_REAL_AND_COMPLEX(sci_var_bvec)

// ---- boolean matrix
MATRIX_SHAPE(sci_var_bmat, VAR_BMAT)
bool sci_var_bmat::get_bool() const { return bit_is_set(only_element(value, SIZE_MSG(sci_var_bmat, get_bool))); }
itpp::bvec sci_var_bmat::get_bvec() const { return row_or_column(value, SIZE_MSG(sci_var_bmat, get_bvec)); }
itpp::bmat sci_var_bmat::get_bmat() const { return copy_of(value); }
REFUSE_INT(sci_var_bmat)
REFUSE_REAL_AND_COMPLEX(sci_var_bmat)

namespace {
template <class V>
bool recycle_as(sci_var* v) {
  // The bool result lets release_var stop at the first class that matches.
  auto* c = dynamic_cast<V*>(v);
  if (c) recycle_storage(c->value);
  return c != nullptr;
}
}  // namespace

void release_var(sci_var* v) {
  if (!v) return;
  // A lent value reads the host's array, which must not enter the spare arrays.
  if (v->is_lent()) {
    delete v;  // the array goes back to the host, not to the spare arrays
    return;
  }
  // The || chain stops at the first match, so storage is recycled at most once; scalar classes
  // match none and are only deleted.
  recycle_as<sci_var_vec>(v) || recycle_as<sci_var_cvec>(v) || recycle_as<sci_var_ivec>(v) ||
      recycle_as<sci_var_bvec>(v) || recycle_as<sci_var_mat>(v) || recycle_as<sci_var_cmat>(v) ||
      recycle_as<sci_var_imat>(v) || recycle_as<sci_var_bmat>(v) || recycle_as<sci_var_cmat_rows>(v);
  delete v;
}

}  // namespace SCI
