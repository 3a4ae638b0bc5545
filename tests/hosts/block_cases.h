/*
 * Builds a table with one small run of each block type and the result a host must deliver, plus
 * helpers that turn row-major literals into the column-major script matrices the table stores.
 * Each case lists its settings in the order they are applied, a clock-enable matrix, an optional
 * input, and the expected kind and shape, with elements only where they are fixed. The table is
 * built once, on the first call of every_block_case, and every later caller shares it.
 * expect_result always compares kind and shape, and compares elements only where the case lists
 * them; in_table says whether a type number has any case at all.
 */
#ifndef TANDREL_TESTS_HOSTS_BLOCK_CASES_H
#define TANDREL_TESTS_HOSTS_BLOCK_CASES_H

// One small run of every block type, with the result a script must see. Both gateway
// stand-ins run this table, each turning the values into its own host's variables.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/codes.h"

namespace host_cases {

// A script matrix as both hosts keep it: column-major, booleans and integers as 32-bit words.
struct script_value {
  // Says which element vectors are in use: real uses re, complex uses re and im, and boolean and
  // integer both use ints.
  enum kind_t { real, complex, boolean, integer };
  kind_t kind = real;
  int rows = 0;
  int cols = 0;
  // A vector in use holds rows*cols elements in column-major order; a vector not in use stays
  // empty.
  std::vector<double> re, im;
  std::vector<std::int32_t> ints;
};

// Matrices are written here row by row.
template <class T>
std::vector<T> by_columns(int rows, int cols, const std::vector<T>& row_major) {
  // Element (i, j) sits at i*cols+j in the input and moves to i+rows*j. For example, 2×3
  // {1,2,3,4,5,6} becomes {1,4,2,5,3,6}. row_major must hold exactly rows*cols elements.
  std::vector<T> out(row_major.size());
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) out[i + rows * j] = row_major[i * cols + j];
  return out;
}

// Each builder fills only the vectors its kind uses and leaves the others empty.
inline script_value real_rows(int rows, int cols, const std::vector<double>& v) {
  return {script_value::real, rows, cols, by_columns(rows, cols, v), {}, {}};
}
// row gives a 1×n real matrix, and code gives the 1×1 scalar that most settings take.
inline script_value row(const std::vector<double>& v) { return real_rows(1, static_cast<int>(v.size()), v); }
inline script_value code(double c) { return row({c}); }
inline script_value complex_rows(int rows, int cols, const std::vector<double>& re, const std::vector<double>& im) {
  return {script_value::complex, rows, cols, by_columns(rows, cols, re), by_columns(rows, cols, im), {}};
}
inline script_value complex_row(const std::vector<double>& re, const std::vector<double>& im) {
  return complex_rows(1, static_cast<int>(re.size()), re, im);
}
inline script_value bool_rows(int rows, int cols, const std::vector<std::int32_t>& v) {
  return {script_value::boolean, rows, cols, {}, {}, by_columns(rows, cols, v)};
}
inline script_value bits(const std::vector<std::int32_t>& v) { return bool_rows(1, static_cast<int>(v.size()), v); }
// A single row is the same in both orders, so the values are stored as given.
inline script_value int_row(const std::vector<std::int32_t>& v) {
  return {script_value::integer, 1, static_cast<int>(v.size()), {}, {}, v};
}
// Two-column clock enable: (input clock, output clock) per row.
inline script_value ceio(const std::vector<std::pair<int, int>>& rows) {
  std::vector<std::int32_t> v;
  for (auto [in, out] : rows) {
    v.push_back(in);
    v.push_back(out);
  }
  return bool_rows(static_cast<int>(rows.size()), 2, v);
}
inline std::vector<double> zeros(int n) { return std::vector<double>(n, 0.0); }
// Elements 0 ... n-1, so element k equals k. That is why cofdm_sel, which picks carriers 0 and 5
// from ramp(256), expects real parts {0, 5}.
inline std::vector<double> ramp(int n) {
  std::vector<double> v(n);
  for (int k = 0; k < n; ++k) v[k] = k;
  return v;
}

