// Throughput of every block type through the guarded layer, as a host drives it: one gen or
// proc call of about 10^5 samples with the block at its usual settings, the result copied
// into a host buffer and deleted. Items are samples (elements of the result).
#include <complex>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/codes.h"
#include "framework/guarded.h"

namespace {

// Rows per call for most cases; the bit-packing cases use n / 4 rows, so their bit side still
// holds n elements.
constexpr int kSamples = 100000;

// Walks columns outermost so writes are sequential; with rows 2 and cols 3, element (1, 2) lands
// at index 1 + 2 * 2 = 5. The size is computed in size_t, so the product cannot overflow int.
template <class T, class F>
std::vector<T> column_major(int rows, int cols, F f) {
  std::vector<T> v(static_cast<std::size_t>(rows) * cols);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) v[i + static_cast<std::size_t>(rows) * j] = f(i, j);
  return v;
}

// A Scilab-layout host value over buffers it owns; matrices are column-major.
class host_record {
 public:
  // Each factory fills one kind of buffer and points the record's data pointers at it, on top of
  // the header set by the private constructor.
  static host_record real(int code, int rows, int cols, std::function<double(int, int)> f) {
    host_record h(code, rows, cols);
    h.re_ = column_major<double>(rows, cols, f);
    h.rec_.data_re = h.re_.data();
    return h;
  }
  static host_record complex(int code, int rows, int cols, std::function<std::complex<double>(int, int)> f) {
    host_record h(code, rows, cols);
    h.re_ = column_major<double>(rows, cols, [&](int i, int j) { return f(i, j).real(); });
    h.im_ = column_major<double>(rows, cols, [&](int i, int j) { return f(i, j).imag(); });
    h.rec_.data_re = h.re_.data();
    h.rec_.data_im = h.im_.data();
    return h;
  }
  // Integer and boolean codes alike: 32-bit integers.
  static host_record ints(int code, int rows, int cols, std::function<int(int, int)> f) {
    host_record h(code, rows, cols);
    h.ints_ = column_major<std::int32_t>(rows, cols, f);
    h.rec_.data_re = h.ints_.data();
    return h;
  }

  // A declared copy constructor means no move constructor is generated, so returning from a
  // factory or copying a case either elides the copy or comes here; repoint then aims rec_ at this
  // object's vectors instead of the source's.
  host_record(const host_record& o) : re_(o.re_), im_(o.im_), ints_(o.ints_), rec_(o.rec_) { repoint(); }
  // A plain member copy would leave rec_ pointing into the other record's buffers.
  host_record& operator=(const host_record&) = delete;
  var_struct* record() { return &rec_; }

 private:
  host_record(int code, int rows, int cols) {
    rec_.sci_type = code;
    rec_.rows = rows;
    rec_.cols = cols;
  }
  // Only non-empty buffers are repointed; each factory fills either ints_ or re_, so the first two
  // checks never compete.
  void repoint() {
    if (!ints_.empty()) rec_.data_re = ints_.data();
    if (!re_.empty()) rec_.data_re = re_.data();
    if (!im_.empty()) rec_.data_im = im_.data();
  }
  std::vector<double> re_, im_;
  std::vector<std::int32_t> ints_;
  var_struct rec_{};
};

host_record int_value(int v) {
  return host_record::ints(VAR_INT, 1, 1, [v](int, int) { return v; });
}
host_record real_value(double v) {
  return host_record::real(VAR_DOUBLE, 1, 1, [v](int, int) { return v; });
}
host_record complex_value(std::complex<double> v) {
  return host_record::complex(VAR_COMPLEX, 1, 1, [v](int, int) { return v; });
}
// A count x 1 column of consecutive values: int_list(20, 200) holds 20 to 219.
host_record int_list(int first, int count) {
  return host_record::ints(VAR_IVEC, count, 1, [first](int i, int) { return first + i; });
}

