/*
 * Turns the result of a route or closest-facility analysis into the tables of a route data
 * database: RouteInfo, Stops, three barrier classes and two direction classes. Write runs the
 * steps in a fixed order, because later tables refer to rows of earlier ones: the routes give the
 * ids that stops look up by name, and closest-facility stops give the new ids that direction
 * points need. Each step defines a target table, finds the source fields by name once, and then
 * fills one insert buffer row by row through a RowFiller. Target fields are addressed by position,
 * so the order of a field list and the numbers used to fill it must change together. A source
 * field that is missing gives a null, while a required class that is missing stops the writing
 * with an exception.
 */
#include "travexor/gptools/helpers/route_data_writer.h"

#include <functional>
#include <optional>
#include <tuple>

#include "platform/com/calls.h"
#include "platform/com/class_registry.h"
#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/framework/arrays.h"
#include "platform/framework/json.h"
#include "platform/framework/text.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"
#include "travexor/gptools/helpers/route_data_files.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/solver.h"
#include "travexor/schema/traversal_names.h"

namespace kovu {
namespace {

// Length for text whose size depends on the analysis, such as the JSON of costs, which gains a
// member per cost attribute, and the analysis settings.
constexpr int32_t kLongText = 1048576;

/// The names written as "directionsDistanceUnits".
std::wstring_view UnitsKeyword(Units units) {
  switch (units) {
    case Units::kUnknown:
      return L"kovuRZUUnknown";
    case Units::kInches:
      return L"kovuRZUInches";
    case Units::kFeet:
      return L"kovuRZUFeet";
    case Units::kYards:
      return L"kovuRZUYards";
    case Units::kMiles:
      return L"kovuRZUMiles";
    case Units::kNauticalMiles:
      return L"kovuRZUNauticalMiles";
    case Units::kMillimeters:
      return L"kovuRZUMillimeters";
    case Units::kCentimeters:
      return L"kovuRZUCentimeters";
    case Units::kMeters:
      return L"kovuRZUMeters";
    case Units::kKilometers:
      return L"kovuRZUKilometers";
    case Units::kDecimalDegrees:
      return L"kovuRZUDecimalDegrees";
    case Units::kDecimeters:
      return L"kovuRZUDecimeters";
    case Units::kSeconds:
      return L"kovuRZUSeconds";
    case Units::kMinutes:
      return L"kovuRZUMinutes";
    case Units::kHours:
      return L"kovuRZUHours";
    case Units::kDays:
      return L"kovuRZUDays";
    // A unit without a case gives an empty view, which SettingsJson takes as a sign to leave the
    // member out. kUnknown differs: it has a keyword of its own and is written.
    default:
      return {};
  }
}

Field Text(std::wstring name, std::wstring alias, int32_t length) {
  return {.name = std::move(name), .type = FieldType::kString, .length = length, .alias = std::move(alias)};
}
// Leaves the length at its default, since only Text sets one. Long, Double and Date all come
// through here, and only Long passes a domain on.
Field Number(std::wstring name, std::wstring alias, FieldType type, Ref<IDomain> domain = nullptr) {
  return {.name = std::move(name), .type = type, .alias = std::move(alias), .domain = std::move(domain)};
}
Field Long(std::wstring name, std::wstring alias, Ref<IDomain> domain = nullptr) {
  return Number(std::move(name), std::move(alias), FieldType::kInteger, std::move(domain));
}
Field Double(std::wstring name, std::wstring alias) {
  return Number(std::move(name), std::move(alias), FieldType::kDouble);
}
Field Date(std::wstring name, std::wstring alias) {
  return Number(std::move(name), std::move(alias), FieldType::kDate);
}

/// The domain that a field of the analysis carries, for the field of the route data that takes its values.
Ref<IDomain> DomainOf(const Table* table, std::wstring_view field) {
  // A null table is treated like a table without the field: both give -1 and so no domain, which
  // lets callers ask for domains that a source may not have.
  const int index = table ? table->FindField(field) : -1;
  return index < 0 ? nullptr : (*table->GetFields())[index].domain;
}

/// Reads one row into another by the indexes of the source, -1 standing for a field that the source lacks, which
/// leaves the target's field null.
class RowFiller {
 public:
  // Keeps bare pointers to the table and the target row, so both must outlive the filler. Several
  // fillers may share one target row, as RouteEndStops does to mix the values of a route and of
  // its end.
  RowFiller(const Table& source, Row& target) : source_(&source), target_(&target) {}

  // Needs no bound row, so indexes can be looked up before the search starts and reused for each
  // row of it.
  int Find(std::wstring_view name) const { return source_->FindField(name); }
  // Must come before a Value call with an index of 0 or more, because row_ is null until then. The
  // row is not copied and has to stay alive while values are read from it.
  void Bind(const Row& row) { row_ = &row; }
  Variant Value(int index) const { return index < 0 ? Variant::Null() : row_->Value(index); }

  void Put(int target, Variant value) { target_->Set(target, std::move(value)); }
  void Copy(int target, int index) { Put(target, Value(index)); }
  // A missing field and an empty value come out differently. With index -1 the target is null, but
  // a field that exists and holds null becomes 0, as TimeAsMinutes counts a value that is not a
  // number as 0. A value of 90 in seconds is written as 1.5.
  void Minutes(int target, int index, Units units) {
    Put(target, index < 0 ? Variant::Null() : Variant(TimeAsMinutes(Value(index), units)));
  }
  // Follows the same rule as Minutes: null for a field that the source lacks, 0 for a field that
  // holds no number.
  void Meters(int target, int index, Units units) {
    Put(target, index < 0 ? Variant::Null() : Variant(DistanceAsMeters(Value(index), units)));
  }
  // Null if either field is missing; if both exist but one holds no date, the result is 0. A local
  // time of 10:00 with 17:00 in UTC gives -420.
  void Offset(int target, int local, int utc) {
    Put(target, local < 0 || utc < 0 ? Variant::Null() : Variant(UtcOffsetMinutes(Value(local), Value(utc))));
  }
  /// One member per attribute that the source has, null counting as 0.
  void Costs(int target, const std::vector<std::pair<std::wstring, int>>& attributes) {
    Json costs = Json::Object();
    for (const auto& [name, index] : attributes) {
      const Variant value = Value(index);
      // The value is written in the attribute's own units, unlike Minutes and Meters, which
      // convert. A null still yields a member, so each row of a table has the same set of names.
      costs.Set(name, value.HasValue() ? Json(value.ToDouble()) : Json(0.0));
    }
    Put(target, costs.ToString());
  }

