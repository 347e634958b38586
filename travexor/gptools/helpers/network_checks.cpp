/*
 * Tests a network, its attributes and travel modes, and the input features against what a tool
 * needs. Some findings are returned as a result or a message number, some are put on a parameter
 * or in a message list, and CheckNetworkBuiltForExecute throws. Validation and execution share
 * IsUsable and so agree on which networks may be used. Where travel modes are searched, one
 * suitable mode is enough.
 */
#include "travexor/gptools/helpers/network_checks.h"

#include <numbers>

#include "platform/geometry/envelope.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/store/table.h"
#include "travexor/gptools/helpers/result_messages.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

// The underscore is not in the list, so "Travel_Time" passes while "Travel Time" is refused for
// its blank.
constexpr std::wstring_view kNotInFieldNames = L"`~@#$%^&*()-+=|\\,<>?/{}.!'[]:; \r\n";

/// The characters of `text`, in its order, that `others` holds too.
std::wstring CharactersAlsoIn(std::wstring_view text, std::wstring_view others) {
  // Repeated characters of `text` are kept, so the order of the arguments matters. For the name
  // "a-b-c" and the list above, passing the name first gives "--", passing the list first gives
  // "-".
  std::wstring common;
  std::ranges::copy_if(text, std::back_inserter(common), [&](wchar_t c) { return others.find(c) != others.npos; });
  return common;
}

/// Older networks must be built again after any change to their sources.
bool IsUsable(const NetworkDataset& network, NetworkState state) {
  if (state == NetworkState::kStale) return network.schema().schema_generation >= kThirdSchemaGeneration;
  return state == NetworkState::kBuilt;
}

bool IsPublicTransit(const NetworkSchema& network, std::wstring_view attribute_name) {
  const NetworkAttribute* attribute = network.FindAttribute(attribute_name);
  // A name that the network does not know counts as not being public transit.
  return attribute && attribute->HasUnsupportedEvaluator(UnsupportedEvaluator::Kind::kPublicTransit);
}

bool LacksVerticalSystem(const Table& table) {
  const Ref<SpatialReference> reference = table.GetSpatialReference();
  // A table without any spatial reference gives false, so it draws no warning about a vertical
  // system.
  return reference && !reference->Vertical();
}

}  // namespace

RZResultT CheckNetworkDataElement(const NetworkDescription* network) {
  // A service is accepted without sources, but it still needs a known coordinate system below.
  if (!network || (!network->IsService() && network->sources.empty())) return ToolFailure(msg::kNotANetwork);
  if (!network->spatial_reference || network->spatial_reference->IsUnknown()) {
    return ToolFailure(msg::kNetworkCoordinateSystemUnknown);
  }
  return {};
}

HRESULT CheckNetworkBuiltForValidate(const NetworkDataset& network, gp::Parameter& parameter) {
  const NetworkState state = network.State();
  if (!IsUsable(network, state)) {
    parameter.SetError(msg::kNetworkNotBuilt);
    return kToolNeedsBuiltNetwork;
  }
  // Reached only by a stale network of the third schema generation or later; an older one has
  // already ended in the error above.
  if (state == NetworkState::kStale) parameter.SetWarning(msg::kNetworkStale);
  return S_OK;
}

void CheckNetworkBuiltForExecute(const NetworkDataset& network) {
  // A stale network that is still usable passes without a message here.
  if (!IsUsable(network, network.State()))
    throw gp::ToolError(gp::Error(msg::kNetworkNotBuilt), kToolNeedsBuiltNetwork);
}

bool ReportAttributeNamesWithInvalidCharacters(const NetworkSchema& network, Messages& messages) {
  bool reported = false;
  for (const NetworkAttribute& attribute : network.attributes) {
    const std::wstring invalid = CharactersAlsoIn(attribute.name, kNotInFieldNames);
    // Only cost attributes count. The loop goes on after a bad name, so each one gets its own
    // message.
    if (attribute.usage != AttributeUsage::kCost || invalid.empty()) continue;
    messages.Add(gp::Error(msg::kAttributeNameInvalid, attribute.name, invalid));
    reported = true;
  }
  return reported;
}

bool IsInvalidName(std::wstring_view name, std::wstring_view not_first, std::wstring_view not_later) {
  name = Trim(name);
  // The test for empty comes first because name[0] needs a character. With digits as `not_first`
  // and a blank as `not_later`, "2nd" and "A B" are invalid and "A2" is valid. For a name of one
  // character the search from position 1 finds nothing.
  return name.empty() || not_first.find(name[0]) != not_first.npos || name.find_first_of(not_later, 1) != name.npos;
}

