#ifndef TANDREL_BENCH_GUARDED_BENCH_SUPPORT_H
#define TANDREL_BENCH_GUARDED_BENCH_SUPPORT_H

// What the throughput programs share: host-owned records, and one guarded proc per iteration
// whose result is copied into host buffers and deleted, as a host completes it.

#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/codes.h"
#include "framework/guarded.h"

namespace bench {

// A Scilab-layout record over caller-owned buffers (column-major, split complex); a clock enable
// is all ones, other values random in [-1, 1).
struct record {
  std::vector<double> re, im;
  std::vector<std::int32_t> bits;
  var_struct rec{};

  record(int type, int rows, int cols, std::mt19937& g) {
    rec.sci_type = type;
    rec.rows = rows;
    rec.cols = cols;
    const size_t n = static_cast<size_t>(rows) * cols;
    if (type == VAR_BVEC || type == VAR_BMAT) {
      bits.assign(n, 1);
      rec.data_re = bits.data();
      return;
    }
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    re.resize(n);
    for (double& v : re) v = d(g);
    rec.data_re = re.data();
    if (type == VAR_CVEC || type == VAR_CMAT || type == VAR_COMPLEX) {
      im.resize(n);
      for (double& v : im) v = d(g);
      rec.data_im = im.data();
    }
  }
};

// Times sci_if_proc on the block; out_re/out_im receive each result (out_im may be null).
inline void time_proc(benchmark::State& state, void* block, record& ce, record& x, void* out_re, double* out_im,
                      std::int64_t items_per_call) {
  for (auto _ : state) {
    var_struct y = sci_if_proc(block, &ce.rec, &x.rec);
    y.data_re = out_re;
    y.data_im = out_im;
    sci_if_copy_var(&y);
    sci_if_delete_var(&y);
    benchmark::DoNotOptimize(out_re);
  }
  if (sci_error_flag != 0) state.SkipWithError("guarded call failed");
  state.SetItemsProcessed(state.iterations() * items_per_call);
}

}  // namespace bench

#endif
