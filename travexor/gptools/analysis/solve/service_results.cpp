/*
 * Plans and runs the copying of a service task's outputs into the layer's classes. A plan function
 * for the solver kind builds ServiceClassCopy records, using CopyRules to turn the service's
 * unit-based field names into the names of the travel mode's attributes. PlanServiceResultCopies
 * picks that function from a table, and CopyServiceResultsToClasses walks the plan in order,
 * handing each output and its record to the caller's copier. Since the first rename of a service
 * field stands, the order of the calls inside a plan function is part of its rules.
 */
#include "travexor/gptools/analysis/solve/service_results.h"

#include "platform/framework/text.h"
#include "platform/geoprocessing/tool_messages.h"
#include "travexor/gptools/helpers/service_results.h"
#include "travexor/gptools/helpers/service_tasks.h"
#include "travexor/schema/traversal_names.h"

namespace kovu {
namespace {

/// The results of every kind come at these places.
enum Position : size_t { k0 = 0, k1 = 1, k2 = 2, k3 = 3, k4 = 4, k6 = 6, k7 = 7 };

/// The rules by which the service's names of the travel mode's costs become the class's.
class CopyRules {
 public:
  // Keeps a reference to the units, so the rules must not outlive them; the plans they help to
  // build hold strings of their own.
  explicit CopyRules(const ServiceResultUnits& units)
      : units_(units),
        impedance_word_(
            UnitsToKeyword(units.impedance_units, IsLengthUnit(units.impedance_units) ? L"Kilometers" : L"Minutes")) {}

  // I, T and D give the travel mode's impedance, time and distance names, which end the class's
  // field names; U gives the unit word that ends the service's field names for the impedance.
  const std::wstring& I() const { return units_.impedance; }
  const std::wstring& T() const { return units_.time; }
  const std::wstring& D() const { return units_.distance; }
  const std::wstring& U() const { return impedance_word_; }
  bool ImpedanceIsDistance() const { return IsLengthUnit(units_.impedance_units); }
  // Unknown units mark an impedance that is neither time nor distance, so Time and Distance cannot
  // stand in for it.
  bool ImpedanceIsCost() const { return units_.impedance_units == Units::kUnknown; }

  // The service's value is in minutes. With prefix "Total_" and the time attribute DriveTime,
  // Total_Minutes goes to Total_DriveTime, and a conversion is added under that class field name
  // when the attribute is not in minutes.
  void Time(ServiceClassCopy& copy, std::wstring_view prefix) const {
    const std::wstring field = Join(prefix, T());
    copy.Rename(Join(prefix, L"Minutes"), field);
    if (units_.time_units != Units::kMinutes) copy.Convert(field, Units::kMinutes, units_.time_units);
  }

  // The service gives both miles and kilometers. When the attribute uses one of them, the other
  // column is dropped by renaming it to an empty name; for other units the miles column is taken
  // and converted, so Total_Miles feeds Total_Length for an attribute named Length.
  void Distance(ServiceClassCopy& copy, std::wstring_view prefix) const {
    if (units_.distance_units == Units::kKilometers) return copy.Rename(Join(prefix, L"Miles"), {});
    if (units_.distance_units == Units::kMiles) return copy.Rename(Join(prefix, L"Kilometers"), {});
    const std::wstring field = Join(prefix, D());
    copy.Rename(Join(prefix, L"Miles"), field);
    copy.Convert(field, Units::kMiles, units_.distance_units);
  }

  // Does nothing when the impedance has known units, since its values then come in through the
  // time or distance fields.
  void Cost(ServiceClassCopy& copy, std::wstring_view prefix) const {
    if (ImpedanceIsCost()) copy.Rename(Join(prefix, U()), Join(prefix, I()));
  }

  void Costs(ServiceClassCopy& copy, std::initializer_list<std::wstring_view> prefixes) const {
    for (const std::wstring_view prefix : prefixes) {
      Time(copy, prefix);
      Distance(copy, prefix);
      Cost(copy, prefix);
    }
  }

  /// The service names an accumulated attribute with the unit that it reports it in: "Cumul_Meters_Kilometers".
  void Accumulated(ServiceClassCopy& copy, std::initializer_list<std::wstring_view> prefixes) const {
    // An absent list means that the task took no accumulated attributes, so there are no such
    // fields to map.
    if (!units_.accumulated) return;
    AttributeUnits attribute_units;
    std::vector<std::wstring> names;
    for (const auto& [name, units] : *units_.accumulated) {
      attribute_units.emplace(name, units);
      names.push_back(name);
    }
    // The mappings of each prefix are gathered in fresh maps and then merged through Rename and
    // Convert, so they cannot replace an entry that the plan made earlier.
    for (const std::wstring_view prefix : prefixes) {
      ServiceFieldMap renames;
      ServiceUnitConversions conversions;
      AddAccumulatedAttributeFieldMappings(prefix, units_.time_units, units_.distance_units, attribute_units, names,
                                           renames, conversions);
      for (const auto& [from, to] : renames) copy.Rename(from, to);
      for (const auto& [field, conversion] : conversions) copy.Convert(field, conversion.from, conversion.to);
    }
  }

