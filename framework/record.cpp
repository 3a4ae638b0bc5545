#include "framework/record.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

using namespace SCI;

namespace {

// ---- whole-array element copies: the only code in the core that knows the layout. Values
// store matrices column-major (sci_var_cmat_rows row after row); each copy moves a whole array
// through the data pointers.

std::size_t count(int rows, int cols) { return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols); }

// Host arrays may lie at any byte address (a C caller or a Python buffer can hand over one
// that is not aligned for its elements), so every element is read and written as bytes; on
// this platform each such copy is a plain load or store.
template <class T>
T element_at(const void* host, std::size_t k) {
  T v;
  std::memcpy(static_cast<void*>(&v), static_cast<const char*>(host) + sizeof(T) * k, sizeof(T));
  return v;
}
template <class T>
void put_element(void* host, std::size_t k, T v) {
  std::memcpy(static_cast<char*>(host) + sizeof(T) * k, static_cast<const void*>(&v), sizeof(T));
}

// n elements of T between a host buffer (any alignment) and a value's storage.
template <class T>
void load_run(const void* host, T* out, std::size_t n) {
  if (n > 0) std::memcpy(static_cast<void*>(out), host, sizeof(T) * n);
}
template <class T>
void store_run(void* host, const T* in, std::size_t n) {
  if (n > 0) std::memcpy(host, static_cast<const void*>(in), sizeof(T) * n);
}

// Whether every one of n host elements of type Host is 0 or 1, read as an unsigned number.
// One pass without a branch per element; the element that fails is looked for only when one does.
template <class Host>
bool all_bits(const void* host, std::size_t n) {
  using U = std::make_unsigned_t<Host>;
  U high = 0;
  for (std::size_t k = 0; k < n; ++k) high |= static_cast<U>(element_at<U>(host, k) & ~U(1));
  return high == 0;
}

// Bits: every element must be 0 or 1, read as an unsigned number.
template <class Host>
void load_bits(const void* host, itpp::bin* out, std::size_t n) {
  unsigned char* bytes = bit_bytes(out);
  if (!all_bits<Host>(host, n))
    for (std::size_t k = 0; k < n; ++k) {
      const Host b = element_at<Host>(host, k);
      if (b != 0 && b != 1) to_bit(static_cast<int>(b));  // fails through the IT++ error path
    }
  for (std::size_t k = 0; k < n; ++k) bytes[k] = static_cast<unsigned char>(element_at<Host>(host, k));
}

#if defined(TANDREL_LAYOUT_SCILAB)
// Column-major, like the values: every shape is one run.
template <class T>
void load(const var_struct& s, T* out, int rows, int cols, bool) {
  load_run(s.data_re, out, count(rows, cols));
}
template <class T>
void store(var_struct& s, const T* in, int rows, int cols, bool) {
  store_run(s.data_re, in, count(rows, cols));
}
void load(const var_struct& s, std::complex<double>* out, int rows, int cols, bool) {
  const void* re = s.data_re;
  const void* im = s.data_im;
  for (std::size_t k = 0, n = count(rows, cols); k < n; ++k)
    out[k] = {element_at<double>(re, k), element_at<double>(im, k)};
}
void store(var_struct& s, const std::complex<double>* in, int rows, int cols, bool) {
  void* re = s.data_re;
  void* im = s.data_im;
  for (std::size_t k = 0, n = count(rows, cols); k < n; ++k) {
    put_element(re, k, in[k].real());
    put_element(im, k, in[k].imag());
  }
}
// Booleans travel as 32-bit integers.
void load(const var_struct& s, itpp::bin* out, int rows, int cols, bool) {
  load_bits<std::int32_t>(s.data_re, out, count(rows, cols));
}
void store(var_struct& s, const itpp::bin* in, int rows, int cols, bool) {
  void* host = s.data_re;
  const unsigned char* bytes = bit_bytes(in);
  for (std::size_t k = 0, n = count(rows, cols); k < n; ++k) put_element<std::int32_t>(host, k, bytes[k] != 0 ? 1 : 0);
}

// A complex matrix stored row after row, split and put in column order.
void store_rows(var_struct& s, const std::complex<double>* in, int rows, int cols) {
  void* re = s.data_re;
  void* im = s.data_im;
  visit_transposed<std::complex<double>>(rows, cols, [&](std::size_t by_rows, std::size_t by_columns) {
    put_element(re, by_columns, in[by_rows].real());
    put_element(im, by_columns, in[by_rows].imag());
  });
}

bool has_buffers(const var_struct& s, bool complex) { return s.data_re && (!complex || s.data_im); }

