/*
 * Fills in the task parameters that are specific to one kind of solver, with one public builder
 * for each kind. A builder first makes sure that the solver has the expected interface, then packs
 * the rows of the layer's classes, then translates solver settings into the words, numbers and
 * units of the service. Two sets of attributes are in play: FieldNameMode gives the names from
 * which the class fields are built, while the applied travel mode gives the units that are sent.
 * All output goes into the request held by the KindRequest. Settings that the solver leaves unset
 * are mostly not sent, so that the service's default applies.
 */
#include "travexor/gptools/analysis/solve/service_request_kinds.h"

#include "platform/framework/arrays.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "travexor/gptools/helpers/service_results.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver_kinds/closest_facility.h"
#include "travexor/interfaces/solver_kinds/location_allocation.h"
#include "travexor/interfaces/solver_kinds/od_cost_matrix.h"
#include "travexor/interfaces/solver_kinds/route.h"
#include "travexor/interfaces/solver_kinds/service_area.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/framework/definition/travel_modes.h"

namespace kovu {
namespace {

using Kind = TaskValueKind;

// Guards against a layer whose kind and solver disagree; the builders can then use the result
// without a null check.
template <class I>
Ref<I> SolverAs(const KindRequest& kind) {
  const Ref<I> solver = As<I>(&kind.solver);
  if (!solver) throw HrException(E_INVALIDARG, L"The layer's solver is not of the kind of its task.");
  return solver;
}

/// The names that the class fields are made of: those of the layer's travel mode, applied or made from its settings.
TravelModeAttributeUnits FieldNameMode(const KindRequest& kind) {
  // Unlike the applied mode, which may be missing, a mode is needed here: without the attribute
  // names the fields to rename cannot be found.
  const MatchedTravelMode mode = GetDataSourceTravelMode(kind.inputs.layer.Context(), false);
  if (!mode.mode) throw HrException(E_UNEXPECTED, L"The layer has no travel mode.");
  return ReadTravelModeAttributeUnits(*mode.mode, kind.network);
}

/// The renames of the fields that stops, incidents and facilities bind to attributes.
FieldRenames LocationRenames(const TravelModeAttributeUnits& names, bool with_cutoff) {
  FieldRenames renames;
  // Added first because the first entry for a field wins. With an impedance of unknown units that
  // is also the distance attribute, the values go to "AdditionalCost"; with known units they go to
  // "AdditionalDistance".
  if (names.impedance_units == Units::kUnknown) renames.Add(Prefixed(kAttrPrefix, names.impedance), L"AdditionalCost");
  renames.Add(Prefixed(kAttrPrefix, names.distance), L"AdditionalDistance");
  renames.Add(Prefixed(kAttrPrefix, names.time), L"AdditionalTime");
  // The layer's cutoff field carries the impedance in its name: for an impedance called "Minutes",
  // "Cutoff_Minutes" is sent as "Cutoff".
  if (with_cutoff) renames.Add(L"Cutoff_" + names.impedance, L"Cutoff");
  return renames;
}

// The input is required even when the class turns out to have no rows. In that case the service's
// default rows stay, as the result of PackClassRows is not looked at.
void Pack(const KindRequest& kind, std::wstring_view parameter, std::wstring_view class_name,
          const FieldRenames& renames = {}) {
  PackClassRows(kind.inputs.layer, class_name, renames, kind.request.Require(parameter, Kind::kFeatureSet));
}

// Keeps an unset value apart from zero, so that callers can leave the service's default alone when
// there is none.
std::optional<double> NumberOf(const Variant& value) {
  if (!value.HasValue()) return std::nullopt;
  return value.ToDouble();
}

constexpr std::wstring_view RouteShapeWord(OutputLineType lines) {
  switch (lines) {
    case OutputLineType::kStraight:
      return L"Straight Line";
    case OutputLineType::kTrueShape:
      return L"True Shape";
    case OutputLineType::kTrueShapeWithMeasure:
      return L"True Shape with Measures";
    // Covers routes without a shape as well as any type not listed.
    default:
      return L"None";
  }
}

/// The shape of the routes, whether and how they are described, and, before 10.9, whether route data comes back.
void SetRouteOutputs(const KindRequest& kind, OutputLineType lines) {
  TaskRequest& request = kind.request;
  request.Set(L"Route_Shape", Kind::kString, RouteShapeWord(lines));
  const auto directions = As<IRZSolverDirectionsDefinition>(&kind.solver);
  // A solver that has no directions interface is treated as one with directions turned off.
  const bool describe = directions && Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsEnabled);
  request.Set(L"Populate_Directions", Kind::kBoolean, describe);
  // At version 10.8 route data is asked for whenever directions are; from 10.9 on the answer is
  // always false.
  request.Set(L"Save_Route_Data", Kind::kBoolean, kind.inputs.service_version >= 10.9 ? false : describe);

