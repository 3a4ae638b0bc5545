#ifndef TANDREL_BLOCKS_COMM_NEAREST_POINT_H
#define TANDREL_BLOCKS_COMM_NEAREST_POINT_H

// The nearest constellation point without measuring every point. IT++ decides by comparing
// std::abs(point - sample) over all points, the first of equal distances winning, one hypot a
// point. This finds the nearest point from a few squared distances and answers only where it is
// nearer than every other point by a margin far beyond the rounding of both computations, so
// that IT++ must pick the same point. Near-ties, overflow and non-finite samples get no answer:
// the caller then asks IT++ itself.

#include <vector>

namespace SIM {

class nearest_point {
 public:
  // Points as IT++ holds them (im all zero for a real constellation); the answer is a position in
  // that list. Either takes the new points or, failing, keeps the old ones.
  void build(const double* re, const double* im, int n);
  // No answers until the next build.
  void clear() noexcept;

  // Position of the nearest point, or -1 where the caller must decide.
  int find(double re, double im) const;

 private:
  int find_on_grid(double re, double im) const;
  int find_by_search(double re, double im) const;

  // A grid: one point on every crossing of the sorted distinct coordinates xs and ys; the nearest
  // point is then the nearest coordinate on each axis, and its rivals are its neighbours.
  bool grid = false;
  std::vector<double> xs, ys;
  double x_steps = 0, y_steps = 0;  // coordinate steps per unit, for a first guess
  std::vector<int> point_at;  // [a * ys.size() + b]: the point at (xs[a], ys[b])
  // Any other constellation: every point.
  std::vector<double> px, py;
};

}  // namespace SIM

#endif