// Real and integer elements lie in one column-major array, as a value stores them; complex
// elements are split in two arrays and booleans are 32-bit, so those are always copied.
template <class T>
void* lendable_elements(const var_struct& s, bool) {
  if constexpr (std::is_same_v<T, double> || std::is_same_v<T, int>)
    return s.data_re;
  else
    return nullptr;
}
// No matrix is kept row after row here.
void* lendable_rows(const var_struct&) { return nullptr; }
#else
// Row-major host matrices: a matrix of more than one row and column is transposed; vectors
// and one-row or one-column matrices are one run. Complex elements interleave re and im,
// as std::complex does; booleans are single bytes, as itpp::bin is.
bool transposed(int rows, int cols, bool matrix) { return matrix && rows > 1 && cols > 1; }

template <class T>
void load(const var_struct& s, T* out, int rows, int cols, bool matrix) {
  if (!transposed(rows, cols, matrix)) return load_run(s.data, out, count(rows, cols));
  const char* host = static_cast<const char*>(s.data);
  visit_transposed<T>(rows, cols, [&](std::size_t at_host, std::size_t at_value) {
    std::memcpy(static_cast<void*>(out + at_value), host + sizeof(T) * at_host, sizeof(T));
  });
}
template <class T>
void store(var_struct& s, const T* in, int rows, int cols, bool matrix) {
  if (!transposed(rows, cols, matrix)) return store_run(s.data, in, count(rows, cols));
  char* host = static_cast<char*>(s.data);
  visit_transposed<T>(rows, cols, [&](std::size_t at_host, std::size_t at_value) {
    std::memcpy(host + sizeof(T) * at_host, static_cast<const void*>(in + at_value), sizeof(T));
  });
}
void load(const var_struct& s, itpp::bin* out, int rows, int cols, bool matrix) {
  load<unsigned char>(s, bit_bytes(out), rows, cols, matrix);
  // Checked after the move: the bytes are the host's, only placed in column order.
  load_bits<unsigned char>(bit_bytes(out), out, count(rows, cols));
}
void store(var_struct& s, const itpp::bin* in, int rows, int cols, bool matrix) {
  store<unsigned char>(s, bit_bytes(in), rows, cols, matrix);
}

// A complex matrix stored row after row is stored as the host keeps it.
void store_rows(var_struct& s, const std::complex<double>* in, int rows, int cols) {
  store_run(s.data, in, count(rows, cols));
}

bool has_buffers(const var_struct& s, bool) { return s.data != nullptr; }

// Every element kind is stored as a value stores it; a matrix the copy would transpose, and
// bits other than 0 and 1, are not lent (nor is an array not aligned for its elements, below).
template <class T>
void* lendable_elements(const var_struct& s, bool matrix) {
  if (transposed(s.rows, s.cols, matrix)) return nullptr;
  if constexpr (std::is_same_v<T, itpp::bin>)
    if (!all_bits<unsigned char>(s.data, count(s.rows, s.cols))) return nullptr;
  return s.data;
}
// A matrix the copy would transpose, read as the rows it is stored as where a value class keeps
// rows (complex matrices).
void* lendable_rows(const var_struct& s) { return transposed(s.rows, s.cols, true) ? s.data : nullptr; }
#endif

// ---- copy-in (fill_var) and copy-out (fill_struct), one pair per value class

template <class T>
T scalar_in(const var_struct& s) {
  T v;
  load(s, &v, 1, 1, false);
  return v;
}
void fill_var(sci_var_double& v, const var_struct& s) { v.value = scalar_in<double>(s); }
void fill_var(sci_var_complex& v, const var_struct& s) { v.value = scalar_in<std::complex<double>>(s); }
void fill_var(sci_var_int& v, const var_struct& s) { v.value = scalar_in<int>(s); }
// A boolean scalar is not tested for 0 or 1: any non-zero element reads as true.
#if defined(TANDREL_LAYOUT_SCILAB)
void fill_var(sci_var_bool& v, const var_struct& s) { v.value = element_at<std::int32_t>(s.data_re, 0) != 0; }
#else
void fill_var(sci_var_bool& v, const var_struct& s) { v.value = element_at<unsigned char>(s.data, 0) != 0; }
#endif

template <class V>
void fill_vector(V& v, const var_struct& s) {
  size_for_overwrite(v.value, s.rows * s.cols);
  load(s, v.value._data(), s.rows, s.cols, false);
}
template <class V>
void fill_matrix(V& v, const var_struct& s) {
  size_for_overwrite(v.value, s.rows, s.cols);
  load(s, v.value._data(), s.rows, s.cols, true);
}