  // These three are sent even when they stay empty, and then replace the service's defaults.
  std::wstring language, length_units, style;
  if (directions) {
    language = Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsLanguage);
    const Units units = Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsLengthUnits);
    // Units that do not measure length are left out, so the text stays empty for them.
    if (IsLengthUnit(units)) length_units = UnitsToKeyword(units, {});
    style = Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsStyle);
  }
  // The solver's own language goes first; the engine is asked only when there is none, and it may
  // be null.
  if (language.empty() && kind.inputs.directions_engine) {
    Check(kind.inputs.directions_engine->get_DefaultLanguage(&language));
  }
  request.Set(L"Directions_Language", Kind::kString, language);
  request.Set(L"Directions_Distance_Units", Kind::kString, length_units);
  request.Set(L"Directions_Style_Name", Kind::kString, style);
}

// Indexed by the numeric value of LocationAllocationProblemType, so the order must match that of
// its enumerators.
constexpr std::wstring_view kProblemWords[] = {
    L"Minimize Impedance",    L"Maximize Coverage",   L"Minimize Facilities",           L"Maximize Attendance",
    L"Maximize Market Share", L"Target Market Share", L"Maximize Capacitated Coverage",
};

/// The facilities of a service area, with their breaks and added costs under the service's names.
void PackServiceAreaFacilities(const KindRequest& kind) {
  const TravelModeAttributeUnits names = FieldNameMode(kind);
  FieldRenames renames;
  // Breaks of single facilities sit in a field named after the impedance, such as
  // "Breaks_Minutes", which the service knows simply as "Breaks".
  renames.Add(L"Breaks_" + names.impedance, L"Breaks");
  // Precedes the distance and the time, so that an impedance of unknown units that is one of them
  // still goes out as a cost.
  if (names.impedance_units == Units::kUnknown) renames.Add(Prefixed(kAttrPrefix, names.impedance), L"AdditionalCost");
  renames.Add(Prefixed(kAttrPrefix, names.distance), L"AdditionalDistance");
  renames.Add(Prefixed(kAttrPrefix, names.time), L"AdditionalTime");
  Pack(kind, L"Facilities", L"Facilities", renames);
}

/// The breaks as blank-separated numbers in the units of the impedance.
void SetServiceAreaBreaks(const KindRequest& kind, const Ref<IRZServiceAreaSolver>& area) {
  TaskRequest& request = kind.request;
  const Ref<DoubleArray> breaks = Get(area, &IRZServiceAreaSolver::get_DefaultBreaks);
  // A service area cannot be drawn without a break, so this fails here rather than letting the
  // service's default breaks stand in.
  if (!breaks || breaks->Items().empty()) throw HrException(E_UNEXPECTED, L"The service area has no breaks.");
  std::vector<std::wstring> texts;
  for (const double value : breaks->Items()) texts.push_back(FormatDouble(value));
  // Breaks of 5, 10 and 15 become one text with blanks between the numbers.
  request.Set(L"Break_Values", Kind::kString, Join(texts, L" "));
  // The break values are in the impedance's units, so the units must be sent with them; "Minutes"
  // serves when those units have no keyword.
  request.Set(L"Break_Units", Kind::kString, UnitsToKeyword(kind.applied.impedance_units, L"Minutes"));
}