  /// The source's fields prefix + attribute, for each attribute that the source has.
  std::vector<std::pair<std::wstring, int>> Prefixed(std::wstring_view prefix,
                                                     const std::vector<std::wstring>& attributes) const {
    std::vector<std::pair<std::wstring, int>> found;
    for (const std::wstring& name : attributes) {
      if (const int index = Find(kovu::Prefixed(prefix, name)); index > 0) found.emplace_back(name, index);
    }
    return found;
  }

 private:
  const Table* source_;
  Row* target_;
  const Row* row_ = nullptr;
};

}  // namespace

// Names that differ only in case are equivalent under this order, so a container sorted by it
// holds "Route 1" and "ROUTE 1" as one key.
bool RouteDataWriter::NoCaseLess::operator()(const std::wstring& a, const std::wstring& b) const {
  return CompareNoCase(a, b) < 0;
}

RouteDataWriter::RouteDataWriter(RouteDataSource source) : source_(std::move(source)) {}

Ref<Table> RouteDataWriter::Source(std::wstring_view name, Presence presence) const {
  // An empty find_class function counts as having no classes at all. An optional class then comes
  // back as null, and a required one throws below.
  Ref<Table> table = source_.find_class ? source_.find_class(name) : nullptr;
  if (!table && presence == Presence::kRequired)
    throw HrException(E_UNEXPECTED, Format(L"The analysis has no class {}.", name));
  return table;
}

/// The fields of a class of the route data, starting with its ObjectID and a shape like the source's.
TableDefinition RouteDataWriter::ClassDefinition(std::wstring_view name, const Table& source,
                                                 std::vector<Field> fields) const {
  if (!source.GetGeometryDef()) throw HrException(E_UNEXPECTED, Format(L"{} holds no shapes", source.Name()));
  // A copy, so that putting in the output spatial reference leaves the definition of the source
  // table as it is.
  GeometryDef geometry = *source.GetGeometryDef();
  if (source_.output_spatial_reference) geometry.spatial_reference = source_.output_spatial_reference;
  TableDefinition definition{.name = std::wstring(name)};
  // ObjectID takes position 0 and the shape position 1, so the first of the caller's fields is at
  // 2. The numbers passed to Copy, Put, Minutes and the like elsewhere count from there.
  definition.fields.push_back({.name = L"ObjectID", .type = FieldType::kOid, .nullable = false});
  definition.fields.push_back(MakeShapeField(std::move(geometry)));
  for (Field& field : fields) definition.fields.push_back(std::move(field));
  return definition;
}

Ref<Geometry> RouteDataWriter::ShapeOf(const Row& row) const {
  if (!source_.output_spatial_reference) return row.Shape();
  // Projects a copy, because projecting the row's own shape would change the analysis. A row
  // without a shape passes through as null. The result has to agree with the spatial reference
  // that ClassDefinition and DirectionClassDefinition give the target.
  Ref<Geometry> shape = row.ShapeCopy();
  if (shape) shape->Project(source_.output_spatial_reference);
  return shape;
}

bool TimeWindowsAreUtc(IRZContext& stops) {
  // A solver that does not offer the time-aware interface gives null here, and the answer is then
  // false: its time windows are taken as local and shifted to UTC by WindowInUtc.
  const auto times = As<IRZTimeAwareSolverSettings>(Get(stops, &IRZContext::get_Solver));
  return times && Get(times, &IRZTimeAwareSolverSettings::get_InputDateTimeFieldsAreUTC);
}

void SetTravelModeAttributes(RouteDataSource& source, const TravelModeSettings& mode, const NetworkSchema& network) {
  source.impedance_attribute = mode.impedance_attribute;
  source.time_attribute = mode.time_attribute;
  source.distance_attribute = mode.distance_attribute;
  // An attribute that the network lacks gets kUnknown. For time this means that values count as
  // minutes, so a 5 stays 5.
  const auto units_of = [&](const std::wstring& name) {
    const NetworkAttribute* attribute = network.FindAttribute(name);
    return attribute ? attribute->units : Units::kUnknown;
  };
  source.time_units = units_of(mode.time_attribute);
  source.distance_units = units_of(mode.distance_attribute);
  for (const NetworkAttribute& attribute : network.attributes) {
    // Only attributes with cost usage can enter cost_attributes, even when the travel mode names
    // another one in one of its three roles. The names are taken as the network spells them, since
    // the match ignores case.
    if (attribute.usage != AttributeUsage::kCost) continue;
    for (const std::wstring* role : {&mode.impedance_attribute, &mode.time_attribute, &mode.distance_attribute}) {
      if (EqualsNoCase(attribute.name, *role)) source.cost_attributes.push_back(attribute.name);
    }
  }
}

void SetAccumulatedAttributes(RouteDataSource& source, IRZSolver& solver) {
  const auto definition = As<IRZSolverDefinition>(&solver);
  const Ref<StringArray> names =
      definition ? Get(definition, &IRZSolverDefinition::get_AccumulateAttributeNames) : nullptr;
  // Both a solver without the definition interface and one without a name list leave the source
  // untouched.
  if (!names) return;
  for (const std::wstring& name : names->Items()) {
    // The names go into two lists with different uses: cost_attributes selects the values written
    // as cost JSON in the tables, while accumulate_attributes is only reported in the analysis
    // settings.
    source.cost_attributes.push_back(name);
    source.accumulate_attributes.push_back(name);
  }
}

void RouteDataWriter::Write(Workspace& output) {
  // Checked before the first table is created, so that a malformed travel mode leaves the output
  // without a partial set of tables. SettingsJson parses the same text again later and relies on
  // this check.
  if (!Json::TryParse(source_.travel_mode_json)) {
    throw HrException(E_INVALIDARG, Format(L"The travel mode is not valid: {}", source_.travel_mode_json));
  }
  // Has to run first, as it fills route_ids_by_name_, from which WriteStops takes the RouteID of
  // each stop.
  WriteRouteInfo(output);
  WriteStops(output);
  for (const wchar_t* name : {L"Barriers", L"PolylineBarriers", L"PolygonBarriers"}) WriteBarriers(output, name);
  // Has to follow WriteStops, which for a closest-facility analysis records the new stop ids that
  // arrivals and departures are matched with.
  WriteDirections(output);
}

std::wstring RouteDataWriter::SettingsJson() const {
  Json settings = Json::Object();
  // The travel mode is nested as a JSON object and not as a quoted string, which is why it is
  // parsed here.
  settings.Set(L"travelMode", Json::Parse(source_.travel_mode_json));
  if (!source_.directions_language.empty()) settings.Set(L"directionsLanguage", source_.directions_language);
  if (!source_.directions_style.empty()) settings.Set(L"directionsStyle", source_.directions_style);
  if (!source_.directions_language.empty()) {
    if (const std::wstring_view units = UnitsKeyword(source_.directions_length_units); !units.empty()) {
      settings.Set(L"directionsDistanceUnits", units);
    }
  }
  // The sequencing choices apply to a route analysis only. Other kinds report fixed values: a
  // closest-facility analysis gives findBestSequence false and both preserve flags true, whatever
  // the source says.
  const bool route = source_.kind == RouteDataKind::kRoute;
  settings.Set(L"findBestSequence", route && source_.find_best_sequence);
  settings.Set(L"preserveFirstStop", !route || source_.preserve_first_stop);
  settings.Set(L"preserveLastStop", !route || source_.preserve_last_stop);
  settings.Set(L"accumulateAttributeNames", Json(source_.accumulate_attributes));
  return settings.ToString();
}

void RouteDataWriter::WriteRouteInfo(Workspace& output) {
  const Ref<Table> source =
      Source(source_.kind == RouteDataKind::kClosestFacility ? L"CFRoutes" : L"Routes", Presence::kRequired);
  // The positions used in the loop below follow from this list: RouteName is 2, TotalMinutes 3,
  // TotalCosts 7, Messages 12 and Version 14. A field inserted in the middle shifts all the
  // numbers after it.
  const Ref<Table> target = output.CreateTable(ClassDefinition(
      L"RouteInfo", *source,
      {Text(L"RouteName", L"Route Name", 1024), Double(L"TotalMinutes", L"Total Minutes"),
       Double(L"TotalMeters", L"Total Meters"), Double(L"TotalLateMinutes", L"Total Late Minutes"),
       Double(L"TotalWaitMinutes", L"Total Wait Minutes"), Text(L"TotalCosts", L"Total Costs", kLongText),
       Date(L"StartTime", L"Start Time"), Long(L"StartUTCOffset", L"Start Time: Offset from UTC in Minutes"),
       Date(L"EndTime", L"End Time"), Long(L"EndUTCOffset", L"End Time: Offset from UTC in Minutes"),
       Text(L"Messages", L"Messages", kLongText), Text(L"AnalysisSettings", L"Analysis Settings", kLongText),
       Text(L"Version", L"Version", kLongText)}));
  InsertCursor rows(*target);
  RowFiller fill(*source, rows.buffer());
  const int name = fill.Find(L"Name"), start = fill.Find(L"StartTime"), start_utc = fill.Find(L"StartTimeUTC");
  const int end = fill.Find(L"EndTime"), end_utc = fill.Find(L"EndTimeUTC");
  const std::wstring& time = source_.time_attribute;
  // Source fields are named by prefix and attribute. With a time attribute called "TravelTime" the
  // total is read from "Total_TravelTime", the lateness from "TotalViolation_TravelTime" and the
  // wait from "TotalWait_TravelTime".
  const int total_time = fill.Find(L"Total_" + time),
            total_distance = fill.Find(L"Total_" + source_.distance_attribute);
  const int late = fill.Find(L"TotalViolation_" + time), wait = fill.Find(L"TotalWait_" + time);
  const auto costs = fill.Prefixed(L"Total_", source_.cost_attributes);
  // Built once, as the settings describe the whole analysis and are repeated in the row of each
  // route.
  const std::wstring settings = SettingsJson();
  // Drops the names of an earlier call, so that stops cannot be tied to routes of another output.
  route_ids_by_name_.clear();
  for (const Row& row : source->Search()) {
    fill.Bind(row);
    // The route keeps the ObjectID it has in the analysis. WriteStops and RouteEndStops write that
    // same id as RouteID, so a new number here would break the link.
    rows.buffer().SetId(row.Id());
    rows.buffer().SetShape(ShapeOf(row));
    fill.Copy(2, name);
    fill.Minutes(3, total_time, source_.time_units);
    fill.Meters(4, total_distance, source_.distance_units);
    fill.Minutes(5, late, source_.time_units);
    fill.Minutes(6, wait, source_.time_units);
    fill.Costs(7, costs);
    fill.Copy(8, start);
    fill.Offset(9, start, start_utc);
    fill.Copy(10, end);
    fill.Offset(11, end, end_utc);
    // An empty JSON array: no messages are carried over, yet the field still holds valid JSON.
    fill.Put(12, L"[]");
    fill.Put(13, settings);
    fill.Put(14, std::wstring(kRouteDataVersion));
    rows.InsertKeepingId(rows.buffer());
    // If two routes share a name, the later one takes the entry and stops of that name get its id.
    // Without a Name field the map stays empty, and WriteStops then leaves RouteID null.
    if (name >= 0) route_ids_by_name_[row.Text(name)] = row.Id32();
  }
  rows.Flush();
}

namespace {

/// The fields of "Stops" after its shape, up to the original ObjectIDs.
std::vector<Field> StopFields(const Table* stops) {
  // The three curb fields share one domain. That of ArriveCurbApproach is preferred, and
  // CurbApproach is the fallback, which also serves a class such as Incidents if it has no arrival
  // field.
  Ref<IDomain> curb = DomainOf(stops, L"ArriveCurbApproach");
  if (!curb) curb = DomainOf(stops, L"CurbApproach");
  // With ObjectID and shape in front, Name is at 2, RouteID at 4, the curb fields at 8 to 10, the
  // time windows and their offsets at 11 to 14, the service values at 15 to 17, the cumulative
  // ones at 18 to 20, and arrival and departure with their offsets at 23 to 26. Fields that a
  // caller appends start at 27. CopyStopValues, WriteStops and RouteEndStops all depend on these
  // positions.
  return {Text(L"Name", L"Name", 500),
          Text(L"RouteName", L"Route Name", 1024),
          Long(L"RouteID", L"Route ID"),
          Long(L"Sequence", L"Sequence"),
          Long(L"LocationType", L"Location Type", DomainOf(stops, L"LocationType")),
          Long(L"Status", L"Status", DomainOf(stops, L"Status")),
          Long(L"CurbApproach", L"Curb Approach", curb),
          Long(L"ArrivalCurbApproach", L"Arrival Curb Approach", curb),
          Long(L"DepartureCurbApproach", L"Departure Curb Approach", curb),
          Date(L"TimeWindowStart", L"Time Window Start"),
          Long(L"TimeWindowStartUTCOffset", L"Time Window Start: Offset from UTC in Minutes"),
          Date(L"TimeWindowEnd", L"Time Window End"),
          Long(L"TimeWindowEndUTCOffset", L"Time Window End: Offset from UTC in Minutes"),
          Double(L"ServiceMinutes", L"Service Minutes"),
          Double(L"ServiceMeters", L"Service Meters"),
          Text(L"ServiceCosts", L"Service Costs", kLongText),
          Double(L"CumulativeMinutes", L"Cumulative Minutes"),
          Double(L"CumulativeMeters", L"Cumulative Meters"),
          Text(L"CumulativeCosts", L"Cumulative Costs", kLongText),
          Double(L"LateMinutes", L"Late Minutes"),
          Double(L"WaitMinutes", L"Wait Minutes"),
          Date(L"ArrivalTime", L"Arrival Time"),
          Long(L"ArrivalUTCOffset", L"Arrival Time: Offset from UTC in Minutes"),
          Date(L"DepartureTime", L"Departure Time"),
          Long(L"DepartureUTCOffset", L"Departure Time: Offset from UTC in Minutes")};
}

/// A local time window in UTC: moved by the span between the stop's local and UTC arrival times.
Variant WindowInUtc(const Variant& window, const Variant& local, const Variant& utc) {
  // Without both arrival times the span is unknown, so the window of a stop that has no arrival
  // becomes null instead of staying in local time.
  if (window.Type() != VT_DATE || local.Type() != VT_DATE || utc.Type() != VT_DATE) return Variant::Null();
  // OLE dates count days, so the span is subtracted as a fraction of a day. For an arrival at
  // 10:00 local and 17:00 UTC the span is -7 hours, and a window opening at 09:00 local becomes
  // 16:00 UTC.
  return OleDate{window.ToDate().days - (local.ToDate().days - utc.ToDate().days)};
}

Variant MovedByMinutes(const Variant& time, const Variant& minutes, double sign) {
  // A missing time stays missing, whereas missing minutes count as 0 and leave the time unmoved.
  if (time.Type() != VT_DATE) return Variant::Null();
  const double by = minutes.HasValue() ? minutes.ToDouble() : 0.0;
  return OleDate{time.ToDate().days + sign * by / kMinutesPerDay};
}

/// The fields of a class of stops that a row of "Stops" is filled from, -1 for each that the class lacks.
struct StopSourceFields {
  // Indexes into the source table, not to be confused with the fixed positions in the target. They
  // are looked up once per table so that no name search is needed for each row.
  int name, route_name, sequence, location_type, status, curb, arrive_curb, depart_curb;
  int window_start, window_end, arrive, arrive_utc, depart, depart_utc, stop_oid;
  int attr_time, attr_distance, cumul_time, cumul_distance, late, wait;
  std::vector<std::pair<std::wstring, int>> service_costs, cumulative_costs;
};

StopSourceFields FindStopSourceFields(const RowFiller& fill, const RouteDataSource& source) {
  const std::wstring& time = source.time_attribute;
  const std::wstring& distance = source.distance_attribute;
  // The lateness and wait of a stop are read from "Violation_" and "Wait_" fields, without the
  // "Total" that the matching route fields start with.
  return {.name = fill.Find(L"Name"),
          .route_name = fill.Find(L"RouteName"),
          .sequence = fill.Find(L"Sequence"),
          .location_type = fill.Find(L"LocationType"),
          .status = fill.Find(L"Status"),
          .curb = fill.Find(L"CurbApproach"),
          .arrive_curb = fill.Find(L"ArriveCurbApproach"),
          .depart_curb = fill.Find(L"DepartCurbApproach"),
          .window_start = fill.Find(L"TimeWindowStart"),
          .window_end = fill.Find(L"TimeWindowEnd"),
          .arrive = fill.Find(L"ArriveTime"),
          .arrive_utc = fill.Find(L"ArriveTimeUTC"),
          .depart = fill.Find(L"DepartTime"),
          .depart_utc = fill.Find(L"DepartTimeUTC"),
          .stop_oid = fill.Find(L"StopOID"),
          .attr_time = fill.Find(Prefixed(kAttrPrefix, time)),
          .attr_distance = fill.Find(Prefixed(kAttrPrefix, distance)),
          .cumul_time = fill.Find(Prefixed(kCumulPrefix, time)),
          .cumul_distance = fill.Find(Prefixed(kCumulPrefix, distance)),
          .late = fill.Find(L"Violation_" + time),
          .wait = fill.Find(L"Wait_" + time),
          .service_costs = fill.Prefixed(kAttrPrefix, source.cost_attributes),
          .cumulative_costs = fill.Prefixed(kCumulPrefix, source.cost_attributes)};
}

/// From the stop's sequence to its departure: its time windows in UTC, its costs in minutes and meters, and its
/// arrival and departure in UTC with their offsets.
void CopyStopValues(RowFiller& fill, const StopSourceFields& from, const RouteDataSource& source) {
  fill.Copy(5, from.sequence);
  fill.Copy(6, from.location_type);
  fill.Copy(7, from.status);
  fill.Copy(8, from.curb);
  fill.Copy(9, from.arrive_curb);
  fill.Copy(10, from.depart_curb);
  // Both arrival times are read up front because their difference is the only source here for the
  // stop's shift to UTC, which both ends of the window need.
  const Variant local = fill.Value(from.arrive), utc = fill.Value(from.arrive_utc);
  if (source.input_times_are_utc) {
    // The windows are already in UTC and are copied as they are; shifting them too would apply the
    // offset twice. Positions 12 and 14, their offsets, are left to WriteStops.
    fill.Copy(11, from.window_start);
    fill.Copy(13, from.window_end);
  } else {
    fill.Put(11, WindowInUtc(fill.Value(from.window_start), local, utc));
    fill.Put(13, WindowInUtc(fill.Value(from.window_end), local, utc));
  }
  fill.Minutes(15, from.attr_time, source.time_units);
  fill.Meters(16, from.attr_distance, source.distance_units);
  fill.Costs(17, from.service_costs);
  fill.Minutes(18, from.cumul_time, source.time_units);
  fill.Meters(19, from.cumul_distance, source.distance_units);
  fill.Costs(20, from.cumulative_costs);
  fill.Minutes(21, from.late, source.time_units);
  fill.Minutes(22, from.wait, source.time_units);
  fill.Copy(23, from.arrive_utc);
  fill.Offset(24, from.arrive, from.arrive_utc);
  fill.Copy(25, from.depart_utc);
  fill.Offset(26, from.depart, from.depart_utc);
}

/// Each end of a closest-facility route: the class it lies in, its rows by ObjectID, and the fields that the stop
/// takes.
struct RouteEnd {
  // Which class is the origin depends on the direction of travel, so is_facility travels with the
  // table and decides which route fields, which original id field and which id map apply.
  Ref<Table> table;
  bool is_facility;
  std::unordered_map<int64_t, Ref<Row>> rows;
  int name, status, curb, attr_time, attr_distance;
  std::vector<std::pair<std::wstring, int>> costs;
  int route_curb, route_id;
};

RouteEnd MakeRouteEnd(const Ref<Table>& table, bool is_facility, const Table& routes, const RouteDataSource& source,
                      Row& buffer) {
  RouteEnd end{.table = table, .is_facility = is_facility};
  // Loads the whole class into a map, so that the end of each route is found by id without another
  // search. A facility may serve many routes, and its row is then looked up many times.
  for (Row& row : table->Search()) end.rows.emplace(row.Id(), Ref<Row>(&row));
  end.name = table->FindField(L"Name");
  end.status = table->FindField(L"Status");
  end.curb = table->FindField(L"CurbApproach");
  end.attr_time = table->FindField(Prefixed(kAttrPrefix, source.time_attribute));
  end.attr_distance = table->FindField(Prefixed(kAttrPrefix, source.distance_attribute));
  // This temporary filler is never bound to a row, as it is used only to find fields by name; the
  // buffer merely satisfies its constructor.
  end.costs = RowFiller(*table, buffer).Prefixed(kAttrPrefix, source.cost_attributes);
  // The route names its ends in fields such as "FacilityID" and "FacilityCurbApproach", or
  // "IncidentID" and "IncidentCurbApproach". These indexes refer to the route table, and the ones
  // above to the table of the end itself.
  const wchar_t* prefix = is_facility ? L"Facility" : L"Incident";
  end.route_curb = routes.FindField(std::wstring(prefix) + L"CurbApproach");
  end.route_id = routes.FindField(std::wstring(prefix) + L"ID");
  return end;
}

/// Fills the two stops of each closest-facility route from the rows of its ends: the first starts the route, and the
/// last takes its totals and ends it.
class RouteEndStops {
 public:
  using ShapeOf = std::function<Ref<Geometry>(const Row&)>;

