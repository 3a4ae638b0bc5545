// FIR throughput for real and complex filters of 8, 64 and 256 taps, every clock enabled:
// through the guarded layer as a host drives it (one proc call of 10^5 samples), and the
// model's clocked filtering alone (one call of 10^6 samples), which leaves out the value path.
#include <complex>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>

#include "blocks/signal/fir.h"
#include "bench/guarded_bench_support.h"

namespace {

constexpr int kSamples = 100000;

using bench::record;

void fir_throughput(benchmark::State& state, int block_type, bool complex) {
  const int taps = static_cast<int>(state.range(0));
  std::mt19937 g(taps);
  const int vec_type = complex ? VAR_CVEC : VAR_VEC;
  record h(vec_type, taps, 1, g), ce(VAR_BVEC, kSamples, 1, g), x(vec_type, kSamples, 1, g);

  void* block = sci_if_create(block_type);
  sci_if_set(block, SCI_TAPS, &h.rec);
  std::vector<double> out_re(kSamples), out_im(kSamples);
  bench::time_proc(state, block, ce, x, out_re.data(), out_im.data(), kSamples);
  sci_if_destroy(block);
}

template <class Model>
void model_throughput(benchmark::State& state) {
  using V = typename Model::vector_type;
  constexpr int kModelSamples = 1000000;
  const int taps = static_cast<int>(state.range(0));
  itpp::RNG_reset(static_cast<unsigned>(taps));
  V h, x;
  if constexpr (std::is_same_v<V, itpp::vec>) {
    h = itpp::randn(taps);
    x = itpp::randn(kModelSamples);
  } else {
    h = itpp::randn_c(taps);
    x = itpp::randn_c(kModelSamples);
  }
  itpp::bvec ce(kModelSamples);
  ce.ones();
  Model f;
  f.set_taps(h);
  for (auto _ : state) {
    V y = f.process(ce, x);
    benchmark::DoNotOptimize(y._data());
  }
  state.SetItemsProcessed(state.iterations() * kModelSamples);
}

}  // namespace

BENCHMARK_TEMPLATE(model_throughput, SIM::fir)->Arg(8)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(model_throughput, SIM::fir_x)->Arg(8)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fir_throughput, real, SCI_BLOCK_FIR, false)->Arg(8)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fir_throughput, complex, SCI_BLOCK_FIR_X, true)->Arg(8)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