 private:
  static std::wstring Join(std::wstring_view a, std::wstring_view b) { return std::wstring(a) + std::wstring(b); }

  const ServiceResultUnits& units_;
  std::wstring impedance_word_;
};

// Without a key field the class is emptied and refilled, so this suits only classes that the solve
// itself produces.
ServiceClassCopy Output(std::wstring_view class_name) { return {.class_name = std::wstring(class_name)}; }

// The key field makes the copy update existing input rows instead of replacing them. Passing false
// for checked lets the run go on when this copy returns a failure.
ServiceClassCopy Input(std::wstring_view class_name, std::wstring_view key, bool checked = true) {
  return {.class_name = std::wstring(class_name), .key_field = std::wstring(key), .checked = checked};
}

using Plan = std::vector<std::pair<size_t, ServiceClassCopy>>;

Plan RoutePlan(const CopyRules& rules) {
  ServiceClassCopy stops = Input(L"Stops", L"ORIG_FID");
  stops.reports_to_messages = true;
  // The additional cost has a class field of its own only when the impedance is neither time nor
  // distance.
  if (rules.ImpedanceIsCost()) stops.Rename(L"AdditionalCost", Prefixed(kAttrPrefix, rules.I()));
  stops.Rename(L"AdditionalDistance", Prefixed(kAttrPrefix, rules.D()));
  stops.Rename(L"AdditionalTime", Prefixed(kAttrPrefix, rules.T()));
  // Waits and violations end in the impedance's unit word at the service but in the time
  // attribute's name in the class: with Minutes and DriveTime, Wait_Minutes goes to
  // Wait_DriveTime.
  for (const wchar_t* prefix : {L"Violation_", L"CumulViolation_", L"Wait_", L"CumulWait_"}) {
    stops.Rename(prefix + rules.U(), prefix + rules.T());
  }
  rules.Costs(stops, {L"Cumul_"});
  rules.Accumulated(stops, {L"Cumul_", L"Wait_", L"CumulWait_", L"Violation_", L"CumulViolation_"});

  ServiceClassCopy routes = Output(L"Routes");
  // The directions copied later refer to routes, so the new ObjectIDs have to be collected while
  // the routes are written.
  routes.keeps_object_ids = true;
  routes.Rename(L"FirstStopOID", L"FirstStopID");
  routes.Rename(L"LastStopOID", L"LastStopID");
  for (const wchar_t* prefix : {L"TotalViolation_", L"TotalWait_"})
    routes.Rename(prefix + rules.U(), prefix + rules.T());
  rules.Costs(routes, {L"Total_"});
  rules.Accumulated(routes, {L"Total_", L"TotalWait_", L"TotalViolation_"});
  // The first number is the output's place in the results, while the order of the pairs is the
  // order of copying: stops are updated before routes are filled.
  return {{k4, std::move(stops)}, {k1, std::move(routes)}};
}

Plan ServiceAreaPlan(const CopyRules& rules) {
  ServiceClassCopy polygons = Output(L"SAPolygons");
  polygons.Rename(L"FacilityOID", L"FacilityID");
  ServiceClassCopy facilities = Input(L"Facilities", L"FacilityOID");
  // The facilities take the same renames as the polygons; they are copied here, before the
  // polygons are moved into the plan.
  facilities.renames = polygons.renames;
  ServiceClassCopy lines = Output(L"SALines");
  lines.Rename(L"FacilityOID", L"FacilityID");
  rules.Costs(lines, {L"FromCumul_", L"ToCumul_"});
  rules.Accumulated(lines, {L"FromCumul_", L"ToCumul_"});
  return {{k0, std::move(polygons)}, {k3, std::move(facilities)}, {k4, std::move(lines)}};
}

Plan ClosestFacilityPlan(const CopyRules& rules) {
  ServiceClassCopy routes = Output(L"CFRoutes");
  routes.Rename(L"FacilityOID", L"FacilityID");
  routes.Rename(L"IncidentOID", L"IncidentID");
  rules.Costs(routes, {L"Total_"});
  rules.Accumulated(routes, {L"Total_"});
  // The routes come first and are checked; the two input classes are unchecked, so a failure to
  // update them does not undo a successful copy of the routes.
  return {{k0, std::move(routes)},
          {k6, Input(L"Incidents", L"IncidentOID", false)},
          {k7, Input(L"Facilities", L"FacilityOID", false)}};
}

Plan ODCostMatrixPlan(const CopyRules& rules) {
  ServiceClassCopy lines = Output(L"ODLines");
  // This task names time and distance without a unit, so the two are renamed directly instead of
  // through Costs.
  lines.Rename(L"Total_Time", L"Total_" + rules.T());
  lines.Rename(L"Total_Distance", L"Total_" + rules.D());
  lines.Rename(L"OriginOID", L"OriginID");
  lines.Rename(L"DestinationOID", L"DestinationID");
  rules.Cost(lines, L"Total_");
  rules.Accumulated(lines, {L"Total_"});
  return {{k1, std::move(lines)},
          {k2, Input(L"Origins", L"OriginOID", false)},
          {k3, Input(L"Destinations", L"DestinationOID", false)}};
}

Plan LocationAllocationPlan(const CopyRules& rules) {
  ServiceClassCopy facilities = Input(L"Facilities", L"FacilityOID");
  // The facilities carry both plain and demand-weighted totals, and each cost rule has to be
  // applied to both prefixes.
  for (const wchar_t* prefix : {L"Total_", L"TotalWeighted_"}) rules.Distance(facilities, prefix);
  for (const wchar_t* prefix : {L"Total_", L"TotalWeighted_"}) rules.Time(facilities, prefix);
  for (const wchar_t* prefix : {L"Total_", L"TotalWeighted_"}) rules.Cost(facilities, prefix);

  ServiceClassCopy demand = Input(L"DemandPoints", L"DemandOID");
  // The impedance's units decide which cutoff the service reports: a length unit reads
  // DistanceCutoff, anything else TimeCutoff. For the impedance DriveTime, TimeCutoff goes to
  // Cutoff_DriveTime.
  demand.Rename(rules.ImpedanceIsDistance() ? L"DistanceCutoff" : L"TimeCutoff", L"Cutoff_" + rules.I());
  demand.Rename(L"FacilityOID", L"FacilityID");

  ServiceClassCopy lines = Output(L"LALines");
  lines.Rename(L"FacilityOID", L"FacilityID");
  lines.Rename(L"DemandOID", L"DemandID");
  rules.Costs(lines, {L"Total_", L"TotalWeighted_"});
  // Accumulated attributes are mapped for the plain totals only, unlike the costs above.
  rules.Accumulated(lines, {L"Total_"});
  return {{k2, std::move(facilities)}, {k3, std::move(demand)}, {k1, std::move(lines)}};
}

/// The kinds whose synchronous task's outputs come back into the layer, each by its own plan.
struct KindPlan {
  SolverKind kind;
  Plan (*plan)(const CopyRules&);
};
// A kind must have an entry here to be planned; PlanServiceResultCopies throws for one that has
// none.
constexpr KindPlan kKindPlans[] = {
    {SolverKind::kRoute, RoutePlan},
    {SolverKind::kServiceArea, ServiceAreaPlan},
    {SolverKind::kClosestFacility, ClosestFacilityPlan},
    {SolverKind::kODCostMatrix, ODCostMatrixPlan},
    {SolverKind::kLocationAllocation, LocationAllocationPlan},
};

}  // namespace

void ServiceClassCopy::Rename(std::wstring_view from, std::wstring_view to) {
  // A field of the same name goes to its class field anyway.
  if (from == to) return;
  // An earlier rule stands, so specific renames have to be made before general ones that might
  // name the same service field.
  if (std::ranges::any_of(renames, [&](const auto& entry) { return entry.first == from; })) return;
  renames.emplace_back(from, to);
}

std::vector<std::pair<size_t, ServiceClassCopy>> PlanServiceResultCopies(SolverKind kind,
                                                                         const ServiceResultUnits& units) {
  const auto planned = std::ranges::find(kKindPlans, kind, &KindPlan::kind);
  if (planned == std::end(kKindPlans))
    throw HrException(E_UNEXPECTED, L"No task of a routing service solves layers of this kind.");
  return planned->plan(CopyRules(units));
}

HRESULT CopyServiceResultsToClasses(const std::vector<Json>& results, SolverKind kind, const ServiceResultUnits& units,
                                    const ServiceClassCopier& copier, Messages& messages) {
  // This comes before the plan is looked up, so an empty result list gives S_FALSE even for a kind
  // that has no plan.
  if (results.empty()) return S_FALSE;
  return Guard([&] {
    const bool may_be_missing = RoutingServiceKindOf(kind).outputs_may_be_missing;
    for (const auto& [position, copy] : PlanServiceResultCopies(kind, units)) {
      // An output counts as absent both when the list is too short for its position and when its
      // value is null.
      const bool present = position < results.size() && !results[position].IsNull();
      if (may_be_missing && !present) {
        // The facilities only say which broke off; the polygons and lines are still worth having.
        if (copy.class_name == L"Facilities") messages.Add(gp::Warning(gp::msg::kServiceAreaHasNoFacilities));
        // The copier is not called at all here, so the class of a missing output is left as it
        // was.
        continue;
      }
      // For the other kinds a missing output still reaches the copier, as a null value, and the
      // copier decides what that means.
      const HRESULT copied = copier(present ? results[position] : Json(), copy);
      // Only a returned failure can be passed over for an unchecked copy; an exception thrown by
      // the copier ends the loop whatever the flag says.
      if (copy.checked && Failed(copied)) throw HrException(copied);
    }
  });
}

}  // namespace kovu