// A fixed hash of the position, so every run feeds the same data; the multiplications bind tighter
// than the xor. At (0, 0), h is 0 and the value is -1.0.
double uniform(int i, int j) {
  std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u ^ static_cast<std::uint32_t>(j) * 40503u;
  return (h % 20001) / 10000.0 - 1.0;  // in [-1, 1]
}
// The imaginary part reads shifted positions, so it does not repeat the real part.
std::complex<double> cuniform(int i, int j) { return {uniform(i, j), uniform(i + 7, j + 3)}; }
// A deterministic symbol in [0, m): symbol(1, 0, 16) is 7919 % 16 = 15, and with m = 2 it gives
// the bits used by bit_rows.
int symbol(int i, int j, int m) { return static_cast<int>((static_cast<std::uint32_t>(i) * 7919u + j * 31u) % m); }

// Rows of bits, always a boolean matrix (the bit blocks read their input with get_bmat).
host_record bit_rows(int rows, int cols) {
  return host_record::ints(VAR_BMAT, rows, cols, [](int i, int j) { return symbol(i, j, 2); });
}
host_record ones(int rows) {
  return host_record::ints(VAR_BVEC, rows, 1, [](int, int) { return 1; });
}
// Two-column clock enable: input clock on every in_every-th row, output clock on every
// out_every-th row.
host_record ceio(int rows, int in_every, int out_every) {
  // ceio(n, 4, 1) enables input on rows 0, 4, 8, ... and output on every row; ceio(n, 1, 2)
  // enables input on every row and output on rows 0, 2, 4, ....
  return host_record::ints(VAR_BMAT, rows, 2,
                           [=](int i, int j) { return j == 0 ? (i % in_every == 0) : (i % out_every == 0); });
}
host_record reals(int rows, int cols = 1) { return host_record::real(cols == 1 ? VAR_VEC : VAR_MAT, rows, cols, uniform); }
host_record complexes(int rows, int cols = 1) {
  return host_record::complex(cols == 1 ? VAR_CVEC : VAR_CMAT, rows, cols, cuniform);
}
host_record symbols(int rows, int m) {
  return host_record::ints(VAR_IVEC, rows, 1, [m](int i, int) { return symbol(i, 0, m); });
}

struct setting {
  int param;
  host_record value;
};

// One registered benchmark: settings, then commands, are applied once at set-up; the clock enable
// and input go into every call; samples sets the throughput count and the output buffer size.
struct bench_case {
  const char* name;
  int type;
  std::vector<setting> settings;
  std::vector<int> commands;
  host_record ce;
  std::vector<host_record> x;  // empty for a generator
  long samples;                // result elements per call
};

// 390 * 256 = 99840 samples per call.
constexpr int kRows = 390;  // OFDM rows of 256 carriers: about 10^5 samples
constexpr int kNfft = 256;
constexpr int kPilots = 16;
constexpr int kData = 200;

// Settings shared by map and demap: 16-QAM, pilot level 1.0, data carriers 20 ... 219 and pilot
// carriers 2 ... 17, which do not overlap.
std::vector<setting> ofdm_lists() {
  std::vector<setting> s;
  s.push_back({SCI_COFDM_NFFT, int_value(kNfft)});
  s.push_back({SCI_COFDM_QAM_SIZE, int_value(16)});
  s.push_back({SCI_COFDM_PILOT_LEVEL, real_value(1.0)});
  s.push_back({SCI_COFDM_DATA_CARRIERS, int_list(20, kData)});
  s.push_back({SCI_COFDM_PILOTS_CARRIERS, int_list(2, kPilots)});
  return s;
}

