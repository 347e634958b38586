#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/network/network_description.h"
#include "platform/network/travel_mode.h"

// The rules by which travel modes are made, named and matched to those of a network. A mode that is not one of the
// network's own is a custom one, and has its name in angle brackets.

namespace kovu {

struct IRZContext;
struct IRZLayer;
struct IRZSolver;

struct TravelModeName {
  std::wstring base;
  bool is_custom = false;
};

/// A name without a base, the empty one included, is the custom name "Custom".
TravelModeName ParseTravelModeName(std::wstring_view name);
/// "<Walking>" for "Walking", and "<Custom>" for a name that is custom already.
std::wstring FormatCustomTravelModeName(std::wstring_view name);

/// From the attributes that the network uses by default.
Ref<TravelMode> CreateDefaultTravelMode(const NetworkDescription& network);
Ref<TravelMode> CreateTravelModeFromSolverSettings(IRZSolver& solver, const NetworkDescription& network);

/// -1 when the network has no default travel mode.
int32_t GetDefaultTravelModeIndex(const NetworkSchema& network);

/// The network's mode of that name. Without one it is the given mode, which gets a custom name if it has none.
Ref<TravelMode> ResolveTravelModeAgainstNetwork(const NetworkSchema& network, TravelMode& mode);

/// Takes out whatever the network lacks.
void SanitizeTravelMode(TravelModeSettings& mode, const NetworkSchema& network);

enum class RestrictionUsageForm { kFactor, kKeyword };

/// What a null parameter value becomes.
enum class NullValues { kKept, kZero };

/// Gives the values of the parameters that the network knows their declared types; one that does not convert becomes
/// null, and a null becomes the type's zero unless nulls are kept.
void NormalizeTravelModeParameterValues(TravelModeSettings& mode, const NetworkSchema& network,
                                        RestrictionUsageForm form, NullValues nulls);

/// Whether they have the same base name and settings.
bool AreTravelModesEqual(const TravelModeSettings& a, const TravelModeSettings& b);

/// Cleans the mode and makes it either a copy of the network's mode of that name, whose index is the answer, or a
/// custom one (-1). A custom mode must equal the network's to be taken for it, unless that comparison is skipped.
int32_t MatchTravelModeToNetwork(TravelModeSettings& mode, const NetworkDescription& network, bool skip_compare);

struct MatchedTravelMode {
  Ref<TravelMode> mode;  ///< Its name is the one to show.
  int32_t index = -1;
};

/// The mode that a layer travels by; null when it has no solver. Throws for a layer without a network.
MatchedTravelMode GetDataSourceTravelMode(IRZLayer& layer, bool skip_compare);
MatchedTravelMode GetDataSourceTravelMode(IRZContext& context, bool skip_compare);

/// Applies the layer's mode again, as its network now defines it. False when there is none.
bool ReapplyLayerTravelMode(IRZContext& context);

/// Whether an attribute follows a public-transit timetable.
bool AttributeHasEvaluatorClass(const NetworkAttribute& attribute);
bool TravelModeUsesEvaluatorClass(const NetworkSchema& network, const TravelModeSettings& mode);

}  // namespace kovu
