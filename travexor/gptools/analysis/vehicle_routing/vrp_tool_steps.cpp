/*
 * Turns the parameters of a vehicle routing run into solver settings, checks the input tables
 * against limits, and writes directions and route data from the solved context. The functions keep
 * no state between calls: what one step passes to the next lives in the solver, the parameters or
 * the context, so the order of calls matters. Settings go onto the solver first, then the travel
 * mode is built from the solver or applied to it, and the directions settings follow because they
 * read a parameter that the mode may have rewritten. Both output writers start from the fleet's
 * result and reach the driven routes through FleetRouteContext. Problems that a user can mend are
 * mostly thrown as tool errors, while broken expectations about the solver's objects become an
 * HrException.
 */
#include "travexor/gptools/analysis/vehicle_routing/vrp_tool_steps.h"

#include <boost/uuid/uuid_generators.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "platform/cartography/map.h"
#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/geometry/geodesic.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/decode.h"
#include "platform/geoprocessing/list_values.h"
#include "platform/network/network_dataset.h"
#include "platform/store/catalog.h"
#include "platform/store/table.h"
#include "travexor/context/named_set.h"
#include "travexor/gptools/analysis/make_layer/layer_settings.h"
#include "travexor/gptools/framework/layer_directions.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/parameter_checks.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/framework/solver_parameters.h"
#include "travexor/gptools/helpers/extra_input_fields.h"
#include "travexor/gptools/helpers/route_data_files.h"
#include "travexor/gptools/helpers/route_data_writer.h"
#include "travexor/gptools/helpers/solver_keywords.h"
#include "travexor/gptools/helpers/tool_steps.h"
#include "travexor/gptools/helpers/vrp_outputs.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver_kinds/fleet.h"
#include "travexor/interfaces/vrp_result.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/definition/travel_modes.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

// Left out of every input table: the network location and what the solve writes.
constexpr std::wstring_view kNotInputs[] = {L"Status",     L"SourceID",  L"SourceOID",  L"PosAlong",
                                            L"SideOfEdge", L"Locations", L"Description"};
// The numbered time window of a class other than Breaks is given as TimeWindowStart1 and so on.
constexpr std::wstring_view kNumberedWindow[] = {L"TimeWindowStart", L"TimeWindowEnd", L"MaxViolationTime"};

bool Contains(std::span<const std::wstring_view> names, std::wstring_view name) {
  return std::ranges::any_of(names, [&](std::wstring_view listed) { return EqualsNoCase(listed, name); });
}

// An empty parameter returns before `put` is called, so the solver keeps the value it has.
// Otherwise the keyword is turned into its table value, and the HRESULT of `put` goes to
// CheckSetting together with the parameter that caused it.
template <class KeywordTable, class Put>
void ApplyChoice(gp::Parameter& parameter, const KeywordTable& keywords, Put put) {
  if (parameter.IsEmpty()) return;
  CheckSetting(parameter, put(RequireChoice(parameter, keywords)));
}

// Gives the local calendar day as a whole number, with no fraction for the time of day. It stands
// in for the default date when the user gives none. For 1900-01-01 the result is 2, and for
// 2024-01-01 it is 45292.
double TodayAtMidnight() {
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  // The day is taken in the machine's local time zone, so shortly after midnight it can differ
  // from the UTC day. The tm fields count years from 1900 and months from 0, which is why both are
  // shifted below.
  localtime_r(&now, &local);
  // Days since 1899-12-30, the OLE epoch.
  const auto days = std::chrono::sys_days(std::chrono::year_month_day(
      std::chrono::year(local.tm_year + 1900), std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
      std::chrono::day(static_cast<unsigned>(local.tm_mday))));
  const auto epoch = std::chrono::sys_days(std::chrono::year(1899) / 12 / 30);
  return static_cast<double>((days - epoch).count());
}

}  // namespace

