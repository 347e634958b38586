/*
 * Prepares a network dataset for the hierarchy: it adds the integer fields to the tables of the
 * edge sources and the attributes that read them to the schema. UpdateHierarchySchema drives this
 * on a copy of the schema: it checks the types of existing fields in all tables, adds the missing
 * fields, has AddHierarchyAttributes extend the copy and only then passes it to the network.
 * Fields, attributes and properties that already exist are reused or overwritten in place, so a
 * second run does not add them twice. HierarchyImpedances works out which impedances can be served
 * by the beacons of an automobile mode, and that list is stored as JSON in a schema property.
 */
#include "travexor/netdata/hierarchy/schema_update.h"

#include <algorithm>

#include "platform/com/error.h"
#include "platform/framework/json.h"
#include "platform/network/network_dataset.h"
#include "platform/store/table.h"
#include "travexor/netdata/hierarchy/hierarchy_log.h"

namespace kovu::hierarchy {
namespace {

constexpr std::wstring_view kDefaultHierarchyName = L"Hierarchy";
constexpr std::wstring_view kFunctionalHierarchyName = L"FunctionalHierarchy";
// 0.72 seconds per metre is a walking speed of 5 km/h.
constexpr double kWalkingSecondsPerMeter = 0.72;
/// The largest Kovu_Hier of each of the three levels that searches know.
const std::vector<int32_t> kLevelMaxima = {2, 4, 5};

// An evaluator for a whole element type; it names no source.
EvaluatorAssignment Default(ElementType type, double value) {
  return {.default_for = type, .evaluator = ConstantEvaluator{value}};
}

/// Reads an edge source's field, or the fields of each direction; other sources get the constant.
NetworkAttribute FieldAttribute(const NetworkSchema& schema, std::wstring name, AttributeUsage usage,
                                std::wstring_view along_field, std::wstring_view against_field, double otherwise,
                                Units units = Units::kUnknown) {
  NetworkAttribute attribute{
      .name = std::move(name), .usage = usage, .data_type = AttributeDataType::kInteger, .units = units};
  // The defaults by element type come first, then one or two evaluators for each source by name.
  for (const ElementType type : kElementTypes) attribute.evaluators.push_back(Default(type, otherwise));
  for (const NetworkSource& source : schema.sources) {
    if (source.element_type() != ElementType::kEdge) {
      attribute.evaluators.push_back({.source = source.name, .evaluator = ConstantEvaluator{otherwise}});
      continue;
    }
    const auto field = [](std::wstring_view name) { return FieldEvaluator{L"!" + std::wstring(name) + L"!"}; };
    // One field for both directions needs a single evaluator without a direction; two fields need
    // one evaluator each, or both directions would read the same values.
    if (along_field == against_field) {
      attribute.evaluators.push_back({.source = source.name, .evaluator = field(along_field)});
    } else {
      attribute.evaluators.push_back(
          {.source = source.name, .direction = EdgeDirection::kAlong, .evaluator = field(along_field)});
      attribute.evaluators.push_back(
          {.source = source.name, .direction = EdgeDirection::kAgainst, .evaluator = field(against_field)});
    }
  }
  return attribute;
}

// Matches any part of the name, so a descriptor with a longer name that contains `part` counts as
// well. Attributes of another usage do not count, even with the exact name.
bool HasDescriptorNamedLike(const NetworkSchema& schema, std::wstring_view part) {
  return std::ranges::any_of(schema.attributes, [&](const NetworkAttribute& attribute) {
    return attribute.usage == AttributeUsage::kDescriptor && attribute.name.find(part) != std::wstring::npos;
  });
}

/// Whether the hierarchy attribute reads Kovu_Hier on every edge source already.
bool HierarchyReadsLevels(const NetworkSchema& schema) {
  const NetworkAttribute* hierarchy = schema.HierarchyAttribute();
  // Without a hierarchy attribute the answer is false, and the caller creates one.
  if (hierarchy == nullptr) return false;
  return std::ranges::all_of(schema.sources, [&](const NetworkSource& source) {
    if (source.element_type() != ElementType::kEdge) return true;
    // A constant or any other kind of evaluator gives null here and makes the whole answer false,
    // so one edge source that does not read the field is enough to have the attribute replaced.
    const auto* field = std::get_if<FieldEvaluator>(hierarchy->EvaluatorFor(source, EdgeDirection::kAlong));
    return field != nullptr && field->expression.find(kHierarchyField) != std::wstring::npos;
  });
}

// Puts an attribute that reads kHierarchyField in place of the old hierarchy attribute and under
// the same name, so references by name still find one. The old one lives on as a descriptor,
// FunctionalHierarchy, with its evaluators unchanged. If there was none, this is logged and the
// new attribute is added all the same, named "Hierarchy".
void ReplaceHierarchyAttribute(NetworkSchema& schema, const HierarchyLog& log) {
  std::wstring name(kDefaultHierarchyName);
  std::optional<NetworkAttribute> functional;
  if (const NetworkAttribute* old = schema.HierarchyAttribute()) {
    if (!old->name.empty()) name = old->name;
    functional = *old;
    functional->usage = AttributeUsage::kDescriptor;
    functional->name = kFunctionalHierarchyName;
    functional->use_by_default = false;
    std::erase_if(schema.attributes, [&](const NetworkAttribute& attribute) { return attribute.name == old->name; });
  } else {
    log.Write(
        L"Fast Traffic creation not supported as the input Network Dataset lacks a functional hierarchy "
        L"attribute");
  }
  schema.attributes.push_back(
      FieldAttribute(schema, name, AttributeUsage::kHierarchy, kHierarchyField, kHierarchyField, 0));
  // A FunctionalHierarchy that the schema already has is kept, and the copy made above is
  // discarded.
  if (functional && !schema.FindAttribute(kFunctionalHierarchyName))
    schema.attributes.push_back(std::move(*functional));
  // Values up to 2 fall into the first level, 3 and 4 into the second and 5 into the third.
  schema.hierarchy_level_maxima = kLevelMaxima;
}

/// Seconds for a time, metres for a length, else unknown; by the impedance that the name between its first two "_"
/// stands for.
Units BeaconUnits(const NetworkSchema& schema, const std::wstring& along_field) {
  const size_t first = along_field.find(L'_');
  // If there is no "_" at all, `first + 1` wraps to 0 and this search fails too; the check below
  // covers both cases.
  const size_t second = along_field.find(L'_', first + 1);
  if (first == std::wstring::npos || second == std::wstring::npos) return Units::kUnknown;
  // For X_TravelTime_3 the separators are at 1 and 12, so ten characters from position 2 are
  // taken: TravelTime.
  const std::wstring impedance = along_field.substr(first + 1, second - first - 1);
  const auto found = std::ranges::find(schema.attributes, impedance, &NetworkAttribute::name);
  if (found == schema.attributes.end()) return Units::kUnknown;
  if (IsTimeUnit(found->units)) return Units::kSeconds;
  // kIntInches is a length unit but is reported as unknown.
  return IsLengthUnit(found->units) && found->units != Units::kIntInches ? Units::kMeters : Units::kUnknown;
}

/// A field of the name that holds no numbers of 32 bits (texts, dates or 16-bit integers, say) would take the values
/// as it does, or fail half-way, and no attribute could read them; refused before any field is added.
void RefuseFieldOfOtherType(const Table& table, std::wstring_view name) {
  const int field = table.FindField(name);
  // A missing field is fine; AddFieldIfMissing creates it later with the right type.
  if (field < 0) return;
  switch ((*table.GetFields())[field].type) {
    case FieldType::kInteger:
    case FieldType::kBigInteger:
    case FieldType::kSingle:
    case FieldType::kDouble:
      return;
    default:
      throw HrException(E_FAIL, L"The field " + std::wstring(name) + L" of " + table.Entry().name +
                                    L" holds no numbers of 32 bits; delete it and generate again.");
  }
}

// Leaves an existing field and its values alone. Its type is not looked at here, so
// RefuseFieldOfOtherType must have run before.
void AddFieldIfMissing(Table& table, std::wstring_view name, std::wstring_view announcement, const HierarchyLog& log) {
  if (table.FindField(name) >= 0) return;
  log.Write(std::wstring(announcement) + table.Entry().name);
  table.AddField(Field{std::wstring(name), FieldType::kInteger});
}

}  // namespace

// Finds an ordinary attribute that already has the name "Hierarchy" while the schema has no
// hierarchy attribute. ReplaceHierarchyAttribute would then give its new attribute the same name;
// null means that there is no such clash.
const NetworkAttribute* AttributeInPlaceOfHierarchy(const NetworkSchema& schema) {
  return schema.HierarchyAttribute() ? nullptr : schema.FindAttribute(kDefaultHierarchyName);
}

// Multiplying seconds or metres by the result gives the value in `units`: for minutes it is 1/60,
// so 120 seconds become 2. Units that are neither times nor in the length range give 1.
double FactorFromBaseUnit(Units units) {
  if (IsTimeUnit(units)) return 1 / SecondsPerUnit(units);
  // Depends on the order of the enumerators, as all values from kInches to kDecimeters are taken
  // as lengths except kPoints.
  if (units >= Units::kInches && units <= Units::kDecimeters && units != Units::kPoints)
    return 1 / MetersPerUnit(units);
  return 1;
}

// Goes through all travel modes and looks for an automobile mode whose beacons can stand in for
// each one's impedance. A record names that base impedance, the factor that converts its values
// and the lowest level to generate. Modes without a base produce no record.
std::vector<HierarchyImpedance> HierarchyImpedances(const NetworkSchema& network) {
  const std::vector<HierarchyTravelMode> all = HierarchyTravelModes(network, TravelModeChoice::kAll);
  const std::vector<HierarchyTravelMode> cars = HierarchyTravelModes(network, TravelModeChoice::kAutomobileOnly);
  const auto time_car = std::ranges::find_if(cars, [](const HierarchyTravelMode& mode) {
    return IsTimeUnit(mode.units) && (mode.impedance == L"TruckTravelTime" || mode.impedance == L"TravelTime");
  });
  const auto distance_car = std::ranges::find_if(cars, [](const auto& mode) { return IsLengthUnit(mode.units); });
  std::vector<HierarchyImpedance> impedances;
  for (const HierarchyTravelMode& mode : all) {
    HierarchyImpedance record;
    // The first automobile mode that fits wins. A car mode on TravelTime also serves
    // TruckTravelTime, but not the other way round.
    const auto match = std::ranges::find_if(cars, [&](const HierarchyTravelMode& car) {
      return car.impedance == mode.impedance ||
             (car.impedance == L"TravelTime" && mode.impedance == L"TruckTravelTime");
    });
    if (match != cars.end()) {
      record = {match->minimum_level, FactorFromBaseUnit(mode.units), match->impedance, mode.impedance};
    } else if (mode.type == L"WALK" && IsTimeUnit(mode.units) && distance_car != cars.end()) {
      // Walking times are derived from distance beacons. For a mode in minutes the factor is 0.72
      // / 60 = 0.012, so 1,000 metres become 12 minutes.
      record = {distance_car->minimum_level, FactorFromBaseUnit(mode.units) * kWalkingSecondsPerMeter,
                distance_car->impedance, mode.impedance};
    }
    // For distances by car or truck the minimum level is taken over from the time-based car mode;
    // base and factor stay as set above.
    if (IsLengthUnit(mode.units) && (mode.type == L"TRUCK" || mode.type == L"AUTOMOBILE") && time_car != cars.end()) {
      record.minimum_level = time_car->minimum_level;
    }
    // A record that found no base still has empty names and is dropped, even if the step before
    // gave it a level.
    if (!record.beacon_base.empty() && !record.impedance.empty()) impedances.push_back(std::move(record));
  }
  return impedances;
}

// An object keyed by impedance name, each entry with the level, base and factor; an empty list
// gives an empty object.
std::wstring HierarchyImpedancesText(const std::vector<HierarchyImpedance>& impedances) {
  Json all = Json::Object();
  for (const HierarchyImpedance& impedance : impedances) {
    Json one = Json::Object();
    one.Set(L"MinimumHierarchyGenerationLevel", impedance.minimum_level);
    one.Set(L"BeaconBaseName", impedance.beacon_base);
    one.Set(L"BeaconToImpedanceConversionFactor", impedance.conversion_factor);
    all.Set(impedance.impedance, std::move(one));
  }
  return all.ToString();
}

// Must run on a schema whose impedance attributes are present, since BeaconUnits looks up the
// units of the new attributes there.
void AddHierarchyAttributes(NetworkSchema& schema, const std::vector<BeaconField>& beacon_fields,
                            const HierarchyLog& log) {
  if (!HierarchyReadsLevels(schema)) ReplaceHierarchyAttribute(schema, log);
  if (!HasDescriptorNamedLike(schema, kBoundaryField)) {
    schema.attributes.push_back(FieldAttribute(schema, std::wstring(kBoundaryField), AttributeUsage::kDescriptor,
                                               kBoundaryField, kBoundaryField, 0));
  }
  if (!HasDescriptorNamedLike(schema, kSubgraphField)) {
    schema.attributes.push_back(FieldAttribute(schema, std::wstring(kSubgraphField), AttributeUsage::kDescriptor,
                                               kSubgraphField, kSubgraphField, 0));
  }
  // The fields come in pairs, along and then against. The condition on `i + 1` keeps the second
  // access in range and skips a last field without a partner.
  for (size_t i = 0; i + 1 < beacon_fields.size(); i += 2) {
    const std::wstring& along = beacon_fields[i].name;
    // Drops the last character, in which the names of a pair differ, so both directions share one
    // attribute: P_Time_1x and P_Time_1y would give P_Time_1. Elements other than edges get -1.
    std::wstring name = along.substr(0, along.size() - 1);
    if (schema.FindAttribute(name)) continue;  // a run before added it
    schema.attributes.push_back(FieldAttribute(schema, std::move(name), AttributeUsage::kDescriptor, along,
                                               beacon_fields[i + 1].name, -1, BeaconUnits(schema, along)));
  }
  const std::wstring properties = HierarchyImpedancesText(HierarchyImpedances(schema));
  const auto property =
      std::ranges::find(schema.properties, kImpedancePropertiesName, &std::pair<std::wstring, std::wstring>::first);
  // Replaces the text of an earlier run, so the property occurs once and matches the current
  // travel modes.
  if (property != schema.properties.end()) {
    property->second = properties;
  } else {
    schema.properties.emplace_back(kImpedancePropertiesName, properties);
  }
  for (TravelModeSettings& mode : schema.travel_modes) mode.use_hierarchy = true;
  // Comes last, when the attributes, the property and the travel modes have all been changed.
  schema.Complete();
}

// Works on a copy of the schema, so an exception before UpdateSchema leaves the network's own
// schema as it was.
void UpdateHierarchySchema(NetworkDataset& network, int beacon_count, const HierarchyLog& log) {
  NetworkSchema schema = network.schema();
  const std::vector<BeaconField> beacon_fields =
      BeaconFields(BeaconImpedances(HierarchyTravelModes(schema, TravelModeChoice::kAutomobileOnly)), beacon_count);
  // A separate pass over all edge sources before any field is added: a wrong type in the last
  // table then stops the run while the first table is still unchanged.
  for (const NetworkSource& source : schema.sources) {
    if (source.element_type() != ElementType::kEdge) continue;
    const Ref<Table> table = network.SourceTable(source.id);
    for (const std::wstring_view name : {kHierarchyField, kBoundaryField, kSubgraphField})
      RefuseFieldOfOtherType(*table, name);
    for (const BeaconField& field : beacon_fields) RefuseFieldOfOtherType(*table, field.name);
  }
  for (const NetworkSource& source : schema.sources) {
    if (source.element_type() != ElementType::kEdge) continue;
    const Ref<Table> table = network.SourceTable(source.id);
    AddFieldIfMissing(*table, kHierarchyField, L"Adding hierarchy field to ", log);
    AddFieldIfMissing(*table, kBoundaryField, L"Adding hierarchy filter field to ", log);
    AddFieldIfMissing(*table, kSubgraphField, L"Adding subgraph id field to ", log);
    for (const BeaconField& field : beacon_fields) {
      AddFieldIfMissing(*table, field.name, L"Adding beacon field " + field.name + L" to ", log);
    }
  }
  // The fields exist by now, so the attributes added here refer to columns that are already in the
  // tables.
  AddHierarchyAttributes(schema, beacon_fields, log);
  log.Write(L"Updating network dataset schema");
  try {
    network.UpdateSchema(std::move(schema));
  } catch (...) {
    // The error is logged and passed on. The fields added above stay in the tables, and the next
    // run finds them and goes on from there.
    log.Write(L"Error updating network dataset schema");
    throw;
  }
}

}  // namespace kovu::hierarchy
