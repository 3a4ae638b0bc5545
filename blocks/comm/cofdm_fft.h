#ifndef TANDREL_BLOCKS_COMM_COFDM_FFT_H
#define TANDREL_BLOCKS_COMM_COFDM_FFT_H

// The OFDM symbol transforms, computed as IT++'s OFDM computes them (the same FFTW transform,
// the same normalisation steps in the same order) but without its temporaries: one FFTW plan
// per size, kept with its buffers until the size changes. Demodulated carriers are IT++'s bit
// for bit; a modulated symbol differs from IT++'s where a part is zero or not finite (below).

#include <complex>

namespace SIM {

// FFTW's signs: the forward transform, and the backward one (the inverse without 1/n).
constexpr int dft_forward = -1;
constexpr int dft_backward = 1;

class dft {
 public:
  explicit dft(int sign) : sign_(sign) {}
  ~dft();
  dft(const dft&) = delete;
  dft& operator=(const dft&) = delete;

  // Plans n points (n > 0) unless that size is planned already. A failure leaves the old plan.
  void prepare(int n);
  std::complex<double>* in() { return in_; }
  const std::complex<double>* out() const { return out_; }
  void run();

 private:
  void release();

  int sign_;
  int n_ = 0;
  std::complex<double>* in_ = nullptr;
  std::complex<double>* out_ = nullptr;
  void* plan_ = nullptr;
};

// IT++'s OFDM normalisation for nfft carriers and a prefix of cp: sqrt(nfft^2 / (nfft+cp)),
// formed in double so that sizes past 46340 carriers do not wrap.
double ofdm_norm(int nfft, int cp);

// One OFDM symbol from nfft carriers c: scale times IT++'s modulated symbol (the inverse DFT
// times 1/nfft, then the normalisation), the last cp samples copied in front: nfft + cp
// samples to y. t must be the backward transform prepared for nfft.
// IT++ multiplies by the scale as by the complex number (scale, 0); here each part is scaled
// alone. A sample whose parts are both finite is the same but for the sign of a part that is
// zero (a carrier of -0.0 shows it). Where a part is infinite or NaN, IT++'s sample is NaN in
// every part but an infinite one beside a finite one (0 times infinity), so an infinite carrier
// gives IT++ NaN where this keeps finite parts. Forming the products with that 0 as well would
// add a tenth or more to the time of a transform.
void modulate_symbol(dft& t, const std::complex<double>* c, int nfft, int cp, double norm, double scale,
                     std::complex<double>* y);

// nfft carriers from one symbol s of nfft + cp samples: scale times IT++'s demodulated values
// (the DFT of the samples after the prefix, divided by the normalisation). t must be the
// forward transform prepared for nfft.
void demodulate_symbol(dft& t, const std::complex<double>* s, int nfft, int cp, double norm, double scale,
                       std::complex<double>* c);

}  // namespace SIM

#endif
