#pragma once

/// Headings and turn angles, in degrees. A heading runs clockwise from north; a turn angle is the change of heading,
/// so 90 is a right turn and 270 a left turn.

#include <cstdint>
#include <optional>

namespace kovu::travexor::directions {

struct point {
  double x = 0;
  double y = 0;
};

enum class azimuth_state : uint32_t { none = 0, from_attributes = 1, from_geometry = 2 };

/// The headings at the two ends of an edge, in the direction of travel.
struct azimuth_pair {
  float start = 0;
  float end = 0;
  azimuth_state state = azimuth_state::none;

  bool valid() const { return state != azimuth_state::none; }
};

azimuth_pair MakeAzimuthPair(double start, double end);

/// The heading from `p` to `q`; none when they coincide.
std::optional<float> SegmentAzimuth(point p, point q);

/// An azimuth as people are shown it: to a ten-thousandth of a degree, which is what single precision holds, so that
/// due north is 0 rather than 2.5e-06 or 359.99998.
float ShownAzimuth(float degrees);
std::optional<float> ShownAzimuth(std::optional<float> degrees);
/// Starts along a-b and ends along c-d. A segment without length takes the heading of the other.
azimuth_pair AzimuthPairOfSegments(point a, point b, point c, point d);
azimuth_pair ChordAzimuthPair(point p, point q);
/// Turns both headings round, each in its place.
void FlipAzimuthPair(azimuth_pair& pair);
/// The headings of the same edge when it is traveled the other way.
azimuth_pair ReversedAzimuthPair(azimuth_pair pair);

/// Brings a finite angle into [low, low + 360).
float NormalizeAngle(float angle, float low);
/// In [0, 360); 0 when either pair is not valid.
float TurnAngle(const azimuth_pair& in, const azimuth_pair& out);
/// In [-180, 180), positive to the right.
float TurnDeviation(const azimuth_pair& in, const azimuth_pair& out);

/// Whether `b` runs back along `a`, within 5 degrees. Compares a's start with b's end, or else a's end with b's start.
bool IsOppositeAzimuth(const azimuth_pair& a, const azimuth_pair& b, bool use_start_of_a);

}  // namespace kovu::travexor::directions