// A solver is created just to be asked for its definitions and is let go on return; the returned
// reference keeps the set. A solver that cannot be created and a solver without definitions fail
// alike.
Ref<INamedSet> VrpClassDefinitions() {
  const Ref<IRZSolver> solver = Create<IRZSolver>(CLSID_RZVRPSolver);
  const Ref<INamedSet> definitions = solver ? Get(solver, &IRZSolver::get_ClassDefinitions) : nullptr;
  if (!definitions) throw HrException(E_UNEXPECTED);
  return definitions;
}

IRZClassDefinition& RequireClassDefinition(INamedSet& definitions, std::wstring_view class_name) {
  const Ref<IRZClassDefinition> definition = FindMember<IRZClassDefinition>(&definitions, class_name);
  if (!definition) throw HrException(E_UNEXPECTED);
  // The set holds it for as long as the caller holds the set.
  return *definition;
}

// Collects the class's own fields that pass the filter, then appends the extra script fields,
// which are not filtered. The order of the result is therefore the order of the class's fields
// followed by the extras.
std::vector<Field> BuildInputSchemaFields(IRZClassDefinition& definition) {
  const Ref<Fields> fields = Get(definition, &IRZClassDefinition::get_Fields);
  if (!fields) throw HrException(E_UNEXPECTED);
  const std::wstring name = Get(definition, &IRZClassDefinition::get_Name);
  const bool barriers = EqualsNoCase(name, L"Barriers"), breaks = EqualsNoCase(name, L"Breaks");
  std::vector<Field> made;
  for (const Field& field : *fields) {
    // Some names are dropped by class: FullEdge goes for Barriers alone, and the plain time window
    // fields go for every class but Breaks. So TimeWindowStart is left out for Orders and kept for
    // Breaks. Any name that GetVRPArrayFieldIndex recognizes, with an index of 0 or more, is
    // dropped for all classes.
    if (Contains(kNotInputs, field.name) || (barriers && EqualsNoCase(field.name, L"FullEdge")) ||
        GetVRPArrayFieldIndex(field.name) >= 0 || (!breaks && Contains(kNumberedWindow, field.name)))
      continue;
    int32_t usage = 0;
    // The usage is a set of flags, so a field that is both input and output still counts as input.
    // A field whose usage cannot be read is left out instead of ending the build.
    if (Failed(definition.get_FieldType(field.name, &usage)) || (usage & FieldUsage::kInput) == 0) continue;
    made.push_back(field);
  }
  for (Field& field : GetVRPSchema1ExtraInputFields(name, ExtraFieldsFor::kScript)) made.push_back(std::move(field));
  // This runs after both sources of fields are joined, so a geometry field among the extras would
  // get the same coordinate system as the class's own.
  for (Field& field : made) {
    if (field.type == FieldType::kGeometry) field.geometry.spatial_reference = SpatialReference::Wgs84();
  }
  return made;
}

// The memory workspace and its one table both carry the class's name, and the table starts without
// rows, so the value shows a user which fields can be filled in.
Ref<gp::Value> CreateEmptyRecordSetFromClass(IRZClassDefinition& definition) {
  const std::wstring name = Get(definition, &IRZClassDefinition::get_Name);
  const Ref<Table> table = CreateMemoryWorkspace(name)->CreateTable({name, BuildInputSchemaFields(definition)});
  const auto value = Make<gp::RecordSetValue>();
  value->SetTable(table);
  return value;
}

// A record set that already holds a table gives that table directly. Anything else, including a
// record set without a table, is decoded as a table view, and a value that yields no view is
// reported with its text.
Ref<Table> GetRecordSetParameter(const gp::Parameter& parameter, gp::Environment& environment) {
  if (parameter.IsEmpty()) return nullptr;
  if (const auto records = As<gp::RecordSetValue>(parameter.value); records && records->GetTable())
    return records->GetTable();
  const gp::TableView view = gp::DecodeTableView(*parameter.value, environment);
  if (!view) throw gp::ToolError(msg::kCannotOpen, parameter.Text());
  return view.table;
}

