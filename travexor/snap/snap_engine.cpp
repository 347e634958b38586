/*
 * Binds the map matcher to a network and converts distances into that network's map units.
 * Initialize must come first: it takes the spatial reference, the default travel mode and the
 * table of each source that is not a turn source, and the later calls rely on them. The travel
 * mode and the locate sources can then be replaced, and a choice that is refused leaves the
 * previous one standing. PrepareSolve turns the mode in force into a distance attribute and a
 * traversal, so it has to run again after a change of mode.
 */
#include "travexor/snap/snap_engine.h"

#include <algorithm>

#include "platform/framework/json.h"
#include "platform/framework/text.h"
#include "platform/network/forward_star.h"
#include "travexor/snap/messages.h"
#include "travexor/snap/snap_errors.h"

namespace kovu::snap {
namespace {

/// Meters in a degree of the meridian, as the tolerance conversion reckons them.
constexpr double kMetersPerDegree = 111111.11111111;
constexpr double kRadiansPerDegree = 0.017453292519943295;
/// What the geographic conversion adds, so that a tolerance is never short.
constexpr double kGeographicAllowance = 1.1;

/// The last part of a name qualified by "database.owner.".
std::wstring_view TablePart(std::wstring_view name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring_view::npos ? name : name.substr(dot + 1);
}

// Keeps the last dot, so that the result can be put straight in front of a TablePart:
// "db.owner.Streets" gives "db.owner.", and a name without a dot gives an empty text.
std::wstring_view Qualifier(std::wstring_view name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring_view::npos ? std::wstring_view{} : name.substr(0, dot + 1);
}

}  // namespace

void SpatialReferenceHolder::SetFromDataset(const NetworkDataset& network) {
  reference_ = network.GetSpatialReference();
  extent_ = network.Extent();
  // The reference has to be set by now, because ConvertToMapUnits reads it. Without a geographic
  // or projected system one meter stays 1, and so does this factor.
  meters_per_map_unit_ = 1.0 / ConvertToMapUnits(1.0, Units::kMeters);
}

double SpatialReferenceHolder::ConvertToMapUnits(double value, Units units) const {
  if (!reference_ || !(reference_->IsGeographic() || reference_->IsProjected())) return value;
  // Degrees and unknown units are taken to be map units already, so they pass through unchanged on
  // a projected system too.
  if (units == Units::kDecimalDegrees || units == Units::kUnknown || value == 0.0) return value;
  const double meters = units == Units::kMeters ? value : ConvertUnits(value, units, Units::kMeters);
  if (reference_->IsGeographic()) {
    const double radians_per_unit = reference_->RadiansPerUnit();
    if (meters <= 0 || radians_per_unit <= 0) return meters;
    // Goes from meters to degrees, to radians, to the reference's own angular unit, and then
    // widens the result. Where that unit is the degree, 100 meters become 100 / 111111.11 =
    // 0.0009, and 0.00099 with the allowance.
    return meters / kMetersPerDegree * kRadiansPerDegree / radians_per_unit * kGeographicAllowance;
  }
  const double meters_per_unit = reference_->MetersPerUnit();
  if (meters <= 0 || meters_per_unit <= 0) return meters;
  // Where the map unit is a foot of 0.3048 meters, 100 meters become about 328.08.
  return meters / meters_per_unit;
}

double SpatialReferenceHolder::MinimumDistance() const {
  if (!reference_) throw HrException(E_UNEXPECTED);
  if (reference_->XYTolerance() > 0) return reference_->XYTolerance();
  return 2.0 * reference_->XYResolution();
}

double SpatialReferenceHolder::ExtentSize() const {
  if (extent_.IsEmpty()) throw HrException(E_UNEXPECTED);
  return (extent_.Width() + extent_.Height()) / 2;
}

void SnapToRoadsEngine::Initialize(NetworkDataset* network) {
  if (!network) throw HrException(E_INVALIDARG);
  spatial_reference_.SetFromDataset(*network);
  network_ = network;

  const NetworkSchema& schema = network->schema();
  const TravelModeSettings* chosen = nullptr;
  // Exactly, case included; of equal names the last counts.
  for (const TravelModeSettings& mode : schema.travel_modes) {
    if (mode.name == schema.default_travel_mode) chosen = &mode;
  }
  if (!chosen) throw HrException(E_INVALIDARG, Message::NetworkHasNoTravelModes());
  travel_mode_ = *chosen;
  has_travel_mode_ = true;

  sources_.clear();
  std::vector<std::pair<std::wstring, std::wstring>> edge_sources;
  for (const NetworkSource& source : schema.sources) {
    // Turn sources never enter the list. Others that are not edges do, but they are missing from
    // edge_sources, so the SetLocateSources call at the end leaves them unsearchable.
    if (source.element_type() == ElementType::kTurn) continue;
    if (source.element_type() == ElementType::kEdge) edge_sources.emplace_back(source.name, L"");
    const Ref<Table> table = network->SourceTable(source.id);
    if (!table) throw HrException(E_UNEXPECTED);
    if (source.id < 0 || source.name.empty()) throw HrException(E_INVALIDARG);
    sources_.push_back(
        {.sid = source.id, .element_type = source.element_type(), .name = source.name, .feature_class = table});
  }
  // Needs sources_ filled, since the names are checked against it. A network without an edge
  // source fails here, because an empty list is refused.
  SetLocateSources(edge_sources);
}

void SnapToRoadsEngine::SetTravelModeText(std::wstring_view text) {
  if (!network_) throw HrException(E_UNEXPECTED);
  // Names are tried before JSON. A mode found here is the network's own and is taken as it stands,
  // without the ProblemOn check that a mode in JSON has to pass in SetTravelMode.
  for (const TravelModeSettings& mode : network_->schema().travel_modes) {
    if (mode.name.size() == text.size() && EqualsNoCase(mode.name, text)) {
      travel_mode_ = mode;
      has_travel_mode_ = true;
      return;
    }
  }
  // A mode in JSON that cannot be read is told of with what is wrong with it.
  std::wstring refusal = Message::InvalidTravelModeName(text);
  const std::optional<Json> json = Json::TryParse(text);
  std::optional<TravelModeSettings> mode;
  if (json && json->IsObject()) {
    try {
      mode = TravelModeSettings::FromJson(*json);
    } catch (const HrException& failure) {
      if (!failure.GetErrorDescription().empty()) refusal += L". " + failure.GetErrorDescription();
    }
  }
  if (!mode) throw HrException(E_INVALIDARG, refusal);
  SetTravelMode(*mode);
}

void SnapToRoadsEngine::SetTravelMode(const TravelModeSettings& mode) {
  if (!network_) throw HrException(E_INVALIDARG);
  if (const std::optional<std::wstring> problem = mode.ProblemOn(network_->schema())) {
    throw HrException(E_INVALIDARG, *problem);
  }
  travel_mode_ = mode;
  has_travel_mode_ = true;
}

void SnapToRoadsEngine::SetLocateSources(const std::vector<std::pair<std::wstring, std::wstring>>& names) {
  if (names.empty()) throw HrException(E_INVALIDARG, Message::NoSourceToLocateOn());
  std::wstring_view qualifier;
  for (const SnapSource& source : sources_) {
    if (!Qualifier(source.name).empty()) {
      qualifier = Qualifier(source.name);
      break;
    }
  }
  std::wstring invalid;
  std::vector<std::pair<std::wstring, std::wstring>> accepted;
  for (const auto& [given, condition] : names) {
    // A qualifier in the given name is dropped for the network's own: with "db.owner." both
    // "Streets" and "other.Streets" are looked up as "db.owner.Streets".
    const std::wstring looked_up = std::wstring(qualifier) + std::wstring(TablePart(given));
    const bool known = std::ranges::any_of(sources_, [&](const SnapSource& source) {
      return source.name.size() == looked_up.size() && EqualsNoCase(source.name, looked_up);
    });
    if (!known) {
      if (!invalid.empty()) invalid += L", ";
      invalid += L"\"" + looked_up + L"\"";
      continue;
    }
    // After one unknown name the call is bound to fail, so the remaining names are looked up just
    // to complete the list in the message.
    if (!invalid.empty()) continue;
    const bool duplicate = std::ranges::any_of(
        accepted, [&](const auto& pair) { return EqualsNoCase(TablePart(pair.first), TablePart(looked_up)); });
    if (duplicate) throw HrException(E_INVALIDARG, Message::DuplicateSources());
    accepted.emplace_back(looked_up, condition);
  }
  // Thrown before the loop below changes a source, so a refused list leaves the earlier selection
  // whole.
  if (!invalid.empty()) throw HrException(E_INVALIDARG, Message::SourceNamesNotValid(invalid));
  for (SnapSource& source : sources_) {
    const auto pair = std::ranges::find_if(accepted, [&](const auto& pair) { return pair.first == source.name; });
    // The list replaces the selection and does not add to it: a source without an entry becomes
    // unsearchable and loses its condition.
    source.searchable = pair != accepted.end();
    source.attribute_condition = source.searchable ? pair->second : L"";
  }
}

std::vector<int32_t> CollectProhibitedRestrictions(const NetworkDataset& network, const TravelModeSettings& mode) {
  std::vector<int32_t> prohibited;
  for (const std::wstring& name : mode.restrictions) {
    const NetworkAttribute* attribute = network.schema().FindAttribute(name);
    // A restriction that the mode names but the network lacks is passed over, not treated as an
    // error.
    if (!attribute) continue;
    if (network.values().RestrictionUsage(attribute->id) < 0) prohibited.push_back(attribute->id);
  }
  return prohibited;
}

void SnapToRoadsEngine::PrepareSolve() {
  if (!network_ || !has_travel_mode_) throw HrException(E_UNEXPECTED);
  distance_attribute_ = network_->schema().FindAttribute(travel_mode_.distance_attribute);
  if (!distance_attribute_) {
    throw HrException(kAttributeMissing, Message::AttributeNotFound(travel_mode_.distance_attribute));
  }
  if (!IsLengthUnit(distance_attribute_->units) && distance_attribute_->units != Units::kDecimalDegrees) {
    throw HrException(E_UNEXPECTED);
  }
  // An attribute in kilometers gives 0.001, so a distance in meters times this factor is in the
  // attribute's units.
  units_per_meter_ = ConvertUnits(1.0, Units::kMeters, distance_attribute_->units);

  // The usage of each restriction follows the travel mode's parameter values. Snapping goes by distance and
  // restrictions, so it downloads no live feed.
  network_->SetParameterValues(travel_mode_.parameter_values, NetworkDataset::LiveTraffic::kKeep);
  // A new traversal for each solve, so that no restriction of an earlier travel mode stays on it.
  // The loop below must follow SetParameterValues, since the usages it tests depend on those
  // values.
  traversal_ = network_->CreateForwardStar();
  for (const int32_t restriction : CollectProhibitedRestrictions(*network_, travel_mode_)) {
    traversal_->AddRestriction(restriction);
  }
  if (const NetworkAttribute* hierarchy = network_->schema().HierarchyAttribute()) {
    traversal_->SetHierarchyAttribute(hierarchy->id);
  }
  traversal_->SetUTurnPolicy(travel_mode_.u_turns);
}

}  // namespace kovu::snap
