/*
 * Serves the outputs of a route solve to a script as counts, extents, field names, cursors and
 * exports. Calls for stops, routes and directions go to the base class, while edges, junctions and
 * turns take their own path, since they may be unrequested, come from the context's traversal or
 * come from a service's job. SetRouteItems has to run before the solve, because the flags it
 * stores decide what is copied and counted. OnSolveSucceeded then records the stop order settings
 * and the source names, which the field builders and SaveRouteData read later.
 */
#include "travexor/scripting/route/route_result_object.h"

#include <algorithm>

#include "platform/store/names.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/solver_kinds/route.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/scripting/class_codes.h"
#include "travexor/scripting/messages.h"

namespace kovu {
namespace {

// The direction tables are the result's own, written when its solve was described; the traversed elements are copies
// of the context's traversal result.
constexpr std::pair<RouteOutput, const wchar_t*> kOutputs[] = {
    {RouteOutput::kStops, L"Stops"},
    {RouteOutput::kRoutes, L"Routes"},
    {RouteOutput::kRouteEdges, L"RouteEdges"},
    {RouteOutput::kDirectionPoints, L"DirectionPoints"},
    {RouteOutput::kDirectionLines, L"DirectionLines"},
    {RouteOutput::kDirections, L"Directions"},
    {RouteOutput::kRouteJunctions, L"RouteJunctions"},
    {RouteOutput::kRouteTurns, L"RouteTurns"},
};

// Ties an output code to the network element type it copies. An output of this kind needs a row
// here, a row in kOutputs for its class name and a case in Asked.
struct TraversalOutput {
  RouteOutput output;
  ElementType type;
  const wchar_t* id_field;  ///< Takes the element's "EID".
};
constexpr TraversalOutput kTraversalOutputs[] = {
    {RouteOutput::kRouteEdges, ElementType::kEdge, L"RouteEdgeID"},
    {RouteOutput::kRouteJunctions, ElementType::kJunction, L"RouteJunctionID"},
    {RouteOutput::kRouteTurns, ElementType::kTurn, L"RouteTurnID"},
};

/// Where a routing service's job gives the route edges; it gives no junctions or turns.
constexpr size_t kServiceRouteEdges = 2;

// Null means that the output is not a traversal output, which is how the public methods choose
// between their own path and the base class. The pointer leads into a static table, so nobody
// frees it.
const TraversalOutput* TraversalOutputOf(int32_t output) {
  for (const TraversalOutput& traversal : kTraversalOutputs) {
    if (static_cast<int32_t>(traversal.output) == output) return &traversal;
  }
  return nullptr;
}

// Goes from a class name to its code by way of kOutputs and ignores letter case: "routeedges"
// finds the entry of kRouteEdges, "Stops" finds none.
const TraversalOutput* TraversalOutputOf(std::wstring_view class_name) {
  for (const TraversalOutput& traversal : kTraversalOutputs) {
    if (EqualsNoCase(ClassOfCode(kOutputs, static_cast<int32_t>(traversal.output)), class_name)) return &traversal;
  }
  return nullptr;
}

/// The context's traversal result when it holds a solution.
Ref<IRZTraversalResultQuery> SolvedTraversal(IRZContext* context) {
  // A missing context is allowed and ends in null, like a context without a result.
  const Ref<IRZResult> result = context ? Get(context, &IRZContext::get_Result) : nullptr;
  // The result must be a traversal result and also report itself valid, so leftovers of an
  // unsuccessful solve are not read as elements.
  if (!result || !As<IRZTraversalResult>(result) || !Get(result, &IRZResult::get_HasValidResult)) return nullptr;
  return As<IRZTraversalResultQuery>(result);
}

}  // namespace

// A null map of stop IDs is accepted and gives the same map as the member's initial value. The
// traversal flags stay as given here, whatever the solver object's settings become later.
void GPRZRouteSolverResult::SetRouteItems(std::shared_ptr<const InputOidMap> stop_ids, bool allow_save_route_data,
                                          TraversalOutputs traversal) {
  stop_ids_ = MakeOidIdMap(stop_ids.get());
  allow_save_route_data_ = allow_save_route_data;
  traversal_ = traversal;
}

std::wstring GPRZRouteSolverResult::OutputClassName(int32_t output) const { return ClassOfCode(kOutputs, output); }

// Gives the table that an output is copied from. Null stands for "nothing to copy", and
// TraversedElements and Export later turn that into an error or an empty output.
Ref<Table> GPRZRouteSolverResult::OutputSource(int32_t output) const {
  const TraversalOutput* traversal = TraversalOutputOf(output);
  // One requested type is enough to go on: with only edges asked for, junctions and turns still
  // get a source. Asked is what tells them apart afterwards.
  if (!traversal) return GPRZSolverResultBase::OutputSource(output);
  // A solve that asked for none of them keeps none: its traversal serves the shapes of its routes only.
  if (IsServiceResult() || (!traversal_.edges && !traversal_.junctions && !traversal_.turns)) return nullptr;
  const Ref<IRZTraversalResultQuery> solved = SolvedTraversal(context());
  if (!solved) return nullptr;
  // The copies carry the elements' shapes, which the solve leaves to be drawn when they are needed.
  if (const auto result = As<IRZTraversalResult>(solved); !Get(result, &IRZTraversalResult::get_ShapesPopulated)) {
    Check(Require<IRZTraversalResultEdit>(result)->PopulateElementShapes({}, nullptr));
  }
  return Get(solved, &IRZTraversalResultQuery::get_ElementClass, traversal->type);
}

// Tests one type alone, unlike OutputSource, which looks at the three flags together. A value
// outside the three cases counts as not asked for.
bool GPRZRouteSolverResult::Asked(ElementType type) const {
  switch (type) {
    case ElementType::kEdge:
      return traversal_.edges;
    case ElementType::kJunction:
      return traversal_.junctions;
    case ElementType::kTurn:
      return traversal_.turns;
  }
  return false;
}

// Never returns null: a service result throws for junctions and turns, and a local result throws
// when no copy was kept. Callers can therefore use the table without a test.
Ref<Table> GPRZRouteSolverResult::TraversedElements(int32_t output) const {
  if (IsServiceResult()) {
    if (output != static_cast<int32_t>(RouteOutput::kRouteEdges))
      throw HrException(E_FAIL, Message::OutputDataTypeNotSupported());
    return ServiceOutputTable(kServiceRouteEdges);
  }
  Ref<Table> table = OutputTable(output);
  if (!table) throw HrException(E_FAIL, Message::OutputNeedsSolve());
  return table;
}

// For a service the output code is ignored and the edges are read, so callers must have ruled out
// junctions and turns first, through TraversedElements or a test of their own as in Export.
GPRZSolverResultBase::OutputRows GPRZRouteSolverResult::ReadTraversalOutput(int32_t output) const {
  // A service's edges come with the fields that it gives them.
  return IsServiceResult() ? ServiceOutputRows(kServiceRouteEdges, {}) : ReadOutput(output);
}

HRESULT GPRZRouteSolverResult::OnSolveSucceeded() {
  return Guard([&] {
    // The settings are taken before the early returns below, because the route data needs them
    // even when no traversal output was asked for.
    if (const auto route = context() ? As<IRZRouteSolver>(Get(context(), &IRZContext::get_Solver)) : nullptr) {
      solved_sequence_ = {.find_best_sequence = Get(route, &IRZRouteSolver::get_FindBestSequence),
                          .preserve_first_stop = Get(route, &IRZRouteSolver::get_PreserveFirstStop),
                          .preserve_last_stop = Get(route, &IRZRouteSolver::get_PreserveLastStop)};
    }
    if (!traversal_.edges && !traversal_.junctions && !traversal_.turns) return;
    const auto traversal = As<IRZTraversalResult>(SolvedTraversal(context()));
    if (!traversal) return;
    // Filled apart and stored only at the end, so a failure halfway leaves the earlier map in
    // place instead of a partial one.
    auto names = std::make_shared<OidIdMap>();
    // Each source is asked for its name once.
    for (const TraversalOutput& output : kTraversalOutputs) {
      const Ref<Table> elements = OutputTable(static_cast<int32_t>(output.output));
      const int field = elements ? elements->FindField(kSourceIDField) : -1;
      // Covers both a missing table and a table without the source field; the other outputs are
      // still read.
      if (field < 0) continue;
      for (const Row& row : elements->Search()) {
        if (row.IsNull(field)) continue;
        const int32_t id = row.Int(field);
        // Many elements share a source. If 500 edges carry ID 3, the first one to find the source
        // stores its name and the other 499 stop here.
        if (names->contains(id)) continue;
        const Ref<IRZTraversalResultSource> source = Get(traversal, &IRZTraversalResult::get_SourceByID, id);
        if (!source) continue;
        const Ref<DatasetName> dataset = Get(source, &IRZTraversalResultSource::get_DatasetName);
        // The dataset's name is preferred; the source's own name serves when it has no dataset
        // name.
        names->emplace(id, Variant(dataset ? dataset->Name() : Get(source, &IRZTraversalResultSource::get_Name)));
      }
    }
    source_names_ = std::move(names);
  });
}

HRESULT GPRZRouteSolverResult::get_Count(int32_t output, int32_t* count) {
  const TraversalOutput* traversal = TraversalOutputOf(output);
  if (!traversal) return GPRZSolverResultBase::get_Count(output, count);
  if (!count) return E_POINTER;
  return Guard([&] {
    *count = 0;
    // An unrequested output succeeds with the 0 set above, even if a copy of its elements exists.
    if (!Asked(traversal->type)) return;
    if (IsServiceResult()) {
      // Junctions and turns of a service count as 0 rather than fail, whereas their field names
      // and cursors throw.
      if (traversal->type == ElementType::kEdge) *count = CountServiceOutputRows(kServiceRouteEdges);
      return;
    }
    *count = static_cast<int32_t>(TraversedElements(output)->RowCount());
  });
}

HRESULT GPRZRouteSolverResult::Export(int32_t output, std::wstring_view path) {
  const TraversalOutput* traversal = TraversalOutputOf(output);
  if (!traversal) return GPRZSolverResultBase::Export(output, path);
  return Guard([&] {
    if (path.empty()) throw HrException(E_INVALIDARG);
    if (!context()) throw HrException(E_UNEXPECTED);
    // Tested before the request flags, so a service's junctions and turns fail here even when they
    // were not asked for, rather than being written as an empty output.
    if (IsServiceResult() && traversal->type != ElementType::kEdge)
      throw HrException(E_FAIL, Message::OutputDataTypeNotSupported());
    // Stays null for an unrequested output, and also when the requested one has no table; the
    // branch below separates the two.
    Ref<Table> table;
    if (Asked(traversal->type))
      table = IsServiceResult() ? ServiceOutputTable(kServiceRouteEdges) : OutputTable(output);
    if (!table) {
      // A solve that failed kept no copy of what it was asked to traverse: there is nothing to write, as the count
      // says too.
      if (Asked(traversal->type) && !IsServiceResult()) throw HrException(E_FAIL, Message::OutputNeedsSolve());
      // The empty output still needs a geometry type: points for junctions, polylines for edges
      // and turns.
      WriteEmptyOutput(path,
                       traversal->type == ElementType::kJunction ? GeometryType::kPoint : GeometryType::kPolyline);
      return;
    }
    WriteRows(path, *table, ReadTraversalOutput(output));
  });
}

HRESULT GPRZRouteSolverResult::get_Extent(int32_t output, Envelope* extent) {
  const TraversalOutput* traversal = TraversalOutputOf(output);
  // kAllOutputs has no entry in the traversal table, so it is let through by name; otherwise a
  // request for the union would go to the base class.
  if (output != kAllOutputs && !traversal) return GPRZSolverResultBase::get_Extent(output, extent);
  return Guard([&] {
    // This test comes before the pointer test, so after a failed solve a null extent reports the
    // missing solve.
    if (!Get(this, &IGPRZSolverResult::get_SolveSucceeded)) throw HrException(E_FAIL, Message::ExtentNeedsSolve());
    if (!extent) throw HrException(E_POINTER);
    *extent = Envelope();
    // Adds one output's extent to the result. It is used for a single output as well as for the
    // union, so an unrequested traversal output asked for alone succeeds with an empty extent.
    const auto add = [&](int32_t code) {
      const TraversalOutput* part = TraversalOutputOf(code);
      Envelope one;
      // The union leaves out the traversal outputs that were not asked for, and a service's junctions and turns.
      if (part && (!Asked(part->type) || (IsServiceResult() && part->type != ElementType::kEdge))) return;
      if (part && IsServiceResult()) {
        one = ServiceOutputExtent(kServiceRouteEdges);
      } else {
        // Calls the base version by name; a plain call would come back to this override.
        Check(GPRZSolverResultBase::get_Extent(code, &one));
      }
      // Outputs without any extent are passed over, so if all are empty the caller gets the empty
      // envelope set at the start.
      if (!one.IsEmpty()) extent->Add(one);
    };
    // For a single output an error reaches the caller, unlike in the union below.
    if (output != kAllOutputs) return add(output);
    // An output whose extent cannot be had leaves the union of the others.
    for (const int32_t code : OutputCodes()) (void)kovu::Guard([&] { add(code); });
  });
}

HRESULT GPRZRouteSolverResult::get_FieldNames(int32_t output, Ref<StringArray>* names) {
  if (!names) return E_POINTER;
  *names = nullptr;
  if (!TraversalOutputOf(output)) return GPRZSolverResultBase::get_FieldNames(output, names);
  return Guard([&] {
    // Called only for its exceptions: it rejects a service's junctions and turns and a solve that
    // left no elements, before any names are read.
    TraversedElements(output);
    if (IsServiceResult()) {
      *names = ServiceOutputFieldNames(kServiceRouteEdges);
      return;
    }
    Check(GPRZSolverResultBase::get_FieldNames(output, names));
  });
}

HRESULT GPRZRouteSolverResult::SearchCursor(int32_t output, StringArray* field_names, std::wstring_view where,
                                            Ref<IGPRZSolverResultSearchCursor>* cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  if (!TraversalOutputOf(output)) return GPRZSolverResultBase::SearchCursor(output, field_names, where, cursor);
  return Guard([&] {
    // The request flags are not looked at here, so rows can be read from an output that get_Count
    // reports as 0.
    const Ref<Table> elements = TraversedElements(output);
    *cursor = OpenCursor(elements.get(), ReadTraversalOutput(output), field_names, where);
  });
}

// Only the routes have measure units, taken from the impedance; the other outputs return a pair of
// default values.
std::pair<Units, Units> GPRZRouteSolverResult::MeasureUnits(int32_t output) const {
  return output == static_cast<int32_t>(RouteOutput::kRoutes) ? ImpedanceMeasureUnits() : std::pair<Units, Units>();
}

WeekdayDates GPRZRouteSolverResult::WeekdayDatesOf(int32_t output) const {
  // The times at which the routes pass their stops and turns.
  static constexpr RouteOutput kTimed[] = {RouteOutput::kStops, RouteOutput::kRoutes, RouteOutput::kDirectionPoints,
                                           RouteOutput::kDirections};
  return std::ranges::find(kTimed, static_cast<RouteOutput>(output)) != std::end(kTimed)
             ? WeekdayDates::kOfTheCurrentWeek
             : WeekdayDates::kAsStored;
}

// Sorted by code, since kOutputs is a lookup table whose order carries no meaning for callers.
std::vector<int32_t> GPRZRouteSolverResult::OutputCodes() const {
  std::vector<int32_t> codes = CodesOf(kOutputs);
  std::ranges::sort(codes);
  return codes;
}

std::vector<std::wstring> GPRZRouteSolverResult::HiddenFields(std::wstring_view class_name) const {
  // The traversal outputs give the source's name and the element's ID under names of their own.
  if (TraversalOutputOf(class_name)) return {std::wstring(kSourceIDField), std::wstring(kEIDField)};
  // Returned for every other class, whether or not it has such a field.
  return {L"StopOID"};
}

// Rebuilds the list by walking the element class. A field in the list without a namesake in the
// class is dropped, so this must run before any renamed or converted field is added.
void GPRZRouteSolverResult::OrderAsStored(const Table& elements, std::vector<OutputField>& fields) const {
  const std::wstring time = time_attribute(), distance = distance_attribute(), impedance = impedance_attribute();
  // Picks the accumulated costs to keep under their stored names. Time and distance are left out
  // because they are given under unit names, and so is an impedance of unknown units, which is
  // given as "Other". With time "TravelTime" and a further attribute "Toll", only the prefixed
  // "Toll" field passes.
  const auto keeps_cost = [&](std::wstring_view name) {
    for (const std::wstring_view prefix : {kAttrPrefix, kCumulPrefix}) {
      if (!StartsWithNoCase(name, prefix)) continue;
      const std::wstring_view attribute = name.substr(prefix.size());
      return !EqualsNoCase(attribute, time) && !EqualsNoCase(attribute, distance) &&
             !(impedance_units() == Units::kUnknown && EqualsNoCase(attribute, impedance));
    }
    return false;
  };
  std::vector<OutputField> ordered;
  for (const Field& field : *elements.GetFields()) {
    const auto copied = std::ranges::find_if(
        fields, [&](const OutputField& kept) { return EqualsNoCase(kept.field.name, field.name); });
    // A field already in the list keeps its settings and only changes place; one that is missing
    // is added if it is a cost to keep.
    if (copied != fields.end()) {
      ordered.push_back(std::move(*copied));
    } else if (keeps_cost(field.name)) {
      AddOutputField(ordered, field.name, field.name).field.default_value = Variant(0.0);
    }
  }
  fields = std::move(ordered);
}

// The output must be a traversal output, since its table entry is used below without a null test.
// AddClassOutputFields makes sure of that through the class name.
void GPRZRouteSolverResult::AddTraversalOutputFields(int32_t output, std::vector<OutputField>& fields) const {
  const std::wstring time = time_attribute(), distance = distance_attribute(), impedance = impedance_attribute();
  const Units tu = output_time_units(), du = output_distance_units();
  const Units ta = time_attribute_units(), da = distance_attribute_units();
  // The element class's own fields keep their order, with the costs of the other attributes that the solve
  // accumulated among them, as they are stored; the names and units that scripts read follow.
  if (const Ref<Table> elements = OutputTable(output)) OrderAsStored(*elements, fields);
  // The reference points into the vector, so its length and IDs are set before the next field is
  // added, which may move the elements.
  OutputField& source_name =
      AddOutputField(fields, L"SourceName", kSourceIDField, Units::kUnknown, Units::kUnknown, FieldType::kString);
  source_name.field.length = 255;
  // Turns the stored source ID into a name through the map from OnSolveSucceeded.
  source_name.ids = source_names_;
  AddOutputField(fields, TraversalOutputOf(output)->id_field, kEIDField, Units::kUnknown, Units::kUnknown,
                 FieldType::kInteger);
  // Miles and Kilometers read the same stored field and differ only in the target unit: a distance
  // stored as 10 kilometers reads as 10 and as about 6.21 miles.
  for (const std::wstring_view prefix : {kAttrPrefix, kCumulPrefix}) {
    AddOutputField(fields, Prefixed(prefix, L"Minutes"), Prefixed(prefix, time), ta, Units::kMinutes);
    AddOutputField(fields, Prefixed(prefix, L"Miles"), Prefixed(prefix, distance), da, Units::kMiles);
    AddOutputField(fields, Prefixed(prefix, L"Kilometers"), Prefixed(prefix, distance), da, Units::kKilometers);
  }
  for (const std::wstring_view prefix : {kAttrPrefix, kCumulPrefix}) {
    // Skipped for minutes, which the loop above has already added; a second field would repeat it.
    if (tu != Units::kMinutes) AddOutputField(fields, Prefixed(prefix, UnitName(tu)), Prefixed(prefix, time), ta, tu);
  }
  for (const std::wstring_view prefix : {kAttrPrefix, kCumulPrefix}) {
    if (du != Units::kMiles && du != Units::kKilometers)
      AddOutputField(fields, Prefixed(prefix, UnitName(du)), Prefixed(prefix, distance), da, du);
  }
  if (impedance_units() == Units::kUnknown) {
    for (const std::wstring_view prefix : {kAttrPrefix, kCumulPrefix}) {
      AddOutputField(fields, Prefixed(prefix, L"Other"), Prefixed(prefix, impedance));
    }
  }
}

// Classes not named here, such as the directions, get no further fields from this method.
void GPRZRouteSolverResult::AddClassOutputFields(int32_t output, std::wstring_view class_name,
                                                 std::vector<OutputField>& fields) const {
  if (TraversalOutputOf(class_name)) {
    AddTraversalOutputFields(output, fields);
    return;
  }
  if (EqualsNoCase(class_name, L"Stops")) {
    AddStopsFields(fields);
  } else if (EqualsNoCase(class_name, L"Routes")) {
    AddRoutesFields(fields);
  }
}

void GPRZRouteSolverResult::AddStopsFields(std::vector<OutputField>& fields) const {
  const std::wstring time = time_attribute(), distance = distance_attribute(), impedance = impedance_attribute();
  const Units tu = output_time_units(), du = output_distance_units();
  const Units ta = time_attribute_units(), da = distance_attribute_units();
  const std::wstring tu_name(UnitName(tu)), du_name(UnitName(du));
  // The two additional costs follow the chosen output units, while the Cumul_ fields below have
  // their unit fixed by name.
  AddOutputField(fields, L"AdditionalDistance", Prefixed(kAttrPrefix, distance), da, du);
  AddOutputField(fields, L"AdditionalTime", Prefixed(kAttrPrefix, time), ta, tu);
  AddOutputField(fields, L"Cumul_Miles", Prefixed(kCumulPrefix, distance), da, Units::kMiles);
  AddOutputField(fields, L"Cumul_Kilometers", Prefixed(kCumulPrefix, distance), da, Units::kKilometers);
  // With a time attribute named "TravelTime", Wait_Minutes reads Wait_TravelTime and converts it
  // from the attribute's units to minutes.
  for (const wchar_t* prefix : {L"Cumul_", L"Wait_", L"CumulWait_", L"Violation_", L"CumulViolation_"}) {
    AddOutputField(fields, std::wstring(prefix) + L"Minutes", prefix + time, ta, Units::kMinutes);
  }
  if (tu != Units::kMinutes) {
    for (const wchar_t* prefix : {L"Cumul_", L"Wait_", L"CumulWait_", L"Violation_", L"CumulViolation_"}) {
      AddOutputField(fields, prefix + tu_name, prefix + time, ta, tu);
    }
  }
  if (du != Units::kMiles && du != Units::kKilometers) {
    AddOutputField(fields, Prefixed(kCumulPrefix, du_name), Prefixed(kCumulPrefix, distance), da, du);
  }
  // An impedance of unknown units cannot be converted, so its values are given as stored, without
  // units.
  if (impedance_units() == Units::kUnknown) {
    AddOutputField(fields, L"AdditionalCost", Prefixed(kAttrPrefix, impedance));
    for (const wchar_t* prefix : {L"Cumul_", L"Wait_", L"CumulWait_", L"Violation_", L"CumulViolation_"}) {
      AddOutputField(fields, std::wstring(prefix) + L"Other", prefix + impedance);
    }
  }
  // Reads the solved stop's ObjectID and looks it up in the stop map, which gives the ID of the
  // input row.
  AddOutputField(fields, L"ORIG_FID", L"ObjectID", Units::kUnknown, Units::kUnknown, FieldType::kInteger).ids =
      stop_ids_;
  for (const wchar_t* prefix : {L"Cumul_", L"Wait_", L"CumulWait_", L"Violation_", L"CumulViolation_"}) {
    AddAccumulatedAttributeFields(prefix, fields);
  }
}

void GPRZRouteSolverResult::AddRoutesFields(std::vector<OutputField>& fields) const {
  const std::wstring time = time_attribute(), distance = distance_attribute(), impedance = impedance_attribute();
  const Units tu = output_time_units(), du = output_distance_units();
  const Units ta = time_attribute_units(), da = distance_attribute_units();
  const std::wstring tu_name(UnitName(tu)), du_name(UnitName(du));
  // Totals in miles and kilometers are there whatever the output units; the output unit gets a
  // field of its own further down only if it is neither.
  AddOutputField(fields, L"Total_Miles", L"Total_" + distance, da, Units::kMiles);
  AddOutputField(fields, L"Total_Kilometers", L"Total_" + distance, da, Units::kKilometers);
  for (const wchar_t* prefix : {L"Total_", L"TotalWait_", L"TotalViolation_"}) {
    AddOutputField(fields, std::wstring(prefix) + L"Minutes", prefix + time, ta, Units::kMinutes);
  }
  if (tu != Units::kMinutes) {
    for (const wchar_t* prefix : {L"Total_", L"TotalWait_", L"TotalViolation_"}) {
      AddOutputField(fields, prefix + tu_name, prefix + time, ta, tu);
    }
  }
  if (du != Units::kMiles && du != Units::kKilometers) {
    AddOutputField(fields, L"Total_" + du_name, L"Total_" + distance, da, du);
  }
  if (impedance_units() == Units::kUnknown) {
    for (const wchar_t* prefix : {L"Total_", L"TotalWait_", L"TotalViolation_"}) {
      AddOutputField(fields, std::wstring(prefix) + L"Other", prefix + impedance);
    }
  }
  for (const wchar_t* prefix : {L"Total_", L"TotalWait_", L"TotalViolation_"}) {
    AddAccumulatedAttributeFields(prefix, fields);
  }
  // A route keeps the IDs of its end stops as the solve knew them; the same map as for ORIG_FID
  // turns them into input IDs.
  AddOutputField(fields, L"FirstStopOID", L"FirstStopID", Units::kUnknown, Units::kUnknown, FieldType::kInteger).ids =
      stop_ids_;
  AddOutputField(fields, L"LastStopOID", L"LastStopID", Units::kUnknown, Units::kUnknown, FieldType::kInteger).ids =
      stop_ids_;
}

// The checks go from the argument to the permission to the solve, so a result without permission
// reports that even when its solve failed too.
HRESULT GPRZRouteSolverResult::SaveRouteData(std::wstring_view path) {
  return Guard([&] {
    if (path.empty()) throw HrException(E_INVALIDARG);
    if (!allow_save_route_data_) throw HrException(E_FAIL, Message::RouteDataNotAllowed());
    if (!Get(this, &IGPRZSolverResult::get_SolveSucceeded))
      throw HrException(E_FAIL, Message::RouteDataAfterFailedSolve());
    SaveRouteDataArchive(path, {.kind = RouteDataKind::kRoute,
                                .find_best_sequence = solved_sequence_.find_best_sequence,
                                .preserve_first_stop = solved_sequence_.preserve_first_stop,
                                .preserve_last_stop = solved_sequence_.preserve_last_stop});
  });
}

}  // namespace kovu
