/*
 * Decides whether an input's field map already describes network locations, and builds the locator
 * that reads them. ApplyDefaultFieldMappings fills a map, CheckLocationFieldMappings judges it for
 * a class, and RemoveLocationFieldMappings takes its location entries out again.
 * CreateLocationFieldsLocator has CreateLocationFieldsAgent hand the mapped input fields to an
 * agent and makes that agent the locator's only one.
 */
#include "travexor/gptools/analysis/editing/location_field_mappings.h"

#include "platform/geoprocessing/tool_messages.h"
#include "travexor/gptools/helpers/mappable_fields.h"
#include "travexor/locating/location_fields_agent.h"
#include "travexor/locating/locator.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

// Pairs a field's name with the agent's setter for it, so that one loop can pass on each kind of
// location field.
struct LocationField {
  std::wstring_view name;
  HRESULT (RZLocatorLocationFieldsAgent::*put_input_field)(std::wstring_view);
};

// Both the removal of mappings and the set-up of the agent walk this table, so a field added here
// is covered by both.
constexpr LocationField kLocationFields[] = {
    {kSourceIDField, &RZLocatorLocationFieldsAgent::put_SourceIDFieldName},
    {kSourceOIDField, &RZLocatorLocationFieldsAgent::put_OIDFieldName},
    {kPosAlongField, &RZLocatorLocationFieldsAgent::put_PositionFieldName},
    {kSideOfEdgeField, &RZLocatorLocationFieldsAgent::put_SideFieldName},
    {kLocationsField, &RZLocatorLocationFieldsAgent::put_LocationRangesFieldName},
};

/// What keeps the entries of the point fields, of which there is at least one, from giving a location.
std::optional<GPMessage> PointFieldsProblem(const RZClassFieldMap& map, size_t entry_count) {
  // A lone point field is answered with the ranges field as the missing one. With two or three
  // entries, the loop below names the first point field that is absent.
  if (entry_count == 1) return gp::Warning(msg::kLocationFieldMissing, kLocationsField);
  for (const std::wstring_view name : kNetworkLocationFields) {
    if (!map.FindEntry(name)) return gp::Warning(msg::kLocationFieldMissing, name);
  }
  // The loop above has returned for an absent entry, so FindEntry cannot give null here. A default
  // value is as good as an input field: three mapped fields and a constant side pass.
  const bool all_supplied = std::ranges::all_of(kNetworkLocationFields, [&](std::wstring_view name) {
    const FieldMapEntry& entry = *map.FindEntry(name);
    return !entry.mapped_field.empty() || entry.default_value.HasValue();
  });
  return all_supplied ? std::nullopt : std::optional(gp::Warning(msg::kLocationFieldUnmapped));
}

bool IsMappedByName(const Field& field, const RZClassDefinition& definition) {
  if (field.type == FieldType::kOid) return false;
  return IsLocationFieldName(field.name) || IsEditableInput(definition, field.name);
}

// Geometry and GUID inputs are refused whatever the target is, and a blob target takes nothing but
// a blob. Other pairs are let through without comparing the types, so a text may feed a number.
bool CanSupply(FieldType input, FieldType target) {
  if (input == FieldType::kGeometry || input == FieldType::kGuid) return false;
  return target != FieldType::kBlob || input == FieldType::kBlob;
}

}  // namespace

// The first member says whether the map has location entries, the second what stands in their way.
// With no entries the result is {false, nothing}; with "Locations" alone, mapped to an input
// field, it is {true, nothing}.
LocationFieldCheck CheckLocationFieldMappings(const RZClassFieldMap& map, std::wstring_view class_name) {
  const size_t point_entries = std::ranges::count_if(
      kNetworkLocationFields, [&](std::wstring_view name) { return map.FindEntry(name) != nullptr; });
  // Such a barrier has no point fields to read them into, and would be loaded as covering nothing.
  const bool covers_ranges = class_name == kPolylineBarriersClass || class_name == kPolygonBarriersClass;
  // Tested ahead of the ranges entry, so that a line or polygon barrier with both kinds of field
  // gets this error and not the milder warning about mixed kinds.
  if (covers_ranges && point_entries > 0) return {true, gp::Error(msg::kPointFieldsForRanges)};
  const FieldMapEntry* ranges = map.FindEntry(kLocationsField);
  if (!ranges)
    return point_entries == 0 ? LocationFieldCheck() : LocationFieldCheck{true, PointFieldsProblem(map, point_entries)};
  if (point_entries > 0) return {true, gp::Warning(msg::kLocationFieldsOfBothKinds)};
  return {true, ranges->mapped_field.empty() ? std::optional(gp::Warning(msg::kLocationFieldUnmapped)) : std::nullopt};
}

void ApplyDefaultFieldMappings(RZClassDefinition& definition, const Fields& input, RZClassFieldMap& map) {
  // Has to come first: the loop passes over a field that already has an entry, so a match by
  // candidate name wins over one by equal name.
  Check(map.CreateMapping(&definition, &input));
  const Ref<Fields> fields = definition.GetFields();
  for (const Field& field : *fields) {
    const int namesake = input.Find(field.name);
    if (namesake < 0 || map.FindEntry(field.name) || !IsMappedByName(field, definition) ||
        !CanSupply(input[namesake].type, field.type)) {
      continue;
    }
    Check(map.put_MappedFieldName(field.name, field.name));
    Check(map.put_DefaultValue(field.name, TypedDefault(field)));
  }
}

void RemoveLocationFieldMappings(RZClassFieldMap& map) {
  for (const LocationField& field : kLocationFields) Check(map.RemoveField(field.name));
}

Ref<IRZLocatorAgent> CreateLocationFieldsAgent(const RZClassFieldMap& map) {
  const Ref<RZLocatorLocationFieldsAgent> agent = Make<RZLocatorLocationFieldsAgent>();
  for (const LocationField& field : kLocationFields) {
    const FieldMapEntry* entry = map.FindEntry(field.name);
    // A field without an entry is left unset on the agent, so a map of point fields never touches
    // the ranges setter.
    if (!entry) continue;
    if (entry->mapped_field.empty() || Failed(std::invoke(field.put_input_field, *agent, entry->mapped_field))) {
      throw gp::ToolError(msg::kCannotUseLocationFields);
    }
  }
  return agent;
}

Ref<IRZLocator> CreateLocationFieldsLocator(const RZClassFieldMap& map, NetworkDataset& network, Messages* messages) {
  // Built before the locator, so that an unusable mapping throws before any other work is done.
  const Ref<IRZLocatorAgent> agent = CreateLocationFieldsAgent(map);
  const Ref<RZLocator> locator = Make<RZLocator>();
  Check(locator->put_MaxSnapTolerance(0));
  // The network is set before the loop below empties the agent list, so the agents that the
  // locator holds by then go as well.
  Check(locator->putref_NetworkDataset(&network, messages));
  while (!locator->Agents().empty()) Check(locator->RemoveLocatorAgent(0));
  Check(agent->putref_NetworkDataset(&network, messages));
  Check(locator->AddLocatorAgent(agent));
  return locator;
}

}  // namespace kovu