// Counts follow each block's result: bin2int packs n / 4 rows of 4 bits into n / 4 integers,
// int2bin unpacks n / 4 symbols into n bits, and nco, vco, iq2ap and casdec_x count 2n elements
// per call.
std::vector<bench_case> cases() {
  const int n = kSamples;
  std::vector<bench_case> c;
  c.push_back({"fir/16", SCI_BLOCK_FIR, {{SCI_TAPS, reals(16)}}, {}, ones(n), {reals(n)}, n});
  c.push_back({"fir_x/16", SCI_BLOCK_FIR_X, {{SCI_TAPS, complexes(16)}}, {}, ones(n), {complexes(n)}, n});
  // No input, so run_block drives it with sci_if_gen.
  c.push_back({"lfsr", SCI_BLOCK_LFSR, {{SCI_PRBS, int_value(15)}, {SCI_SYMBOL_SIZE, int_value(1)}}, {}, ones(n), {}, n});
  c.push_back({"counter", SCI_BLOCK_COUNTER, {{SCI_PARAM_N, int_value(8)}}, {}, ones(n), {}, n});
  c.push_back({"lsr", SCI_BLOCK_LSR, {{SCI_LENGTH, int_value(16)}, {SCI_SYMBOL_SIZE, int_value(1)}}, {}, ones(n),
               {bit_rows(n, 1)}, n});
  // The thresholds are 8, 16 and 24, from (i + 1) * 8; the SCI_SYNC command runs after the
  // settings.
  c.push_back({"bert",
               SCI_BLOCK_BERT,
               {{SCI_LENGTH, int_value(32)},
                {SCI_SYMBOL_SIZE, int_value(1)},
                {SCI_PRBS, int_value(15)},
                {SCI_THRESHOLD, host_record::ints(VAR_IVEC, 3, 1, [](int i, int) { return (i + 1) * 8; })}},
               {SCI_SYNC},
               ones(n),
               {bit_rows(n, 1)},
               n});
  c.push_back({"qam_mod/16", SCI_BLOCK_QAM_MOD, {{SCI_SIZE, int_value(16)}}, {}, ones(n), {symbols(n, 16)}, n});
  c.push_back({"qam_dem/16", SCI_BLOCK_QAM_DEM, {{SCI_SIZE, int_value(16)}}, {}, ones(n), {complexes(n)}, n});
  c.push_back({"bin2int/4", SCI_BLOCK_BIN2INT, {{SCI_SYMBOL_SIZE, int_value(4)}}, {}, ones(n / 4), {bit_rows(n / 4, 4)},
               n / 4});
  c.push_back({"int2bin/4", SCI_BLOCK_INT2BIN, {{SCI_SYMBOL_SIZE, int_value(4)}}, {}, ones(n / 4),
               {symbols(n / 4, 16)}, n});
  c.push_back({"rms/16", SCI_BLOCK_RMS, {{SCI_SIZE, int_value(16)}}, {}, ones(n), {reals(n)}, n});
  c.push_back({"rms_x/16", SCI_BLOCK_RMS_X, {{SCI_SIZE, int_value(16)}}, {}, ones(n), {complexes(n)}, n});
  c.push_back({"wgn", SCI_BLOCK_WGN, {}, {}, ones(n), {}, n});
  c.push_back({"wgn_x", SCI_BLOCK_WGN_X, {}, {}, ones(n), {}, n});
  // Input clock on every fourth row, output clock on every row.
  c.push_back({"fir_up/16x4", SCI_BLOCK_FIR_UP, {{SCI_TAPS, reals(16)}}, {}, ceio(n, 4, 1), {reals(n)}, n});
  c.push_back({"fir_up_x/16x4", SCI_BLOCK_FIR_UP_X, {{SCI_TAPS, complexes(16)}}, {}, ceio(n, 4, 1),
               {complexes(n)}, n});
  c.push_back({"amp", SCI_BLOCK_AMP, {{SCI_GAIN, real_value(2.0)}, {SCI_OFFSET, real_value(0.5)}}, {}, ones(n),
               {reals(n)}, n});
  c.push_back({"amp_x", SCI_BLOCK_AMP_X, {{SCI_GAIN, complex_value({2.0, -1.0})}, {SCI_OFFSET, complex_value({0.5, 0.25})}},
               {}, ones(n), {complexes(n)}, n});
  c.push_back({"mix", SCI_BLOCK_MIX, {}, {}, ones(n), {reals(n, 2)}, n});
  c.push_back({"mix_x", SCI_BLOCK_MIX_X, {}, {}, ones(n), {complexes(n, 2)}, n});
  // Phase increments 0.010 ... 0.016 repeating with period 7, copied into both the nco and vco
  // cases.
  host_record increments = host_record::real(VAR_VEC, n, 1, [](int i, int) { return 0.01 + 0.001 * (i % 7); });
  c.push_back({"nco", SCI_BLOCK_NCO, {}, {}, ones(n), {increments}, 2L * n});
  c.push_back({"vco", SCI_BLOCK_VCO, {}, {}, ones(n), {increments}, 2L * n});
  c.push_back({"ejp", SCI_BLOCK_EJP, {}, {}, ones(n), {reals(n)}, n});
  c.push_back({"ap2iq", SCI_BLOCK_AP2IQ, {}, {}, ones(n), {reals(n, 2)}, n});
  c.push_back({"iq2ap", SCI_BLOCK_IQ2AP, {}, {}, ones(n), {complexes(n)}, 2L * n});
  c.push_back({"circbuff/64", SCI_BLOCK_CIRCBUFF, {{SCI_SIZE, int_value(64)}}, {}, ceio(n, 1, 1), {reals(n)}, n});
  c.push_back({"circbuff_x/64", SCI_BLOCK_CIRCBUFF_X, {{SCI_SIZE, int_value(64)}}, {}, ceio(n, 1, 1),
               {complexes(n)}, n});
  c.push_back({"psk_mod/8", SCI_BLOCK_PSK_MOD, {{SCI_SIZE, int_value(8)}}, {}, ones(n), {symbols(n, 8)}, n});
  c.push_back({"psk_dem/8", SCI_BLOCK_PSK_DEM, {{SCI_SIZE, int_value(8)}}, {}, ones(n), {complexes(n)}, n});
  // Column 0 carries values in [-1, 1] and column 1 cycles 0, 0.25, 0.5, 0.75; src_x reuses column
  // 1 as a real part with a zero imaginary part.
  auto times = [](int i, int j) { return j == 0 ? uniform(i, 0) : 0.25 * (i % 4); };
  c.push_back({"src/8", SCI_BLOCK_SRC, {{SCI_SIZE, int_value(8)}}, {}, ceio(n, 1, 1),
               {host_record::real(VAR_MAT, n, 2, times)}, n});
  c.push_back({"src_x/8", SCI_BLOCK_SRC_X, {{SCI_SIZE, int_value(8)}}, {}, ceio(n, 1, 1),
               {host_record::complex(VAR_CMAT, n, 2,
                                     [&](int i, int j) {
                                       return j == 0 ? cuniform(i, 0) : std::complex<double>(times(i, 1), 0);
                                     })},
               n});
  c.push_back({"casdec_x/2x8",
               SCI_BLOCK_CASDEC_X,
               {{SCI_DECIMATOR_ORDER, int_value(2)}, {SCI_TAPS, complexes(8)}, {SCI_DECIMATOR_RATE, int_value(2)}},
               {},
               ones(n),
               {complexes(n)},
               2L * n});
  // mod turns 390 rows of 256 into rows of 256 + 16, 106080 elements; dem takes 272 columns back
  // to 99840.
  c.push_back({"cofdm_mod/256+16", SCI_BLOCK_COFDM_MOD, {{SCI_COFDM_NFFT, int_value(kNfft)}, {SCI_COFDM_CP, int_value(16)}},
               {}, ones(kRows), {complexes(kRows, kNfft)}, static_cast<long>(kRows) * (kNfft + 16)});
  c.push_back({"cofdm_dem/256+16", SCI_BLOCK_COFDM_DEM, {{SCI_COFDM_NFFT, int_value(kNfft)}, {SCI_COFDM_CP, int_value(16)}},
               {}, ones(kRows), {complexes(kRows, kNfft + 16)}, static_cast<long>(kRows) * kNfft});
  // The first 16 columns are bits (m = 2) and the other 200 are 16-ary symbols; demap returns 390
  // * 216 = 84240 elements and sel returns 390 * 200 = 78000.
  c.push_back({"cofdm_map/256", SCI_BLOCK_COFDM_MAP, ofdm_lists(), {}, ones(kRows),
               {host_record::ints(VAR_IMAT, kRows, kPilots + kData,
                                  [](int i, int j) { return symbol(i, j, j < kPilots ? 2 : 16); })},
               static_cast<long>(kRows) * kNfft});
  c.push_back({"cofdm_demap/256", SCI_BLOCK_COFDM_DEMAP, ofdm_lists(), {}, ones(kRows), {complexes(kRows, kNfft)},
               static_cast<long>(kRows) * (kPilots + kData)});
  c.push_back({"cofdm_sel/256", SCI_BLOCK_COFDM_SEL,
               {{SCI_COFDM_NFFT, int_value(kNfft)}, {SCI_COFDM_SEL_CARRIERS, int_list(20, kData)}}, {}, ones(kRows),
               {complexes(kRows, kNfft)}, static_cast<long>(kRows) * kData});
  c.push_back({"binbuff/64", SCI_BLOCK_BINBUFF, {{SCI_SYMBOL_SIZE, int_value(1)}, {SCI_SIZE, int_value(64)}}, {},
               ceio(n, 1, 1), {bit_rows(n, 1)}, n});
  c.push_back({"pam_mod/4", SCI_BLOCK_PAM_MOD, {{SCI_SIZE, int_value(4)}}, {}, ones(n), {symbols(n, 4)}, n});
  c.push_back({"pam_dem/4", SCI_BLOCK_PAM_DEM, {{SCI_SIZE, int_value(4)}}, {}, ones(n), {reals(n)}, n});
  // Output clock on every second row, while input is clocked on every row.
  c.push_back({"tedg_x", SCI_BLOCK_TEDG_X, {}, {}, ceio(n, 1, 2), {complexes(n)}, n});
  return c;
}

