/*
 * Holds one runnable entry per block type and streaming operation, built once into a static table.
 * Each entry pairs a setup that configures a fresh block with an input generator, the expected
 * result code and the get codes that read its state. clocks and stream turn an entry, a length and
 * a seed into one gen or proc through block's try_ forms. seen and probe reduce results and state
 * to bit patterns, so runs from equal seeds can be compared exactly.
 */
#include "tests/support/runnable.h"

#include <cstring>
#include <random>

namespace test_host {

namespace {

// Symbols are uniform over 0 to m - 1 for a fixed seed, so m must be at least 1.
itpp::ivec random_symbols(int n, int m, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_int_distribution<int> d(0, m - 1);
  itpp::ivec v(n);
  for (int i = 0; i < n; ++i) v(i) = d(g);
  return v;
}

// n rows of `cols` elements, filled row by row from v.
template <class T>
itpp::Mat<T> as_rows(const itpp::Vec<T>& v, int n, int cols) {
  // v must hold n x cols elements; row i takes v(i*cols) through v(i*cols + cols - 1).
  itpp::Mat<T> r(n, cols);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < cols; ++j) r(i, j) = v(i * cols + j);
  return r;
}

itpp::imat random_symbol_rows(int n, int cols, int m, unsigned seed) {
  // Each row helper takes its numbers from one flat draw, so a seed gives the same values as the
  // matching vector helper, reshaped into rows.
  return as_rows(random_symbols(n * cols, m, seed), n, cols);
}
itpp::bmat random_bit_rows(int n, int cols, unsigned seed) { return as_rows(random_bits(n * cols, seed), n, cols); }
itpp::mat random_rows(int n, int cols, unsigned seed) { return as_rows(random_vec(n * cols, seed), n, cols); }
itpp::cmat random_crows(int n, int cols, unsigned seed) { return as_rows(random_cvec(n * cols, seed), n, cols); }

// Sample-rate converter rows: a sample and an offset within the buffer.
template <class M>
M offsets_in_column_1(M x, unsigned seed) {
  // Column 1 becomes 3 + 2t with t uniform in [-1, 1), so every offset lies in [1, 5); column 0
  // keeps its random samples. The caller passes a seed other than the matrix's own.
  const itpp::vec t = random_vec(x.rows(), seed);
  for (int i = 0; i < x.rows(); ++i) x(i, 1) = 3.0 + 2.0 * t(i);
  return x;
}

using input_fn = std::function<host_value(int, unsigned)>;
const input_fn kNoInput = [](int, unsigned) -> host_value { return itpp::vec(); };
const input_fn kReals = [](int n, unsigned s) -> host_value { return random_vec(n, s); };
const input_fn kComplexes = [](int n, unsigned s) -> host_value { return random_cvec(n, s); };
input_fn real_rows(int cols) {
  return [cols](int n, unsigned s) -> host_value { return random_rows(n, cols, s); };
}
input_fn complex_rows(int cols) {
  return [cols](int n, unsigned s) -> host_value { return random_crows(n, cols, s); };
}
input_fn bit_rows(int cols) {
  return [cols](int n, unsigned s) -> host_value { return random_bit_rows(n, cols, s); };
}
input_fn symbols(int m) {
  return [m](int n, unsigned s) -> host_value { return random_symbols(n, m, s); };
}

// The real set has four taps and the complex set three, both parsed from itpp strings.
void taps(block& b) { b.set(SCI_TAPS, itpp::vec("0.5 -0.25 0.125 1")); }
void ctaps(block& b) { b.set(SCI_TAPS, itpp::cvec("0.5+1i -0.25 0.125-0.5i")); }

// The size is set before the contents, and exactly that many values are written (8 doubles from
// seed 7), so the buffer holds as many values as its size before streaming.
void full_buffer(block& b) {
  b.set(SCI_SIZE, 8);
  b.set(SCI_VEC, random_vec(8, 7));
}
void full_cbuffer(block& b) {
  b.set(SCI_SIZE, 8);
  b.set(SCI_VEC, random_cvec(8, 7));
}
void full_bit_buffer(block& b) {
  b.set(SCI_SIZE, 64);
  b.set(SCI_SYMBOL_SIZE, 2);
  b.set(SCI_VEC, random_bits(64, 7));
}

// The OFDM chain at NFFT 8: carriers 1-3 and 5-6 carry data, 4 a pilot, 0 and 7 nothing.
void mapper(block& b) {
  b.set(SCI_COFDM_NFFT, 8);
  b.set(SCI_COFDM_QAM_SIZE, 4);
  b.set(SCI_COFDM_PILOT_LEVEL, 1.5);
  b.set(SCI_COFDM_DATA_CARRIERS, itpp::ivec("1 2 3 5 6"));
  b.set(SCI_COFDM_PILOTS_CARRIERS, itpp::ivec("4"));
  b.set(SCI_COFDM_ZERO_CARRIERS, itpp::ivec("0 7"));
}
void ofdm(block& b) {
  b.set(SCI_COFDM_CP, 2);
  b.set(SCI_COFDM_NFFT, 8);
}

// Each entry lists, in order, type, name, op, two_clocks, input_cols, result_type, random, setup,
// input and probes. Types 26, 27 and 38 appear twice: once for gen and once for proc with two
// clocks.
std::vector<runnable> build_table() {
  const stream_op G = stream_op::gen, P = stream_op::proc;
  const std::vector<int> none;
  auto nothing = [](block&) {};
  return {
      {1, "fir", P, false, 0, VAR_VEC, false, taps, kReals, {SCI_STATE, SCI_OUTPUT}},
      {2, "fir_x", P, false, 0, VAR_CVEC, false, ctaps, kComplexes, {SCI_STATE, SCI_OUTPUT}},
      {3, "lfsr", G, false, 0, VAR_BMAT, false,
       [](block& b) {
         b.set(SCI_PRBS, 7);
         b.set(SCI_SYMBOL_SIZE, 3);
       },
       kNoInput, {SCI_STATE, SCI_OUTPUT}},
      {4, "counter", G, false, 0, VAR_BVEC, false, [](block& b) { b.set(SCI_PARAM_N, 5); }, kNoInput, {SCI_STATE}},
      {5, "lsr", P, false, 2, VAR_BMAT, false,
       [](block& b) {
         b.set(SCI_LENGTH, 6);
         b.set(SCI_SYMBOL_SIZE, 2);
       },
       bit_rows(2), {SCI_STATE, SCI_OUTPUT}},
      {6, "bert", P, false, 1, VAR_IVEC, false,
       [](block& b) {
         b.set(SCI_LENGTH, 16);
         b.set(SCI_SYMBOL_SIZE, 1);
         b.set(SCI_PRBS, 7);
         b.set(SCI_THRESHOLD, itpp::ivec("0 3 6"));
         // The sync command comes last, after length, symbol size, PRBS and thresholds are set.
         b.exec(SCI_SYNC);
       },
       bit_rows(1), {SCI_FSM, SCI_OUTPUT, SCI_METRICS}},
      {7, "qam_mod", P, false, 0, VAR_CVEC, false, [](block& b) { b.set(SCI_SIZE, 16); }, symbols(16), {SCI_OUTPUT}},
      {8, "qam_dem", P, false, 0, VAR_IVEC, false, [](block& b) { b.set(SCI_SIZE, 16); }, kComplexes, {SCI_OUTPUT}},
      {9, "bin2int", P, false, 3, VAR_IVEC, false, [](block& b) { b.set(SCI_SYMBOL_SIZE, 3); }, bit_rows(3),
       {SCI_OUTPUT}},
      {10, "int2bin", P, false, 0, VAR_BMAT, false, [](block& b) { b.set(SCI_SYMBOL_SIZE, 3); }, symbols(8),
       {SCI_OUTPUT}},
      {11, "rms", P, false, 0, VAR_VEC, false, [](block& b) { b.set(SCI_SIZE, 4); }, kReals, {SCI_OUTPUT}},
      {12, "rms_x", P, false, 0, VAR_VEC, false, [](block& b) { b.set(SCI_SIZE, 4); }, kComplexes, {SCI_OUTPUT}},
      {13, "wgn", G, false, 0, VAR_VEC, true, [](block& b) { b.set(SCI_SIGMA, 0.5); }, kNoInput, {SCI_OUTPUT}},
      {14, "wgn_x", G, false, 0, VAR_CVEC, true, [](block& b) { b.set(SCI_SIGMA, 0.5); }, kNoInput, {SCI_OUTPUT}},
      {15, "fir_up", P, true, 0, VAR_VEC, false, taps, kReals, {SCI_STATE, SCI_OUTPUT}},
      {16, "fir_up_x", P, true, 0, VAR_CVEC, false, ctaps, kComplexes, {SCI_STATE, SCI_OUTPUT}},
      {17, "amp", P, false, 0, VAR_VEC, false, [](block& b) { b.set(SCI_GAIN, 2.0); }, kReals, {SCI_OUTPUT}},
      {18, "amp_x", P, false, 0, VAR_CVEC, false, [](block& b) { b.set(SCI_GAIN, std::complex<double>(2, -1)); }, kComplexes,
       {SCI_OUTPUT}},
      {19, "mix", P, false, 2, VAR_VEC, false, nothing, real_rows(2), {SCI_OUTPUT}},
      {20, "mix_x", P, false, 2, VAR_CVEC, false, nothing, complex_rows(2), {SCI_OUTPUT}},
      {21, "nco", P, false, 0, VAR_MAT, false, [](block& b) { b.set(SCI_PARAM_N, 16); }, kReals,
       {SCI_ACC, SCI_OUTPUT}},
      {22, "vco", P, false, 0, VAR_MAT, false, nothing, kReals, {SCI_ACC, SCI_OUTPUT}},
      {23, "ejp", P, false, 0, VAR_CVEC, false, nothing, kReals, {SCI_OUTPUT}},
      {24, "ap2iq", P, false, 2, VAR_CVEC, false, nothing, real_rows(2), {SCI_OUTPUT}},
      {25, "iq2ap", P, false, 0, VAR_MAT, false, nothing, kComplexes, {SCI_OUTPUT}},
      {26, "circbuff_gen", G, false, 0, VAR_VEC, false, full_buffer, kNoInput,
       {SCI_PEEK_VEC, SCI_N_OF_ELEM, SCI_OUTPUT}},
      {26, "circbuff_proc", P, true, 0, VAR_VEC, false, full_buffer, kReals,
       {SCI_PEEK_VEC, SCI_N_OF_ELEM, SCI_OUTPUT}},
      {27, "circbuff_x_gen", G, false, 0, VAR_CVEC, false, full_cbuffer, kNoInput,
       {SCI_PEEK_VEC, SCI_N_OF_ELEM, SCI_OUTPUT}},
      {27, "circbuff_x_proc", P, true, 0, VAR_CVEC, false, full_cbuffer, kComplexes,
       {SCI_PEEK_VEC, SCI_N_OF_ELEM, SCI_OUTPUT}},
      {28, "psk_mod", P, false, 0, VAR_CVEC, false, [](block& b) { b.set(SCI_SIZE, 8); }, symbols(8), {SCI_OUTPUT}},
      {29, "psk_dem", P, false, 0, VAR_IVEC, false, [](block& b) { b.set(SCI_SIZE, 8); }, kComplexes,
       {SCI_OUTPUT}},
      {30, "src", P, true, 2, VAR_VEC, false, [](block& b) { b.set(SCI_SIZE, 9); },
       [](int n, unsigned s) -> host_value { return offsets_in_column_1(random_rows(n, 2, s), s + 1); },
       {SCI_OUTPUT}},
      {31, "src_x", P, true, 2, VAR_CVEC, false, [](block& b) { b.set(SCI_SIZE, 9); },
       [](int n, unsigned s) -> host_value { return offsets_in_column_1(random_crows(n, 2, s), s + 1); },
       {SCI_OUTPUT}},
      {32, "casdec_x", P, false, 0, VAR_CMAT, false,
       [](block& b) {
         b.set(SCI_DECIMATOR_ORDER, 4);
         b.set(SCI_TAPS, itpp::cvec("0.25 0.5 0.25"));
       },
       kComplexes, none},
      {33, "cofdm_mod", P, false, 8, VAR_CMAT, false, ofdm, complex_rows(8),
       {SCI_OUTPUT, SCI_COFDM_CARRIERS, SCI_COFDM_SYMBOL}},
      {34, "cofdm_dem", P, false, 10, VAR_CMAT, false, ofdm, complex_rows(10),
       {SCI_OUTPUT, SCI_COFDM_CARRIERS, SCI_COFDM_SYMBOL}},
      {35, "cofdm_map", P, false, 6, VAR_CMAT, false, mapper,
       [](int n, unsigned s) -> host_value {
         // Six columns of symbols 0 to 3 from seed s; column 0 is then masked to its low bit.
         itpp::imat x = random_symbol_rows(n, 6, 4, s);
         for (int i = 0; i < n; ++i) x(i, 0) &= 1;  // the pilot bit
         return x;
       },
       {SCI_OUTPUT, SCI_COFDM_CARRIERS}},
      {36, "cofdm_demap", P, false, 8, VAR_IMAT, false, mapper, complex_rows(8),
       {SCI_OUTPUT, SCI_COFDM_DATA, SCI_COFDM_PILOTS}},
      {37, "cofdm_sel", P, false, 8, VAR_CMAT, false,
       [](block& b) {
         b.set(SCI_COFDM_NFFT, 8);
         b.set(SCI_COFDM_SEL_CARRIERS, itpp::ivec("1 6 3"));
       },
       complex_rows(8), {SCI_COFDM_SELECTED}},
      {38, "binbuff_gen", G, false, 0, VAR_BMAT, false, full_bit_buffer, kNoInput,
       {SCI_PEEK_VEC, SCI_N_OF_ELEM, SCI_OUTPUT}},
      {38, "binbuff_proc", P, true, 2, VAR_BMAT, false, full_bit_buffer, bit_rows(2),
       {SCI_PEEK_VEC, SCI_N_OF_ELEM, SCI_OUTPUT}},
      {39, "pam_mod", P, false, 0, VAR_VEC, false, [](block& b) { b.set(SCI_SIZE, 4); }, symbols(4), {SCI_OUTPUT}},
      {40, "pam_dem", P, false, 0, VAR_IVEC, false, [](block& b) { b.set(SCI_SIZE, 4); }, kReals, {SCI_OUTPUT}},
      {41, "tedg_x", P, true, 0, VAR_CVEC, false, [](block& b) { b.set(SCI_QUANT, 0.25); }, kComplexes,
       {SCI_OUTPUT, SCI_MODE, SCI_QUANT}},
  };
}

}  // namespace

