// The triangulated surface: points one by one and in batches, constrained lines that cross, and contours.

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/support/report.h"
#include "platform/framework/random_generator.h"
#include "platform/geometry/tin.h"

namespace kovu::bench {
namespace {

// The height is the distance from the centre of the square, so the surface is a cone and its
// contours are near circles.
std::vector<Vertex> RandomPoints(RandomGenerator& random, int count) {
  std::vector<Vertex> points;
  points.reserve(count);
  for (int i = 0; i < count; ++i) {
    const double x = random.Uniform() * 10000, y = random.Uniform() * 10000;
    points.push_back({x, y, std::hypot(x - 5000, y - 5000)});
  }
  return points;
}

}  // namespace
}  // namespace kovu::bench

int main() {
  using namespace kovu;
  using namespace kovu::bench;
  RandomGenerator random(17);
  const Envelope extent{0, 0, 10000, 10000};
  const std::vector<Vertex> points = RandomPoints(random, 1000000);

  // Kept after its own measurement, because the contours at the end are drawn from it.
  Tin batch(extent);
  Report("tin: 1,000,000 points in a batch", Seconds([&] { batch.AddPoints(points); }), "seconds", 3);
  Tin single(extent);
  const std::vector<Vertex> some(points.begin(), points.begin() + 200000);
  Report("tin: 200,000 points one by one, in random order", Seconds([&] {
           for (const Vertex& point : some) single.AddPoint(point);
         }),
         "seconds", 3);

  // Streets: short lines that cross one another, among the points.
  Tin streets(extent);
  streets.AddPoints(std::vector<Vertex>(points.begin(), points.begin() + 100000));
  std::vector<std::vector<Vertex>> lines;
  for (int i = 0; i < 50000; ++i) {
    // The start is drawn from all the points, while only the first 100,000 are in this surface, so
    // about nine lines in ten start at a new position.
    const Vertex a = points[random.Integer(0, 999999)];
    const double angle = random.Uniform() * 6.283185307179586, length = 20 + random.Uniform() * 180;
    // A line rises by its own length, from 20 to 200, so its heights do not follow the cone, and
    // crossing lines may disagree where they meet.
    const Vertex b{a.x + length * std::cos(angle), a.y + length * std::sin(angle), a.z + length};
    lines.push_back({a, b});
  }
  Report("tin: 50,000 crossing lines among 100,000 points", Seconds([&] {
           for (const auto& line : lines) streets.AddLine(line);
         }),
         "seconds", 5);

  size_t contour_vertices = 0;
  Report("tin: ten contours of 1,000,000 points", Seconds([&] {
           // Levels run from 450 to 4,500. The sides lie 5,000 from the centre, so even the
           // largest circle fits within the extent.
           for (int level = 1; level <= 10; ++level) {
             for (const Tin::Contour& contour : batch.Contours(level * 450.0)) contour_vertices += contour.ring.size();
           }
         }),
         "seconds", 5);
  // Goes to stderr, apart from the figures, and makes use of the contours' result.
  std::fprintf(stderr, "%zu contour vertices\n", contour_vertices);
  return 0;
}
