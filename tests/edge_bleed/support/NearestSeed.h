#pragma once
// The exact distance from a point to the nearest of a set of seeds: a k-d tree over the
// seeds' positions in pixels, for references too large for brute force. Distances are in
// double precision, so the answer is exact to far below a thousandth of a pixel.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace kernel_rig {

struct SeedPoint {
  double x, y;
};

class NearestSeed {
 public:
  // Keeps its own copy of the seeds, reordered into the tree.
  explicit NearestSeed(std::vector<SeedPoint> seeds) : points_(std::move(seeds)) { build(0, points_.size(), 0); }

  bool empty() const { return points_.empty(); }

  // Distance from (x, y) to the nearest seed; infinity when there is none.
  double distance(double x, double y) const {
    double best = std::numeric_limits<double>::infinity();
    search(0, points_.size(), 0, x, y, best);
    return std::sqrt(best);
  }

 private:
  // The median of [begin, end) along the node's axis sits at its middle, smaller before it.
  void build(size_t begin, size_t end, int axis) {
    if (end - begin < 2) return;
    const size_t middle = begin + (end - begin) / 2;
    std::nth_element(points_.begin() + static_cast<std::ptrdiff_t>(begin),
                     points_.begin() + static_cast<std::ptrdiff_t>(middle),
                     points_.begin() + static_cast<std::ptrdiff_t>(end),
                     [axis](const SeedPoint& a, const SeedPoint& b) { return axis == 0 ? a.x < b.x : a.y < b.y; });
    build(begin, middle, 1 - axis);
    build(middle + 1, end, 1 - axis);
  }

  void search(size_t begin, size_t end, int axis, double x, double y, double& best) const {
    if (begin >= end) return;
    const size_t middle = begin + (end - begin) / 2;
    const SeedPoint& p = points_[middle];
    const double dx = x - p.x, dy = y - p.y;
    best = std::min(best, dx * dx + dy * dy);
    const double across = axis == 0 ? dx : dy;
    // The near side first; the far side only while the splitting line is within reach.
    if (across < 0.0) {
      search(begin, middle, 1 - axis, x, y, best);
      if (across * across < best) search(middle + 1, end, 1 - axis, x, y, best);
    } else {
      search(middle + 1, end, 1 - axis, x, y, best);
      if (across * across < best) search(begin, middle, 1 - axis, x, y, best);
    }
  }

  std::vector<SeedPoint> points_;
};

}  // namespace kernel_rig