// googletest prints a test parameter through PrintTo, so failures name the entry instead of
// dumping its fields.
void PrintTo(const runnable& r, std::ostream* os) { *os << r.name; }

const std::vector<runnable>& runnable_types() {
  // A function-local static is built on the first call and shared by every later one, and C++11
  // makes its initialization thread-safe.
  static const std::vector<runnable> table = build_table();
  return table;
}

// A single-clock entry gets one bit column with ones at probability 0.7. A two-clock entry gets
// write bits (0.8, seed) and read bits (0.6, seed + 1), drawn from different seeds so the two
// columns differ.
host_value clocks(const runnable& r, int n, unsigned seed) {
  if (!r.two_clocks) return random_bits(n, seed, 0.7);
  const itpp::bvec write = random_bits(n, seed, 0.8), read = random_bits(n, seed + 1, 0.6);
  itpp::bmat ceio(n, 2);
  for (int i = 0; i < n; ++i) {
    ceio(i, 0) = write(i);
    // A buffer never reads more than it was given: it reads only on rows that also write.
    const bool buffer = r.type == SCI_BLOCK_CIRCBUFF || r.type == SCI_BLOCK_CIRCBUFF_X || r.type == SCI_BLOCK_BINBUFF;
    // A row with write 0 and read 1 gives read 0 for a buffer type but keeps 1 for any other
    // two-clock entry.
    ceio(i, 1) = read(i) == itpp::bin(1) && (!buffer || write(i) == itpp::bin(1)) ? 1 : 0;
  }
  return ceio;
}