/// How the polygons of several facilities and several breaks meet.
void SetPolygonOverlap(TaskRequest& request, const Ref<IRZServiceAreaSolver>& area) {
  const bool merge = Get(area, &IRZServiceAreaSolver::get_MergeSimilarPolygonRanges);
  const bool overlap = Get(area, &IRZServiceAreaSolver::get_OverlapPolygons);
  // Overlapping wins over merging: when both settings are on, the polygons are sent as
  // overlapping.
  request.Set(L"Polygons_for_Multiple_Facilities", Kind::kString,
              overlap ? L"Overlapping"
              : merge ? L"Merge by Break Value"
                      : L"Not Overlapping");
  // Rings cover only the span between one break and the next, whereas disks reach from the
  // facility out to the break.
  request.Set(L"Polygon_Overlap_Type", Kind::kString,
              Get(area, &IRZServiceAreaSolver::get_SplitPolygonsAtBreaks) ? L"Rings" : L"Disks");
}

/// How detailed the polygons are: a task of levels takes the level that matches the hierarchy, an older one whether
/// they are detailed.
void SetPolygonDetail(const KindRequest& kind, OutputPolygonType polygons) {
  TaskRequest& request = kind.request;
  // The presence of "Polygon_Detail" decides which of two forms the task takes, and only one of
  // them is set.
  if (!request.Has(L"Polygon_Detail")) {
    // Without polygons the flag keeps the service's default, since it would have no effect on
    // lines.
    if (polygons != OutputPolygonType::kNone) {
      request.Set(L"Detailed_Polygons", Kind::kBoolean, polygons == OutputPolygonType::kDetailed);
    }
  } else {
    const bool hierarchy = Get(Require<IRZSolverDefinition>(&kind.solver), &IRZSolverDefinition::get_UseHierarchy);
    // The hierarchy lowers the level by one step: simplified polygons are "Generalized" with it
    // and "Standard" without, detailed ones "Standard" with it and "High" without. If no polygons
    // are wanted, "Standard" is sent.
    const std::wstring_view detail = polygons == OutputPolygonType::kSimplified
                                         ? (hierarchy ? L"Generalized" : L"Standard")
                                     : polygons == OutputPolygonType::kDetailed ? (hierarchy ? L"Standard" : L"High")
                                                                                : L"Standard";
    request.Set(L"Polygon_Detail", Kind::kString, detail);
  }
}

/// Whether polygons or lines come back, and the sources that the polygons leave out, where the task takes them.
void SetServiceAreaOutputs(TaskRequest& request, const Ref<IRZServiceAreaSolver>& area, OutputPolygonType polygons) {
  if (request.Has(L"Output_Type")) {
    const bool lines = Get(area, &IRZServiceAreaSolver::get_OutputLines) != OutputLineType::kNone;
    // Lines are tested first: without them the word is "Polygons" whatever the polygon setting,
    // and with them the polygon setting chooses between "Lines" and "Polygons and lines".
    request.Set(L"Output_Type", Kind::kString,
                !lines                                 ? L"Polygons"
                : polygons == OutputPolygonType::kNone ? L"Lines"
                                                       : L"Polygons and lines");
  }
  if (request.Has(L"Exclude_Sources_from_Polygon_Generation")) {
    const Ref<StringArray> excluded = Get(area, &IRZServiceAreaSolver::get_ExcludeSourcesFromPolygons);
    // A null or empty list leaves the service's default unchanged.
    if (excluded && !excluded->Items().empty()) {
      request.Set(L"Exclude_Sources_from_Polygon_Generation", Kind::kMultiValue, Json(excluded->Items()));
    }
  }
}

