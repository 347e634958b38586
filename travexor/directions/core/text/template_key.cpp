/*
 * Holds the name and bit width of each key field and packs a key into 16 bytes by those widths.
 * The table matches the struct by position alone, so a field that is added or moved must change in
 * both places.
 */
#include "travexor/directions/core/text/template_key.h"

#include <bit>

namespace kovu::travexor::directions {
namespace {

constexpr key_field kFields[] = {
    {L"stringId", 8},
    {L"text", 2},
    {L"landmarkText", 2},
    {L"locationName", 2},
    {L"streetName", 2},
    {L"streetNameSecondary", 2},
    {L"walkwayName", 2},
    {L"walkwayNameSecondary", 2},
    {L"signpostName", 2},
    {L"intersectionName", 2},
    {L"ferryName", 2},
    {L"boundaryName", 2},
    {L"destination", 2},
    {L"distance", 2},
    {L"time", 2},
    {L"timeFinish", 2},
    {L"hours", 2},
    {L"minutes", 2},
    {L"actionFirst", 5},
    {L"actionSecond", 5},
    {L"maneuverFirst", 5},
    {L"maneuverSecond", 5},
    {L"violationTime", 2},
    {L"locationSide", 2},
    {L"azimuth", 4},
    {L"exitNumber", 4},
    {L"sign", 2},
    {L"distanceUnits", 3},
    {L"timeUnits", 3},
    {L"plural", 5},
    {L"elevation", 3},
    {L"elevationCourse", 3},
    {L"quarterDistance", 3},
    {L"laneGuidance", 4},
    {L"objectName", 2},
    {L"attributeName", 2},
    {L"parameterName", 2},
    {L"appliedLanguageName", 2},
    {L"requiredLanguageName", 2},
    {L"list", 2},
    {L"elementIndex", 2},
};
// This works because each field takes one byte. It catches a missing row, but not two rows in the
// wrong order.
static_assert(std::size(kFields) == sizeof(template_key));

}  // namespace

std::span<const key_field> TemplateKeyFields() { return kFields; }

// The widths add up to 114 bits, so the last 14 of the 128 stay zero.
packed_key PackTemplateKey(const template_key& key) {
  const auto values = std::bit_cast<key_bytes>(key);
  packed_key packed{};
  size_t written = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    for (int bit = kFields[i].bits - 1; bit >= 0; --bit, ++written) {
      // stringId fills byte 0, so a `text` of present, binary 10, sets 0x80 in byte 1.
      if (values[i] >> bit & 1) packed[written / 8] |= static_cast<uint8_t>(0x80 >> written % 8);
    }
  }
  return packed;
}

}  // namespace kovu::travexor::directions