Units GetDistanceUnitsFromName(std::wstring_view name) {
  return FindKeywordValue(kDistanceUnitKeywords, name).value_or(Units::kUnknown);
}

Units GetNetworkAttributeUnits(const NetworkSchema& network, std::wstring_view name) {
  for (const NetworkAttribute& attribute : network.attributes) {
    if (EqualsNoCase(attribute.name, name)) return attribute.units;
  }
  return Units::kUnknown;
}

// An empty name passes, since the attribute may be left to the solver: BuildCustomTravelMode then
// keeps the one already in use. A name that exists in the network but belongs to another measure
// is refused just like an unknown one.
void CheckAttributeName(const gp::Parameter& parameter, const NetworkSchema& network, Measure measure) {
  const std::wstring name = parameter.Text();
  if (name.empty()) return;
  const std::vector<std::wstring> names = ListNetworkAttributeNames(network, AttributeUsage::kCost, measure);
  if (std::ranges::none_of(names, [&](const std::wstring& listed) { return EqualsNoCase(listed, name); }))
    throw gp::ToolError(msg::kValueNotInNetwork, name);
}

// Settings shared with other solvers go through ApplySolverParameters first; the rest are put one
// by one through the solver's own interfaces. The first refusal throws, and settings made before
// it stay on the solver, so a solver that was refused a value is only partly set up.
void ApplyVRPSolverSettings(gp::Parameters& parameters, IRZSolver& solver, const NetworkDescription& network,
                            IRZContext* context, Messages& messages) {
  SolverParameters shared{.impedance = parameters.Find(L"time_attribute"),
                          .u_turn_policy = parameters.Find(L"uturn_policy"),
                          .restrictions = parameters.Find(L"restrictions"),
                          .check_restrictions = true,
                          .use_hierarchy = parameters.Find(L"use_hierarchy_in_analysis"),
                          .ignore_invalid_locations = parameters.Find(L"ignore_invalid_order_locations")};
  const HRESULT applied = ApplySolverParameters(shared, solver, &network, context, &messages);
  // The same message as the one already reported, with its reason, so that it is told once.
  if (Failed(applied)) throw gp::ToolError(WithReason(gp::Error(msg::kSolverSettingRefused), applied), applied);
  // The distance is accumulated, so that the routes have their lengths.
  const std::wstring distance = parameters[L"distance_attribute"].Text();
  if (!distance.empty()) {
    CheckSetting(parameters[L"distance_attribute"], Require<IRZSolverDefinition>(&solver)->put_AccumulateAttributeNames(
                                                        Make<StringArray>(std::vector<std::wstring>{distance})));
  }
  const auto vehicle_routing = Require<IRZVRPSolver>(&solver);
  ApplyChoice(parameters[L"time_units"], kTimeUnitKeywords,
              [&](Units units) { return vehicle_routing->put_TimeFieldUnits(units); });
  ApplyChoice(parameters[L"distance_units"], kDistanceUnitKeywords,
              [&](Units units) { return vehicle_routing->put_DistanceFieldUnits(units); });
  gp::Parameter& date = parameters[L"default_date"];
  // With no date given, times of day are tied to today. A given date is passed on as its OLE day
  // number, the same scale that TodayAtMidnight uses.
  if (date.IsEmpty()) {
    Check(vehicle_routing->put_DefaultDate(TodayAtMidnight()));
  } else if (const std::optional<OleDate> day = date.Date()) {
    CheckSetting(date, vehicle_routing->put_DefaultDate(day->days));
  }
  ApplyChoice(parameters[L"time_window_factor"], kPenaltyFactorKeywords,
              [&](double factor) { return vehicle_routing->put_TimeWindowViolationPenaltyFactor(factor); });
  ApplyChoice(parameters[L"excess_transit_factor"], kPenaltyFactorKeywords,
              [&](double factor) { return vehicle_routing->put_ExcessTransitTimePenaltyFactor(factor); });
  gp::Parameter& zone = parameters[L"time_zone_usage_for_time_fields"];
  // The solver takes a yes or no for UTC, so the two keywords map to a bool: UTC gives true and
  // GEO_LOCAL gives false. An empty parameter leaves the solver's own choice.
  static constexpr Keyword<bool> kZones[] = {{L"UTC", true}, {L"GEO_LOCAL", false}};
  ApplyChoice(zone, kZones, [&](bool utc) {
    return Require<IRZTimeAwareSolverSettings>(&solver)->put_InputDateTimeFieldsAreUTC(utc);
  });
}

