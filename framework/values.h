#ifndef TANDREL_FRAMEWORK_VALUES_H
#define TANDREL_FRAMEWORK_VALUES_H

#include <complex>
#include <memory>

#include <itpp/itbase.h>

#include "framework/array_copy.h"
#include "framework/codes.h"
#include "framework/errors.h"

namespace SCI {

// A value passed between the guarded layer and a block. Blocks read arguments through the
// twelve conversions, which return copies or throw (sci_exception for a refused cast or size,
// the IT++ error for a bit other than 0 or 1), or in place through read_view and read_cmat_rows,
// which give the same elements and failures.
class sci_var {
 public:
  virtual ~sci_var() = default;
  // True for a value over a host's array lent for one call (see lent_var).
  virtual bool is_lent() const { return false; }
  virtual int get_type() const = 0;
  virtual int get_rows() const = 0;
  virtual int get_cols() const = 0;
  virtual bool get_bool() const = 0;
  virtual itpp::bvec get_bvec() const = 0;
  virtual itpp::bmat get_bmat() const = 0;
  virtual int get_int() const = 0;
  virtual itpp::ivec get_ivec() const = 0;
  virtual itpp::imat get_imat() const = 0;
  virtual double get_double() const = 0;
  virtual itpp::vec get_vec() const = 0;
  virtual itpp::mat get_mat() const = 0;
  virtual std::complex<double> get_complex() const = 0;
  virtual itpp::cvec get_cvec() const = 0;
  virtual itpp::cmat get_cmat() const = 0;
};

#define TANDREL_SCI_VAR_OPERATIONS                                  \
  int get_type() const override;                                    \
  int get_rows() const override;                                    \
  int get_cols() const override;                                    \
  bool get_bool() const override;                                   \
  itpp::bvec get_bvec() const override;                             \
  itpp::bmat get_bmat() const override;                             \
  int get_int() const override;                                     \
  itpp::ivec get_ivec() const override;                             \
  itpp::imat get_imat() const override;                             \
  double get_double() const override;                               \
  itpp::vec get_vec() const override;                               \
  itpp::mat get_mat() const override;                               \
  std::complex<double> get_complex() const override;                \
  itpp::cvec get_cvec() const override;                             \
  itpp::cmat get_cmat() const override;

#define TANDREL_SCI_VAR_CLASS(name, value_type, initial) \
  class name : public sci_var {                           \
   public:                                                \
    TANDREL_SCI_VAR_OPERATIONS                            \
    value_type value initial;                             \
  };

TANDREL_SCI_VAR_CLASS(sci_var_double, double, )
TANDREL_SCI_VAR_CLASS(sci_var_vec, itpp::vec, )
TANDREL_SCI_VAR_CLASS(sci_var_mat, itpp::mat, )
TANDREL_SCI_VAR_CLASS(sci_var_complex, std::complex<double>, = std::complex<double>())
TANDREL_SCI_VAR_CLASS(sci_var_cvec, itpp::cvec, )
TANDREL_SCI_VAR_CLASS(sci_var_cmat, itpp::cmat, )
TANDREL_SCI_VAR_CLASS(sci_var_int, int, )
TANDREL_SCI_VAR_CLASS(sci_var_ivec, itpp::ivec, )
TANDREL_SCI_VAR_CLASS(sci_var_imat, itpp::imat, )
TANDREL_SCI_VAR_CLASS(sci_var_bool, bool, )
TANDREL_SCI_VAR_CLASS(sci_var_bvec, itpp::bvec, )
TANDREL_SCI_VAR_CLASS(sci_var_bmat, itpp::bmat, )

// A complex matrix stored row after row, as the Python host keeps one, so that a host's array can
// be read in place and a result copied out without reordering. `value` holds the transpose: each
// of its columns is a row of the matrix. Every conversion is that of sci_var_cmat for the matrix
// it stands for: the same elements, shapes and texts.
TANDREL_SCI_VAR_CLASS(sci_var_cmat_rows, itpp::cmat, )

#undef TANDREL_SCI_VAR_CLASS
#undef TANDREL_SCI_VAR_OPERATIONS

namespace detail {
template <class To, class From>
void put(To& to, const From& from) {
  to = from;
}
template <class T>
void put(itpp::Vec<T>& to, const itpp::Vec<T>& from) {
  assign_copy(to, from);
}
template <class T>
void put(itpp::Mat<T>& to, const itpp::Mat<T>& from) {
  assign_copy(to, from);
}
}  // namespace detail

// A call's argument over the host's own array instead of a copy of it, where the layout stores
// the elements as the value does. The host's array outlives the call; the value never writes,
// frees or recycles it, and gives it back when deleted.
template <class V>
class lent_var final : public V {
 public:
  ~lent_var() override { end_loan(this->value); }
  bool is_lent() const override { return true; }
};

// A new result value of class V holding v. Blocks return results through these.
template <class V, class T>
V* make_var(const T& v) {
  std::unique_ptr<V> r(new V);
  detail::put(r->value, v);
  return r.release();
}
// The same for a container the caller gives up: its storage moves into the value, uncopied.
template <class V, class C>
V* adopt_var(C& c) {
  auto* r = new V;
  swap_storage(r->value, c);
  return r;
}
inline sci_var* new_int(int v) { return make_var<sci_var_int>(v); }
inline sci_var* new_double(double v) { return make_var<sci_var_double>(v); }
inline sci_var* new_bool(bool v) { return make_var<sci_var_bool>(v); }
inline sci_var* new_complex(std::complex<double> v) { return make_var<sci_var_complex>(v); }
inline sci_var* new_vec(const itpp::vec& v) { return make_var<sci_var_vec>(v); }
inline sci_var* new_cvec(const itpp::cvec& v) { return make_var<sci_var_cvec>(v); }
inline sci_var* new_ivec(const itpp::ivec& v) { return make_var<sci_var_ivec>(v); }
inline sci_var* new_bvec(const itpp::bvec& v) { return make_var<sci_var_bvec>(v); }
inline sci_var* new_mat(const itpp::mat& v) { return make_var<sci_var_mat>(v); }
inline sci_var* new_cmat(const itpp::cmat& v) { return make_var<sci_var_cmat>(v); }
inline sci_var* new_imat(const itpp::imat& v) { return make_var<sci_var_imat>(v); }
inline sci_var* new_bmat(const itpp::bmat& v) { return make_var<sci_var_bmat>(v); }
inline sci_var* new_vec(itpp::vec&& v) { return adopt_var<sci_var_vec>(v); }
inline sci_var* new_cvec(itpp::cvec&& v) { return adopt_var<sci_var_cvec>(v); }
inline sci_var* new_ivec(itpp::ivec&& v) { return adopt_var<sci_var_ivec>(v); }
inline sci_var* new_bvec(itpp::bvec&& v) { return adopt_var<sci_var_bvec>(v); }
inline sci_var* new_mat(itpp::mat&& v) { return adopt_var<sci_var_mat>(v); }
inline sci_var* new_cmat(itpp::cmat&& v) { return adopt_var<sci_var_cmat>(v); }
inline sci_var* new_imat(itpp::imat&& v) { return adopt_var<sci_var_imat>(v); }
inline sci_var* new_bmat(itpp::bmat&& v) { return adopt_var<sci_var_bmat>(v); }

// Reading an argument as container kind C without a copy where none is needed: the value's
// own container when the value already is of that kind (the conversion would return an
// identical copy), else the conversion's result, kept in scratch. The same elements, the
// same failures as the conversion.
template <class C> struct own_kind;
#define TANDREL_OWN_KIND(container, cls, getter)                          \
  template <> struct own_kind<container> {                                \
    using type = cls;                                                     \
    static container convert(const sci_var& v) { return v.getter(); }     \
  };
TANDREL_OWN_KIND(itpp::vec, sci_var_vec, get_vec)
TANDREL_OWN_KIND(itpp::mat, sci_var_mat, get_mat)
TANDREL_OWN_KIND(itpp::cvec, sci_var_cvec, get_cvec)
TANDREL_OWN_KIND(itpp::cmat, sci_var_cmat, get_cmat)
TANDREL_OWN_KIND(itpp::ivec, sci_var_ivec, get_ivec)
TANDREL_OWN_KIND(itpp::imat, sci_var_imat, get_imat)
TANDREL_OWN_KIND(itpp::bvec, sci_var_bvec, get_bvec)
TANDREL_OWN_KIND(itpp::bmat, sci_var_bmat, get_bmat)
#undef TANDREL_OWN_KIND

template <class C>
const C& read_view(const sci_var& v, C& scratch) {
  if (auto* own = dynamic_cast<const typename own_kind<C>::type*>(&v)) return own->value;
  C converted = own_kind<C>::convert(v);
  swap_storage(scratch, converted);
  return scratch;
}

// The elements of a rows x cols matrix where they lie: element (i, j) at
// data[i * row_step + j * col_step]. IT++'s column-major storage has row_step 1; a matrix
// stored row after row has col_step 1, so each of its rows is one run.
template <class T>
struct matrix_rows {
  T* data = nullptr;
  int rows = 0;
  int cols = 0;
  long long row_step = 0;
  long long col_step = 0;

