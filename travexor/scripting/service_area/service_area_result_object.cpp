/*
 * Lays out the columns of a service-area solve's facilities, lines and polygons, and names the
 * polygons once their values are known. An output's class name picks the method that adds its
 * columns; each column names its source column and either the units to convert between or a map
 * that replaces the source value by ID. FacilityID ties the outputs together: lines and polygons
 * use it to find the script's input ID, and polygons also use it to find their facility's fields.
 * The setters must run before the columns are built, since the column methods read what they
 * store.
 */
#include "travexor/scripting/service_area/service_area_result_object.h"

#include "travexor/scripting/class_codes.h"

#include <algorithm>

#include "platform/framework/number_text.h"
#include "platform/network/network_dataset.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/scripting/messages.h"

namespace kovu {
namespace {

constexpr std::pair<ServiceAreaOutput, const wchar_t*> kOutputs[] = {
    {ServiceAreaOutput::kFacilities, L"Facilities"},
    {ServiceAreaOutput::kLines, L"SALines"},
    {ServiceAreaOutput::kPolygons, L"SAPolygons"},
};

// Fields of a facility that its polygons do not carry: where it lies on the network, and its costs by attribute.
constexpr std::wstring_view kLocationFields[] = {
    L"Shape",        L"ObjectID",   L"SourceID",   L"SourceOID", L"PosAlong", L"SideOfEdge",
    L"CurbApproach", L"Status",     L"SnapX",      L"SnapY",     L"SnapZ",    L"DistanceToNetworkInMeters",
    L"Bearing",      L"BearingTol", L"NavLatency",
};

// Geometry and blobs are refused by type, whatever their name. The names in the list are compared
// exactly, so one in another case would pass as a field to copy.
bool IsPolygonField(const Field& field) {
  if (field.type == FieldType::kGeometry || field.type == FieldType::kBlob) return false;
  if (std::ranges::find(kLocationFields, field.name) != std::end(kLocationFields)) return false;
  return !HasSublayerFieldPrefix(field.name);
}

// Gives -1 where no column has exactly this name. In FinishRow the same index also picks the
// value, because a row's values stand in the order of its fields.
int IndexOf(const std::vector<GPRZSolverResultBase::OutputField>& fields, std::wstring_view name) {
  const auto found = std::ranges::find_if(fields, [&](const auto& field) { return field.field.name == name; });
  return found == fields.end() ? -1 : static_cast<int>(found - fields.begin());
}

constexpr int32_t kPolygons = static_cast<int32_t>(ServiceAreaOutput::kPolygons);

}  // namespace

// The map is built once here and shared by the ID columns of all three outputs. A null pointer
// gives the same map that the member starts with.
void GPRZServiceAreaSolverResult::SetFacilityOids(std::shared_ptr<const InputOidMap> facilities) {
  facility_oids_ = MakeOidIdMap(facilities.get());
}

std::wstring GPRZServiceAreaSolverResult::OutputClassName(int32_t output) const {
  return ClassOfCode(kOutputs, output);
}

std::pair<Units, Units> GPRZServiceAreaSolverResult::MeasureUnits(int32_t output) const {
  return output == static_cast<int32_t>(ServiceAreaOutput::kLines) ? ImpedanceMeasureUnits()
                                                                   : std::pair<Units, Units>();
}

std::vector<int32_t> GPRZServiceAreaSolverResult::OutputCodes() const { return CodesOf(kOutputs); }

// AddFacilityFields also asks for the hidden fields of Facilities, so a name added here for that
// class also vanishes from the polygons' copies.
std::vector<std::wstring> GPRZServiceAreaSolverResult::HiddenFields(std::wstring_view class_name) const {
  if (EqualsNoCase(class_name, L"SALines")) return {L"FacilityOID", L"SourceID"};
  return {L"FacilityOID"};
}

void GPRZServiceAreaSolverResult::AddClassOutputFields(int32_t, std::wstring_view class_name,
                                                       std::vector<OutputField>& fields) const {
  if (EqualsNoCase(class_name, L"Facilities")) {
    AddFacilitiesFields(fields);
  } else if (EqualsNoCase(class_name, L"SALines")) {
    AddLinesFields(fields);
  } else if (EqualsNoCase(class_name, L"SAPolygons")) {
    AddPolygonsFields(fields);
  }
}

void GPRZServiceAreaSolverResult::AddFacilitiesFields(std::vector<OutputField>& fields) const {
  const std::wstring time = time_attribute(), distance = distance_attribute(), impedance = impedance_attribute();
  const Units tu = output_time_units(), du = output_distance_units();
  const Units ta = time_attribute_units(), da = distance_attribute_units(), ia = impedance_units();
  AddIdField(fields, L"FacilityOID", L"ObjectID", facility_oids_);
  // The units follow the kind of impedance: a time impedance converts from the time attribute's
  // units to the script's time units, a length likewise for distance, and any other impedance
  // keeps its own units on both sides. The column is text even though it carries units.
  AddOutputField(fields, L"Breaks", L"Breaks_" + impedance,
                 IsTimeUnit(ia)     ? ta
                 : IsLengthUnit(ia) ? da
                                    : ia,
                 IsTimeUnit(ia)     ? tu
                 : IsLengthUnit(ia) ? du
                                    : ia,
                 FieldType::kString);
  AddOutputField(fields, L"AdditionalTime", Prefixed(kAttrPrefix, time), ta, tu);
  AddOutputField(fields, L"AdditionalDistance", Prefixed(kAttrPrefix, distance), da, du);
  if (ia == Units::kUnknown) AddOutputField(fields, L"AdditionalCost", Prefixed(kAttrPrefix, impedance));
}

void GPRZServiceAreaSolverResult::AddLinesFields(std::vector<OutputField>& fields) const {
  const std::wstring time = time_attribute(), distance = distance_attribute(), impedance = impedance_attribute();
  const Units tu = output_time_units(), du = output_distance_units();
  const Units ta = time_attribute_units(), da = distance_attribute_units(), ia = impedance_units();
  // FacilityID is read twice: here through the map, to give the script's input ID, and below
  // without a map, to give the solve's own ID.
  AddIdField(fields, L"FacilityOID", L"FacilityID", facility_oids_);
  AddIdField(fields, L"FacilityID", L"FacilityID", nullptr);
  const auto dataset = As<NetworkDataset>(network());
  // Maps source IDs to names so that SourceName can be read from SourceID. It stays empty if the
  // network is not a NetworkDataset, but the column is still added.
  auto names = std::make_shared<OidIdMap>();
  if (dataset) {
    for (const NetworkSource& source : dataset->schema().sources) names->emplace(source.id, Variant(source.name));
  }
  AddOutputField(fields, L"SourceName", L"SourceID", Units::kUnknown, Units::kUnknown, FieldType::kString).ids =
      std::move(names);
  for (const wchar_t* prefix : {L"FromCumul_", L"ToCumul_"}) {
    AddOutputField(fields, std::wstring(prefix) + L"Minutes", prefix + time, ta, Units::kMinutes);
    AddOutputField(fields, std::wstring(prefix) + L"Miles", prefix + distance, da, Units::kMiles);
    AddOutputField(fields, std::wstring(prefix) + L"Kilometers", prefix + distance, da, Units::kKilometers);
    // Minutes, miles and kilometers are always present, so the script's units get a column only if
    // they differ from these. With hours and miles, for example, one time column is added for each
    // prefix and no further distance column.
    if (tu != Units::kMinutes) AddOutputField(fields, prefix + std::wstring(UnitName(tu)), prefix + time, ta, tu);
    if (du != Units::kMiles && du != Units::kKilometers)
      AddOutputField(fields, prefix + std::wstring(UnitName(du)), prefix + distance, da, du);
    if (ia == Units::kUnknown) AddOutputField(fields, std::wstring(prefix) + L"Other", prefix + impedance);
  }
  for (const wchar_t* prefix : {L"FromCumul_", L"ToCumul_"}) AddAccumulatedAttributeFields(prefix, fields);
}

void GPRZServiceAreaSolverResult::AddPolygonsFields(std::vector<OutputField>& fields) const {
  const Units tu = output_time_units(), du = output_distance_units();
  const Units ta = time_attribute_units(), da = distance_attribute_units(), ia = impedance_units();
  AddIdField(fields, L"FacilityOID", L"FacilityID", facility_oids_);
  // The choice compares units, not attribute names, and tries time first. If neither matches the
  // impedance, the polygons get no break columns, and FinishRow then leaves their names alone.
  if (ta == ia) {
    AddOutputField(fields, L"FromBreak", L"FromBreak", ia, tu);
    AddOutputField(fields, L"ToBreak", L"ToBreak", ia, tu);
  } else if (da == ia) {
    AddOutputField(fields, L"FromBreak", L"FromBreak", ia, du);
    AddOutputField(fields, L"ToBreak", L"ToBreak", ia, du);
  }
  AddIdField(fields, L"FacilityID", L"FacilityID", nullptr);
  // Merged polygons belong to no single facility, so there is nothing to look up for them. The
  // copies come last because their names must give way to the columns already present.
  if (!merges_similar_ranges_) AddFacilityFields(fields);
}

void GPRZServiceAreaSolverResult::AddFacilityFields(std::vector<OutputField>& fields) const {
  const Ref<Table> facilities = OutputTable(static_cast<int32_t>(ServiceAreaOutput::kFacilities));
  if (!facilities) return;
  // Each polygon carries the fields of its facility, looked up by the polygon's FacilityID.
  const auto add = [&](const Field& field, std::wstring name, Units from, Units to) {
    // The source is the polygon's FacilityID, not the facility's column; the map set below turns
    // that ID into the facility's value. The copy is nullable whatever the original was, since an
    // ID may find no value.
    OutputField copy{.field = field, .source = L"FacilityID", .from = from, .to = to};
    copy.field.name = std::move(name);
    copy.field.alias = L"Facility: " + copy.field.name;
    copy.field.nullable = true;
    copy.ids = FieldValuesById(L"Facilities", field.name);
    fields.push_back(std::move(copy));
  };
  // The facility's input ID, which the class keeps for the script, is the polygon's own FacilityOID already.
  const std::vector<std::wstring> hidden = HiddenFields(L"Facilities");
  for (const Field& field : *facilities->GetFields()) {
    const auto is_hidden = [&](const std::wstring& name) { return EqualsNoCase(name, field.name); };
    if (!IsPolygonField(field) || std::ranges::any_of(hidden, is_hidden)) continue;
    std::wstring name = field.name;
    // A taken name gets the first free number: if Name is already a column, the facility's Name
    // becomes Name_1, or Name_2 if that is taken too.
    for (int counter = 1; IndexOf(fields, name) >= 0; ++counter) name = Format(L"{}_{}", field.name, counter);
    add(field, name, Units::kUnknown, Units::kUnknown);
  }
  const Units ia = impedance_units();
  const std::pair<const wchar_t*, std::wstring> costs[] = {
      {L"Breaks", L"Breaks_" + impedance_attribute()},
      {L"AdditionalTime", Prefixed(kAttrPrefix, time_attribute())},
      {L"AdditionalDistance", Prefixed(kAttrPrefix, distance_attribute())},
  };
  const Units units[] = {ia, time_attribute_units(), distance_attribute_units()};
  for (size_t i = 0; i < std::size(costs); ++i) {
    const int index = facilities->FindField(costs[i].second);
    // Unlike the copies above, these have fixed names and are not numbered: a cost is skipped if
    // the facilities lack its column or the polygons already have one of that name.
    if (index < 0 || IndexOf(fields, costs[i].first) >= 0) continue;
    const Units from = units[i];
    // Unknown units pass through unconverted; known units that are not time are taken as distance.
    const Units to = from == Units::kUnknown ? from : IsTimeUnit(from) ? output_time_units() : output_distance_units();
    add((*facilities->GetFields())[index], costs[i].first, from, to);
  }
}

void GPRZServiceAreaSolverResult::FinishRow(int32_t output, const std::vector<OutputField>& fields,
                                            std::vector<Variant>& values) const {
  if (output != kPolygons) return;
  // Polygons are named for their facility and breaks; the breaks are given again in the script's units.
  const int name = IndexOf(fields, L"Name"), from = IndexOf(fields, L"FromBreak"), to = IndexOf(fields, L"ToBreak");
  const int facility = IndexOf(fields, L"FacilityID");
  // All four columns and both breaks are needed for a name; otherwise the row keeps the name it
  // came with.
  if (name < 0 || from < 0 || to < 0 || facility < 0 || !values[from].HasValue() || !values[to].HasValue()) return;
  const auto names = FieldValuesById(L"Facilities", L"Name");
  const Variant& id = values[facility];
  // A polygon without a facility ID, or whose facility is not found or has no text as its name,
  // also keeps its name.
  const auto found = id.HasValue() ? names->find(id.ToInt32()) : names->end();
  if (found == names->end() || !found->second.IsText()) return;
  // The breaks are taken from the row's own values, so the name agrees with the FromBreak and
  // ToBreak columns. A facility Depot with breaks 0.5 and 1.5 gives a name like "Depot : 0.5 -
  // 1.5".
  values[name] = found->second.ToString() + L" : " + FormatDoubleForDisplay(values[from].ToDouble()) + L" - " +
                 FormatDoubleForDisplay(values[to].ToDouble());
}

}  // namespace kovu