// The mode is read back from the solver, so settings applied before this call are part of it and
// later ones are not. The solver itself is not changed here.
Ref<TravelMode> BuildCustomTravelMode(IRZSolver& solver, const gp::Parameters& parameters,
                                      const NetworkDescription& network) {
  const Ref<TravelMode> made = CreateTravelModeFromSolverSettings(solver, network);
  // The settings are edited as a copy and wrapped in a new mode at the end, so the mode read from
  // the solver stays as it was.
  TravelModeSettings settings = made->settings();
  settings.name = L"CUSTOM";
  // Without names of their own, time and distance are those that the solver already uses.
  if (const std::wstring time = parameters[L"time_attribute"].Text(); !time.empty()) settings.time_attribute = time;
  if (const std::wstring distance = parameters[L"distance_attribute"].Text(); !distance.empty())
    settings.distance_attribute = distance;
  // A mode that has no simplification tolerance gets 10 meters. Value and unit are set together,
  // as a number with another unit left beside it would mean a different length.
  if (settings.simplification_tolerance.IsNull()) {
    settings.simplification_tolerance = 10.0;
    settings.simplification_units = Units::kMeters;
  }
  return Make<TravelMode>(std::move(settings));
}

// A named mode is looked up, checked to be time based, rid of restrictions that the network does
// not define, and then applied. All checks come before ApplyTravelMode, so a mode that fails them
// leaves the solver untouched.
Ref<TravelMode> ChooseTravelMode(gp::Parameters& parameters, IRZSolver& solver, const NetworkDescription& network,
                                 IRZContext* context, Messages& messages) {
  gp::Parameter& parameter = parameters[L"travel_mode"];
  const std::wstring text = parameter.Text();
  // No text and "CUSTOM" in any case mean the same. This path applies nothing to the solver and
  // leaves time_attribute alone, since the mode merely describes what is already set.
  if (text.empty() || EqualsNoCase(text, L"CUSTOM")) return BuildCustomTravelMode(solver, parameters, network);

  Ref<TravelMode> mode = FindTravelModeByName(*parameter.value, &network, ModeKinds::kAny);
  if (!mode) {
    // The error lists what could have been chosen, limited to time based modes, so that the user
    // is not offered a name that the next check would refuse.
    const TravelModeChoices choices = ListTravelModeNames(network, {.add_custom = true, .time_based_only = true});
    throw gp::ToolError(msg::kTravelModeUnknown, text, Join(choices.names, L" | "));
  }
  const std::vector<std::wstring> time_attributes =
      ListNetworkAttributeNames(network, AttributeUsage::kCost, Measure::kTime);
  // The mode's impedance must be among the network's time costs. A mode that minimizes a length,
  // for instance, is found by name above but stops here.
  if (std::ranges::none_of(time_attributes, [&](const std::wstring& name) {
        return EqualsNoCase(name, mode->settings().impedance_attribute);
      }))
    throw gp::ToolError(msg::kTravelModeNotTimeBased);
  // Restrictions are removed from a copy, and a new mode is made only when something was dropped.
  // If the mode names restrictions A and B and the network defines A alone, a message is added and
  // the new mode carries just A.
  TravelModeSettings settings = mode->settings();
  if (const GPMessage dropped = RemoveUndefinedRestrictionNames(settings.restrictions, network);
      !dropped.text.empty()) {
    messages.Add(dropped);
    mode = Make<TravelMode>(settings);
  }
  const auto applier = Require<IRZSolverTravelModeDefinition>(&solver);
  if (const HRESULT applied = applier->ApplyTravelMode(context, mode); Failed(applied))
    throw gp::ToolError(WithReason(gp::Error(msg::kSolverSettingRefused), applied), applied);
  // Written once the solver has accepted the mode. ApplyDirectionsSettings reads time_attribute,
  // so it has to run after this for directions to report time by the mode's attribute and not by
  // the one first given.
  if (!settings.time_attribute.empty()) parameters[L"time_attribute"].SetText(settings.time_attribute);
  return mode;
}

