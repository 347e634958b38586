/*
 * Resolves attribute names to IDs of the network schema, in two steps. The network's own
 * directions settings come first and supply defaults; the run's time and length attributes then
 * replace them where the run names any, and the units follow from the outcome. The order matters,
 * because an empty name in the run leaves the default standing. Prohibiting restrictions are
 * collected separately, from the run's lists of names.
 */
#include "travexor/directions/data/readers/attribute_setup.h"

#include <algorithm>

#include "platform/com/calls.h"

namespace kovu::DirectionsX {
namespace {

// The unknown unit is among the accepted ones, so a run that has it raises no error.
constexpr Units kOutputLengthUnits[] = {Units::kUnknown,       Units::kFeet,   Units::kYards,     Units::kMiles,
                                        Units::kNauticalMiles, Units::kMeters, Units::kKilometers};

/// Says whether the network has the attribute.
bool ResolveNetworkAttribute(const NetworkSchema& network, std::wstring_view name, field& descriptor) {
  const NetworkAttribute* attribute = network.FindAttribute(name);
  descriptor.name = name;
  // A failed lookup overwrites an index from before, so a default does not survive a name that the
  // network lacks.
  descriptor.index = attribute ? attribute->id : kNoId;
  if (!attribute) return false;
  const bool is_real =
      attribute->data_type == AttributeDataType::kFloat || attribute->data_type == AttributeDataType::kDouble;
  // A descriptor of type `any` takes either kind. A mismatch still returns true, since the
  // attribute exists and the state carries the rest.
  if (descriptor.type != field_type::any && descriptor.type != (is_real ? field_type::real : field_type::integer)) {
    descriptor.state = field_state::type_mismatch;
  }
  return true;
}

/// Whether the solve has kept a clock by another attribute than the one that directions are to tell the time by.
bool TimesDisagree(const DirectionsRouteContext& context) {
  const Units units = context.network->schema().Attribute(context.impedance_attribute).units;
  // An impedance that is not a time, such as a distance, keeps no clock that could disagree. Names
  // are compared without regard to case.
  if (!IsTimeUnit(units) || EqualsNoCase(context.impedance_attribute, context.time_attribute)) return false;
  const auto kind = As<IRZSolverKind>(context.solver);
  // A solver without this interface counts as agreeing.
  return kind && Get(kind, &IRZSolverKind::get_TimesFollowImpedance);
}

void ResolveTimeAttribute(const DirectionsRouteContext& context, field& time, directions_messages& issues) {
  const std::wstring& name = context.time_attribute;
  if (!name.empty() && !ResolveNetworkAttribute(context.network->schema(), name, time)) {
    issues.AddError(error_code::no_time_attribute);
  } else if (TimesDisagree(context)) {
    issues.AddError(error_code::time_attribute_mismatch);
  }
}

void ResolveLengthAttribute(const DirectionsRouteContext& context, field& length, directions_messages& issues) {
  const std::wstring& name = context.length_attribute;
  // The unit is tested first, so an invalid one leaves the network's length attribute in place and
  // gives one error, not two.
  if (std::ranges::count(kOutputLengthUnits, context.length_units) == 0) {
    issues.AddError(error_code::invalid_length_units);
  } else if (!name.empty() && !ResolveNetworkAttribute(context.network->schema(), name, length)) {
    issues.AddError(error_code::no_length_attribute);
  }
}

unit_factors UnitsOf(const NetworkSchema& network, const field& attribute) {
  unit_factors factors;
  // Without a resolved attribute the factors keep their initial values.
  if (IsValidFieldIndex(attribute)) {
    SetAttributeUnitFactor(factors, static_cast<int32_t>(network.Attribute(attribute.index).units));
  }
  return factors;
}

}  // namespace

DirectionsAttributeSettings ReadNetworkAttributeMappings(const NetworkSchema& network) {
  DirectionsAttributeSettings settings;
  if (!network.directions) return settings;
  const NetworkDirections& directions = *network.directions;
  settings.configured = true;
  ResolveNetworkAttribute(network, network.time_zone_attribute, settings.time_zone);
  ResolveNetworkAttribute(network, directions.length_attribute, settings.network_length);
  ResolveNetworkAttribute(network, directions.time_attribute, settings.network_time);
  ResolveNetworkAttribute(network, directions.road_class_attribute, settings.road_class);
  // The run may replace these two copies later, while network_length and network_time keep what
  // the network itself names.
  settings.length = settings.network_length;
  settings.time = settings.network_time;
  for (const auto& [key, name] : directions.attribute_mappings) {
    field attribute;
    ResolveNetworkAttribute(network, name, attribute);
    // These two keys fill a slot of their own and stay in the list as well. If a key occurs twice,
    // the slot holds the later one and the list holds both. A mapping to an attribute that the
    // network lacks is listed too, with kNoId as its index.
    if (key == L"ManeuverClass") settings.maneuver_class = attribute;
    if (key == L"DrivingSide") settings.driving_side = attribute;
    settings.mappings.push_back({key, attribute});
  }
  return settings;
}

void ResolveDirectionsAttributes(const DirectionsRouteContext& context, DirectionsAttributeSettings& settings,
                                 directions_messages& issues) {
  ResolveTimeAttribute(context, settings.time, issues);
  ResolveLengthAttribute(context, settings.length, issues);
  const NetworkSchema& network = context.network->schema();
  settings.units = {UnitsOf(network, settings.length).meters_per_unit,
                    UnitsOf(network, settings.time).minutes_per_unit};
}

// Names that the network lacks are passed over without an issue. With restrictions A and B, and B
// among the soft ones, only the ID of A is returned. The soft name has to match exactly, including
// case.
std::vector<int32_t> HardRestrictionIds(const DirectionsRouteContext& context) {
  std::vector<int32_t> ids;
  for (const std::wstring& name : context.restriction_names) {
    const NetworkAttribute* attribute = context.network->schema().FindAttribute(name);
    if (attribute && std::ranges::count(context.soft_restriction_names, name) == 0) ids.push_back(attribute->id);
  }
  return ids;
}

}  // namespace kovu::DirectionsX
