#pragma once

#include <cstdint>
#include <optional>

#include "travexor/directions/core/model/flag_set.h"
#include "travexor/directions/core/model/language_tag.h"

namespace kovu::travexor::directions {

enum class generation_flag : uint32_t {
  fill_levels = 0x2,
  voice = 0x4,  ///< Write the spoken texts too.
  double_turns = 0x80,
  highway_stay_is_maneuver = 0x100,  ///< Staying on a highway through a roundabout is a maneuver, not an event.
  measured_lines = 0x200,            ///< For the output writers; the core does not read it.
  names_by_language = 0x400,
};

/// How the engine wants the routes of a request described.
struct generation_settings {
  bool voice() const { return flags.has(generation_flag::voice); }

  LanguageTag name_language;         ///< A language of the resource set.
  std::optional<double> start_time;  ///< OLE dates.
  std::optional<double> end_time;
  bool times_are_utc = false;  ///< Otherwise they are local to the route's start.
  bool include_alternate_names = true;
  uint32_t max_intersecting_names = 2;
  uint32_t max_branch_names = 5;
  uint32_t max_toward_names = 5;
  flag_set<generation_flag> flags;
};

}  // namespace kovu::travexor::directions