/// The demand points, with their cutoffs under the name that the task takes.
void PackDemandPoints(const KindRequest& kind, const TravelModeAttributeUnits& names) {
  TaskParameter& demand = kind.request.Require(L"Demand_Points", Kind::kFeatureSet);
  // Looks at the fields that the input accepts, because tasks differ here: some have a single
  // cutoff field, others one for time and one for distance.
  const bool takes_cutoff = std::ranges::find(demand.accepted_fields, L"Cutoff") != demand.accepted_fields.end();
  FieldRenames renames;
  // For a task without "Cutoff", "Cutoff_Kilometers" becomes "DistanceCutoff" when the impedance
  // is a distance. Under a name that the input does not accept, the column would be dropped by
  // PackClassRows.
  renames.Add(L"Cutoff_" + names.impedance, takes_cutoff                  ? L"Cutoff"
                                            : names.ImpedanceIsDistance() ? L"DistanceCutoff"
                                                                          : L"TimeCutoff");
  PackClassRows(kind.inputs.layer, L"DemandPoints", renames, demand);
}

/// The problem type, with the capacity or the market share that it needs.
void SetAllocationProblem(TaskRequest& request, const Ref<IRZLocationAllocationSolver>& allocation) {
  const auto problem = Get(allocation, &IRZLocationAllocationSolver::get_ProblemType);
  // The number is checked against the size of the table below before it is used, and a value past
  // the end gives the first word.
  const auto index = static_cast<size_t>(problem);
  request.Set(L"Problem_Type", Kind::kString,
              index < std::size(kProblemWords) ? kProblemWords[index] : kProblemWords[0]);
  // Capacity and market share each matter to one problem type only; for the others the parameter
  // is not set.
  if (problem == LocationAllocationProblemType::kMaximizeCapacitatedCoverage) {
    request.Set(L"Default_Capacity", Kind::kDouble, Get(allocation, &IRZLocationAllocationSolver::get_DefaultCapacity));
  }
  if (problem == LocationAllocationProblemType::kTargetMarketShare) {
    request.Set(L"Target_Market_Share", Kind::kDouble,
                Get(allocation, &IRZLocationAllocationSolver::get_TargetMarketSharePercentage));
  }
}

/// How the impedance is transformed, with its factor unless the transformation is linear.
void SetImpedanceTransformation(TaskRequest& request, const Ref<IRZLocationAllocationSolver>& allocation) {
  const auto transformation = Get(allocation, &IRZLocationAllocationSolver::get_ImpedanceTransformation);
  request.Set(L"Measurement_Transformation_Model", Kind::kString,
              transformation == ImpedanceTransformation::kPower         ? L"Power"
              : transformation == ImpedanceTransformation::kExponential ? L"Exponential"
                                                                        : L"Linear");
  // The factor is not set for a linear transformation, so the service's default stays there.
  if (transformation != ImpedanceTransformation::kLinear) {
    request.Set(L"Measurement_Transformation_Factor", Kind::kDouble,
                Get(allocation, &IRZLocationAllocationSolver::get_TransformationParameter));
  }
}

}  // namespace

// The stops are packed under the names of the field mode, without a cutoff, since only incidents
// and facilities of a closest facility layer have one among the users of LocationRenames.
void BuildRouteTaskParameters(const KindRequest& kind) {
  const auto route = SolverAs<IRZRouteSolver>(kind);
  // Makes a task without stops fail before the travel mode is worked out.
  kind.request.Require(L"Stops", Kind::kFeatureSet);
  Pack(kind, L"Stops", L"Stops", LocationRenames(FieldNameMode(kind), false));
  // Taken from the applied mode, with "Minutes" as the word to use when its units have no keyword.
  kind.request.Set(L"Measurement_Units", Kind::kString, UnitsToKeyword(kind.applied.impedance_units, L"Minutes"));
  const bool reorder = Get(route, &IRZRouteSolver::get_FindBestSequence);
  kind.request.Set(L"Reorder_Stops_To_Find_Optimal_Routes", Kind::kBoolean, reorder);
  // Which ends stay fixed matters only when the stops may be reordered; otherwise the parameter
  // keeps its default.
  if (reorder) {
    const bool first = Get(route, &IRZRouteSolver::get_PreserveFirstStop);
    const bool last = Get(route, &IRZRouteSolver::get_PreserveLastStop);
    kind.request.Set(L"Preserve_Terminal_Stops", Kind::kString,
                     first && last ? L"Preserve First and Last"
                     : first       ? L"Preserve First"
                     : last        ? L"Preserve Last"
                                   : L"Preserve None");
  }
  SetRouteOutputs(kind, Get(route, &IRZRouteSolver::get_OutputLines));
  // Reads the solver's present setting, so anything that changes the use of time windows has to do
  // so before the request is built.
  kind.request.Set(L"Use_Time_Windows", Kind::kBoolean, Get(route, &IRZRouteSolver::get_UseTimeWindows));
}