// A solver without the directions interface is left as it is. Otherwise directions are enabled,
// which WriteRouteDataOutput later checks, and each parameter that is empty leaves the solver's
// present value.
void ApplyDirectionsSettings(const gp::Parameters& parameters, IRZSolver& solver,
                             const SpatialReference* output_reference) {
  const auto directions = As<IRZSolverDirectionsDefinition>(&solver);
  if (!directions) return;
  // Directions speak the larger units only.
  static constexpr Keyword<Units> kLengthUnits[] = {
      {L"Feet", Units::kFeet},     {L"Yards", Units::kYards},
      {L"Miles", Units::kMiles},   {L"NauticalMiles", Units::kNauticalMiles},
      {L"Meters", Units::kMeters}, {L"Kilometers", Units::kKilometers}};
  Check(directions->put_DirectionsEnabled(true));
  if (const std::wstring units = parameters[L"distance_units"].Text(); !units.empty()) {
    // A unit outside these six is refused instead of being replaced by a near one: "Inches", for
    // example, finds no entry and ends in the error below.
    const std::optional<Units> length = FindKeywordValue(kLengthUnits, units);
    if (!length) throw gp::ToolError(gp::Error(msg::kSolverSettingRefused), E_FAIL);
    Check(directions->put_DirectionsLengthUnits(*length));
  }
  if (const std::wstring time = CleanListEntry(parameters[L"time_attribute"].Text()); !time.empty())
    Check(directions->put_DirectionsTimeAttributeName(time));
  if (const std::wstring language = parameters[L"directions_language"].Text(); !language.empty())
    Check(directions->put_DirectionsLanguage(language));
  if (const std::wstring style = parameters[L"directions_style_name"].Text(); !style.empty())
    Check(directions->put_DirectionsStyle(style));
  // The setter takes a pointer to non-const, hence the cast. Without an output reference the
  // solver keeps its own.
  if (output_reference)
    Check(directions->putref_DirectionsOutputSpatialReference(const_cast<SpatialReference*>(output_reference)));
}

void ApplyLocatorWhereClauses(const gp::Parameter& clauses, IGPRZSolver& script) {
  const auto table = As<gp::ValueTable>(clauses.value);
  // Without rows every source keeps its agent: an empty table asks for no change.
  if (!table || table->rows.empty()) return;
  // A refusal is reported with the text of the whole table and the reason from the solver, as the
  // call takes all rows at once and does not say here which row failed.
  if (const HRESULT applied = script.put_SearchQuery(table); Failed(applied))
    throw gp::ToolError(WithReason(gp::Error(msg::kValueNotInNetwork, clauses.Text()), applied), applied);
}

// The check is skipped when the table lacks either field. A route without a count passes, and so
// does one exactly at the limit: with a limit of 200, a count of 200 passes and 201 throws.
void CheckRouteMaxOrderCount(Table& routes, int32_t limit) {
  const int count = routes.FindField(L"MaxOrderCount"), name = routes.FindField(L"Name");
  if (count < 0 || name < 0) return;
  for (Row& route : routes.Search()) {
    if (route.IsNull(count) || route.Int(count) <= limit) continue;
    // Name and count are joined into a single message argument, such as "'Truck 1', 201,", and the
    // limit follows as the second.
    throw gp::ToolError(msg::kRouteMaxOrderCountTooHigh, Format(L"'{}', {},", route.Text(name), route.Int(count)),
                        std::to_wstring(limit));
  }
}

