// OFDM and QAM demodulator throughput: cofdm_mod and cofdm_dem over 2000 rows of NFFT 256 and
// CP 16, through the guarded layer as a host drives them and through the model alone, beside
// IT++'s own OFDM::modulate on the same rows; qam_dem (16 points) over 10^5 samples.
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "blocks/comm/cofdm.h"
#include "framework/codes.h"
#include "framework/guarded.h"

namespace {

constexpr int kRows = 2000, kNfft = 256, kCp = 16, kSamples = 100000;

// A Scilab-layout record over caller-owned buffers (column-major, split complex).
struct record {
  std::vector<double> re, im;
  std::vector<std::int32_t> bits;
  var_struct rec{};

  record(int type, int rows, int cols, std::mt19937& g) {
    rec.sci_type = type;
    rec.rows = rows;
    rec.cols = cols;
    const size_t n = static_cast<size_t>(rows) * cols;
    if (type == VAR_BVEC) {
      bits.assign(n, 1);
      rec.data_re = bits.data();
      return;
    }
    std::normal_distribution<double> d;
    re.resize(n);
    im.resize(n);
    for (double& v : re) v = d(g);
    for (double& v : im) v = d(g);
    rec.data_re = re.data();
    rec.data_im = im.data();
  }
};

void run_proc(benchmark::State& state, int type, int in_cols, int out_cols) {
  std::mt19937 g(1);
  record ce(VAR_BVEC, kRows, 1, g), x(VAR_CMAT, kRows, in_cols, g);
  void* block = sci_if_create(type);
  std::vector<double> out_re(static_cast<size_t>(kRows) * out_cols), out_im(out_re.size());
  for (auto _ : state) {
    var_struct y = sci_if_proc(block, &ce.rec, &x.rec);
    y.data_re = out_re.data();
    y.data_im = out_im.data();
    sci_if_copy_var(&y);
    sci_if_delete_var(&y);
    benchmark::DoNotOptimize(out_re.data());
  }
  if (sci_error_flag != 0) state.SkipWithError("guarded call failed");
  sci_if_destroy(block);
  state.SetItemsProcessed(state.iterations() * kRows);
}

itpp::cmat random_rows(int rows, int cols) {
  std::mt19937 g(2);
  std::normal_distribution<double> d;
  itpp::cmat m(rows, cols);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) m(i, j) = std::complex<double>(d(g), d(g));
  return m;
}

void cofdm_mod_guarded(benchmark::State& state) { run_proc(state, SCI_BLOCK_COFDM_MOD, kNfft, kNfft + kCp); }
void cofdm_dem_guarded(benchmark::State& state) { run_proc(state, SCI_BLOCK_COFDM_DEM, kNfft + kCp, kNfft); }

void cofdm_mod_model(benchmark::State& state) {
  SIM::cofdm_mod m;
  const itpp::cmat x = random_rows(kRows, kNfft);
  const itpp::bvec ce = itpp::ones_b(kRows);
  for (auto _ : state) benchmark::DoNotOptimize(m.process(ce, x));
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The reference: IT++'s modulate on each row, as rows arrive in a host's matrix.
void itpp_ofdm_modulate(benchmark::State& state) {
  itpp::OFDM ofdm(kNfft, kCp, 1);
  const itpp::cmat x = random_rows(kRows, kNfft);
  for (auto _ : state)
    for (int i = 0; i < kRows; ++i) benchmark::DoNotOptimize(ofdm.modulate(x.get_row(i)));
  state.SetItemsProcessed(state.iterations() * kRows);
}

void qam_dem_guarded(benchmark::State& state) {
  std::mt19937 g(3);
  record ce(VAR_BVEC, kSamples, 1, g), x(VAR_CVEC, kSamples, 1, g);
  void* block = sci_if_create(SCI_BLOCK_QAM_DEM);
  double size = 16;
  var_struct m{};
  m.sci_type = VAR_DOUBLE;
  m.rows = m.cols = 1;
  m.data_re = &size;
  sci_if_set(block, SCI_SIZE, &m);
  std::vector<std::int32_t> out(kSamples);
  for (auto _ : state) {
    var_struct y = sci_if_proc(block, &ce.rec, &x.rec);
    y.data_re = out.data();
    sci_if_copy_var(&y);
    sci_if_delete_var(&y);
    benchmark::DoNotOptimize(out.data());
  }
  if (sci_error_flag != 0) state.SkipWithError("guarded call failed");
  sci_if_destroy(block);
  state.SetItemsProcessed(state.iterations() * kSamples);
}

}  // namespace

BENCHMARK(cofdm_mod_guarded)->Unit(benchmark::kMillisecond);
BENCHMARK(cofdm_dem_guarded)->Unit(benchmark::kMillisecond);
BENCHMARK(cofdm_mod_model)->Unit(benchmark::kMillisecond);
BENCHMARK(itpp_ofdm_modulate)->Unit(benchmark::kMillisecond);
BENCHMARK(qam_dem_guarded)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