void BuildClosestFacilityTaskParameters(const KindRequest& kind) {
  const auto facility = SolverAs<IRZClosestFacilitySolver>(kind);
  const TravelModeAttributeUnits names = FieldNameMode(kind);
  // Both classes share the same fields for added costs and for cutoffs, and therefore the same
  // renames.
  Pack(kind, L"Incidents", L"Incidents", LocationRenames(names, true));
  Pack(kind, L"Facilities", L"Facilities", LocationRenames(names, true));
  kind.request.Set(L"Measurement_Units", Kind::kString, UnitsToKeyword(kind.applied.impedance_units, L"Minutes"));
  kind.request.Set(L"Number_of_Facilities_to_Find", Kind::kLong,
                   Get(facility, &IRZClosestFacilitySolver::get_DefaultTargetFacilityCount));
  // An unset cutoff must not turn into 0, which would rule out everything farther away; the
  // parameter is then left alone.
  if (const std::optional<double> cutoff = NumberOf(Get(facility, &IRZClosestFacilitySolver::get_DefaultCutoff))) {
    kind.request.Set(L"Cutoff", Kind::kDouble, *cutoff);
  }
  const TravelDirection direction = Get(facility, &IRZClosestFacilitySolver::get_TravelDirection);
  // Any direction other than from the facility is sent as towards it.
  kind.request.Set(L"Travel_Direction", Kind::kString,
                   direction == TravelDirection::kFromFacility ? L"Facility to Incident" : L"Incident to Facility");
  SetRouteOutputs(kind, Get(facility, &IRZClosestFacilitySolver::get_OutputLines));
}

// Facilities and breaks are required, and a missing break list ends the request before the polygon
// settings are read. The polygon type is read once and passed on, because both the detail and the
// output type depend on it.
void BuildServiceAreaTaskParameters(const KindRequest& kind) {
  const auto area = SolverAs<IRZServiceAreaSolver>(kind);
  TaskRequest& request = kind.request;
  request.Require(L"Facilities", Kind::kFeatureSet);
  PackServiceAreaFacilities(kind);
  SetServiceAreaBreaks(kind, area);
  request.Set(L"Travel_Direction", Kind::kString,
              Get(area, &IRZServiceAreaSolver::get_TravelDirection) == TravelDirection::kFromFacility
                  ? L"Away From Facility"
                  : L"Towards Facility");
  SetPolygonOverlap(request, area);
  const OutputPolygonType polygons = Get(area, &IRZServiceAreaSolver::get_OutputPolygons);
  SetPolygonDetail(kind, polygons);
  // The input must exist even when no trimming is wanted; in that case the service's default
  // distance stays.
  TaskParameter& trim = request.Require(L"Polygon_Trim_Distance", Kind::kLinearUnit);
  if (Get(area, &IRZServiceAreaSolver::get_TrimOuterPolygon)) {
    // A linear unit is sent as an object of a number and a unit word, with "Meters" when the units
    // have no keyword.
    trim.value =
        Json::Object()
            .Set(L"distance", Get(area, &IRZServiceAreaSolver::get_TrimPolygonDistance))
            .Set(L"units", UnitsToKeyword(Get(area, &IRZServiceAreaSolver::get_TrimPolygonDistanceUnits), L"Meters"));
  }
  SetServiceAreaOutputs(request, area, polygons);
}

