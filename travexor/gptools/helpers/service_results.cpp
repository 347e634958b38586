#include "travexor/gptools/helpers/service_results.h"

#include <limits>
#include <optional>
#include <set>

#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/network_schema.h"
#include "platform/network/travel_mode_settings.h"
#include "platform/store/cursor.h"
#include "platform/store/edit_scope.h"
#include "platform/store/errors.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "travexor/base/settings_keys.h"
#include "travexor/base/weekday_dates.h"
#include "travexor/context/class_helper.h"
#include "travexor/layer/analysis_map_layer.h"

namespace kovu {
namespace {

/// The analysis field type bit of fields that a service row resets to their default value.
constexpr int32_t kResetByServiceRow = 2;
constexpr int32_t kDefaultMaxRowsBeforeLoadOnly = 50000;

struct UnitsKeyword {
  Units units;
  std::wstring_view keyword;
};
constexpr UnitsKeyword kUnitsKeywords[] = {
    {Units::kUnknown, L"Other"},
    {Units::kFeet, L"Feet"},
    {Units::kYards, L"Yards"},
    {Units::kMiles, L"Miles"},
    {Units::kNauticalMiles, L"NauticalMiles"},
    {Units::kMeters, L"Meters"},
    {Units::kKilometers, L"Kilometers"},
    {Units::kSeconds, L"Seconds"},
    {Units::kMinutes, L"Minutes"},
    {Units::kHours, L"Hours"},
    {Units::kDays, L"Days"},
};

/// Prefixes of fields that only time attributes have. Compared without regard to case.
constexpr std::wstring_view kTimeOnlyPrefixes[] = {L"Wait_",           L"CumulWait_", L"Violation_",
                                                   L"CumulViolation_", L"TotalWait_", L"TotalViolation_"};

bool IsTimeOnlyPrefix(std::wstring_view prefix) {
  for (std::wstring_view candidate : kTimeOnlyPrefixes)
    if (EqualsNoCase(candidate, prefix)) return true;
  return false;
}

int32_t Fit32(int64_t value, std::wstring_view what) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    throw HrException(store_error::kIdTooLarge,
                      std::wstring(what) + L" " + std::to_wstring(value) + L" does not fit 32 bits.");
  return static_cast<int32_t>(value);
}

/// Service field index -> class field index, with its conversion if any; worked out once per copy.
struct FieldMatch {
  int source = -1;
  int target = -1;
  std::optional<UnitConversion> conversion;
  bool shape = false;
};

/// A row takes the service's shape, a new one such as a route's line as well as an input that is updated.
std::vector<FieldMatch> MatchFields(const Fields& source, const Fields& target, const ServiceRowCopy& copy) {
  // A service field of a class field's name gives way to the field that the map sends there; one that the map names
  // itself (to its own name too) goes where the map says.
  std::set<std::wstring, std::less<>> taken_by_others;
  if (copy.field_map)
    for (const auto& [service, local] : *copy.field_map)
      if (service != local) taken_by_others.insert(local);
  std::vector<FieldMatch> matches;
  for (int i = 0; i < source.Count(); ++i) {
    const std::wstring& name = source[i].name;
    std::wstring local = name;
    const auto entry = copy.field_map ? copy.field_map->find(name) : ServiceFieldMap::const_iterator();
    if (copy.field_map && entry != copy.field_map->end()) {
      local = entry->second;
    } else if (taken_by_others.contains(name)) {
      continue;
    }
    const int t = target.Find(local);
    if (t < 0 || !target[t].editable || t == target.IdIndex()) continue;
    const bool shape = target[t].type == FieldType::kGeometry;
    if (shape && source[i].type != FieldType::kGeometry) continue;
    FieldMatch match{i, t, std::nullopt, shape};
    if (copy.conversions)
      if (auto conversion = copy.conversions->find(local); conversion != copy.conversions->end())
        match.conversion = conversion->second;
    matches.push_back(match);
  }
  return matches;
}

Variant ConvertedValue(const Variant& value, const FieldMatch& match) {
  if (value.Type() == VT_DATE && IsGenericWeekdayDate(value.ToDate().days))
    return Variant(ResolveGenericWeekdayDate(value.ToDate().days));
  if (!match.conversion || !value.IsNumber()) return value;
  std::optional<double> number = value.TryDouble();
  if (!number) return Variant(0.0);
  const UnitConversion& units = *match.conversion;
  // Each side in its own stated units; a unit of an unknown kind leaves the number as it is.
  const bool same_kind =
      (IsTimeUnit(units.from) && IsTimeUnit(units.to)) || (IsLengthUnit(units.from) && IsLengthUnit(units.to));
  return Variant(same_kind ? ConvertUnits(*number, units.from, units.to) : *number);
}

/// "A - B" from the origin's and the destination's names, or the one that is there.
std::wstring ODLineName(const Row& row, int origin, int destination) {
  std::wstring from = origin >= 0 ? row.Text(origin) : std::wstring();
  std::wstring to = destination >= 0 ? row.Text(destination) : std::wstring();
  if (!from.empty() && !to.empty()) return from + L" - " + to;
  return from.empty() ? to : from;
}

/// The class's fields that a service row resets to their defaults before it writes its own values.
std::vector<std::pair<int, Variant>> FieldsResetByServiceRow(RZClassHelper& helper, Table& target) {
  const Fields& target_fields = *target.GetFields();
  std::vector<std::pair<int, Variant>> defaults;
  Ref<IRZClassDefinition> definition = Get(&helper, &IRZClassHelper::GetClassDefinition, &target);
  for (int t = 0; t < target_fields.Count(); ++t) {
    int32_t usage = 0;
    Check(definition->get_FieldType(target_fields[t].name, &usage));
    if (usage & kResetByServiceRow) defaults.emplace_back(t, target_fields[t].default_value);
  }
  return defaults;
}

/// Writes the values of a service row into a row of the class: the matched fields, and the name of an OD line, which
/// is made of the names of its origin and destination.
class ServiceRowValues {
 public:
  ServiceRowValues(const Fields& source_fields, const Fields& target_fields, const ServiceRowCopy& copy)
      : matches_(MatchFields(source_fields, target_fields, copy)), update_(!copy.key_field.empty()) {
    if (EqualsNoCase(copy.class_name, L"ODLines")) {
      origin_name_ = source_fields.Find(L"OriginName");
      destination_name_ = source_fields.Find(L"DestinationName");
      if (origin_name_ >= 0 || destination_name_ >= 0) line_name_ = target_fields.Find(L"Name");
    }
  }