report stream(block& b, const runnable& r, int n, unsigned seed, std::unique_ptr<SCI::sci_var>* out) {
  // gen takes only clocks. proc also takes input drawn from seed + 100, so the input does not
  // repeat the clock draws made from the same seed.
  if (r.op == stream_op::gen) return b.try_gen(clocks(r, n, seed), out);
  return b.try_proc(clocks(r, n, seed), r.input(n, seed + 100), out);
}

namespace {

// memcpy reads the raw bits without aliasing through a pointer cast.
std::uint64_t bits_of(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}
// Every element adds two words, real then imaginary, so bits always has even size, which
// operator<< relies on when it reads k + 1.
void add(std::vector<std::uint64_t>& to, std::complex<double> x) {
  to.push_back(bits_of(x.real()));
  to.push_back(bits_of(x.imag()));
}
template <class T>
void add(std::vector<std::uint64_t>& to, const itpp::Vec<T>& v) {
  // Real, integer and bin elements go through double with imaginary part 0.
  for (int i = 0; i < v.size(); ++i) add(to, std::complex<double>(double(v(i))));
}
// This non-template overload is preferred for a complex vector, so its imaginary parts are kept.
void add(std::vector<std::uint64_t>& to, const itpp::cvec& v) {
  for (int i = 0; i < v.size(); ++i) add(to, v(i));
}
template <class T>
void add(std::vector<std::uint64_t>& to, const itpp::Mat<T>& m) {
  // Goes column by column, so a matrix is recorded in column-major order.
  for (int j = 0; j < m.cols(); ++j) add(to, itpp::Vec<T>(m.get_col(j)));
}

template <class V>
bool add_if(std::vector<std::uint64_t>& to, const SCI::sci_var& v) {
  // Checks one concrete sci_var type and adds its value member on a match; returning true stops
  // the || chain in seen at the first match.
  const V* p = dynamic_cast<const V*>(&v);
  if (p) add(to, p->value);
  return p != nullptr;
}

}  // namespace

