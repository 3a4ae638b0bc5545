// OFDM and QAM demodulator throughput: cofdm_mod and cofdm_dem over 2000 rows of NFFT 256 and
// CP 16, through the guarded layer as a host drives them and through the model alone, beside
// IT++'s own OFDM::modulate on the same rows; qam_dem (16 points) over 10^5 samples.
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "blocks/comm/cofdm.h"
#include "bench/guarded_bench_support.h"

namespace {

constexpr int kRows = 2000, kNfft = 256, kCp = 16, kSamples = 100000;

using bench::record;

void run_proc(benchmark::State& state, int type, int in_cols, int out_cols) {
  std::mt19937 g(1);
  record ce(VAR_BVEC, kRows, 1, g), x(VAR_CMAT, kRows, in_cols, g);
  void* block = sci_if_create(type);
  std::vector<double> out_re(static_cast<size_t>(kRows) * out_cols), out_im(out_re.size());
  bench::time_proc(state, block, ce, x, out_re.data(), out_im.data(), kRows);
  sci_if_destroy(block);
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
  bench::time_proc(state, block, ce, x, out.data(), nullptr, kSamples);
  sci_if_destroy(block);
}

}  // namespace

BENCHMARK(cofdm_mod_guarded)->Unit(benchmark::kMillisecond);
BENCHMARK(cofdm_dem_guarded)->Unit(benchmark::kMillisecond);
BENCHMARK(cofdm_mod_model)->Unit(benchmark::kMillisecond);
BENCHMARK(itpp_ofdm_modulate)->Unit(benchmark::kMillisecond);
BENCHMARK(qam_dem_guarded)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
