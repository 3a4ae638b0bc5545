/*
 * Keeps one FFTW plan with its two buffers per transform size and applies IT++'s OFDM
 * normalisation around it. prepare must run with the symbol's size before modulate_symbol or
 * demodulate_symbol. Each of these copies one symbol into in(), runs the plan and scales what it
 * reads from out().
 */
#include "blocks/comm/cofdm_fft.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <new>

namespace SIM {

// sign_ goes straight to fftw_plan_dft_1d, so these constants must be FFTW's own.
static_assert(dft_forward == FFTW_FORWARD && dft_backward == FFTW_BACKWARD, "FFTW's signs");

namespace {

std::complex<double>* new_buffer(int n) {
  void* p = fftw_malloc(sizeof(fftw_complex) * static_cast<size_t>(n));
  if (!p) throw std::bad_alloc();
  return static_cast<std::complex<double>*>(p);
}

}  // namespace

dft::~dft() { release(); }

void dft::release() {
  if (plan_) fftw_destroy_plan(static_cast<fftw_plan>(plan_));
  fftw_free(in_);
  fftw_free(out_);
  plan_ = nullptr;
  in_ = out_ = nullptr;
  n_ = 0;
}

// The new buffers and plan are made before the old ones go. FFTW_ESTIMATE and an
// out-of-place plan pick the same algorithm IT++'s transforms use: the same transformed values,
// bit for bit, NaN and infinite ones included.
void dft::prepare(int n) {
  // n_ starts at 0, so the first prepare with n > 0 always plans.
  if (n == n_) return;
  std::complex<double>* in = new_buffer(n);
  std::complex<double>* out = nullptr;
  try {
    out = new_buffer(n);
  } catch (...) {
    fftw_free(in);
    throw;
  }
  fftw_plan p = fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(in), reinterpret_cast<fftw_complex*>(out),
                                 sign_, FFTW_ESTIMATE);
  if (!p) {
    fftw_free(in);
    fftw_free(out);
    throw std::bad_alloc();
  }
  // The old plan goes only once the new buffers and plan all exist, so any failure above leaves it
  // usable.
  release();
  in_ = in;
  out_ = out;
  plan_ = p;
  n_ = n;
}

void dft::run() { fftw_execute(static_cast<fftw_plan>(plan_)); }

double ofdm_norm(int nfft, int cp) {
  const double n = static_cast<double>(nfft);
  // For nfft = 256 and cp = 16 this is sqrt(65536 / 272), about 15.52.
  return std::sqrt(n * n / (n + static_cast<double>(cp)));
}

void modulate_symbol(dft& t, const std::complex<double>* c, int nfft, int cp, double norm, double scale,
                     std::complex<double>* y) {
  std::memcpy(t.in(), c, sizeof(*c) * static_cast<size_t>(nfft));
  t.run();
  const std::complex<double>* f = t.out();
  const double inv_n = 1.0 / nfft;
  std::complex<double>* body = y + cp;
  for (int k = 0; k < nfft; ++k) body[k] = ((f[k] * inv_n) * norm) * scale;
  // The prefix is the tail of the body: with nfft = 4 and cp = 1, y[0] = body[3].
  for (int k = 0; k < cp; ++k) y[k] = body[nfft - cp + k];
}

void demodulate_symbol(dft& t, const std::complex<double>* s, int nfft, int cp, double norm, double scale,
                       std::complex<double>* c) {
  // The first cp samples are the prefix and are skipped.
  std::memcpy(t.in(), s + cp, sizeof(*s) * static_cast<size_t>(nfft));
  t.run();
  const std::complex<double>* f = t.out();
  for (int k = 0; k < nfft; ++k) c[k] = (f[k] / norm) * scale;
}

}  // namespace SIM
