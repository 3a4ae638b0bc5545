#include "blocks/signal/tedg.h"

#include "blocks/signal/clocked_io.h"
#include "framework/errors.h"

namespace SIM {

tedg_x::tedg_x() : x0(0.0, 0.0), x1(0.0, 0.0), x2(0.0, 0.0), y(0.0, 0.0), mode(0), quant(1.0) {}

void tedg_x::set_mode(int m) {
  if (m < 0 || m > 2) throw sim_exception("tedg_x::set_mode - bad type", m);
  mode = m;
}

double tedg_x::axis_error(double a0, double a1, double a2) const {
  if (mode == 0) return (a0 - a2) * a1;
  // Strict comparisons: a zero (or NaN) at either end is no crossing.
  const bool rising = a0 > 0 && a2 < 0;
  const bool falling = a0 < 0 && a2 > 0;
  if (mode == 1) return rising ? a1 : falling ? -a1 : 0.0;
  return rising ? quant * itpp::sign(a1) : falling ? quant * (-itpp::sign(a1)) : 0.0;
}

itpp::cvec tedg_x::process(const itpp::bmat& ceio, const itpp::cvec& x) {
  // IT++ keeps an empty matrix as 0x0: an empty chunk has no columns to check.
  if (ceio.rows() > 0 && ceio.cols() != 2) throw sim_exception("tedg_x::process - ceio.cols() <> 2 ", ceio.cols());
  if (x.length() != ceio.rows()) throw sim_exception("tedg_x::process - x.lenght() <> ceio.rows() ", x.length());
  return run_clocked_io(
      ceio, y,
      [&](int i) {
        x2 = x1;
        x1 = x0;
        x0 = x(i);
      },
      [&](int) {
        return std::complex<double>(axis_error(x0.real(), x1.real(), x2.real()),
                                    axis_error(x0.imag(), x1.imag(), x2.imag()));
      });
}

}  // namespace SIM