seen_value seen(const SCI::sci_var& v) {
  seen_value s;
  s.type = v.get_type();
  s.rows = v.get_rows();
  s.cols = v.get_cols();
  using namespace SCI;
  add_if<sci_var_vec>(s.bits, v) || add_if<sci_var_mat>(s.bits, v) || add_if<sci_var_cvec>(s.bits, v) ||
      add_if<sci_var_cmat>(s.bits, v) || add_if<sci_var_ivec>(s.bits, v) || add_if<sci_var_imat>(s.bits, v) ||
      add_if<sci_var_bvec>(s.bits, v) || add_if<sci_var_bmat>(s.bits, v);
  // Scalars are matched by code instead, with an int or bool stored as a real double with
  // imaginary part 0. An unknown kind leaves bits empty, so only type and shape compare.
  if (s.type == VAR_DOUBLE) add(s.bits, v.get_double());
  if (s.type == VAR_COMPLEX) add(s.bits, v.get_complex());
  if (s.type == VAR_INT) add(s.bits, double(v.get_int()));
  if (s.type == VAR_BOOL) add(s.bits, double(v.get_bool()));
  return s;
}

std::ostream& operator<<(std::ostream& os, const seen_value& v) {
  os << "type " << v.type << ", " << v.rows << "x" << v.cols << " [";
  // Prints at most 20 elements (40 words): a real part and, when nonzero, the imaginary part with
  // its sign. For example, elements 1.5 and -2-1i print as "[1.5 -2-1i]".
  for (std::size_t k = 0; k < v.bits.size() && k < 40; k += 2) {
    double re, im;
    std::memcpy(&re, &v.bits[k], sizeof re);
    std::memcpy(&im, &v.bits[k + 1], sizeof im);
    os << (k ? " " : "") << re;
    // A negative imaginary part prints its own minus, so only a positive one gets "+".
    if (im != 0) os << (im < 0 ? "" : "+") << im << "i";
  }
  return os << (v.bits.size() > 40 ? " ...]" : "]");
}

// Probes run in r.probes order. A refused get is recorded with type -code, rows the flag and cols
// the info, so refusals compare by code and report but not by text.
std::vector<seen_value> probe(block& b, const runnable& r) {
  std::vector<seen_value> all;
  for (int code : r.probes) {
    std::unique_ptr<SCI::sci_var> v;
    const report rep = b.try_get(code, &v);
    if (rep.flag != 0) {
      seen_value refused;
      refused.type = -code;
      refused.rows = rep.flag;
      refused.cols = rep.info;
      all.push_back(refused);
    } else {
      all.push_back(seen(*v));
    }
  }
  return all;
}

}  // namespace test_host