// Applies the limit twice: first to the number of barriers with a shape, then to the sum of
// network features they intersect. Both stop at the first excess, so a large input is not counted
// to its end.
void CheckFeaturesIntersectingBarriers(Table* barriers, NetworkDataset& network, std::wstring_view class_name,
                                       int32_t limit) {
  // The largest int32_t means that there is no limit, and it returns before any table is read.
  if (!barriers || limit == std::numeric_limits<int32_t>::max()) return;
  const auto exceeded = [&] {
    return gp::ToolError(msg::kBarrierFeatureLimitExceeded, class_name, std::to_wstring(limit));
  };
  std::vector<Ref<Geometry>> shapes;
  for (Row& barrier : barriers->Search()) {
    // Barriers without a shape are passed over and do not count. The shapes are kept because every
    // searched source below is tested against all of them.
    if (const Ref<Geometry> shape = barrier.ShapeCopy()) shapes.push_back(shape);
    if (static_cast<int64_t>(shapes.size()) > limit) throw exceeded();
  }
  if (shapes.empty()) return;
  // The sum is 64 bits wide, so adding a large count to one just under the limit cannot wrap
  // around before the comparison.
  int64_t crossed = 0;
  // A source that locators do not search never counts.
  for (const NetworkSource& source : network.schema().sources) {
    if (!source.IsSearchedByDefault()) continue;
    const Ref<Table> edges = network.SourceTable(source.id);
    for (const Ref<Geometry>& shape : shapes) {
      // Counts add up over barriers and sources, so a feature that two barriers cross counts
      // twice. With a limit of 2000, one barrier crossing 1500 features and another crossing 600
      // give 2100, and the second one throws.
      crossed += edges->RowCount({.shape = shape, .relation = SpatialRelation::kIntersects});
      if (crossed > limit) throw exceeded();
    }
  }
}

// A table without the field, and a row whose type is null, pass. The first row of type 1 ends the
// check.
void CheckLineBarrierTypes(Table& line_barriers) {
  const int type = line_barriers.FindField(L"BarrierType");
  if (type < 0) return;
  for (Row& barrier : line_barriers.Search()) {
    if (!barrier.IsNull(type) && barrier.Int(type) == 1) throw gp::ToolError(msg::kLineBarrierTypeRestriction);
  }
}

// The Status field must exist: a table without it fails, since treating it as wholly located or
// wholly unlocated would be a guess.
int32_t RemoveUnlocatedRows(Table& table) {
  const int status = table.FindField(L"Status");
  if (status < 0) throw HrException(E_UNEXPECTED);
  int32_t deleted = 0;
  for (Row& row : table.Update()) {
    // Status 0 is kept and everything else goes, with -1 read where there is no status. Rows with
    // 0, 1, null and 0 leave two rows and return 2.
    if (row.Int(status, -1) == 0) continue;
    row.Delete();
    ++deleted;
  }
  return deleted;
}