void fill_var(sci_var_vec& v, const var_struct& s) { fill_vector(v, s); }
void fill_var(sci_var_cvec& v, const var_struct& s) { fill_vector(v, s); }
void fill_var(sci_var_ivec& v, const var_struct& s) { fill_vector(v, s); }
void fill_var(sci_var_bvec& v, const var_struct& s) { fill_vector(v, s); }
void fill_var(sci_var_mat& v, const var_struct& s) { fill_matrix(v, s); }
void fill_var(sci_var_cmat& v, const var_struct& s) { fill_matrix(v, s); }
void fill_var(sci_var_imat& v, const var_struct& s) { fill_matrix(v, s); }
void fill_var(sci_var_bmat& v, const var_struct& s) { fill_matrix(v, s); }

template <class T>
void scalar_out(var_struct& s, T v) {
  store(s, &v, 1, 1, false);
}
void fill_struct(const sci_var_double& v, var_struct& s) { scalar_out(s, v.value); }
void fill_struct(const sci_var_complex& v, var_struct& s) { scalar_out(s, v.value); }
void fill_struct(const sci_var_int& v, var_struct& s) { scalar_out(s, v.value); }
void fill_struct(const sci_var_bool& v, var_struct& s) { scalar_out(s, itpp::bin(v.value ? 1 : 0)); }

template <class V>
void copy_vector_out(const V& v, var_struct& s) {
  store(s, v.value._data(), v.value.size(), 1, false);
}
template <class V>
void copy_matrix_out(const V& v, var_struct& s) {
  store(s, v.value._data(), v.value.rows(), v.value.cols(), true);
}

void fill_struct(const sci_var_vec& v, var_struct& s) { copy_vector_out(v, s); }
void fill_struct(const sci_var_cvec& v, var_struct& s) { copy_vector_out(v, s); }
void fill_struct(const sci_var_ivec& v, var_struct& s) { copy_vector_out(v, s); }
void fill_struct(const sci_var_bvec& v, var_struct& s) { copy_vector_out(v, s); }
void fill_struct(const sci_var_mat& v, var_struct& s) { copy_matrix_out(v, s); }
void fill_struct(const sci_var_cmat& v, var_struct& s) { copy_matrix_out(v, s); }
void fill_struct(const sci_var_cmat_rows& v, var_struct& s) { store_rows(s, v.value._data(), v.get_rows(), v.get_cols()); }
void fill_struct(const sci_var_imat& v, var_struct& s) { copy_matrix_out(v, s); }
void fill_struct(const sci_var_bmat& v, var_struct& s) { copy_matrix_out(v, s); }

// Records come from outside the core: refuse shapes and buffers that would make the copy
// read memory the host never gave us.
void check_input_record(const var_struct& s, bool scalar, bool complex) {
  long elements = 1;
  if (!scalar) {
    if (s.rows < 0 || s.cols < 0) throw sci_exception("create_var - bad size", s.rows < 0 ? s.rows : s.cols);
    long long n = static_cast<long long>(s.rows) * s.cols;
    if (n > INT_MAX) throw sci_exception("create_var - bad size", 0);
    elements = static_cast<long>(n);
  }
  if (elements > 0 && !has_buffers(s, complex)) throw sci_exception("create_var - null data", 0);
}

// A value of class V copied from a record already checked.
template <class V>
sci_var* copy_in(const var_struct& s) {
  std::unique_ptr<V> v(new V);
  fill_var(*v, s);
  return v.release();
}

template <class V>
sci_var* build(const var_struct& s, bool scalar, bool complex) {
  check_input_record(s, scalar, complex);
  return copy_in<V>(s);
}

// Whether a host array may be read as T elements in place: only where it is aligned for them.
template <class T>
bool aligned_for(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p) % alignof(T) == 0;
}

// The value class, if any, that keeps a matrix of class V row after row.
template <class V>
struct kept_by_rows {
  using type = void;
};
template <>
struct kept_by_rows<sci_var_cmat> {
  using type = sci_var_cmat_rows;
};

// An argument over the host's array where it can be lent (a whole aligned run stored as the value
// stores it, or rows kept as rows), else a copy as create_var makes, with the same checks and
// failures.
template <class V, class T, bool matrix>
sci_var* lend_or_build(const var_struct& s, bool complex) {
  check_input_record(s, false, complex);
  if (s.rows == 0 || s.cols == 0) return copy_in<V>(s);
  using Rows = typename kept_by_rows<V>::type;
  if constexpr (!std::is_void_v<Rows>) {
    void* rows = lendable_rows(s);
    if (rows && aligned_for<T>(rows)) {
      std::unique_ptr<lent_var<Rows>> v(new lent_var<Rows>);
      lend_storage(v->value, static_cast<T*>(rows), s.cols, s.rows);  // the transpose: one column per row
      return v.release();
    }
  }
  void* host = lendable_elements<T>(s, matrix);
  if (!host || !aligned_for<T>(host)) return copy_in<V>(s);
  std::unique_ptr<lent_var<V>> v(new lent_var<V>);
  if constexpr (matrix)
    lend_storage(v->value, static_cast<T*>(host), s.rows, s.cols);
  else
    lend_storage(v->value, static_cast<T*>(host), s.rows * s.cols);
  return v.release();
}

