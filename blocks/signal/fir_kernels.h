#ifndef TANDREL_BLOCKS_SIGNAL_FIR_KERNELS_H
#define TANDREL_BLOCKS_SIGNAL_FIR_KERNELS_H

// The filter sums over a run of samples. For each output m, in order k = 0 … n-1:
//   acc := 0;  acc := acc + taps[k] * x[m - k]
// with every product rounded before its add and no fused multiply-add, so a sum has the same
// bits however many outputs are computed side by side. x[-1] … x[-(n-1)] are the samples
// before the run. Complex samples are kept as separate planes of real and imaginary parts;
// their product is (s.re t.re - s.im t.im) + i (s.re t.im + s.im t.re), each part as written.

namespace SPUC {

struct fir_kernels {
  void (*real)(const double* taps, int n, const double* x, int count, double* out);
  void (*complex)(const double* taps_re, const double* taps_im, int n, const double* x_re, const double* x_im,
                  int count, double* out_re, double* out_im);
};

// Plain C++, for any processor.
const fir_kernels& portable_fir_kernels();
// AVX2 vectors across outputs; null where the processor lacks AVX2.
const fir_kernels* avx2_fir_kernels();
// The fastest of the above this processor runs, chosen once.
const fir_kernels& active_fir_kernels();

}  // namespace SPUC

#endif
