#ifndef TANDREL_TESTS_HOSTS_SCICOSLAB_SCRIPT_VALUES_H
#define TANDREL_TESTS_HOSTS_SCICOSLAB_SCRIPT_VALUES_H

// Script values for the tests, and the one interpreter that has the gateway loaded.

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/hosts/scicoslab/driver.h"

namespace scicoslab_test {

using scicoslab_host::variable;

inline scicoslab_host::interpreter& host() {
  static scicoslab_host::interpreter h(TANDREL_CGW_PATH);
  return h;
}

inline variable code(double c) { return variable::scalar(c); }

// Matrices are written here row by row and stored column-major, as the host keeps them.
template <class T>
std::vector<T> by_columns(int rows, int cols, const std::vector<T>& row_major) {
  std::vector<T> out(row_major.size());
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) out[i + rows * j] = row_major[i * cols + j];
  return out;
}
inline variable real_rows(int rows, int cols, const std::vector<double>& v) {
  return variable::real_matrix(rows, cols, by_columns(rows, cols, v));
}
inline variable row(const std::vector<double>& v) { return real_rows(1, static_cast<int>(v.size()), v); }
inline variable complex_rows(int rows, int cols, const std::vector<double>& re, const std::vector<double>& im) {
  return variable::complex_matrix(rows, cols, by_columns(rows, cols, re), by_columns(rows, cols, im));
}
inline variable complex_row(const std::vector<double>& re, const std::vector<double>& im) {
  return complex_rows(1, static_cast<int>(re.size()), re, im);
}
inline variable bool_rows(int rows, int cols, const std::vector<std::int32_t>& v) {
  return variable::boolean_matrix(rows, cols, by_columns(rows, cols, v));
}
inline variable bits(const std::vector<std::int32_t>& v) { return bool_rows(1, static_cast<int>(v.size()), v); }
inline variable int_row(const std::vector<std::int32_t>& v) {
  return variable::integer_matrix(1, static_cast<int>(v.size()), v);
}
// Two-column clock enable: (input clock, output clock) per row.
inline variable ceio(const std::vector<std::pair<int, int>>& rows) {
  std::vector<std::int32_t> v;
  for (auto [in, out] : rows) {
    v.push_back(in);
    v.push_back(out);
  }
  return bool_rows(static_cast<int>(rows.size()), 2, v);
}

}  // namespace scicoslab_test

#endif
