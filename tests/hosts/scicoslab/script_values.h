/*
 * Converts the shared test values of host_cases into the ScicosLab driver's variables and back,
 * and holds the single interpreter that every test talks to. host() builds that interpreter on
 * first use from TANDREL_CGW_PATH, so all tests in one process run against the same loaded gateway
 * and its state. The row-wise builders leave shape and element order to host_cases and change only
 * the representation through to_variable.
 */
#ifndef TANDREL_TESTS_HOSTS_SCICOSLAB_SCRIPT_VALUES_H
#define TANDREL_TESTS_HOSTS_SCICOSLAB_SCRIPT_VALUES_H

// Script values for the tests, and the one interpreter that has the gateway loaded.

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tests/hosts/block_cases.h"
#include "tests/hosts/scicoslab/driver.h"

namespace scicoslab_test {

using scicoslab_host::variable;
using host_cases::by_columns;
using host_cases::script_value;

// The function-local static is built on the first call and kept until the program exits, so the
// gateway is loaded once per process.
inline scicoslab_host::interpreter& host() {
  static scicoslab_host::interpreter h(TANDREL_CGW_PATH);
  return h;
}

inline variable to_variable(const script_value& v) {
  switch (v.kind) {
    case script_value::real: return variable::real_matrix(v.rows, v.cols, v.re);
    case script_value::complex: return variable::complex_matrix(v.rows, v.cols, v.re, v.im);
    case script_value::boolean: return variable::boolean_matrix(v.rows, v.cols, v.ints);
    case script_value::integer: return variable::integer_matrix(v.rows, v.cols, v.ints);
  }
  // Reached only for a kind outside the four enumerators, since every listed case returns.
  throw std::invalid_argument("no ScicosLab form");
}

inline script_value from_variable(const variable& v) {
  script_value s;
  // Any kind other than complex, boolean or integer becomes real, so a pointer or string variable
  // comes back as a real script_value carrying whatever re holds.
  s.kind = v.kind == variable::complex   ? script_value::complex
           : v.kind == variable::boolean ? script_value::boolean
           : v.kind == variable::integer ? script_value::integer
                                         : script_value::real;
  s.rows = v.rows;
  s.cols = v.cols;
  // All three arrays are copied whatever the kind; the ones the kind does not use travel along
  // unchanged.
  s.re = v.re;
  s.im = v.im;
  s.ints = v.ints;
  return s;
}

// A function or parameter code is passed to the script as a 1x1 real.
inline variable code(double c) { return variable::scalar(c); }

// Matrices are written here row by row and stored column-major, as the host keeps them.
inline variable real_rows(int rows, int cols, const std::vector<double>& v) {
  return to_variable(host_cases::real_rows(rows, cols, v));
}
inline variable row(const std::vector<double>& v) { return to_variable(host_cases::row(v)); }
inline variable complex_row(const std::vector<double>& re, const std::vector<double>& im) {
  return to_variable(host_cases::complex_row(re, im));
}
inline variable bits(const std::vector<std::int32_t>& v) { return to_variable(host_cases::bits(v)); }
// Two-column clock enable: (input clock, output clock) per row.
inline variable ceio(const std::vector<std::pair<int, int>>& rows) { return to_variable(host_cases::ceio(rows)); }

}  // namespace scicoslab_test

#endif
