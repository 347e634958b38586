/*
 * Gathers the settings of a solved analysis into one struct by asking the context, its solver, its
 * classes and its network in turn. The schema reading stops after the solver's directions
 * settings, the classes and the spatial references; the full reading starts with the same steps
 * and goes on to attributes, style, language and times. Each helper fills part of the shared
 * struct and relies on what earlier ones put there. Missing essentials are thrown, while an
 * unknown style or language is noted in the issues and the reading goes on.
 */
#include "travexor/directions/data/route_context.h"

#include <algorithm>
#include <cmath>

#include "platform/framework/arrays.h"
#include "platform/framework/time_zone.h"
#include "travexor/context/named_set.h"
#include "travexor/directions/data/resource_loading.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/solver_kinds/output_lines.h"
#include "travexor/schema/class_names.h"

namespace kovu::DirectionsX {
namespace {

// One row of the table that turns a style name into generation flags, name limits and the two
// heading distances in meters.
struct Style {
  std::wstring_view name;
  flag_set<generation_flag> flags;
  bool is_terse;  ///< One name of each kind, and no alternate names.
  double near_reach;
  double far_reach;
};

constexpr Style kStyles[] = {
    {kDesktopDirectionsStyle, {generation_flag::voice, generation_flag::double_turns}, false, 5, 10},
    {kNavigationDirectionsStyle, {generation_flag::voice, generation_flag::highway_stay_is_maneuver}, true, 5, 10},
    {kCampusDirectionsStyle, {generation_flag::voice}, false, 1, 2},
};

// Passes the object through, or throws E_UNEXPECTED naming what is missing, so a required object
// can be checked within an expression.
template <class T>
Ref<T> Present(Ref<T> object, std::wstring_view what) {
  if (!object) throw HrException(E_UNEXPECTED, Format(L"Directions need {}.", what));
  return object;
}

// A name that is not in the set gives null, which callers accept as a class the analysis lacks. An
// item that is there but is not a table throws.
Ref<Table> FindAnalysisClass(INamedSet& classes, std::wstring_view name) {
  const Ref<IUnknown> item = Get(classes, &INamedSet::get_ItemByName, name);
  return item ? Present(As<Table>(item), L"analysis classes that are tables") : nullptr;
}

void ReadSolver(DirectionsRouteContext& read) {
  read.solver = Get(read.context, &IRZContext::get_Solver);
  read.routes = RouteFamilyOf(read.solver);
  const bool has_routes = read.routes != RouteFamily::kNone;
  using Definition = IRZSolverDirectionsDefinition;
  // A solver outside the known route families is treated like one without the directions
  // interface: both fail here, before any setting is read.
  const auto definition = Present(has_routes ? As<Definition>(read.solver) : nullptr, L"a solver that finds routes");
  read.directions_enabled = Get(definition, &Definition::get_DirectionsEnabled);
  read.length_units = Get(definition, &Definition::get_DirectionsLengthUnits);
  read.time_attribute = Get(definition, &Definition::get_DirectionsTimeAttributeName);
  read.length_attribute = Get(definition, &Definition::get_DirectionsLengthAttributeName);
  read.style = Get(definition, &Definition::get_DirectionsStyle);
  read.language = Get(definition, &Definition::get_DirectionsLanguage);
  Check(definition->get_DirectionsOutputType(&read.output_type));
  read.output_spatial_reference = Get(definition, &Definition::get_DirectionsOutputSpatialReference);
}

// Needs the solver and route family from ReadSolver. A fleet keeps its routes in a context inside
// its result, so without a result, or without that inner context, class_context stays null and so
// do all the classes.
void ReadClasses(DirectionsRouteContext& read) {
  if (read.IsVehicleRouting()) {
    read.vrp_result = As<IRZVRPResult>(Get(read.context, &IRZContext::get_Result));
    if (read.vrp_result) read.class_context = Get(read.vrp_result, &IRZVRPResult::get_InternalRouteContext);
  } else {
    read.class_context = read.context;
  }
  if (!read.class_context) return;

  const Ref<INamedSet> classes = Present(Get(read.class_context, &IRZContext::get_Classes), L"analysis classes");
  if (read.IsClosestFacility()) {
    read.incidents_class = FindAnalysisClass(*classes, kIncidentsClass);
    read.facilities_class = FindAnalysisClass(*classes, kFacilitiesClass);
    read.routes_class = FindAnalysisClass(*classes, kCFRoutesClass);
    // Decides later which of the two classes is the start of a route and which is the end.
    read.travel_direction =
        Get(Require<IRZClosestFacilitySolver>(read.solver), &IRZClosestFacilitySolver::get_TravelDirection);
  } else {
    read.stops_class = FindAnalysisClass(*classes, kStopsClass);
    read.routes_class = FindAnalysisClass(*classes, kRoutesClass);
  }
}

// Needs the network, whose schema tells which of the solver's names are restrictions and whose
// values tell how strongly each one applies.
void ReadTravelAttributes(DirectionsRouteContext& read) {
  const auto definition = Present(As<IRZSolverDefinition>(read.solver), L"the solver's settings");
  read.impedance_attribute = Get(definition, &IRZSolverDefinition::get_ImpedanceAttributeName);
  if (const Ref<StringArray> names = Get(definition, &IRZSolverDefinition::get_RestrictionAttributeNames)) {
    read.restriction_names = names->Items();
  }
  for (const std::wstring& name : read.restriction_names) {
    const NetworkAttribute& attribute = read.network->schema().Attribute(name);
    if (attribute.usage != AttributeUsage::kRestriction) continue;
    const double usage = read.network->values().RestrictionUsage(attribute.id);
    // A usage at or below kProhibited is no mere preference, so it stays in restriction_names but
    // not in the soft lists.
    if (usage <= kProhibited) continue;
    // Both lists grow together, so one index means the same restriction in each.
    read.soft_restriction_names.push_back(name);
    read.soft_restriction_usages.push_back(usage);
  }
}

// Fills only names that the solver left empty. They stay empty if the network has no directions
// settings, and the impedance attribute gets no default.
void TakeNetworkDefaults(DirectionsRouteContext& read) {
  const std::optional<NetworkDirections>& directions = read.network->schema().directions;
  if (!directions) return;
  if (read.time_attribute.empty()) read.time_attribute = directions->time_attribute;
  if (read.length_attribute.empty()) read.length_attribute = directions->length_attribute;
}

void ApplyStyle(DirectionsRouteContext& read) {
  if (read.style.empty()) read.style = kDesktopDirectionsStyle;
  const auto style = std::ranges::find(kStyles, read.style, &Style::name);
  // An unknown style is reported, not thrown: the settings keep their defaults and both reaches
  // stay 0.
  if (style == std::end(kStyles)) return read.issues.AddError(error_code::style_not_found);

  generation_settings& settings = read.settings;
  // Replaces the whole set, so flags that depend on the run have to be added after this, as
  // SetRunFlags does.
  settings.flags = style->flags;
  if (style->is_terse) {
    settings.include_alternate_names = false;
    settings.max_intersecting_names = settings.max_branch_names = settings.max_toward_names = 1;
  }
  read.near_reach = style->near_reach;
  read.far_reach = style->far_reach;
}

// Tries the requested language and then that of the interface, and throws if neither has texts.
// Afterwards read.language holds the one that was matched.
void MatchLanguage(const directions_resources& resources, DirectionsRouteContext& read) {
  // Reads read.language afresh at each call, so the second try sees the replaced value. A language
  // of 0 means that nothing matched.
  const auto match = [&] {
    read.settings.name_language = resources.FindBestLanguageMatch(ParseLanguageTag(read.language));
    return read.settings.name_language.language != 0;
  };
  if (match()) return;
  const std::wstring requested = std::exchange(read.language, InterfaceLanguage());
  if (!match()) throw HrException(E_UNEXPECTED, L"There are no directions texts in the language of the interface.");
  // An empty request falls back to the interface language without a warning, since nobody asked
  // for another.
  if (!requested.empty()) read.issues.AddWarning(error_code::language_not_found, requested);
}

/// A time of day falls on today, in UTC, and a weekday (1 for Sunday to 7) on the next such day from today on.
double CalendarTime(double time) {
  // Anything below 0 or from 8 up is taken as a full date and returned unchanged.
  if (time < 0 || time >= 8) return time;
  const OleDate today{std::floor(UtcNow().days)};
  if (time < 1) return today.days + time;
  const int weekday = today.DayOfWeek() + 1;
  // If today is a Wednesday, weekday 4, then 2.5 gives today + 2.5 - 4 + 7, which is noon on
  // Monday, five days on. 4.25 gives today + 0.25, so today's own weekday stays on today even when
  // that hour has passed.
  return today.days + time - weekday + (time < weekday ? 7 : 0);
}

void ReadTimeOfDay(DirectionsRouteContext& read) {
  if (!read.class_context) return;
  // Asks the solver of class_context and not read.solver, as a fleet's routes belong to the inner
  // context.
  const auto times = As<IRZTimeAwareSolverSettings>(Get(read.class_context, &IRZContext::get_Solver));
  TimeOfDayUsage usage = TimeOfDayUsage::kNotUsed;
  // A solver that knows no times, or fails to tell their usage, counts as one that uses none, and
  // the time settings keep their defaults.
  if (!times || Failed(times->get_TimeOfDayUsage(&usage)) || usage == TimeOfDayUsage::kNotUsed) return;
  if (usage != TimeOfDayUsage::kStartTime && usage != TimeOfDayUsage::kEndTime) throw HrException(E_UNEXPECTED);

  (usage == TimeOfDayUsage::kStartTime ? read.settings.start_time : read.settings.end_time) =
      CalendarTime(Get(times, &IRZTimeAwareSolverSettings::get_TimeOfDay));
  read.settings.times_are_utc = Get(times, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC);
  times->get_InputDateTimeFieldsAreUTC(&read.input_times_are_utc);
}

// False also for a solver that has no setting for output lines.
bool WritesMeasuredLines(const DirectionsRouteContext& read) {
  const auto lines = As<IRZSolverOutputLines>(read.solver);
  return lines && read.routes != RouteFamily::kNone &&
         Get(lines, &IRZSolverOutputLines::get_OutputLines) == OutputLineType::kTrueShapeWithMeasure;
}

// Has to run after ApplyStyle, which overwrites the flags, and after the network is read.
void SetRunFlags(DirectionsRouteContext& read) {
  flag_set<generation_flag>& flags = read.settings.flags;
  const std::optional<NetworkDirections>& directions = read.network->schema().directions;
  flags.set(generation_flag::fill_levels);
  flags.set(generation_flag::names_by_language, directions && directions->names_by_language);
  flags.set(generation_flag::measured_lines, WritesMeasuredLines(read));
}

}  // namespace

// A class that was not read counts as lacking its field, so the answer is false when there is no
// class context.
bool DirectionsRouteContext::HasSourceObjectIDs() const {
  const auto has = [](const Table* table, std::wstring_view name) { return table && table->FindField(name) >= 0; };
  return has(stops_class, L"StopOID") ||
         (has(incidents_class, L"IncidentOID") && has(facilities_class, L"FacilityOID"));
}

// Leaves the network null and the style, language and attribute names just as the solver gives
// them, without defaults.
DirectionsRouteContext ReadRouteContextSchema(IRZContext& context) {
  DirectionsRouteContext read;
  read.context = &context;
  ReadSolver(read);
  ReadClasses(read);
  read.network_spatial_reference = Get(context, &IRZContext::get_SpatialReference);
  read.spatial_reference =
      read.output_spatial_reference ? read.output_spatial_reference : read.network_spatial_reference;
  return read;
}

// The order matters: the restrictions, defaults and run flags need the network, the style must be
// applied before the run flags are added, and the times need the class context from the schema
// reading.
DirectionsRouteContext ReadRouteContext(const directions_resources& resources, IRZContext& context) {
  DirectionsRouteContext read = ReadRouteContextSchema(context);
  read.network = Present(Get(context, &IRZContext::get_NetworkDataset), L"a network dataset");
  // Required only here; the schema reading accepts a context without one.
  Present(read.network_spatial_reference, L"the network's spatial reference");
  ReadTravelAttributes(read);
  TakeNetworkDefaults(read);
  ApplyStyle(read);
  MatchLanguage(resources, read);
  ReadTimeOfDay(read);
  SetRunFlags(read);
  return read;
}

}  // namespace kovu::DirectionsX