void ReportElevationMismatch(const Table& input, const NetworkSchema& network, const Table* target,
                             Messages& messages) {
  const bool network_has_z = network.elevation_model == ElevationModel::kZCoordinates;
  // The geometry definition is asked for only when the input is a feature class; a plain table
  // counts as having no Z.
  const bool input_has_z = input.IsFeatureClass() && input.GetGeometryDef()->has_z;
  if (network_has_z && !input_has_z) messages.Add(gp::Warning(msg::kInputLacksZ));
  // The warnings do not exclude each other: an input with Z but no vertical system draws both this
  // one and the next when the network has no Z.
  if (!network_has_z && input_has_z) messages.Add(gp::Warning(msg::kInputZIgnored));
  if (input_has_z && LacksVerticalSystem(input)) messages.Add(gp::Warning(msg::kInputLacksVerticalSystem));
  if (network_has_z && target && LacksVerticalSystem(*target))
    messages.Add(gp::Warning(msg::kOutputLacksVerticalSystem));
}

void WarnOfUnknownCoordinateSystem(const Table& input, const SpatialReference* network, Messages& messages) {
  // Without a known network system there is nothing to compare with or to name in the warning.
  if (!input.IsFeatureClass() || !network || network->IsUnknown()) return;
  const Ref<SpatialReference> system = input.GetSpatialReference();
  if (!system || system->IsUnknown()) messages.Add(gp::Warning(msg::kInputLacksCoordinateSystem, network->Name()));
}

void WarnOfCoordinatesBeyondTheirSystem(Table& input, Messages& messages) {
  const Ref<SpatialReference> system = input.IsFeatureClass() ? input.GetSpatialReference() : nullptr;
  // Projected systems have no such limits, and a unit size of zero or less would spoil the
  // division below.
  if (!system || !system->IsGeographic() || system->RadiansPerUnit() <= 0) return;
  // In degrees, with pi/180 radians per unit, this is 180 and the slack 0.00018, so longitudes up
  // to 180.00018 and latitudes up to 90.00018 pass.
  const double half_turn = std::numbers::pi / system->RadiansPerUnit();
  // A little beyond, which a point on the antimeridian may lie after a conversion.
  const double slack = 1e-6 * half_turn;
  const Envelope extent = input.Extent();
  if (extent.xmin < -half_turn - slack || extent.xmax > half_turn + slack || extent.ymin < -half_turn / 2 - slack ||
      extent.ymax > half_turn / 2 + slack) {
    messages.Add(gp::Warning(msg::kInputBeyondItsSystem, system->Name()));
  }
}

bool IsTimeBased(const TravelModeSettings& mode) { return EqualsNoCase(mode.impedance_attribute, mode.time_attribute); }

bool TravelModeUsesFlaggedEvaluator(const NetworkSchema& network, const TravelModeSettings& mode) {
  return IsPublicTransit(network, mode.impedance_attribute) || IsPublicTransit(network, mode.time_attribute) ||
         IsPublicTransit(network, mode.distance_attribute);
}

int32_t CheckVRPTravelModes(const NetworkSchema& network) {
  if (network.travel_modes.empty()) return msg::kNoTravelModes;
  int32_t problem = msg::kNoTimeTravelMode;
  for (const TravelModeSettings& mode : network.travel_modes) {
    // IsTimeBased would also hold for two empty names, so an empty time attribute is ruled out
    // first.
    if (mode.time_attribute.empty() || !IsTimeBased(mode)) continue;
    if (!TravelModeUsesFlaggedEvaluator(network, mode)) return 0;
    // Remembers that a time-based mode exists but uses public transit. A network with only
    // distance modes keeps the first message; one with a transit time mode as well gets this one.
    problem = msg::kTimeTravelModesUnusable;
  }
  return problem;
}

RZResultT CheckLastMileNetworkNaming(const NetworkDescription* network) {
  if (!network) return E_INVALIDARG;
  // A service passes at once, with none of the checks below.
  if (network->IsService()) return {};
  if (network->travel_modes.empty()) return ToolFailure(msg::kNoTravelModes);
  if (network->name.empty() || network->catalog_path.empty()) return ToolFailure(msg::kNetworkHasNoPath);

  for (const NetworkAttribute& attribute : network->attributes) {
    const std::wstring invalid = CharactersAlsoIn(kNotInFieldNames, attribute.name);
    if (attribute.usage == AttributeUsage::kCost && !invalid.empty()) {
      // Stops at the first bad name, unlike ReportAttributeNamesWithInvalidCharacters.
      return ToolFailure(msg::kAttributeNameInvalid, {attribute.name, invalid});
    }
  }
  int32_t problem = msg::kNoTimeAndDistanceTravelMode;
  for (const TravelModeSettings& mode : network->travel_modes) {
    if (!IsTimeBased(mode) || mode.distance_attribute.empty()) continue;
    // The impedance is the time attribute at this point, so one test covers both.
    if (!IsPublicTransit(*network, mode.impedance_attribute)) return {};
    problem = msg::kTimeTravelModesUnusable;
  }
  return ToolFailure(problem);
}

HRESULT CheckTravelModeForDataElement(const TravelModeSettings* mode, const NetworkSchema* network,
                                      std::wstring* reason) {
  if (!mode || !network || !reason) return E_POINTER;
  // A mode that suits the network leaves the reason empty, so no text from an earlier call
  // remains.
  const std::optional<std::wstring> problem = mode->ProblemOn(*network);
  *reason = problem.value_or(L"");
  return problem ? E_INVALIDARG : S_OK;
}

}  // namespace kovu
