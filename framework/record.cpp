#include "framework/record.h"

#include <climits>
#include <cstdint>
#include <cstring>

using namespace SCI;

namespace {

// ---- element access: the only code that knows the layout

#if defined(TANDREL_LAYOUT_SCILAB)
long element_index(int rows, int, int i, int j) { return i + static_cast<long>(rows) * j; }

double read_real(const var_struct& s, long k) { return static_cast<const double*>(s.data_re)[k]; }
std::complex<double> read_complex(const var_struct& s, long k) {
  return {static_cast<const double*>(s.data_re)[k], s.data_im[k]};
}
int read_int(const var_struct& s, long k) { return static_cast<const std::int32_t*>(s.data_re)[k]; }
int read_bool(const var_struct& s, long k) { return static_cast<const std::int32_t*>(s.data_re)[k]; }

void write_real(var_struct& s, long k, double v) { static_cast<double*>(s.data_re)[k] = v; }
void write_complex(var_struct& s, long k, std::complex<double> v) {
  static_cast<double*>(s.data_re)[k] = v.real();
  s.data_im[k] = v.imag();
}
void write_int(var_struct& s, long k, int v) { static_cast<std::int32_t*>(s.data_re)[k] = v; }
void write_bool(var_struct& s, long k, bool v) { static_cast<std::int32_t*>(s.data_re)[k] = v ? 1 : 0; }

bool has_buffers(const var_struct& s, bool complex) { return s.data_re && (!complex || s.data_im); }
#else
long element_index(int, int cols, int i, int j) { return static_cast<long>(i) * cols + j; }

double read_real(const var_struct& s, long k) {
  double v;
  std::memcpy(&v, static_cast<const char*>(s.data) + 8 * k, 8);
  return v;
}
std::complex<double> read_complex(const var_struct& s, long k) {
  double re, im;
  std::memcpy(&re, static_cast<const char*>(s.data) + 16 * k, 8);
  std::memcpy(&im, static_cast<const char*>(s.data) + 16 * k + 8, 8);
  return {re, im};
}
int read_int(const var_struct& s, long k) {
  std::int32_t v;
  std::memcpy(&v, static_cast<const char*>(s.data) + 4 * k, 4);
  return v;
}
int read_bool(const var_struct& s, long k) { return static_cast<const unsigned char*>(s.data)[k]; }

void write_real(var_struct& s, long k, double v) { std::memcpy(static_cast<char*>(s.data) + 8 * k, &v, 8); }
void write_complex(var_struct& s, long k, std::complex<double> v) {
  double re = v.real(), im = v.imag();
  std::memcpy(static_cast<char*>(s.data) + 16 * k, &re, 8);
  std::memcpy(static_cast<char*>(s.data) + 16 * k + 8, &im, 8);
}
void write_int(var_struct& s, long k, int v) {
  std::int32_t x = v;
  std::memcpy(static_cast<char*>(s.data) + 4 * k, &x, 4);
}
void write_bool(var_struct& s, long k, bool v) { static_cast<unsigned char*>(s.data)[k] = v ? 1 : 0; }

bool has_buffers(const var_struct& s, bool) { return s.data != nullptr; }
#endif

// ---- copy-in (fill_var) and copy-out (fill_struct), one pair per value class

void fill_var(sci_var_double& v, const var_struct& s) { v.value = read_real(s, 0); }
void fill_var(sci_var_complex& v, const var_struct& s) { v.value = read_complex(s, 0); }
void fill_var(sci_var_int& v, const var_struct& s) { v.value = read_int(s, 0); }
void fill_var(sci_var_bool& v, const var_struct& s) { v.value = read_bool(s, 0) != 0; }

template <class V, class Read>
void fill_vector(V& v, const var_struct& s, Read read) {
  int n = s.rows * s.cols;
  v.value.set_size(n);
  for (int k = 0; k < n; ++k) v.value(k) = read(s, k);
}
template <class V, class Read>
void fill_matrix(V& v, const var_struct& s, Read read) {
  v.value.set_size(s.rows, s.cols);
  for (int j = 0; j < s.cols; ++j)
    for (int i = 0; i < s.rows; ++i) v.value(i, j) = read(s, element_index(s.rows, s.cols, i, j));
}
itpp::bin read_bit(const var_struct& s, long k) { return to_bit(read_bool(s, k)); }

void fill_var(sci_var_vec& v, const var_struct& s) { fill_vector(v, s, read_real); }
void fill_var(sci_var_cvec& v, const var_struct& s) { fill_vector(v, s, read_complex); }
void fill_var(sci_var_ivec& v, const var_struct& s) { fill_vector(v, s, read_int); }
void fill_var(sci_var_bvec& v, const var_struct& s) { fill_vector(v, s, read_bit); }
void fill_var(sci_var_mat& v, const var_struct& s) { fill_matrix(v, s, read_real); }
void fill_var(sci_var_cmat& v, const var_struct& s) { fill_matrix(v, s, read_complex); }
void fill_var(sci_var_imat& v, const var_struct& s) { fill_matrix(v, s, read_int); }
void fill_var(sci_var_bmat& v, const var_struct& s) { fill_matrix(v, s, read_bit); }

void fill_struct(const sci_var_double& v, var_struct& s) { write_real(s, 0, v.value); }
void fill_struct(const sci_var_complex& v, var_struct& s) { write_complex(s, 0, v.value); }
void fill_struct(const sci_var_int& v, var_struct& s) { write_int(s, 0, v.value); }
void fill_struct(const sci_var_bool& v, var_struct& s) { write_bool(s, 0, v.value); }

template <class V, class Write>
void copy_vector_out(const V& v, var_struct& s, Write write) {
  for (int k = 0; k < v.value.size(); ++k) write(s, k, v.value(k));
}
template <class V, class Write>
void copy_matrix_out(const V& v, var_struct& s, Write write) {
  for (int j = 0; j < v.value.cols(); ++j)
    for (int i = 0; i < v.value.rows(); ++i) write(s, element_index(v.value.rows(), v.value.cols(), i, j), v.value(i, j));
}
void write_bit(var_struct& s, long k, itpp::bin b) { write_bool(s, k, b == itpp::bin(1)); }

void fill_struct(const sci_var_vec& v, var_struct& s) { copy_vector_out(v, s, write_real); }
void fill_struct(const sci_var_cvec& v, var_struct& s) { copy_vector_out(v, s, write_complex); }
void fill_struct(const sci_var_ivec& v, var_struct& s) { copy_vector_out(v, s, write_int); }
void fill_struct(const sci_var_bvec& v, var_struct& s) { copy_vector_out(v, s, write_bit); }
void fill_struct(const sci_var_mat& v, var_struct& s) { copy_matrix_out(v, s, write_real); }
void fill_struct(const sci_var_cmat& v, var_struct& s) { copy_matrix_out(v, s, write_complex); }
void fill_struct(const sci_var_imat& v, var_struct& s) { copy_matrix_out(v, s, write_int); }
void fill_struct(const sci_var_bmat& v, var_struct& s) { copy_matrix_out(v, s, write_bit); }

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

template <class V>
sci_var* build(const var_struct& s, bool scalar, bool complex) {
  check_input_record(s, scalar, complex);
  std::unique_ptr<V> v(new V);
  fill_var(*v, s);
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

void pop(var_struct* p_s_v) {
  var_struct& s = *p_s_v;
  switch (s.sci_type) {
    case VAR_DOUBLE: return copy_out<sci_var_double>(s);
    case VAR_VEC: return copy_out<sci_var_vec>(s);
    case VAR_MAT: return copy_out<sci_var_mat>(s);
    case VAR_COMPLEX: return copy_out<sci_var_complex>(s);
    case VAR_CVEC: return copy_out<sci_var_cvec>(s);
    case VAR_CMAT: return copy_out<sci_var_cmat>(s);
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
