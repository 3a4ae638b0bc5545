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
#include "framework/codes.h"
#include "framework/guarded.h"

namespace {

constexpr int kSamples = 100000;

// A Scilab-layout record over caller-owned buffers.
struct record {
  std::vector<double> re, im;
  std::vector<std::int32_t> bits;
  var_struct rec{};

  record(int type, int n, bool complex, std::mt19937& g) {
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    rec.sci_type = type;
    rec.rows = n;
    rec.cols = 1;
    if (type == VAR_BVEC) {
      bits.assign(n, 1);
      rec.data_re = bits.data();
      return;
    }
    re.resize(n);
    for (double& v : re) v = d(g);
    rec.data_re = re.data();
    if (complex) {
      im.resize(n);
      for (double& v : im) v = d(g);
      rec.data_im = im.data();
    }
  }
};

void fir_throughput(benchmark::State& state, int block_type, bool complex) {
  const int taps = static_cast<int>(state.range(0));
  std::mt19937 g(taps);
  const int vec_type = complex ? VAR_CVEC : VAR_VEC;
  record h(vec_type, taps, complex, g), ce(VAR_BVEC, kSamples, false, g), x(vec_type, kSamples, complex, g);

  void* block = sci_if_create(block_type);
  sci_if_set(block, SCI_TAPS, &h.rec);
  std::vector<double> out_re(kSamples), out_im(kSamples);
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
  state.SetItemsProcessed(state.iterations() * kSamples);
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