  RouteEndStops(const Table& routes, const Table& target, Row& buffer, const RouteDataSource& source, ShapeOf shape_of)
      : target_(target),
        buffer_(buffer),
        source_(source),
        shape_of_(std::move(shape_of)),
        route_fill_(routes, buffer),
        name_(route_fill_.Find(L"Name")),
        start_(route_fill_.Find(L"StartTime")),
        start_utc_(route_fill_.Find(L"StartTimeUTC")),
        end_(route_fill_.Find(L"EndTime")),
        end_utc_(route_fill_.Find(L"EndTimeUTC")),
        total_time_(route_fill_.Find(L"Total_" + source.time_attribute)),
        total_distance_(route_fill_.Find(L"Total_" + source.distance_attribute)),
        totals_(route_fill_.Prefixed(L"Total_", source.cost_attributes)) {}

  // Must be called for each route before RowOf or Fill, which read the id, name, times and totals
  // of the bound route.
  void Bind(const Row& route) {
    route_fill_.Bind(route);
    route_ = &route;
  }

  /// The row of the route's end; the route must name one that the analysis holds.
  const Row& RowOf(const RouteEnd& at) const {
    const Variant id = route_fill_.Value(at.route_id);
    // A null id, or a route table without the id field, is handled like an id that is not in the
    // map: the exception below is thrown and no stop is made up.
    const auto found = id.HasValue() ? at.rows.find(id.ToInt64()) : at.rows.end();
    if (found == at.rows.end()) {
      throw HrException(E_UNEXPECTED,
                        Format(L"Route {} names a location that the analysis does not hold.", route_->Id()));
    }
    return *found->second;
  }