// Distance is measured between the corners of the extents of Orders and Depots, not between single
// stops. That compares at most four points, however many rows there are.
bool ForceHierarchyBeyondDistance(IRZSolver& solver, INamedSet& classes, double distance, Units units) {
  std::vector<Vertex> points;
  Ref<SpatialReference> reference;
  for (const wchar_t* name : {L"Orders", L"Depots"}) {
    const Ref<Table> table = FindMember<Table>(&classes, name);
    if (!table) continue;
    // The reference of the last table found is used for all corners, so both tables must be in the
    // same coordinate system.
    reference = table->GetSpatialReference();
    const Envelope extent = table->Extent();
    // An extent whose minimum exceeds its maximum is that of a table without shapes, and its
    // corners would distort the result.
    if (extent.xmin > extent.xmax) continue;
    points.push_back({extent.xmin, extent.ymin});
    points.push_back({extent.xmax, extent.ymax});
  }
  if (points.size() < 2 || !reference) return false;
  double farthest = 0;
  for (const Vertex& a : points) {
    for (const Vertex& b : points) farthest = std::max(farthest, GeodesicDistance(a, b, *reference));
  }
  // Both sides are compared in meters. A distance of 50 miles becomes about 80467, and a distance
  // without a known unit is taken as meters. Exactly at the limit nothing is forced.
  const double limit = ConvertUnits(distance, units == Units::kUnknown ? Units::kMeters : units, Units::kMeters);
  if (farthest <= limit) return false;
  const auto definition = Require<IRZSolverDefinition>(&solver);
  // A hierarchy that is already on returns false, because the result tells the caller whether this
  // call changed the solver.
  if (Get(definition, &IRZSolverDefinition::get_UseHierarchy)) return false;
  Check(definition->put_UseHierarchy(true));
  return true;
}

std::wstring RemoveDashes(std::wstring_view text) {
  std::wstring kept;
  std::ranges::copy_if(text, std::back_inserter(kept), [](wchar_t c) { return c != L'-'; });
  return kept;
}

std::wstring MakeDefaultRouteDataPath(const NetworkDescription* network, gp::Environment& environment) {
  if (!network) return {};
  // The folder is settled in order: the scratch workspace, then the project's folder, then an
  // empty path, which WriteRouteDataOutput refuses with a message.
  std::wstring folder = environment.Setting(gp::kScratchWorkspaceSetting);
  // Without a scratch workspace, the project's folder is the scratch space.
  if (folder.empty()) folder = PathText(environment.GetMap().ProjectFolder());
  if (folder.empty()) return {};
  // A database is a folder of its own; the archive goes beside it, also where the setting ends in a separator or
  // names a dataset within the database. A folder that only has ".lms" within its name is no database.
  if (ToUpper(folder).find(L".LMS") != std::wstring::npos) {
    std::filesystem::path place = ToPath(folder).lexically_normal();
    if (!place.has_filename()) place = place.parent_path();
    // Walks up from the innermost name to the first one that ends in ".lms" and takes the folder
    // around it. For "/data/work.lms/Fleet" the name Fleet does not match, work.lms does, and the
    // folder becomes "/data". For "/data/my.lms_old" nothing matches, the walk ends at the root,
    // and the folder stays.
    for (std::filesystem::path within = place; within.has_filename(); within = within.parent_path()) {
      if (EndsWithNoCase(PathText(within.filename()), L".lms")) {
        folder = PathText(within.parent_path());
        break;
      }
    }
  }
  // A fresh random UUID keeps runs from meeting at one path, which matters because an existing
  // archive is an error unless overwriting is allowed. Its 36 characters lose four dashes and
  // leave 32 digits.
  const std::string uuid = boost::uuids::to_string(boost::uuids::random_generator()());
  const std::wstring unique = RemoveDashes(FromUtf8(uuid)) + L"_" + std::to_wstring(network->build_time);
  return PathText(ToPath(folder) / ToPath(L"_lqs_rd" + unique + L".zip"));
}

// Two failures are told apart: a result that is not a fleet's has no text of its own, while a
// fleet without driven routes gets a sentence meant for the user.
Ref<IRZContext> FleetRouteContext(IRZContext& context) {
  const auto fleet = As<IRZVRPResult>(Get(context, &IRZContext::get_Result));
  if (!fleet) throw HrException(E_UNEXPECTED);
  const Ref<IRZContext> routes = Get(fleet, &IRZVRPResult::get_InternalRouteContext);
  if (!routes)
    throw HrException(E_UNEXPECTED, L"No route serves an order, so the fleet has no routes to describe or to save.");
  return routes;
}

