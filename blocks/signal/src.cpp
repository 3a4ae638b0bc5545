#include "blocks/signal/src.h"

#include <cmath>

#include "blocks/signal/clocked_io.h"
#include "framework/errors.h"

namespace SIM {

namespace {

// The constants as written, so every build forms the same angles.
constexpr double kPi = 3.141592653589793;
constexpr double k2Pi = 6.283185307179586;
constexpr double k4Pi = 12.566370614359172;
constexpr double k6Pi = 18.84955592153876;
constexpr double k8Pi = 25.132741228718345;

// Window factor of position b over a support of length L, window W. Evaluated for every
// position, also outside the support: its term is formed there too (a NaN or infinite sample
// poisons the sum, and a negative window gives -0).
template <int W>
inline double window(double b, double L) {
  if constexpr (W == 1) {
    return (1 - std::cos((b * k2Pi) / L)) * 0.5;
  } else if constexpr (W == 2) {
    return (1 - 1.24 * std::cos((b * k2Pi) / L) + 0.244 * std::cos((b * k4Pi) / L) -
            0.00305 * std::cos((b * k6Pi) / L)) /
           2.48 * 0.997165059735173;
  } else if constexpr (W == 3) {
    return (1 - 1.93 * std::cos((b * k2Pi) / L) + 1.29 * std::cos((b * k4Pi) / L) -
            0.388 * std::cos((b * k6Pi) / L) - 0.0322 * std::cos((b * k8Pi) / L)) /
           4.46 * 0.9746929741498753;
  } else {
    return 1;
  }
}

inline double sinc_of(double x) {
  if (x == 0) return 1;
  return std::sin(x * kPi) / (x * kPi);
}

template <int W>
inline double weight(double b, double L) {
  double c = 0;
  if (b >= 0 && b < L) c = sinc_of(b - L * 0.5);
  return window<W>(b, L) * c;
}

// The interpolation sums of one or more buffers of n samples at offset t, each taken in
// age order: x_j, the sample j writes before the newest, is buffer[pos - 1 - j], wrapped.
// The weights are formed once a position and shared by all buffers (real and imaginary parts).
template <int W, int Parts>
void interpolate_sums(const double* const (&buffers)[Parts], int n, int pos, double t, double (&sums)[Parts]) {
  const double L = n - 1;
  for (double& sum : sums) sum = 0;
  int k = pos;
  for (int j = 0; j < n; ++j) {
    k = (k == 0 ? n : k) - 1;
    const double w = weight<W>(j + t, L);
    for (int p = 0; p < Parts; ++p) sums[p] = w * buffers[p][k] + sums[p];
  }
}

template <int Parts>
void interpolate_sums(int win_type, const double* const (&buffers)[Parts], int n, int pos, double t,
                      double (&sums)[Parts]) {
  switch (win_type) {
    case 1: return interpolate_sums<1>(buffers, n, pos, t, sums);
    case 2: return interpolate_sums<2>(buffers, n, pos, t, sums);
    case 3: return interpolate_sums<3>(buffers, n, pos, t, sums);
    default: return interpolate_sums<0>(buffers, n, pos, t, sums);
  }
}

}  // namespace

double sinc(double x) { return sinc_of(x); }

src::src() : size(15), win_type(1), buf(new double[15]()), pos(0), y(0.0) {}

std::unique_ptr<double[]> src::cleared_buffer(int n) {
  if (n <= 0) throw sim_exception("src::set_size - bad size", n);
  return std::unique_ptr<double[]>(new double[n]());
}

void src::take_buffer(std::unique_ptr<double[]> fresh, int n) noexcept {
  buf = std::move(fresh);
  size = n;
  pos = 0;
}

// The new buffer first: a failed allocation keeps the old one.
void src::set_size(int n) { take_buffer(cleared_buffer(n), n); }

void src::set_win_type(int t) {
  if (t < 0 || t > 3) throw sim_exception("src::set_win_type - bad type", t);
  win_type = t;
}

void src::push(double v) {
  buf[pos] = v;
  if (++pos == size) pos = 0;
}

double src::kernel(double b) const {
  const double L = size - 1;
  switch (win_type) {
    case 1: return weight<1>(b, L);
    case 2: return weight<2>(b, L);
    case 3: return weight<3>(b, L);
    default: return weight<0>(b, L);
  }
}

double src::interpolate(double t) const {
  const double* const buffers[1] = {buf.get()};
  double sums[1];
  interpolate_sums(win_type, buffers, size, pos, t, sums);
  return sums[0];
}

itpp::vec src::process(const itpp::bmat& ceio, const itpp::mat& xt) {
  // IT++ keeps an empty matrix as 0x0: an empty chunk has no columns to check.
  if (ceio.rows() > 0 && ceio.cols() != 2) throw sim_exception("src::process - ceio.cols() <> 2 ", ceio.cols());
  if (xt.rows() > 0 && xt.cols() != 2) throw sim_exception("src::process - xt.cols() <> 2 ", xt.cols());
  if (xt.rows() != ceio.rows()) throw sim_exception("src::process - xt.rows() <> ceio.rows() ", xt.rows());
  // Column-major: the samples, then the offsets.
  const double* samples = xt._data();
  const double* offsets = samples + xt.rows();
  return run_clocked_io(
      ceio, y, [&](int i) { push(samples[i]); }, [&](int i) { return interpolate(offsets[i]); });
}

void src_x::set_size(int n) {
  // Both buffers before either is taken: a refused second allocation leaves re and im alike.
  std::unique_ptr<double[]> for_re = src::cleared_buffer(n);
  std::unique_ptr<double[]> for_im = src::cleared_buffer(n);
  re.take_buffer(std::move(for_re), n);
  im.take_buffer(std::move(for_im), n);
}

void src_x::set_win_type(int t) {
  re.set_win_type(t);
  im.set_win_type(t);
}

itpp::cvec src_x::process(const itpp::bmat& ceio, const itpp::cmat& xt) {
  if (ceio.rows() > 0 && ceio.cols() != 2) throw sim_exception("src_x::process - ceio.cols() <> 2 ", ceio.cols());
  if (xt.rows() > 0 && xt.cols() != 2) throw sim_exception("src_x::process - xt.cols() <> 2 ", xt.cols());
  if (xt.rows() != ceio.rows()) throw sim_exception("src_x::process - xt.rows() <> ceio.rows() ", xt.rows());
  const std::complex<double>* samples = xt._data();
  const std::complex<double>* offsets = samples + xt.rows();
  return run_clocked_io(
      ceio, y,
      [&](int i) {
        re.push(samples[i].real());
        im.push(samples[i].imag());
      },
      [&](int i) {
        // re and im always hold the same size, window and write position: one set of weights.
        const double* const buffers[2] = {re.buf.get(), im.buf.get()};
        double sums[2];
        interpolate_sums(re.win_type, buffers, re.size, re.pos, offsets[i].real(), sums);
        re.set_output(sums[0]);
        im.set_output(sums[1]);
        return std::complex<double>(sums[0], sums[1]);
      });
}

}  // namespace SIM