  /// The buffer as the stop of `row` at `sequence`, 1 or 2, on the route.
  void Fill(const RouteEnd& at, const Row& row, int32_t sequence) {
    // This filler reads from the facility or incident row, and route_fill_ from the route. Both
    // write into the same buffer.
    RowFiller fill(*at.table, buffer_);
    fill.Bind(row);
    // The buffer serves both stops of each route in turn, and each fills fields that the other
    // does not, such as position 9 or 10 and position 27 or 28. Clearing it keeps the values of
    // one stop out of the next. The loop starts at 2, past ObjectID and shape.
    for (int field = 2; field < target_.GetFields()->Count(); ++field) buffer_.Set(field, Variant::Null());
    buffer_.SetShape(shape_of_(row));
    fill.Copy(2, at.name);
    fill.Put(3, route_fill_.Value(name_));
    fill.Put(4, route_->Id32());
    fill.Put(5, sequence);
    fill.Put(6, 0);
    fill.Copy(7, at.status);
    fill.Copy(8, at.curb);
    // The first stop is only departed from and the last only arrived at, so the route's curb
    // approach goes to position 10, the departure, for sequence 1 and to position 9, the arrival,
    // for sequence 2. The other one stays null.
    fill.Put(sequence == 1 ? 10 : 9, route_fill_.Value(at.route_curb));
    // The service values have to be in the buffer before FillStart or FillEnd runs, as both read
    // position 15 back to work out a time, and FillStart also reads 16 and 17.
    fill.Minutes(15, at.attr_time, source_.time_units);
    fill.Meters(16, at.attr_distance, source_.distance_units);
    fill.Costs(17, at.costs);
    if (sequence == 1) {
      FillStart(fill);
    } else {
      FillEnd(fill);
    }
    // Departure takes the offset of the arrival, which FillStart or FillEnd has just put at 24, so
    // this line cannot move above them.
    fill.Put(26, buffer_.Value(24));
    fill.Put(at.is_facility ? 27 : 28, row.Id32());
  }

