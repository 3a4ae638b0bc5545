/*
 * Computes the FIR sums described in the header: for each of count outputs m, the sum over k = 0 …
 * n-1 of taps[k] * x[m-k], in a real form and in a complex form that keeps real and imaginary
 * parts in separate planes. The portable routines work on blocks of outputs, 8 for real and 4 for
 * complex, and finish the rest one output at a time. The AVX2 routines work on 32 real or 8
 * complex outputs in vector registers, then pass the rest to the portable code with shifted
 * pointers. Every path adds its products in the same k order, with separate multiply and add, so
 * all paths give the same bits. active_fir_kernels makes its choice on the first call and keeps
 * it.
 */
#include "blocks/signal/fir_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only x86 builds compile the AVX2 kernels; on other targets avx2_fir_kernels returns null and the
// portable table is used.
#define TANDREL_FIR_AVX2 1
#endif

namespace SPUC {

namespace {

// Every output keeps its own running sum; working on several outputs at once only lets the
// adds of different outputs overlap, never changes the order within one.

void real_sums_portable(const double* taps, int n, const double* x, int count, double* out) {
  // All W outputs in a block share each tap load. With count = 19, the block loop covers outputs
  // 0–15 and the tail loop covers 16–18.
  constexpr int W = 8;
  int m = 0;
  for (; m + W <= count; m += W) {
    double acc[W] = {};
    for (int k = 0; k < n; ++k) {
      const double t = taps[k];
      // s[j] is x[m+j-k], so k = n-1 reaches n-1 samples before x[0]; the caller must supply those
      // history samples.
      const double* s = x + m - k;
      for (int j = 0; j < W; ++j) acc[j] = acc[j] + t * s[j];
    }
    for (int j = 0; j < W; ++j) out[m + j] = acc[j];
  }
  // The count % W leftover outputs use the same k order as the block loop, so their bits do not
  // depend on where a block boundary falls.
  for (; m < count; ++m) {
    double acc = 0.0;
    for (int k = 0; k < n; ++k) acc = acc + taps[k] * x[m - k];
    out[m] = acc;
  }
}

void complex_sums_portable(const double* tr, const double* ti, int n, const double* xr, const double* xi, int count,
                           double* outr, double* outi) {
  // Four outputs per block, because each complex output needs two accumulators.
  constexpr int W = 4;
  int m = 0;
  for (; m + W <= count; m += W) {
    double accr[W] = {}, acci[W] = {};
    for (int k = 0; k < n; ++k) {
      const double a = tr[k], b = ti[k];
      const double* sr = xr + m - k;
      const double* si = xi + m - k;
      for (int j = 0; j < W; ++j) {
        // The parenthesised part is rounded before it is added to the accumulator, as the header
        // requires; regrouping the terms would change the rounding.
        accr[j] = accr[j] + (sr[j] * a - si[j] * b);
        acci[j] = acci[j] + (sr[j] * b + si[j] * a);
      }
    }
    for (int j = 0; j < W; ++j) {
      outr[m + j] = accr[j];
      outi[m + j] = acci[j];
    }
  }
  for (; m < count; ++m) {
    double accr = 0.0, acci = 0.0;
    for (int k = 0; k < n; ++k) {
      const double sr = xr[m - k], si = xi[m - k];
      accr = accr + (sr * tr[k] - si * ti[k]);
      acci = acci + (sr * ti[k] + si * tr[k]);
    }
    outr[m] = accr;
    outi[m] = acci;
  }
}

#ifdef TANDREL_FIR_AVX2

// Mul and add stay separate instructions: the target enables AVX2 without FMA.
#define TANDREL_AVX2 __attribute__((target("avx2")))

// Eight independent sums of four lanes hide the latency of the adds.
TANDREL_AVX2 void real_sums_avx2(const double* taps, int n, const double* x, int count, double* out) {
  int m = 0;
  // Eight registers of four lanes give 32 outputs. With count = 45, this loop does 0–31, the
  // four-wide loop does 32–35 and 36–39, and the portable code does 40–44.
  for (; m + 32 <= count; m += 32) {
    __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    for (int k = 0; k < n; ++k) {
      const __m256d t = _mm256_broadcast_sd(taps + k);
      const double* s = x + m - k;
      a0 = _mm256_add_pd(a0, _mm256_mul_pd(t, _mm256_loadu_pd(s)));
      a1 = _mm256_add_pd(a1, _mm256_mul_pd(t, _mm256_loadu_pd(s + 4)));
      a2 = _mm256_add_pd(a2, _mm256_mul_pd(t, _mm256_loadu_pd(s + 8)));
      a3 = _mm256_add_pd(a3, _mm256_mul_pd(t, _mm256_loadu_pd(s + 12)));
      a4 = _mm256_add_pd(a4, _mm256_mul_pd(t, _mm256_loadu_pd(s + 16)));
      a5 = _mm256_add_pd(a5, _mm256_mul_pd(t, _mm256_loadu_pd(s + 20)));
      a6 = _mm256_add_pd(a6, _mm256_mul_pd(t, _mm256_loadu_pd(s + 24)));
      a7 = _mm256_add_pd(a7, _mm256_mul_pd(t, _mm256_loadu_pd(s + 28)));
    }
    _mm256_storeu_pd(out + m, a0);
    _mm256_storeu_pd(out + m + 4, a1);
    _mm256_storeu_pd(out + m + 8, a2);
    _mm256_storeu_pd(out + m + 12, a3);
    _mm256_storeu_pd(out + m + 16, a4);
    _mm256_storeu_pd(out + m + 20, a5);
    _mm256_storeu_pd(out + m + 24, a6);
    _mm256_storeu_pd(out + m + 28, a7);
  }
  for (; m + 4 <= count; m += 4) {
    __m256d a = _mm256_setzero_pd();
    // One tap is broadcast to all lanes and multiplied by four consecutive samples. Each lane
    // keeps the same k order as the scalar sum.
    for (int k = 0; k < n; ++k) a = _mm256_add_pd(a, _mm256_mul_pd(_mm256_broadcast_sd(taps + k), _mm256_loadu_pd(x + m - k)));
    _mm256_storeu_pd(out + m, a);
  }
  // The pointers are shifted by m, so the portable routine's output 0 is output m, and its x[-k]
  // reads still land on samples of this run. count - m is 0 to 3 here.
  real_sums_portable(taps, n, x + m, count - m, out + m);
}

TANDREL_AVX2 void complex_sums_avx2(const double* tr, const double* ti, int n, const double* xr, const double* xi,
                                    int count, double* outr, double* outi) {
  int m = 0;
  // Each block of eight complex outputs uses two four-lane registers for the real parts and two
  // for the imaginary parts.
  for (; m + 8 <= count; m += 8) {
    __m256d r0 = _mm256_setzero_pd(), r1 = r0, i0 = r0, i1 = r0;
    for (int k = 0; k < n; ++k) {
      const __m256d a = _mm256_broadcast_sd(tr + k), b = _mm256_broadcast_sd(ti + k);
      const __m256d sr0 = _mm256_loadu_pd(xr + m - k), si0 = _mm256_loadu_pd(xi + m - k);
      const __m256d sr1 = _mm256_loadu_pd(xr + m - k + 4), si1 = _mm256_loadu_pd(xi + m - k + 4);
      r0 = _mm256_add_pd(r0, _mm256_sub_pd(_mm256_mul_pd(sr0, a), _mm256_mul_pd(si0, b)));
      i0 = _mm256_add_pd(i0, _mm256_add_pd(_mm256_mul_pd(sr0, b), _mm256_mul_pd(si0, a)));
      r1 = _mm256_add_pd(r1, _mm256_sub_pd(_mm256_mul_pd(sr1, a), _mm256_mul_pd(si1, b)));
      i1 = _mm256_add_pd(i1, _mm256_add_pd(_mm256_mul_pd(sr1, b), _mm256_mul_pd(si1, a)));
    }
    _mm256_storeu_pd(outr + m, r0);
    _mm256_storeu_pd(outr + m + 4, r1);
    _mm256_storeu_pd(outi + m, i0);
    _mm256_storeu_pd(outi + m + 4, i1);
  }
  // The 0 to 7 remaining outputs go to the portable routine, which takes a block of four and then
  // single outputs.
  complex_sums_portable(tr, ti, n, xr + m, xi + m, count - m, outr + m, outi + m);
}

#endif

}  // namespace

const fir_kernels& portable_fir_kernels() {
  // A function-local static is built on the first call, and C++ makes that initialisation
  // thread-safe.
  static const fir_kernels k{real_sums_portable, complex_sums_portable};
  return k;
}

const fir_kernels* avx2_fir_kernels() {
#ifdef TANDREL_FIR_AVX2
  static const fir_kernels k{real_sums_avx2, complex_sums_avx2};
  // This fills the processor-feature data that __builtin_cpu_supports reads, so the check is valid
  // even during static initialisation.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return &k;
#endif
  return nullptr;
}

const fir_kernels& active_fir_kernels() {
  // The static reference fixes the choice for the whole process. avx2_fir_kernels runs only during
  // this one initialisation.
  static const fir_kernels& chosen = avx2_fir_kernels() ? *avx2_fir_kernels() : portable_fir_kernels();
  return chosen;
}

}  // namespace SPUC