  bool rows_are_runs() const { return col_step == 1; }
  T* row(int i) const { return data + row_step * i; }
};
template <class T>
matrix_rows<T> columns_of(itpp::Mat<T>& m) {
  return {m._data(), m.rows(), m.cols(), 1, m.rows()};
}
template <class T>
matrix_rows<const T> columns_of(const itpp::Mat<T>& m) {
  return {m._data(), m.rows(), m.cols(), 1, m.rows()};
}

// The matrix m is the transpose of: its rows are m's columns, each one run.
template <class T>
matrix_rows<T> rows_of_transpose(itpp::Mat<T>& m) {
  return {m._data(), m.cols(), m.rows(), m.rows(), 1};
}
template <class T>
matrix_rows<const T> rows_of_transpose(const itpp::Mat<T>& m) {
  return {m._data(), m.cols(), m.rows(), m.rows(), 1};
}

using cplx_rows = matrix_rows<const std::complex<double>>;

// A complex-matrix argument read where its elements lie: in place for a value stored row after
// row, else the cmat conversion's elements (the same failures), kept in scratch.
cplx_rows read_cmat_rows(const sci_var& v, itpp::cmat& scratch);

// A complex-matrix result of rows x cols elements, each about to be written, stored in the order
// of an argument (`by_rows`: row after row, as sci_var_cmat_rows) so a host that keeps rows takes
// it without a transpose.
class cmat_result {
 public:
  cmat_result(bool by_rows, int rows, int cols);
  matrix_rows<std::complex<double>> elements();
  sci_var* release() { return value_.release(); }

 private:
  std::unique_ptr<sci_var> value_;
  itpp::cmat* storage_;
  bool by_rows_;
};

// Deletes a value, keeping the storage of a vector or matrix for the next value of its size; a
// lent array goes back to its host instead.
void release_var(sci_var* v);

// Truncation toward zero of a real number to a 32-bit integer. Numbers outside the range
// (and NaN) give INT_MIN, as the x86 conversion instruction does, instead of undefined behaviour.
int truncate_to_int(double x);

// The bit conversion: 0 and 1 become bits, anything else fails through the IT++ error path.
itpp::bin to_bit(int x);

}  // namespace SCI

#endif