// Host buffers for the largest result, reused across calls as a host reusing its arrays would.
struct host_buffers {
  std::vector<double> re, im;
  explicit host_buffers(long elements) : re(elements), im(elements) {}
};

// Works on a copy whose records point at their own buffers. The error flag is cleared, then
// checked once after all settings and commands, so any set-up failure skips with the error text
// and frees the block.
void run_block(benchmark::State& state, const bench_case& proto) {
  bench_case c = proto;
  set_error_flag(0);
  void* block = sci_if_create(c.type);
  for (setting& s : c.settings) sci_if_set(block, s.param, s.value.record());
  for (int command : c.commands) sci_if_exec(block, command);
  if (sci_error_flag != 0) {
    state.SkipWithError((std::string("set-up failed: ") + sci_error_text).c_str());
    sci_if_destroy(block);
    return;
  }
  host_buffers out(c.samples + 16);
  // One guarded call per iteration: gen when the case has no input, otherwise proc with its single
  // input record.
  for (auto _ : state) {
    var_struct y = c.x.empty() ? sci_if_gen(block, c.ce.record())
                               : sci_if_proc(block, c.ce.record(), c.x[0].record());
    // On failure the loop ends before y is copied or deleted, and the error is reported after the
    // loop.
    if (sci_error_flag != 0) break;
    // The result's pointers are aimed at the host buffers before sci_if_copy_var, then the result
    // is deleted, as a host completing the call would.
    y.data_re = out.re.data();
    y.data_im = out.im.data();
    sci_if_copy_var(&y);
    sci_if_delete_var(&y);
    // Keeps the compiler from treating the buffer as unused and dropping the copy.
    benchmark::DoNotOptimize(out.re.data());
  }
  if (sci_error_flag != 0) state.SkipWithError((std::string("call failed: ") + sci_error_text).c_str());
  sci_if_destroy(block);
  state.SetItemsProcessed(state.iterations() * c.samples);
}

// Runs during static initialisation, before main, so every case is registered before
// BENCHMARK_MAIN runs them; all is static, so each lambda's captured reference stays valid for the
// whole program.
const int kRegistered = [] {
  static const std::vector<bench_case> all = cases();
  for (const bench_case& c : all)
    benchmark::RegisterBenchmark((std::string("block/") + c.name).c_str(),
                                 [&c](benchmark::State& s) { run_block(s, c); })
        ->Unit(benchmark::kMicrosecond);
  return static_cast<int>(all.size());
}();

}  // namespace

BENCHMARK_MAIN();
