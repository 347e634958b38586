#pragma once

#include <string_view>

#include "travexor/interfaces/context.h"

namespace kovu {

/// The classes that only older vehicle routing contexts have.
inline constexpr std::wstring_view kOlderSpecialtiesClass = L"Specialties";
inline constexpr std::wstring_view kOlderSeedPointsClass = L"RouteSeedPoints";

/// A vehicle routing context that still has "Specialties" as a new one of the current layout, with its rows and agents.
/// Any other context, and any without a network, is given back as it is.
Ref<IRZContext> UpgradeOlderFleetContext(IRZContext& context, NetworkDataset* network);

}  // namespace kovu
