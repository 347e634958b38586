#include "travexor/traffic/openlr/decode/physical_format.h"

#include <algorithm>
#include <cmath>

#include "travexor/traffic/openlr/decode/bit_reader.h"

namespace kovu::openlr {
namespace {

using RawPoint = PhysicalFormatScratch::RawPoint;

// Bytes of a line location without intermediates or offsets: the status byte, the first point (absolute 24-bit
// coordinates and three attribute bytes) and the last (relative 16-bit coordinates and two attribute bytes).
constexpr int64_t kTwoPointBytes = 16;
constexpr int64_t kIntermediatePointBytes = 7;
constexpr int kAbsoluteCoordinateBits = 24;
constexpr int kRelativeCoordinateBits = 16;

// Slightly below 360 / 2^24: the value that stored caches were decoded with, so it stays.
constexpr double kDegreesPerAbsoluteUnit = 2.1457672119038307e-05;
constexpr float kRelativeUnitsPerDegree = 100000.0f;
constexpr double kDegreesPerBearingSector = 11.25;
constexpr float kMetersPerDistanceUnit = 58.6f;
constexpr float kPercentPerOffsetUnit = 0.390625f;

struct StatusByte {
  uint32_t reserved = 0;
  uint32_t area_flag_1 = 0;
  uint32_t point_flag = 0;
  uint32_t area_flag_0 = 0;
  uint32_t attribute_flag = 0;
  uint32_t version = 0;

