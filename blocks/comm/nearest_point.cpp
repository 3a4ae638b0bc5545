#include "blocks/comm/nearest_point.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SIM {

namespace {

// From the same rounded differences IT++ forms for std::abs(point - sample).
inline double squared_distance(double px, double py, double re, double im) {
  const double dx = px - re;
  const double dy = py - im;
  return dx * dx + dy * dy;
}

// True when a point at squared distance far is certainly farther than one at near, also as IT++
// measures them: the relative margin dwarfs the few ulps either computation may be off, the
// absolute one covers underflow. An overflow or a NaN gives false.
inline bool clearly_farther(double far, double near) { return far > near * (1 + 1e-9) + 1e-300; }

// Position in the sorted v of the coordinate nearest to s: a guess from the spacing of the
// ends (exact for evenly spaced coordinates), then moved while a neighbour is nearer. Any
// guess is safe: the neighbour checks in find_on_grid refuse a point that is not the nearest.
int nearest_coordinate(const std::vector<double>& v, double per_step, double s) {
  const int last = static_cast<int>(v.size()) - 1;
  const double f = (s - v[0]) * per_step;
  int k = 0;
  if (f >= last)
    k = last;
  else if (f > 0)  // also false for NaN
    k = static_cast<int>(f + 0.5);
  while (k < last && std::fabs(v[k + 1] - s) < std::fabs(v[k] - s)) ++k;
  while (k > 0 && std::fabs(v[k - 1] - s) < std::fabs(v[k] - s)) --k;
  return k;
}

// Steps per unit between the ends of the sorted v (0 for a single coordinate).
double steps_per_unit(const std::vector<double>& v) {
  return v.size() > 1 ? static_cast<double>(v.size() - 1) / (v.back() - v.front()) : 0.0;
}

std::vector<double> distinct_sorted(const double* x, int n) {
  std::vector<double> v(x, x + n);
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

int position_of(const std::vector<double>& v, double x) {
  return static_cast<int>(std::lower_bound(v.begin(), v.end(), x) - v.begin());
}

}  // namespace

void nearest_point::build(const double* re, const double* im, int n) {
  for (int j = 0; j < n; ++j)
    if (!std::isfinite(re[j]) || !std::isfinite(im[j])) {
      clear();
      return;
    }
  std::vector<double> new_xs = distinct_sorted(re, n), new_ys = distinct_sorted(im, n);
  std::vector<int> at;
  bool on_grid = n > 0 && new_xs.size() * new_ys.size() == static_cast<std::size_t>(n);
  if (on_grid) {
    at.assign(static_cast<std::size_t>(n), -1);
    const std::size_t ny = new_ys.size();
    for (int j = 0; j < n && on_grid; ++j) {
      int& cell = at[position_of(new_xs, re[j]) * ny + position_of(new_ys, im[j])];
      on_grid = cell < 0;  // two points on one crossing: not a grid
      cell = j;
    }
  }
  std::vector<double> new_px(re, re + n), new_py(im, im + n);
  grid = on_grid;
  x_steps = steps_per_unit(new_xs);
  y_steps = steps_per_unit(new_ys);
  xs.swap(new_xs);
  ys.swap(new_ys);
  point_at.swap(at);
  px.swap(new_px);
  py.swap(new_py);
}

void nearest_point::clear() noexcept {
  grid = false;
  xs.clear();
  ys.clear();
  point_at.clear();
  px.clear();
  py.clear();
}

int nearest_point::find(double re, double im) const {
  if (grid) return find_on_grid(re, im);
  if (px.empty()) return -1;
  return find_by_search(re, im);
}

int nearest_point::find_on_grid(double re, double im) const {
  const int nx = static_cast<int>(xs.size()), ny = static_cast<int>(ys.size());
  const int a = nearest_coordinate(xs, x_steps, re), b = nearest_coordinate(ys, y_steps, im);
  const double d = squared_distance(xs[a], ys[b], re, im);
  // Along an axis, every coordinate past a neighbour lies farther from the sample than that
  // neighbour does, once the neighbour is farther than the candidate: the neighbours settle it.
  if (a > 0 && !clearly_farther(squared_distance(xs[a - 1], ys[b], re, im), d)) return -1;
  if (a + 1 < nx && !clearly_farther(squared_distance(xs[a + 1], ys[b], re, im), d)) return -1;
  if (b > 0 && !clearly_farther(squared_distance(xs[a], ys[b - 1], re, im), d)) return -1;
  if (b + 1 < ny && !clearly_farther(squared_distance(xs[a], ys[b + 1], re, im), d)) return -1;
  return point_at[static_cast<std::size_t>(a) * ny + b];
}

int nearest_point::find_by_search(double re, double im) const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  double best = inf, second = inf;
  int at = 0;
  const int n = static_cast<int>(px.size());
  for (int j = 0; j < n; ++j) {
    const double d = squared_distance(px[j], py[j], re, im);
    if (d < best) {
      second = best;
      best = d;
      at = j;
    } else if (d < second) {
      second = d;
    }
  }
  return clearly_farther(second, best) ? at : -1;
}

}  // namespace SIM