 private:
  /// The first stop's cumulative costs are its own, and it departs once served after the route's start.
  void FillStart(RowFiller& fill) {
    // Service is already in minutes here. A route that starts at 16:00 UTC with a service of 5
    // arrives at 16:00 and departs at 16:05; if the service is null, it departs at 16:00.
    const Variant service = buffer_.Value(15);
    fill.Put(18, service);
    fill.Put(19, buffer_.Value(16));
    fill.Put(20, buffer_.Value(17));
    fill.Put(23, route_fill_.Value(start_utc_));
    // Calls UtcOffsetMinutes directly and not through Offset, so a route without start times gives
    // an offset of 0 and not null.
    fill.Put(24, UtcOffsetMinutes(route_fill_.Value(start_), route_fill_.Value(start_utc_)));
    fill.Put(25, MovedByMinutes(route_fill_.Value(start_utc_), service, 1));
  }

  /// The last stop's cumulative costs are the route's totals, and it is reached its service before the route's end.
  void FillEnd(RowFiller& fill) {
    // The time is worked backwards from the route's end: with an end at 17:00 UTC and a service of
    // 5, the arrival is 16:55 and the departure 17:00.
    const Variant service = buffer_.Value(15);
    // The totals are read from the route, but land in the stop's row, since route_fill_ was built
    // on the same buffer.
    route_fill_.Minutes(18, total_time_, source_.time_units);
    route_fill_.Meters(19, total_distance_, source_.distance_units);
    route_fill_.Costs(20, totals_);
    fill.Put(23, MovedByMinutes(route_fill_.Value(end_utc_), service, -1));
    fill.Put(24, UtcOffsetMinutes(route_fill_.Value(end_), route_fill_.Value(end_utc_)));
    fill.Put(25, route_fill_.Value(end_utc_));
  }

