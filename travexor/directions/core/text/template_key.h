#pragma once

/// What selects a sentence in the resource file: its text type and its shape. The numbers are those of the file;
/// resources/directions/text_types.txt gives them the names that translators use.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "travexor/directions/core/text/plural_rules.h"
#include "travexor/directions/core/text/vocabulary.h"

namespace kovu::travexor::directions {

enum class presence : uint8_t { unused, absent, present };

enum class key_action : uint8_t {
  none,
  walk_on,
  go_on,
  go_back,
  straight,
  keep_left,
  keep_right,
  keep_middle,
  bear_left,
  bear_right,
  left,
  right,
  sharp_left,
  sharp_right,
  ramp_straight,
  ramp_bear_left,
  ramp_bear_right,
  ramp_sharp_left,
  ramp_sharp_right,
  ramp_keep_left,
  ramp_keep_right,
  ramp_left,
  ramp_right,
};

enum class key_maneuver : uint8_t {
  none,
  left,
  right,
  bear_left,
  bear_right,
  double_left,
  double_right,  ///< One of the two turns of a double turn.
  sharp_left,
  sharp_right,
  u_turn,
  ferry,
  central_fork = 12,
  left_fork,
  right_fork,
  start,
  depart,
  arrive,
  finish,
  right_ramp,
  left_ramp,
  roundabout,
};

enum class key_timing : uint8_t { none, early, late };
enum class key_side : uint8_t { none, left, right };
enum class key_compass : uint8_t { none, east, northeast, northwest, north, southeast, southwest, south, west };
enum class key_sign : uint8_t { none, forward, back };
enum class key_distance_units : uint8_t { none, kilometers, miles, yards, feet, meters, nautical_miles };
enum class key_time_units : uint8_t { none, days, hours, minutes };
enum class key_elevation : uint8_t { none, elevator, escalator, ramp, stairs };
enum class key_course : uint8_t { none, up, down, level };

/// One byte for each field, in the order in which they are packed. A field that a text type does not use is 0.
struct template_key {
  text_type stringId{};
  presence text{};
  presence landmarkText{};
  presence locationName{};
  presence streetName{};
  presence streetNameSecondary{};
  presence walkwayName{};
  presence walkwayNameSecondary{};
  presence signpostName{};
  presence intersectionName{};
  presence ferryName{};
  presence boundaryName{};
  presence destination{};
  presence distance{};
  presence time{};
  presence timeFinish{};
  presence hours{};
  presence minutes{};
  key_action actionFirst{};
  key_action actionSecond{};
  key_maneuver maneuverFirst{};
  key_maneuver maneuverSecond{};
  key_timing violationTime{};
  key_side locationSide{};
  key_compass azimuth{};
  uint8_t exitNumber{};
  key_sign sign{};
  key_distance_units distanceUnits{};
  key_time_units timeUnits{};
  PluralForm plural{};
  key_elevation elevation{};
  key_course elevationCourse{};
  uint8_t quarterDistance{};
  uint8_t laneGuidance{};
  presence objectName{};
  presence attributeName{};
  presence parameterName{};
  presence appliedLanguageName{};
  presence requiredLanguageName{};
  presence list{};
  presence elementIndex{};
};

/// A key as plain bytes, for `std::bit_cast`.
using key_bytes = std::array<uint8_t, sizeof(template_key)>;
using packed_key = std::array<uint8_t, 16>;

struct key_field {
  std::wstring_view name;
  int bits;
};

/// The fields of `template_key`, in order.
std::span<const key_field> TemplateKeyFields();

/// Writes the low bits of each field, the most significant first, from the top of the first byte on.
packed_key PackTemplateKey(const template_key& key);

}  // namespace kovu::travexor::directions