namespace {

// Turns a failed description into an exception with the failure's text, so that
// WriteRouteDataOutput stops before it starts on the archive.
void Describe(IRZDirectionsEngine& engine, IRZContext& routes, IRZDirectionsOutput& output, TrackCancel* cancel,
              Messages& messages) {
  const HRESULT described = engine.GenerateContextDirections(nullptr, &routes, cancel, &output, &messages);
  if (Failed(described)) throw HrException(described, ErrorDescription(described));
}

}  // namespace

void WriteDirectionsOutput(std::wstring_view path, IRZContext& context, const SpatialReference* output_reference,
                           IRZDirectionsEngine& engine, bool generate, gp::Execution& run) {
  // The routes are fetched only when directions are to be generated. Without that, the output can
  // be written for a solve that has no routes, where FleetRouteContext would throw.
  const Ref<IRZContext> routes = generate ? FleetRouteContext(context) : nullptr;
  WriteDirectionsText(path, output_reference, routes.get(), engine, &run.track_cancel, run.messages);
}

// Gathers everything the writer needs into one RouteDataSource, then writes the archive last.
// Directions are described beforehand, as the writer finds their tables through find_class.
void WriteRouteDataOutput(std::wstring_view path, IRZContext& context, const TravelMode& mode,
                          const NetworkDescription& network, Ref<SpatialReference> output_reference,
                          IRZDirectionsEngine& engine, const gp::Environment& environment, TrackCancel* cancel,
                          Messages& messages) {
  if (path.empty())
    throw HrException(E_UNEXPECTED, L"No file was given for the route data, and there is no scratch folder for one.");
  const std::filesystem::path archive = ToPath(path);
  if (std::filesystem::exists(archive)) {
    if (!environment.overwrite_outputs) throw gp::ToolError(msg::kOutputExists, path);
    std::filesystem::remove(archive);
  }
  const Ref<IRZContext> routes = FleetRouteContext(context);

  RouteDataSource source{.kind = RouteDataKind::kFleet};
  source.travel_mode_json = mode.settings().ToJson().ToString();
  SetTravelModeAttributes(source, mode.settings(), network);
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  if (solver) SetAccumulatedAttributes(source, *solver);
  // The directions of the routes, described anew for the route data in the output's coordinate system.
  const auto directions = As<IRZSolverDirectionsDefinition>(solver);
  // Made even when directions are off, because find_class looks here first; with nothing in it,
  // each lookup falls through to the contexts.
  const Ref<Workspace> described = CreateMemoryWorkspace(L"Directions");
  if (directions && Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsEnabled)) {
    const auto output = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
    // The output feature classes must exist before Describe runs, since it fills the output object
    // that this call prepares.
    Check(engine.CreateDirectionFeatureOutputs(described, L"", L"", routes, output));
    Describe(engine, *routes, *output, cancel, messages);
    source.directions_language = Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsLanguage);
    source.directions_style = Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsStyle);
    source.directions_length_units = Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsLengthUnits);
  }
  source.directions_engine = &engine;
  source.directions_context = routes;
  // The barriers are the fleet's own: the route solve that drew its paths shared them and holds none.
  source.find_class = [routes, described, fleet = Ref<IRZContext>(&context)](std::wstring_view name) -> Ref<Table> {
    if (described->Contains(name)) return described->OpenTable(name);
    return FindMember<Table>(Get(IsBarrierClassName(name) ? fleet : routes, &IRZContext::get_Classes), name);
  };
  source.input_times_are_utc = TimeWindowsAreUtc(*routes);
  source.output_spatial_reference = std::move(output_reference);
  // The source is moved into the writer and must not be used after this line. The engine is held
  // by address, so it has to outlive the writer.
  RouteDataWriter writer(std::move(source));
  WriteRouteDataArchive(archive, [&](Workspace& output) { writer.Write(output); });
}

}  // namespace kovu
