/*
 * Derives headings from pairs of points and compares them where edges meet. Pairs built here are
 * marked as coming from geometry, and the comparisons consult that state first, since an unset
 * pair also holds zeros. Angles can leave their range in between, and `NormalizeAngle` brings turn
 * angles back.
 */
#include "travexor/directions/core/model/azimuth.h"

#include <cmath>
#include <utility>

namespace kovu::travexor::directions {

azimuth_pair MakeAzimuthPair(double start, double end) {
  return {static_cast<float>(start), static_cast<float>(end), azimuth_state::from_geometry};
}

std::optional<float> SegmentAzimuth(point p, point q) {
  constexpr double kQuarterTurn = 1.5707963705062866;  // In single precision, like the rest.
  constexpr float kFullTurn = 6.2831855f;
  constexpr float kDegreesPerRadian = 57.295776f;
  if (p.x == q.x && p.y == q.y) return std::nullopt;
  // `atan2` runs counterclockwise from east, so subtracting it from a quarter turn gives clockwise
  // from north. Due west is pi, which gives -pi/2 and, after the full turn is added, 270 degrees.
  float radians = static_cast<float>(kQuarterTurn - std::atan2(q.y - p.y, q.x - p.x));
  if (radians < 0) radians += kFullTurn;
  // A tiny negative angle plus a full turn can round to exactly a full turn, which has to become
  // 0.
  if (radians >= kFullTurn) radians -= kFullTurn;
  return radians * kDegreesPerRadian;
}

float ShownAzimuth(float degrees) {
  constexpr double kSteps = 1e4;
  const double rounded = std::round(degrees * kSteps) / kSteps;
  return static_cast<float>(rounded >= 360 ? rounded - 360 : rounded);
}

std::optional<float> ShownAzimuth(std::optional<float> degrees) {
  return degrees ? std::optional(ShownAzimuth(*degrees)) : std::nullopt;
}

azimuth_pair AzimuthPairOfSegments(point a, point b, point c, point d) {
  const std::optional<float> start = SegmentAzimuth(a, b);
  const std::optional<float> end = SegmentAzimuth(c, d);
  // Only when both segments lack length does the pair stay unset.
  if (!start && !end) return {};
  return MakeAzimuthPair(start ? *start : *end, end ? *end : *start);
}

azimuth_pair ChordAzimuthPair(point p, point q) { return AzimuthPairOfSegments(p, q, p, q); }

void FlipAzimuthPair(azimuth_pair& pair) {
  if (!pair.valid()) return;
  // 90 becomes 270 and 270 becomes 90; exactly 180 becomes 360, not 0.
  for (float* heading : {&pair.start, &pair.end}) *heading += *heading > 180 ? -180.0f : 180.0f;
}

// Works on its own copy. A pair of 90 and 100 becomes 280 and 270.
azimuth_pair ReversedAzimuthPair(azimuth_pair pair) {
  FlipAzimuthPair(pair);
  std::swap(pair.start, pair.end);
  return pair;
}

float NormalizeAngle(float angle, float low) {
  while (angle < low) angle += 360;
  while (angle >= low + 360) angle -= 360;
  return angle;
}

// Uses the two headings at the shared junction: arriving at 350 and leaving at 20 gives -330,
// hence 30. An unset pair gives 0, the same as going straight on.
float TurnAngle(const azimuth_pair& in, const azimuth_pair& out) {
  return in.valid() && out.valid() ? NormalizeAngle(out.start - in.end, 0) : 0;
}

// Maps a turn angle of 270 to -90.
float TurnDeviation(const azimuth_pair& in, const azimuth_pair& out) {
  return NormalizeAngle(TurnAngle(in, out), -180);
}

bool IsOppositeAzimuth(const azimuth_pair& a, const azimuth_pair& b, bool use_start_of_a) {
  constexpr float kTolerance = 5;
  if (!a.valid() || !b.valid()) return false;
  const float difference = use_start_of_a ? a.start - b.end : a.end - b.start;
  // An exact reversal may come out a hair under 360 in single precision.
  constexpr float kRounding = 0.001f;
  return NormalizeAngle(std::abs(difference + 180), -kRounding) <= kTolerance;
}

}  // namespace kovu::travexor::directions