// Settings, then one gen (no x) or proc call, and the result: its kind and shape always,
// its elements (column-major) where the block is deterministic and the numbers are known.
struct block_case {
  const char* name;
  int type;
  // Each pair is a parameter code and its value.
  std::vector<std::pair<int, script_value>> settings;
  script_value ce;
  // Empty for a generator, which is called with a clock enable only.
  std::optional<script_value> x;
  script_value::kind_t kind;
  int rows, cols;
  // An empty re, im or ints means that part is not checked; cases such as lfsr, wgn and qam_mod
  // leave all three empty and are checked on kind and shape only.
  std::vector<double> re = {};
  std::vector<double> im = {};
  std::vector<std::int32_t> ints = {};
};

// By name: gtest would otherwise print the case's bytes, padding included.
inline void PrintTo(const block_case& c, std::ostream* os) { *os << c.name; }

// The function-local static is initialised once, on the first call, and the returned reference
// stays valid for the rest of the program.
inline const std::vector<block_case>& every_block_case() {
  using v = script_value;
  // The expected numbers follow from the settings. In amp (gain 2, offset 1, enables {1,0,1},
  // input {1,5,3}) the enabled rows give 2·1+1 = 3 and 2·3+1 = 7, and the disabled middle row
  // expects 3 again. rms_x and iq2ap take 3+4i to magnitude 5, with angle atan2(4,3) ≈ 0.9273 for
  // iq2ap. bin2int with the most significant bit first reads rows 110 and 001 as 6 and 1.
  static const std::vector<block_case> cases = {
      {"fir", SCI_BLOCK_FIR, {{SCI_TAPS, row({0, 1})}}, bits({1, 1, 1}), row({2, 3, 4}), v::real, 3, 1, {0, 2, 3}},
      {"fir_x", SCI_BLOCK_FIR_X, {{SCI_TAPS, complex_row({0, 1}, {0, 0})}}, bits({1, 1, 1}),
       complex_row({1, 2, 3}, {1, 1, 1}), v::complex, 3, 1, {0, 1, 2}, {0, 1, 1}},
      {"lfsr", SCI_BLOCK_LFSR, {{SCI_PRBS, code(3)}, {SCI_SYMBOL_SIZE, code(1)}}, bits({1, 1, 1}), {}, v::boolean, 3,
       1},
      {"counter", SCI_BLOCK_COUNTER, {}, bits({1, 1, 1, 1, 1}), {}, v::boolean, 5, 1, {}, {}, {0, 1, 0, 1, 0}},
      {"lsr", SCI_BLOCK_LSR, {{SCI_LENGTH, code(4)}, {SCI_SYMBOL_SIZE, code(2)}}, bits({1, 1, 1}),
       bool_rows(3, 2, {1, 1, 0, 1, 1, 0}), v::boolean, 3, 2, {}, {}, by_columns<std::int32_t>(3, 2, {0, 0, 0, 0, 1, 1})},
      {"bert", SCI_BLOCK_BERT, {{SCI_LENGTH, code(8)}, {SCI_SYMBOL_SIZE, code(1)}, {SCI_PRBS, code(7)}}, bits({1, 1}),
       bool_rows(2, 1, {1, 0}), v::integer, 2, 1, {}, {}, {0, 0}},
      {"qam_mod", SCI_BLOCK_QAM_MOD, {{SCI_SIZE, code(4)}}, bits({1}), int_row({0}), v::complex, 1, 1},
      {"qam_dem", SCI_BLOCK_QAM_DEM, {{SCI_SIZE, code(4)}}, bits({1, 1}), complex_row({0.5, -0.5}, {0.5, -0.5}),
       v::integer, 2, 1},
      {"bin2int", SCI_BLOCK_BIN2INT, {{SCI_SYMBOL_SIZE, code(3)}, {SCI_MSB_FLAG, bits({1})}}, bits({1, 1}),
       bool_rows(2, 3, {1, 1, 0, 0, 0, 1}), v::integer, 2, 1, {}, {}, {6, 1}},
      {"int2bin", SCI_BLOCK_INT2BIN, {{SCI_SYMBOL_SIZE, code(4)}, {SCI_MSB_FLAG, bits({1})}}, bits({1, 1}),
       int_row({3, 11}), v::boolean, 2, 4, {}, {}, by_columns<std::int32_t>(2, 4, {0, 0, 1, 1, 1, 0, 1, 1})},
      {"rms", SCI_BLOCK_RMS, {{SCI_SIZE, code(1)}}, bits({1, 1}), row({-3, 2}), v::real, 2, 1, {3, 2}},
      {"rms_x", SCI_BLOCK_RMS_X, {{SCI_SIZE, code(1)}}, bits({1}), complex_row({3}, {4}), v::real, 1, 1, {5}},
      {"wgn", SCI_BLOCK_WGN, {}, bits({1, 1}), {}, v::real, 2, 1},
      {"wgn_x", SCI_BLOCK_WGN_X, {}, bits({1, 1}), {}, v::complex, 2, 1},
      {"fir_up", SCI_BLOCK_FIR_UP, {{SCI_TAPS, row({1, 1})}}, ceio({{1, 1}, {0, 1}, {1, 1}, {0, 1}}), row({5, 9, 7, 9}),
       v::real, 4, 1, {5, 5, 7, 7}},
      {"fir_up_x", SCI_BLOCK_FIR_UP_X, {{SCI_TAPS, complex_row({1, 1}, {0, 0})}}, ceio({{1, 1}, {0, 1}, {1, 1}, {0, 1}}),
       complex_row({5, 9, 7, 9}, {1, 0, 2, 0}), v::complex, 4, 1, {5, 5, 7, 7}, {1, 1, 2, 2}},
      {"amp", SCI_BLOCK_AMP, {{SCI_GAIN, code(2)}, {SCI_OFFSET, code(1)}}, bits({1, 0, 1}), row({1, 5, 3}), v::real, 3,
       1, {3, 3, 7}},
      {"amp_x", SCI_BLOCK_AMP_X, {{SCI_GAIN, complex_row({0}, {1})}, {SCI_OFFSET, complex_row({1}, {0})}}, bits({1}),
       complex_row({2}, {0}), v::complex, 1, 1, {1}, {2}},
      {"mix", SCI_BLOCK_MIX, {}, bits({1, 1}), real_rows(2, 2, {2, 3, 4, 0.5}), v::real, 2, 1, {6, 2}},
      {"mix_x", SCI_BLOCK_MIX_X, {}, bits({1}), complex_rows(1, 2, {1, 2}, {1, 0}), v::complex, 1, 1, {2}, {2}},
      {"nco", SCI_BLOCK_NCO, {}, bits({1, 1, 1, 1}), row({0.25, 0.25, 0.25, 0.25}), v::real, 4, 2,
       by_columns<double>(4, 2, {0, 0.25, 0, 0.5, 0, 0.75, 1, 0})},
      {"vco", SCI_BLOCK_VCO, {}, bits({1, 1, 1, 1}), row({0.25, 0.25, 0.25, 0.25}), v::real, 4, 2,
       by_columns<double>(4, 2, {0, 0.25, 0, 0.5, 0, 0.75, 1, 0})},
      {"ejp", SCI_BLOCK_EJP, {}, bits({1}), row({0}), v::complex, 1, 1, {1}, {0}},
      {"ap2iq", SCI_BLOCK_AP2IQ, {}, bits({1}), real_rows(1, 2, {2, 0}), v::complex, 1, 1, {2}, {0}},
      {"iq2ap", SCI_BLOCK_IQ2AP, {}, bits({1}), complex_row({3}, {4}), v::real, 1, 2, {5, 0.9272952180016122}},
      {"circbuff", SCI_BLOCK_CIRCBUFF, {{SCI_SIZE, code(1)}}, ceio({{1, 1}, {1, 1}}), row({4, 6}), v::real, 2, 1, {4, 6}},
      {"circbuff_x", SCI_BLOCK_CIRCBUFF_X, {{SCI_SIZE, code(1)}}, ceio({{1, 1}, {1, 1}}), complex_row({4, 6}, {1, -1}),
       v::complex, 2, 1, {4, 6}, {1, -1}},
      {"psk_mod", SCI_BLOCK_PSK_MOD, {{SCI_SIZE, code(4)}}, bits({1}), int_row({1}), v::complex, 1, 1},
      {"psk_dem", SCI_BLOCK_PSK_DEM, {{SCI_SIZE, code(4)}}, bits({1}), complex_row({1}, {0}), v::integer, 1, 1},
      {"src", SCI_BLOCK_SRC, {}, ceio({{1, 1}}), real_rows(1, 2, {1, 0}), v::real, 1, 1, {0}},
      {"src_x", SCI_BLOCK_SRC_X, {}, ceio({{1, 1}}), complex_rows(1, 2, {1, 0}, {1, 0}), v::complex, 1, 1, {0}, {0}},
      {"casdec_x", SCI_BLOCK_CASDEC_X, {}, bits({1, 0, 1}), complex_row({1, 2, 3}, {0, 0, 0}), v::complex, 3, 2,
       by_columns<double>(3, 2, {1, 1, 2, 0, 3, 1}), zeros(6)},
      // A transform of zero carriers is zero.
      {"cofdm_mod", SCI_BLOCK_COFDM_MOD, {}, bits({1}), complex_row(zeros(256), zeros(256)), v::complex, 1, 272,
       zeros(272), zeros(272)},
      {"cofdm_dem", SCI_BLOCK_COFDM_DEM, {}, bits({1}), complex_row(zeros(272), zeros(272)), v::complex, 1, 256,
       zeros(256), zeros(256)},
      {"cofdm_map", SCI_BLOCK_COFDM_MAP, {}, bits({1}), int_row(std::vector<std::int32_t>(256, 0)), v::complex, 1, 256},
      {"cofdm_demap", SCI_BLOCK_COFDM_DEMAP, {}, bits({1}), complex_row(zeros(256), zeros(256)), v::integer, 1, 256},
      {"cofdm_sel", SCI_BLOCK_COFDM_SEL, {{SCI_COFDM_SEL_CARRIERS, int_row({0, 5})}}, bits({1}),
       complex_row(ramp(256), zeros(256)), v::complex, 1, 2, {0, 5}, {0, 0}},
      {"binbuff", SCI_BLOCK_BINBUFF, {{SCI_SIZE, code(4)}, {SCI_SYMBOL_SIZE, code(2)}}, ceio({{1, 0}, {1, 1}, {0, 1}}),
       bool_rows(3, 2, {1, 1, 0, 0, 1, 0}), v::boolean, 3, 2, {}, {}, by_columns<std::int32_t>(3, 2, {0, 0, 1, 1, 0, 0})},
      {"pam_mod", SCI_BLOCK_PAM_MOD, {{SCI_SIZE, code(4)}}, bits({1}), int_row({0}), v::real, 1, 1},
      {"pam_dem", SCI_BLOCK_PAM_DEM, {{SCI_SIZE, code(4)}}, bits({1}), row({0.5}), v::integer, 1, 1},
      {"tedg_x", SCI_BLOCK_TEDG_X, {}, ceio({{1, 1}, {1, 1}, {1, 1}}), complex_row({1, 3, 5}, {2, 4, 6}), v::complex, 3,
       1, {0, 3, 12}, {0, 8, 16}},
  };
  return cases;
}

