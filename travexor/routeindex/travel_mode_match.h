#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/network/travel_mode_settings.h"
#include "travexor/routeindex/travel_mode_file.h"

namespace kovu::RouteIndex {

/// What a solve would search with, as far as an index cares. What the solver does not set is absent, which differs
/// from empty for the parameter values: without them no indexed mode matches.
struct SolverTravelSettings {
  std::wstring impedance;
  std::optional<std::vector<std::wstring>> accumulated;
  std::optional<std::vector<std::wstring>> restrictions;
  UTurnPolicy u_turns = UTurnPolicy::kAlways;
  std::optional<std::vector<NetworkParameterValue>> parameters;
};

/// Why one indexed travel mode does not fit, one sentence a line, indented under its name.
struct TravelModeMismatch {
  std::wstring name;
  std::vector<std::wstring> messages;
};

/// The first indexed mode, in stored order, that fits the solve: its weight and attribute ids go to the out lists.
/// The modes before it that differ in something that can be told are listed with their differences; without a match,
/// all such modes.
bool CheckIndexedTravelMode(const std::vector<IndexedTravelMode>& modes, const SolverTravelSettings& settings,
                            std::vector<uint64_t>& weight_ids, std::vector<uint64_t>& attribute_ids,
                            std::vector<TravelModeMismatch>& mismatches);

/// The names of the indexed modes that a travel mode of the network fits.
std::vector<std::wstring> FindCompatibleIndexedTravelModes(const std::vector<IndexedTravelMode>& modes,
                                                           const TravelModeSettings& travel_mode);

/// The messages that explain a solve without the index when no mode fits: a heading, then each mode's name, its
/// differences and a rule.
std::vector<std::wstring> MismatchMessages(const std::vector<TravelModeMismatch>& mismatches);

}  // namespace kovu::RouteIndex