  void Write(const Row& service_row, Row& row) const {
    for (const FieldMatch& match : matches_) {
      if (!match.shape) {
        row.Set(match.target, ConvertedValue(service_row.Value(match.source), match));
      } else if (const Ref<Geometry> shape = service_row.Shape()) {
        row.SetShape(shape.get());
      } else if (!update_) {
        // The buffer may hold the shape of the row before; an input that the service gives no shape keeps its own.
        row.SetNull(match.target);
      }
    }
    if (line_name_ >= 0) row.Set(line_name_, Variant(ODLineName(service_row, origin_name_, destination_name_)));
  }

 private:
  std::vector<FieldMatch> matches_;
  bool update_;
  int origin_name_ = -1, destination_name_ = -1, line_name_ = -1;
};

/// Each row of the class that a service row names by its key takes that row's values; a key that names no row is
/// passed over.
void UpdateRowsByKey(Cursor& rows, Table& target, int key, const std::vector<std::pair<int, Variant>>& defaults,
                     const ServiceRowValues& values) {
  while (Ref<Row> service_row = rows.Next()) {
    std::optional<int32_t> id = service_row->Value(key).TryInt32();
    if (!id) continue;
    Ref<Row> row = target.FindRow(*id);
    if (!row) continue;
    for (const auto& [field, value] : defaults) row->Set(field, value);
    values.Write(*service_row, *row);
    row->Store();
  }
}

/// A new row of the class for each service row, with the service's ObjectID and the new one noted when asked.
void InsertServiceRows(Cursor& rows, Table& target, const ServiceRowValues& values, const ServiceRowCopy& copy) {
  InsertCursor inserter(target);
  while (Ref<Row> service_row = rows.Next()) {
    values.Write(*service_row, inserter.buffer());
    const int64_t new_id = inserter.Insert();
    if (copy.ids)
      copy.ids->emplace(Fit32(service_row->Id(), L"The service's ObjectID"), Fit32(new_id, L"The new ObjectID"));
  }
  inserter.Flush();
}

}  // namespace

std::wstring_view UnitsToKeyword(Units units, std::wstring_view fallback) {
  for (const UnitsKeyword& entry : kUnitsKeywords)
    if (entry.units == units) return entry.keyword;
  return fallback;
}

AttributeUnits ReadNetworkAttributeUnits(const NetworkSchema& network) {
  AttributeUnits units;
  for (const NetworkAttribute& attribute : network.attributes) units.emplace(attribute.name, attribute.units);
  return units;
}

