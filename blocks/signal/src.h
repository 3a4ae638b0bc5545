#ifndef TANDREL_BLOCKS_SIGNAL_SRC_H
#define TANDREL_BLOCKS_SIGNAL_SRC_H

// Sample-rate converters: the last N samples in a circular buffer, read back by windowed-sinc
// interpolation at an offset the caller gives on every output clock.

#include <complex>
#include <memory>

#include <itpp/itbase.h>

namespace SIM {

// sin(x pi) / (x pi), 1 at x = 0.
double sinc(double x);

class src {
 public:
  src();
  src(const src&) = delete;
  src& operator=(const src&) = delete;

  // Any positive n; clears the buffer and the write position, also for the current size.
  void set_size(int n);
  // 0 rectangular, 1 Hann, 2 four-term and 3 five-term cosine window.
  void set_win_type(int t);
  void set_output(double v) { y = v; }
  int get_size() const { return size; }
  int get_win_type() const { return win_type; }
  double get_output() const { return y; }

  void push(double v);
  // Windowed-sinc value of the buffer at offset t; x_0 (the newest sample) sits at b = t.
  double interpolate(double t) const;
  // The weight interpolate gives position b: sinc factor times window factor.
  double kernel(double b) const;
  // Rows of ceio: column 0 writes xt(i, 0), column 1 interpolates at xt(i, 1).
  itpp::vec process(const itpp::bmat& ceio, const itpp::mat& xt);

  // set_size in two steps, so that src_x can make both buffers before giving either up.
  static std::unique_ptr<double[]> cleared_buffer(int n);
  void take_buffer(std::unique_ptr<double[]> fresh, int n) noexcept;

 protected:
  friend class src_x;  // interpolates its two parts with one set of weights

  int size;
  int win_type;
  std::unique_ptr<double[]> buf;
  int pos;
  double y;
};

// Real and imaginary parts resampled by two converters with the same weights.
class src_x {
 public:
  src_x() : y(0.0, 0.0) {}

  void set_size(int n);
  void set_win_type(int t);
  void set_output(std::complex<double> v) { y = v; }
  int get_size() const { return re.get_size(); }
  int get_win_type() const { return re.get_win_type(); }
  std::complex<double> get_output() const { return y; }

  // As src::process; the imaginary part of the offset column is ignored.
  itpp::cvec process(const itpp::bmat& ceio, const itpp::cmat& xt);

 protected:
  src re;
  src im;
  std::complex<double> y;
};

}  // namespace SIM

#endif
