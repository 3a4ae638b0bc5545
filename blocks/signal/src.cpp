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

// Window factor of position b over a support of length L. Evaluated for every position, also
// outside the support: its term is formed there too (a NaN or infinite sample poisons the sum).
double window(int win_type, double b, double L) {
  switch (win_type) {
    case 1:
      return (1 - std::cos((b * k2Pi) / L)) * 0.5;
    case 2:
      return (1 - 1.24 * std::cos((b * k2Pi) / L) + 0.244 * std::cos((b * k4Pi) / L) -
              0.00305 * std::cos((b * k6Pi) / L)) /
             2.48 * 0.997165059735173;
    case 3:
      return (1 - 1.93 * std::cos((b * k2Pi) / L) + 1.29 * std::cos((b * k4Pi) / L) -
              0.388 * std::cos((b * k6Pi) / L) - 0.0322 * std::cos((b * k8Pi) / L)) /
             4.46 * 0.9746929741498753;
    default:
      return 1;
  }
}

}  // namespace

double sinc(double x) {
  if (x == 0) return 1;
  return std::sin(x * kPi) / (x * kPi);
}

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
  double c = 0;
  if (b >= 0 && b < L) c = sinc(b - L * 0.5);
  const double w = window(win_type, b, L);
  return w * c;
}

double src::interpolate(double t) const {
  double sum = 0;
  int k = pos;  // x_j is the sample j writes before the newest: buf[pos - 1 - j], wrapped
  for (int j = 0; j < size; ++j) {
    k = (k == 0 ? size : k) - 1;
    sum = kernel(j + t) * buf[k] + sum;
  }
  return sum;
}

itpp::vec src::process(const itpp::bmat& ceio, const itpp::mat& xt) {
  // IT++ keeps an empty matrix as 0x0: an empty chunk has no columns to check.
  if (ceio.rows() > 0 && ceio.cols() != 2) throw sim_exception("src::process - ceio.cols() <> 2 ", ceio.cols());
  if (xt.rows() > 0 && xt.cols() != 2) throw sim_exception("src::process - xt.cols() <> 2 ", xt.cols());
  if (xt.rows() != ceio.rows()) throw sim_exception("src::process - xt.rows() <> ceio.rows() ", xt.rows());
  return run_clocked_io(
      ceio, y, [&](int i) { push(xt(i, 0)); }, [&](int i) { return interpolate(xt(i, 1)); });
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
  return run_clocked_io(
      ceio, y,
      [&](int i) {
        re.push(xt(i, 0).real());
        im.push(xt(i, 0).imag());
      },
      [&](int i) {
        const double t = xt(i, 1).real();
        re.set_output(re.interpolate(t));
        im.set_output(im.interpolate(t));
        return std::complex<double>(re.get_output(), im.get_output());
      });
}

}  // namespace SIM