TravelModeAttributeUnits ReadTravelModeAttributeUnits(const TravelModeSettings& mode, const NetworkSchema& network) {
  TravelModeAttributeUnits units{
      .impedance = mode.impedance_attribute, .time = mode.time_attribute, .distance = mode.distance_attribute};
  for (const NetworkAttribute& attribute : network.attributes) {
    if (EqualsNoCase(attribute.name, mode.impedance_attribute)) {
      units.impedance_units = attribute.units;
      units.impedance_is_length = IsLengthUnit(attribute.units) && attribute.units != Units::kPoints;
    }
    if (EqualsNoCase(attribute.name, mode.distance_attribute)) units.distance_units = attribute.units;
    if (EqualsNoCase(attribute.name, mode.time_attribute)) units.time_units = attribute.units;
  }
  return units;
}

void AddAccumulatedAttributeFieldMappings(std::wstring_view prefix, Units time_units, Units distance_units,
                                          const AttributeUnits& attribute_units,
                                          const std::vector<std::wstring>& accumulated, ServiceFieldMap& field_map,
                                          ServiceUnitConversions& conversions) {
  if (prefix.empty()) throw HrException(E_INVALIDARG, L"Accumulated fields need a prefix.");
  const std::wstring_view time_keyword = UnitsToKeyword(time_units, L"Minutes");
  const std::wstring_view distance_keyword = UnitsToKeyword(distance_units, L"Kilometers");
  const bool time_only = IsTimeOnlyPrefix(prefix);
  for (const std::wstring& attribute : accumulated) {
    auto found = attribute_units.find(attribute);
    if (found == attribute_units.end())
      throw HrException(E_UNEXPECTED, L"The network has no attribute \"" + attribute + L"\" to accumulate.");
    const Units units = found->second;
    if (time_only && !IsTimeUnit(units)) continue;
    const std::wstring local = std::wstring(prefix) + attribute;
    const std::wstring_view suffix = units == Units::kUnknown ? L"Other"
                                     : IsTimeUnit(units)      ? time_keyword
                                                              : distance_keyword;
    field_map.emplace(local + L"_" + std::wstring(suffix), local);
    if (IsTimeUnit(units) && units != time_units) {
      conversions.emplace(local, UnitConversion{time_units, units});
    } else if (units != Units::kUnknown && !IsTimeUnit(units) && units != distance_units) {
      conversions.emplace(local, UnitConversion{distance_units, units});
    }
  }
}

void CopyServiceRecordSetToClass(Table* source, AnalysisMapLayer& layer, const ServiceRowCopy& copy) {
  if (copy.class_name.empty()) throw HrException(E_INVALIDARG, L"No class to copy the service's rows into.");
  Ref<Table> target = layer.FindClassTable(copy.class_name);
  if (!target) throw HrException(E_UNEXPECTED, L"The layer has no class \"" + std::wstring(copy.class_name) + L"\".");
  auto helper = Make<RZClassHelper>();
  if (!source) {
    // No output: nothing to update, and no rows of this solve to keep. The inputs stay.
    if (copy.key_field.empty()) helper->DeleteAllRows(target.get());
    return;
  }
  const int64_t count = Fit32(source->RowCount(), L"The service's row count");
  std::optional<LoadOnlyScope> load_only;
  if (count > GetRegInt(kSettingsKey, L"MaxRowsBeforeLoadOnlyMode", kDefaultMaxRowsBeforeLoadOnly))
    load_only.emplace(*target);

  const Fields& source_fields = *source->GetFields();
  const Fields& target_fields = *target->GetFields();
  const bool update = !copy.key_field.empty();
  const int key = update ? source_fields.Find(copy.key_field) : -1;
  if (update && key < 0) {
    if (copy.messages) copy.messages->Add(gp::Error(gp::msg::kServiceKeyFieldMissing, copy.key_field, copy.class_name));
    throw HrException(E_UNEXPECTED, L"The service's rows for \"" + std::wstring(copy.class_name) +
                                        L"\" lack the field \"" + std::wstring(copy.key_field) + L"\".");
  }
  const std::vector<std::pair<int, Variant>> defaults =
      update && key >= 1 ? FieldsResetByServiceRow(*helper, *target) : std::vector<std::pair<int, Variant>>();
  const ServiceRowValues values(source_fields, target_fields, copy);

  Ref<Cursor> rows = source->Search();
  if (update) {
    UpdateRowsByKey(*rows, *target, key, defaults, values);
  } else {
    helper->DeleteAllRows(target.get());
    InsertServiceRows(*rows, *target, values, copy);
  }
  if (load_only) load_only->Finish();
}

}  // namespace kovu