  bool IsAcceptedLine() const {
    if (reserved != 0) return false;
    if (version != static_cast<uint32_t>(OffsetKind::kMeters) && version != static_cast<uint32_t>(OffsetKind::kPercent))
      return false;
    // Point flag 0 and attribute flag 0 is the standard's circle, an area as well.
    const bool is_area = area_flag_0 + 2 * area_flag_1 > 0 || (point_flag == 0 && attribute_flag == 0);
    return point_flag == 0 && !is_area && attribute_flag == 1;
  }
};

bool ReadStatus(BitReader& reader, StatusByte& status) {
  return reader.Read(1, status.reserved) && reader.Read(1, status.area_flag_1) && reader.Read(1, status.point_flag) &&
         reader.Read(1, status.area_flag_0) && reader.Read(1, status.attribute_flag) && reader.Read(3, status.version);
}

// Coordinates, then attribute 1: two reserved bits (not checked), road class, form of way.
bool ReadPointHead(BitReader& reader, int coordinate_bits, RawPoint& point) {
  uint32_t reserved = 0;
  return reader.ReadSigned(coordinate_bits, point.lon) && reader.ReadSigned(coordinate_bits, point.lat) &&
         reader.Read(2, reserved) && reader.Read(3, point.frc) && reader.Read(3, point.fow);
}

// Every point but the last: head, then lowest road class to the next point, bearing and distance to the next point.
bool ReadLeadingPoint(BitReader& reader, int coordinate_bits, RawPoint& point) {
  return ReadPointHead(reader, coordinate_bits, point) && reader.Read(3, point.lfrcnp) &&
         reader.Read(5, point.bearing) && reader.Read(8, point.dnp);
}

struct OffsetFlags {
  uint32_t positive = 0;
  uint32_t negative = 0;
};

// The last point: head, then a reserved bit that must be 0, the two offset flags and the bearing.
bool ReadLastPoint(BitReader& reader, RawPoint& point, OffsetFlags& flags) {
  uint32_t reserved = 0;
  return ReadPointHead(reader, kRelativeCoordinateBits, point) && reader.Read(1, reserved) && reserved == 0 &&
         reader.Read(1, flags.positive) && reader.Read(1, flags.negative) && reader.Read(5, point.bearing);
}

// A coded value v stands for the interval [v, v + 1) of its unit; it decodes to the interval's middle.
int32_t MetersOf(uint32_t units) {
  const float v = static_cast<float>(units);
  return static_cast<int32_t>(std::roundf((v * kMetersPerDistanceUnit + (v + 1) * kMetersPerDistanceUnit) * 0.5f));
}

float PercentOf(uint32_t units) {
  const float v = static_cast<float>(units);
  return ((v + 1) * kPercentPerOffsetUnit + v * kPercentPerOffsetUnit) * 0.5f;
}

double BearingOf(uint32_t sector) {
  const double b = sector;
  return ((b + 1) * kDegreesPerBearingSector + b * kDegreesPerBearingSector) * 0.5;
}

// Moved half a unit towards zero, on either side of it.
double AbsoluteDegrees(int32_t units) {
  const double half = units > 0 ? 0.5 : units < 0 ? -0.5 : 0.0;
  return (units - half) * kDegreesPerAbsoluteUnit;
}

double RelativeDegrees(double previous, int32_t units) {
  return previous + static_cast<double>(static_cast<float>(units) / kRelativeUnitsPerDegree);
}

void ConvertPoints(const std::vector<RawPoint>& raw, std::vector<LocationReferencePoint>& points) {
  for (size_t i = 0; i < raw.size(); ++i) {
    const RawPoint& coded = raw[i];
    const bool is_last = i + 1 == raw.size();
    LocationReferencePoint point{.index = static_cast<uint32_t>(i + 1),
                                 .frc = coded.frc,
                                 .fow = coded.fow,
                                 .bearing = BearingOf(coded.bearing),
                                 .dnp = is_last ? 0 : MetersOf(coded.dnp),
                                 .lfrcnp = is_last ? 7 : coded.lfrcnp,
                                 .is_last = is_last};
    if (i == 0) {
      point.lon = AbsoluteDegrees(coded.lon);
      point.lat = AbsoluteDegrees(coded.lat);
    } else {
      point.lon = RelativeDegrees(points.back().lon, coded.lon);
      point.lat = RelativeDegrees(points.back().lat, coded.lat);
    }
    points.push_back(point);
  }
}

}  // namespace

std::optional<LineLocation> DecodeOpenLrBinary(PhysicalFormatScratch& scratch, std::string_view text,
                                               const uint8_t* bytes, uint32_t length) {
  scratch.bytes.assign(bytes, bytes + length);
  scratch.raw_points.clear();
  scratch.points.clear();
  BitReader reader(scratch.bytes.data(), length);

  StatusByte status;
  if (!ReadStatus(reader, status) || !status.IsAcceptedLine()) return std::nullopt;

  // Up to two offset bytes after the last point leave the quotient unchanged.
  const int64_t intermediates = std::max<int64_t>(0, (int64_t{length} - kTwoPointBytes) / kIntermediatePointBytes);
  if (!ReadLeadingPoint(reader, kAbsoluteCoordinateBits, scratch.raw_points.emplace_back())) return std::nullopt;
  for (int64_t i = 0; i < intermediates; ++i) {
    if (!ReadLeadingPoint(reader, kRelativeCoordinateBits, scratch.raw_points.emplace_back())) return std::nullopt;
  }
  OffsetFlags flags;
  if (!ReadLastPoint(reader, scratch.raw_points.emplace_back(), flags)) return std::nullopt;
  uint32_t positive = 0;
  uint32_t negative = 0;
  if (flags.positive == 1 && !reader.Read(8, positive)) return std::nullopt;
  if (flags.negative == 1 && !reader.Read(8, negative)) return std::nullopt;

  LineLocation location{.text = std::string(text), .offset_kind = static_cast<OffsetKind>(status.version)};
  if (location.offset_kind == OffsetKind::kMeters) {
    if (flags.positive == 1) location.positive_offset_m = MetersOf(positive);
    if (flags.negative == 1) location.negative_offset_m = MetersOf(negative);
  } else {
    if (flags.positive == 1) location.positive_offset_pct = PercentOf(positive);
    if (flags.negative == 1) location.negative_offset_pct = PercentOf(negative);
  }
  ConvertPoints(scratch.raw_points, scratch.points);
  location.points = scratch.points;
  return location;
}

}  // namespace kovu::openlr
