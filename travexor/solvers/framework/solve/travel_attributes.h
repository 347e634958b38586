#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kovu {

class SolveSession;
struct NetworkAttribute;

/// The network attributes that a solver's definition names.
struct TravelAttributes {
  struct ScaledRestriction {
    int32_t attribute_id;
    double usage;
  };

  const NetworkAttribute* impedance = nullptr;
  /// As listed, so the impedance may be among them.
  std::vector<const NetworkAttribute*> accumulated;
  std::vector<int32_t> prohibited;
  /// Those that avoid or prefer. In a solve with a time, also those that depend on it, whose usage may be negative.
  std::vector<ScaledRestriction> scaled;

  /// The impedance, then each other accumulated attribute once.
  std::vector<const NetworkAttribute*> Reported() const;
};

/// Nothing when the definition does not fit the network; the messages then say why.
std::optional<TravelAttributes> ValidateTravelModeForSolve(SolveSession& session);

/// Tells of accumulated attributes that cannot be worked out without a time of day.
void CheckAccumulateAttributes(SolveSession& session);

}  // namespace kovu