  const Table& target_;
  Row& buffer_;
  const RouteDataSource& source_;
  ShapeOf shape_of_;
  // Declared before the index members below, which the constructor initializes by calling it.
  // Members are initialized in the order of declaration, so moving it down would use it before it
  // exists.
  RowFiller route_fill_;
  const Row* route_ = nullptr;
  int name_, start_, start_utc_, end_, end_utc_, total_time_, total_distance_;
  std::vector<std::pair<std::wstring, int>> totals_;
};

/// A class of directions as the route data holds it: its shapes in the output coordinate system, and with a StopID
/// when `add_stop_id`.
TableDefinition DirectionClassDefinition(const Table& source, std::wstring_view name,
                                         const Ref<SpatialReference>& output_reference, bool add_stop_id) {
  TableDefinition definition{.name = std::wstring(name)};
  for (Field field : *source.GetFields()) {
    // The loop works on a copy of each field, so the source table keeps its own spatial reference.
    // Without an output reference the definition is taken over unchanged.
    if (field.type == FieldType::kGeometry && output_reference) field.geometry.spatial_reference = output_reference;
    definition.fields.push_back(std::move(field));
  }
  // Added at the end, so that each field of the source keeps its position and CopyDirectionRows
  // can use one index for both tables.
  if (add_stop_id) definition.fields.push_back(Long(L"StopID", L"Stop ID"));
  return definition;
}

/// Copies the rows of a class of directions into `target`, which has its fields in the same places, each with its shape
/// as `shape_of` gives it and then as `adjust` changes it; answers the new ObjectID of each row by its own.
template <class ShapeOf, class Adjust>
std::unordered_map<int64_t, int64_t> CopyDirectionRows(Table& source, Table& target, const ShapeOf& shape_of,
                                                       Adjust&& adjust) {
  std::unordered_map<int64_t, int64_t> ids;
  InsertCursor rows(target);
  Row& buffer = rows.buffer();
  const Fields& fields = *source.GetFields();
  for (const Row& row : source.Search()) {
    for (int field = 0; field < fields.Count(); ++field) {
      // The ObjectID is left out because the insert assigns a new one, and the shape because it
      // may first have to be projected.
      if (field != fields.ShapeIndex() && fields[field].type != FieldType::kOid) buffer.Set(field, row.Value(field));
    }
    if (fields.ShapeIndex() >= 0) buffer.SetShape(shape_of(row));
    // Runs after the plain copy, so that it can overwrite a copied value with one that fits the
    // new database, and before the insert, so that the change is stored.
    adjust(row, buffer);
    const int64_t id = rows.Insert(buffer);
    ids[row.Id()] = id;
  }
  rows.Flush();
  return ids;
}

}  // namespace

void RouteDataWriter::WriteStops(Workspace& output) {
  // A closest-facility analysis has no Stops class to read, so its stops are built from the two
  // ends of each route instead.
  if (source_.kind == RouteDataKind::kClosestFacility) return WriteClosestFacilityStops(output);
  const Ref<Table> source = Source(L"Stops", Presence::kRequired);
  std::vector<Field> fields = StopFields(source);
  const bool route_solve = source_.kind == RouteDataKind::kRoute;
  // Appended last, which puts it at position 27, where the loop fills it for a route analysis
  // only.
  if (route_solve) fields.push_back(Long(L"StopOID", L"Original Stop ObjectID"));
  const Ref<Table> target = output.CreateTable(ClassDefinition(L"Stops", *source, std::move(fields)));
  InsertCursor rows(*target);
  Row& buffer = rows.buffer();
  RowFiller fill(*source, buffer);
  const StopSourceFields from = FindStopSourceFields(fill, source_);
  // A stop that names no route belongs to the only one, when there is only one.
  const std::wstring only_route = route_ids_by_name_.size() == 1 ? route_ids_by_name_.begin()->first : L"";
  for (const Row& row : source->Search()) {
    fill.Bind(row);
    // These stops keep their ObjectID, unlike those of a closest-facility analysis, which are
    // numbered on insert.
    buffer.SetId(row.Id());
    buffer.SetShape(ShapeOf(row));
    fill.Copy(2, from.name);
    std::wstring route = from.route_name < 0 ? L"" : row.Text(from.route_name);
    if (route.empty()) route = only_route;
    // A stop may name a route that RouteInfo does not hold. Its name is still written at 3, but
    // RouteID at 4 becomes null.
    const auto id = route.empty() ? route_ids_by_name_.end() : route_ids_by_name_.find(route);
    fill.Put(3, route.empty() ? Variant::Null() : Variant(route));
    fill.Put(4, id == route_ids_by_name_.end() ? Variant::Null() : Variant(static_cast<int32_t>(id->second)));
    CopyStopValues(fill, from, source_);
    if (route_solve) fill.Copy(27, from.stop_oid);
    // The offsets of both time windows are taken from the arrival offset at 24, so these lines
    // have to follow CopyStopValues, which fills it.
    fill.Put(12, buffer.Value(24));
    fill.Put(14, buffer.Value(24));
    rows.InsertKeepingId(buffer);
  }
  rows.Flush();
}

void RouteDataWriter::WriteClosestFacilityStops(Workspace& output) {
  const Ref<Table> incidents = Source(L"Incidents", Presence::kRequired),
                   facilities = Source(L"Facilities", Presence::kRequired);
  const Ref<Table> routes = Source(L"CFRoutes", Presence::kRequired);
  // The analysis has no stops of its own: the incidents' fields give the domains.
  std::vector<Field> fields = StopFields(incidents);
  fields.push_back(Long(L"FacilityOID", L"Original Facility ObjectID"));
  fields.push_back(Long(L"IncidentOID", L"Original Incident ObjectID"));
  const Ref<Table> target = output.CreateTable(ClassDefinition(L"Stops", *incidents, std::move(fields)));
  InsertCursor rows(*target);
  Row& buffer = rows.buffer();

  // Travel toward facilities starts at an incident and ends at a facility; otherwise the two swap.
  // The flag passed along says whether this end is the facility, hence the negation for the
  // origin.
  const RouteEnd origin = MakeRouteEnd(source_.toward_facilities ? incidents : facilities, !source_.toward_facilities,
                                       *routes, source_, buffer);
  const RouteEnd destination = MakeRouteEnd(source_.toward_facilities ? facilities : incidents,
                                            source_.toward_facilities, *routes, source_, buffer);
  RouteEndStops stops(*routes, *target, buffer, source_, [this](const Row& row) { return ShapeOf(row); });
  for (const Row& route : routes->Search()) {
    stops.Bind(route);
    // Both ends are looked up before either stop is inserted, so a route with an unknown end
    // throws without leaving a single stop behind.
    const Row& from = stops.RowOf(origin);
    const Row& to = stops.RowOf(destination);
    const auto write_stop = [&](const RouteEnd& at, const Row& row, int32_t sequence) {
      stops.Fill(at, row, sequence);
      // The id assigned on insert is kept under the pair of route and original row. The route is
      // part of the key because one facility or incident can appear on several routes, with a
      // separate stop on each.
      const int64_t stop_id = rows.Insert(buffer);
      (at.is_facility ? facility_stop_ids_ : incident_stop_ids_)[{route.Id(), row.Id()}] = stop_id;
    };
    write_stop(origin, from, 1);
    write_stop(destination, to, 2);
  }
  rows.Flush();
}

void RouteDataWriter::WriteBarriers(Workspace& output, std::wstring_view name) {
  const Ref<Table> source = Source(name, Presence::kRequired);
  const bool points = name == L"Barriers";
  // Only point barriers have a status, a curb approach and the full-edge flag, and their cost is
  // an added cost; line and polygon barriers have a scale factor in its place. The list of copied
  // indexes below has to be built in exactly this order.
  std::vector<Field> fields{Text(L"Name", L"Name", 500)};
  if (points) {
    fields.push_back(Long(L"Status", L"Status", DomainOf(source, L"Status")));
    fields.push_back(Long(L"CurbApproach", L"Curb Approach", DomainOf(source, L"CurbApproach")));
  }
  fields.push_back(Long(L"BarrierType", L"Type of Barrier", DomainOf(source, L"BarrierType")));
  if (points) {
    fields.push_back(Long(L"FullEdge", L"Affects Entire Street Segment", DomainOf(source, L"FullEdge")));
    fields.push_back(Double(L"AddedCost", L"Additional Cost"));
  } else {
    fields.push_back(Double(L"ScaleFactor", L"Scale Factor"));
  }
  fields.push_back(Text(L"Costs", L"Costs", kLongText));
  const Ref<Table> target = output.CreateTable(ClassDefinition(name, *source, std::move(fields)));
  InsertCursor rows(*target);
  RowFiller fill(*source, rows.buffer());
  std::vector<int> copied{fill.Find(L"Name")};
  if (points) copied.insert(copied.end(), {fill.Find(L"Status"), fill.Find(L"CurbApproach")});
  copied.push_back(fill.Find(L"BarrierType"));
  if (points) copied.push_back(fill.Find(L"FullEdge"));
  // The impedance attribute's value fills the last plain field, AddedCost for points and
  // ScaleFactor for the others.
  copied.push_back(fill.Find(Prefixed(kAttrPrefix, source_.impedance_attribute)));
  const auto costs = fill.Prefixed(kAttrPrefix, source_.cost_attributes);
  for (const Row& row : source->Search()) {
    fill.Bind(row);
    rows.buffer().SetShape(ShapeOf(row));
    // Entry i goes to position i + 2, and an index of -1 in the list leaves its field null. Points
    // have six entries, filling 2 to 7, with the cost JSON at 8; the other classes have three,
    // filling 2 to 4, with the JSON at 5.
    for (size_t i = 0; i < copied.size(); ++i) fill.Copy(static_cast<int>(i) + 2, copied[i]);
    fill.Costs(static_cast<int>(copied.size()) + 2, costs);
    rows.Insert();
  }
  rows.Flush();
}

std::pair<Ref<Table>, Ref<Table>> RouteDataWriter::EmptyDirectionClasses() const {
  // The engine and its context are needed only when the analysis lacks one of the direction
  // classes, so a source with both classes may leave them unset.
  if (!source_.directions_engine || !source_.directions_context) {
    throw HrException(E_UNEXPECTED, L"No directions engine was given to make the direction classes of the route data.");
  }
  // The engine creates the classes in a temporary memory workspace, so their fields come from the
  // engine itself and need not be listed here. Only the definitions matter, as there are no rows
  // to copy.
  const Ref<Workspace> made = CreateMemoryWorkspace(L"Directions");
  const auto output = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
  Check(source_.directions_engine->CreateDirectionFeatureOutputs(made, L"", L"", source_.directions_context, output));
  return {made->OpenTable(L"DirectionPoints"), made->OpenTable(L"DirectionLines")};
}

void RouteDataWriter::WriteDirections(Workspace& output) {
  Ref<Table> points = Source(L"DirectionPoints", Presence::kOptional),
             lines = Source(L"DirectionLines", Presence::kOptional);
  // Without directions the two classes are there all the same, empty, as readers of route data expect them.
  if (!points || !lines) std::tie(points, lines) = EmptyDirectionClasses();
  const bool closest_facility = source_.kind == RouteDataKind::kClosestFacility;
  // Captured by reference: the copy helper sets it once the target table exists, and the adjusting
  // function for the points reads it afterwards.
  int stop = -1;
  const auto copy = [&](Table& source, std::wstring_view name, auto&& adjust) {
    // The stops that arrivals and departures name, which the analysis's own points give by location only.
    const bool add_stop_id = &source == points.get() && closest_facility && source.FindField(L"StopID") < 0;
    const Ref<Table> target =
        output.CreateTable(DirectionClassDefinition(source, name, source_.output_spatial_reference, add_stop_id));
    // Looked up in the target and not the source, because the field may have just been added. It
    // must be set before the rows are copied.
    if (&source == points.get()) stop = target->FindField(L"StopID");
    return CopyDirectionRows(
        source, *target, [&](const Row& row) { return ShapeOf(row); }, adjust);
  };
  const Fields& point_fields = *points->GetFields();
  const int type = point_fields.Find(L"DirectionPointType");
  const int route = point_fields.Find(L"RouteID"), facility = point_fields.Find(L"FacilityID");
  const int incident = point_fields.Find(L"IncidentID");
  const std::unordered_map<int64_t, int64_t> point_ids =
      copy(*points, L"DirectionPoints", [&](const Row& row, Row& buffer) {
        // Stop ids need replacing only for a closest-facility analysis, whose stops were
        // renumbered. For other kinds the values stand as they were copied.
        if (!closest_facility || type < 0 || stop < 0 || route < 0) return;
        const int32_t kind = row.Int(type, -1);
        if (kind != 50 && kind != 51) return;
        // An arrival or departure names the new Stops row of its facility or incident.
        const auto stop_of = [&](int field, const auto& ids) -> std::optional<int64_t> {
          if (field < 0 || row.IsNull(field)) return std::nullopt;
          const auto found = ids.find(StopKey{row.Int64(route), row.Int64(field)});
          return found == ids.end() ? std::nullopt : std::optional(found->second);
        };
        // The facility is tried first and the incident second. A field that is missing or null, or
        // a pair that is not in the map, counts as no match, and the exception follows only when
        // both fail.
        std::optional<int64_t> id = stop_of(facility, facility_stop_ids_);
        if (!id) id = stop_of(incident, incident_stop_ids_);
        if (!id) {
          throw HrException(E_UNEXPECTED,
                            Format(L"Direction point {} names a stop that the route data lacks.", row.Id()));
        }
        buffer.Set(stop, static_cast<int32_t>(*id));
      });
  // The points have to be copied before the lines, as the map of old to new point ids is complete
  // only then.
  const int point_id = lines->FindField(L"DirectionPointID");
  copy(*lines, L"DirectionLines", [&](const Row& row, Row& buffer) {
    if (point_id < 0 || row.IsNull(point_id)) return;
    // Points got new ObjectIDs on insert, so the copied reference would name the wrong row. If
    // point 7 became 3, a line that refers to 7 now holds 3; a line whose point was not copied
    // gets null.
    const auto found = point_ids.find(row.Int64(point_id));
    buffer.Set(point_id, found == point_ids.end() ? Variant::Null() : Variant(static_cast<int32_t>(found->second)));
  });
}

}  // namespace kovu