// Sends time and distance units separately, unlike the other builders, which send the units of the
// impedance.
void BuildODCostMatrixTaskParameters(const KindRequest& kind) {
  const auto matrix = SolverAs<IRZODCostMatrixSolver>(kind);
  TaskRequest& request = kind.request;
  request.Require(L"Origins", Kind::kFeatureSet);
  const TravelModeAttributeUnits names = FieldNameMode(kind);
  FieldRenames origins;
  // Only origins have a cutoff to rename; the destinations go out under the names they have in the
  // layer.
  origins.Add(L"Cutoff_" + names.impedance, L"Cutoff");
  Pack(kind, L"Origins", L"Origins", origins);
  Pack(kind, L"Destinations", L"Destinations");
  request.Set(L"Time_Units", Kind::kString, UnitsToKeyword(kind.applied.time_units, L"Minutes"));
  request.Set(L"Distance_Units", Kind::kString, UnitsToKeyword(kind.applied.distance_units, L"Kilometers"));
  // An unset count leaves the service's default number of destinations, rather than asking for
  // zero.
  if (const Variant count = Get(matrix, &IRZODCostMatrixSolver::get_DefaultTargetDestinationCount); count.HasValue()) {
    request.Set(L"Number_of_Destinations_to_Find", Kind::kLong, count.ToInt32());
  }
  if (const std::optional<double> cutoff = NumberOf(Get(matrix, &IRZODCostMatrixSolver::get_DefaultCutoff))) {
    request.Set(L"Cutoff", Kind::kDouble, *cutoff);
  }
  // Only a straight line is passed on; every other output type, true shapes included, is sent as
  // "None".
  request.Set(
      L"Origin_Destination_Line_Shape", Kind::kString,
      Get(matrix, &IRZODCostMatrixSolver::get_OutputLines) == OutputLineType::kStraight ? L"Straight Line" : L"None");
}

void BuildLocationAllocationTaskParameters(const KindRequest& kind) {
  const auto allocation = SolverAs<IRZLocationAllocationSolver>(kind);
  TaskRequest& request = kind.request;
  request.Require(L"Facilities", Kind::kFeatureSet);
  const TravelModeAttributeUnits names = FieldNameMode(kind);
  // Facilities need no renames, whereas the cutoffs of the demand points go through
  // PackDemandPoints.
  Pack(kind, L"Facilities", L"Facilities");
  PackDemandPoints(kind, names);

  request.Set(L"Measurement_Units", Kind::kString, UnitsToKeyword(kind.applied.impedance_units, L"Minutes"));
  request.Set(L"Number_of_Facilities_to_Find", Kind::kLong,
              Get(allocation, &IRZLocationAllocationSolver::get_NumberFacilitiesToLocate));
  // As for the other kinds, a missing cutoff is left to the service instead of being sent as 0.
  if (const std::optional<double> cutoff = NumberOf(Get(allocation, &IRZLocationAllocationSolver::get_DefaultCutoff))) {
    request.Set(L"Default_Measurement_Cutoff", Kind::kDouble, *cutoff);
  }
  SetAllocationProblem(request, allocation);
  SetImpedanceTransformation(request, allocation);
  const TravelDirection direction = Get(allocation, &IRZLocationAllocationSolver::get_TravelDirection);
  // With neither of the two directions set, the service's default direction applies.
  if (direction == TravelDirection::kFromFacility || direction == TravelDirection::kToFacility) {
    request.Set(L"Travel_Direction", Kind::kString,
                direction == TravelDirection::kFromFacility ? L"Facility to Demand" : L"Demand to Facility");
  }
  // Allocation lines are either straight or absent, so any type other than straight counts as
  // "None".
  request.Set(L"Allocation_Line_Shape", Kind::kString,
              Get(allocation, &IRZLocationAllocationSolver::get_OutputLines) == OutputLineType::kStraight
                  ? L"Straight Line"
                  : L"None");
}

}  // namespace kovu