template <class V>
void copy_out(var_struct& s) {
  auto* v = dynamic_cast<V*>(s.p_var);
  if (!v) throw sci_exception("pop(p_s_v) - unknown type", s.sci_type);
  if (v->get_rows() * v->get_cols() > 0 && !has_buffers(s, v->get_type() >= VAR_COMPLEX && v->get_type() <= VAR_CMAT))
    throw sci_exception("pop(p_s_v) - null data", 0);
  fill_struct(*v, s);
}

}  // namespace

SCI::sci_var* create_var(var_struct* p_s_v) {
  if (!p_s_v) throw sci_exception("create_var - null record", 0);
  const var_struct& s = *p_s_v;
  switch (s.sci_type) {
    case VAR_DOUBLE: return build<sci_var_double>(s, true, false);
    case VAR_VEC: return build<sci_var_vec>(s, false, false);
    case VAR_MAT: return build<sci_var_mat>(s, false, false);
    case VAR_COMPLEX: return build<sci_var_complex>(s, true, true);
    case VAR_CVEC: return build<sci_var_cvec>(s, false, true);
    case VAR_CMAT: return build<sci_var_cmat>(s, false, true);
    case VAR_INT: return build<sci_var_int>(s, true, false);
    case VAR_IVEC: return build<sci_var_ivec>(s, false, false);
    case VAR_IMAT: return build<sci_var_imat>(s, false, false);
    case VAR_BOOL: return build<sci_var_bool>(s, true, false);
    case VAR_BVEC: return build<sci_var_bvec>(s, false, false);
    case VAR_BMAT: return build<sci_var_bmat>(s, false, false);
    default: throw sci_exception("create_var - unknown type", s.sci_type);
  }
}

SCI::sci_var* create_argument_var(var_struct* p_s_v) {
  if (!p_s_v) return create_var(p_s_v);
  const var_struct& s = *p_s_v;
  switch (s.sci_type) {
    case VAR_VEC: return lend_or_build<sci_var_vec, double, false>(s, false);
    case VAR_MAT: return lend_or_build<sci_var_mat, double, true>(s, false);
    case VAR_CVEC: return lend_or_build<sci_var_cvec, std::complex<double>, false>(s, true);
    case VAR_CMAT: return lend_or_build<sci_var_cmat, std::complex<double>, true>(s, true);
    case VAR_IVEC: return lend_or_build<sci_var_ivec, int, false>(s, false);
    case VAR_IMAT: return lend_or_build<sci_var_imat, int, true>(s, false);
    case VAR_BVEC: return lend_or_build<sci_var_bvec, itpp::bin, false>(s, false);
    case VAR_BMAT: return lend_or_build<sci_var_bmat, itpp::bin, true>(s, false);
    default: return create_var(p_s_v);
  }
}

void pop(var_struct* p_s_v) {
  var_struct& s = *p_s_v;
  switch (s.sci_type) {
    case VAR_DOUBLE: return copy_out<sci_var_double>(s);
    case VAR_VEC: return copy_out<sci_var_vec>(s);
    case VAR_MAT: return copy_out<sci_var_mat>(s);
    case VAR_COMPLEX: return copy_out<sci_var_complex>(s);
    case VAR_CVEC: return copy_out<sci_var_cvec>(s);
    case VAR_CMAT:
      if (dynamic_cast<sci_var_cmat_rows*>(s.p_var)) return copy_out<sci_var_cmat_rows>(s);
      return copy_out<sci_var_cmat>(s);
    case VAR_INT: return copy_out<sci_var_int>(s);
    case VAR_IVEC: return copy_out<sci_var_ivec>(s);
    case VAR_IMAT: return copy_out<sci_var_imat>(s);
    case VAR_BOOL: return copy_out<sci_var_bool>(s);
    case VAR_BVEC: return copy_out<sci_var_bvec>(s);
    case VAR_BMAT: return copy_out<sci_var_bmat>(s);
    default: throw sci_exception("pop(p_s_v) - unknown type", s.sci_type);
  }
}

var_struct var_to_struct(SCI::sci_var* v) {
  var_struct s{};
  s.sci_type = v->get_type();
  s.rows = v->get_rows();
  s.cols = v->get_cols();
  s.p_var = v;
  return s;
}