// The result a host delivered, against the case's expectation.
inline void expect_result(const block_case& c, const script_value& y) {
  // Kind and shape use EXPECT, so every mismatch among them is reported, not only the first.
  EXPECT_EQ(y.kind, c.kind);
  EXPECT_EQ(y.rows, c.rows);
  EXPECT_EQ(y.cols, c.cols);
  // ASSERT_EQ inside the lambda returns only from the lambda. A size mismatch therefore skips that
  // part's elements, while the other parts are still checked. EXPECT_DOUBLE_EQ allows a difference
  // of a few units in the last place.
  auto expect_doubles = [](const std::vector<double>& got, const std::vector<double>& want, const char* part) {
    if (want.empty()) return;
    ASSERT_EQ(got.size(), want.size()) << part;
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_DOUBLE_EQ(got[k], want[k]) << part << " " << k;
  };
  expect_doubles(y.re, c.re, "real part");
  expect_doubles(y.im, c.im, "imaginary part");
  // Booleans and integers are compared as whole vectors, with no tolerance.
  if (!c.ints.empty()) {
    EXPECT_EQ(y.ints, c.ints);
  }
}

// Linear scan over the table; a type with no case returns false.
inline bool in_table(int type) {
  for (const block_case& c : every_block_case())
    if (c.type == type) return true;
  return false;
}

}  // namespace host_cases

#endif
