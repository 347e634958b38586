/*
 * Answers counts, extents, field lists, cursors and exports for a vehicle routing solve under two
 * numberings of output codes. The readers check the code against the schema first, then use a
 * table built here for schema 1's stops, unassigned stops and routes, or hand the call to the base
 * class. Built tables come from the result's own copies of the analysis classes and are kept in
 * one map for later calls. SetSolveItems has to run before the first build and before
 * OnSolveSucceeded, since both read the input ID maps that it stores.
 */
#include "travexor/scripting/vehicle_routing/vehicle_routing_result_object.h"

#include "travexor/scripting/class_codes.h"

#include <algorithm>

#include "platform/store/catalog.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "travexor/context/named_set.h"
#include "travexor/gptools/helpers/vrp_outputs.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/named_set.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/vrp_result.h"
#include "travexor/scripting/messages.h"
#include "travexor/scripting/od/messages.h"
#include "travexor/scripting/od/path_costs.h"
#include "travexor/search/od_cost_matrix_result.h"

namespace kovu {
namespace {

using Output = VehicleRoutingOutput;

// The direction tables are the result's own, written when its solve was described.
constexpr std::pair<Output, const wchar_t*> kSchema2Outputs[] = {
    {Output::kOrders, L"Orders"},
    {Output::kDepots, L"Depots"},
    {Output::kDepotVisits, L"DepotVisits"},
    {Output::kBreaks, L"Breaks"},
    {Output::kRouteClass, L"Routes"},
    {Output::kDirectionPoints, L"DirectionPoints"},
    {Output::kDirectionLines, L"DirectionLines"},
};

/// Schema 1's outputs that the result makes from the classes, where it keeps them.
constexpr std::pair<Output, const wchar_t*> kSchemaOneOutputs[] = {
    {Output::kUnassignedStops, L"UnassignedStopsOutput"},
    {Output::kStops, L"StopsOutput"},
    {Output::kRoutes, L"RoutesOutput"},
};

// Copies the pairs into the map type that the output writers take. A null map stays null instead
// of becoming an empty one, which keeps "no IDs handed over" apart from "IDs handed over, but none
// in them".
std::shared_ptr<const FeatureIdMap> FeatureIds(const std::shared_ptr<const InputOidMap>& ids) {
  return ids ? std::make_shared<FeatureIdMap>(ids->begin(), ids->end()) : nullptr;
}

}  // namespace

// These items are read later, when a schema 1 output is first built or the solve ends. A table
// that is already kept does not change if this is called again.
void GPRZVehicleRoutingProblemSolverResult::SetSolveItems(std::shared_ptr<const InputOidMap> orders,
                                                          std::shared_ptr<const InputOidMap> depots,
                                                          std::shared_ptr<const InputOidMap> breaks,
                                                          bool populate_stop_shapes, bool allow_save_route_data) {
  order_oids_ = std::move(orders);
  depot_oids_ = std::move(depots);
  break_oids_ = std::move(breaks);
  populate_stop_shapes_ = populate_stop_shapes;
  allow_save_route_data_ = allow_save_route_data;
}

// The checks and branches of this class read this copy of the version, and the base gets it too.
// Until a version is put, the result answers as schema 1.
HRESULT GPRZVehicleRoutingProblemSolverResult::put_SchemaVersion(int32_t version) {
  schema_version_ = version;
  return GPRZSolverResultBase::put_SchemaVersion(version);
}

std::wstring GPRZVehicleRoutingProblemSolverResult::OutputClassName(int32_t output) const {
  // Which outputs a schema answers is CheckOutput's to say; the result keeps the classes in both.
  if (output == static_cast<int32_t>(Output::kDirections)) return L"Directions";
  return ClassOfCode(kSchema2Outputs, output);
}

std::vector<int32_t> GPRZVehicleRoutingProblemSolverResult::OutputCodes() const {
  // The result keeps the analysis classes in every schema: schema 1's outputs are made from them.
  return CodesOf(kSchema2Outputs);
}

// Schema 1 has the codes 0 to 5 and schema 2 the codes 100 to 106; any other version knows no
// output. Code 100 at schema 1 fails the first test, while code 4 passes it and fails the second
// with a message of its own.
void GPRZVehicleRoutingProblemSolverResult::CheckOutput(int32_t output) const {
  const bool known =
      (schema_version_ == 1 && output >= 0 && output <= 5) || (schema_version_ == 2 && output >= 100 && output <= 106);
  if (!known) throw HrException(E_FAIL, Message::DataTypeNotAtSchemaVersion(schema_version_));
  if (schema_version_ == 1 && output >= 4) throw HrException(E_FAIL, Message::OutputDataTypeNotSupported());
}

// Null tells the caller that the output is not built here and that the base class should answer. A
// build that fails throws instead, so the two cases cannot be confused.
Ref<Table> GPRZVehicleRoutingProblemSolverResult::SchemaOneOutput(int32_t output) {
  if (schema_version_ != 1 || output < 0 || output > static_cast<int32_t>(Output::kRoutes)) return nullptr;
  const auto code = static_cast<Output>(output);
  // The lookup adds a null entry for a code not asked for before. If the build throws, the entry
  // stays null and the next call builds again. The reference holds during the build because a
  // std::map does not move its elements.
  Ref<Table>& kept = schema_one_outputs_[code];
  if (!kept) kept = BuildSchemaOneOutput(code);
  return kept;
}

Ref<Table> GPRZVehicleRoutingProblemSolverResult::BuildSchemaOneOutput(Output output) {
  // Made from the result's copies of the classes: a later solve of the solver object rewrites the context's.
  if (!context() || !outputs()) throw HrException(E_UNEXPECTED);
  // The solver lends just the class definitions that shape the field lists; the rows come from the
  // kept copies opened below.
  const Ref<IRZSolver> solver = Get(context(), &IRZContext::get_Solver);
  const Ref<INamedSet> definitions = solver ? Get(solver, &IRZSolver::get_ClassDefinitions) : nullptr;
  if (!definitions) throw HrException(E_UNEXPECTED);
  // Both classes are opened whichever output is wanted, so a result that lacks either one fails
  // here, before a table is created.
  const Ref<Table> orders = KeptOutput(L"Orders"), routes = KeptOutput(L"Routes");
  std::vector<Field> fields = SchemaOneFields(output, definitions, *routes);
  // The shapes stay in the classes' coordinates; an export projects them.
  const Ref<Table>& source = output == Output::kRoutes ? routes : orders;
  // A field list without a geometry field, such as that of stops made without shapes, passes
  // through this loop unchanged.
  for (Field& field : fields) {
    if (field.type == FieldType::kGeometry) field.geometry.spatial_reference = source->GetSpatialReference();
  }
  // The names ending in "Output" keep these tables apart from the classes in the same workspace:
  // "RoutesOutput" stands beside "Routes".
  const Ref<Table> table = outputs()->CreateTable(
      {.name = ClassOfCode(kSchemaOneOutputs, static_cast<int32_t>(output)), .fields = std::move(fields)});
  WriteSchemaOneOutput(output, *orders, *routes, *table);
  return table;
}

// Expects outputs() to be set. BuildSchemaOneOutput tests that before any path leads here.
Ref<Table> GPRZVehicleRoutingProblemSolverResult::KeptOutput(std::wstring_view name) const {
  if (!outputs()->Contains(name)) throw HrException(E_UNEXPECTED);
  return outputs()->OpenTable(name);
}

std::vector<Field> GPRZVehicleRoutingProblemSolverResult::SchemaOneFields(Output output,
                                                                          const Ref<INamedSet>& definitions,
                                                                          const Table& routes) const {
  const auto definition = [&](std::wstring_view name) {
    const Ref<IRZClassDefinition> found = FindMember<IRZClassDefinition>(definitions, name);
    if (!found) throw HrException(E_UNEXPECTED);
    return found;
  };
  // The default case stands for the routes, the last code that SchemaOneOutput lets through. The
  // shape flag reaches the two stop outputs but not the route lines.
  switch (output) {
    case Output::kUnassignedStops:
      return CreateUnassignedStopsFields(*definition(L"Orders"), {.shape = populate_stop_shapes_, .original_id = true});
    case Output::kStops:
      return CreateStopsFields(*definition(L"Orders"), {.shape = populate_stop_shapes_, .original_id = true});
    default:
      return CreateRouteLinesFields(*definition(L"Routes"), routes);
  }
}

void GPRZVehicleRoutingProblemSolverResult::WriteSchemaOneOutput(Output output, Table& orders, Table& routes,
                                                                 Table& table) {
  const bool succeeded = Get(this, &IGPRZSolverResult::get_SolveSucceeded);
  switch (output) {
    case Output::kUnassignedStops:
      // This writer runs after a failed solve too, and learns of the failure through `succeeded`.
      WriteUnassignedStops(orders, *KeptOutput(L"Depots"), succeeded, table, FeatureIds(order_oids_),
                           FeatureIds(depot_oids_));
      break;
    // After a failed solve the table still exists with its fields but has no rows, so a count
    // gives 0 and a cursor finds nothing.
    case Output::kStops:
      // A failed solve serves no order.
      if (succeeded) {
        // Depot visits get their input IDs through the depot's name, from the map that
        // OnSolveSucceeded fills. Orders and breaks use the ID maps from before the solve.
        WriteStops(*KeptOutput(L"DepotVisits"), orders, *KeptOutput(L"Breaks"), table, FeatureIds(order_oids_),
                   &depot_input_oids_, FeatureIds(break_oids_));
      }
      break;
    default:
      WriteRoutes(routes, table, nullptr);
      break;
  }
}

HRESULT GPRZVehicleRoutingProblemSolverResult::get_Count(int32_t output, int32_t* count) {
  if (!count) return E_POINTER;
  return Guard([&] {
    CheckOutput(output);
    if (const Ref<Table> table = SchemaOneOutput(output)) {
      *count = static_cast<int32_t>(table->RowCount());
      return;
    }
    Check(GPRZSolverResultBase::get_Count(output, count));
  });
}

HRESULT GPRZVehicleRoutingProblemSolverResult::Export(int32_t output, std::wstring_view path) {
  return Guard([&] {
    CheckOutput(output);
    if (const Ref<Table> table = SchemaOneOutput(output)) {
      // This test covers the built tables; for the other outputs the path goes to the base class
      // as it came.
      if (path.empty()) throw HrException(E_INVALIDARG);
      WriteRows(path, *table, StoredRows(*table));
      return;
    }
    Check(GPRZSolverResultBase::Export(output, path));
  });
}

// The code for all outputs lies outside CheckOutput's concern, so it skips that test. Schema 2,
// and schema 1's codes past the routes, are answered wholly by the base class. What is left is one
// built output, or all of schema 1's.
HRESULT GPRZVehicleRoutingProblemSolverResult::get_Extent(int32_t output, Envelope* extent) {
  return Guard([&] {
    const bool all = output == IGPRZResultOutputs::kAllOutputs;
    if (!all) CheckOutput(output);
    const bool built = schema_version_ == 1 && output >= 0 && output <= static_cast<int32_t>(Output::kRoutes);
    if (schema_version_ != 1 || !(all || built)) {
      Check(GPRZSolverResultBase::get_Extent(output, extent));
      return;
    }
    // The frame checks the solve and gives the directions' extent; schema 1 adds the outputs that it builds.
    Check(GPRZSolverResultBase::get_Extent(static_cast<int32_t>(Output::kDirections), extent));
    // For a single built output the base call above served for its checks alone, so the
    // directions' extent is dropped here. For all outputs it stays as the start: asking for the
    // routes gives the routes' box, asking for all gives the directions' box widened by the
    // others.
    if (built) *extent = Envelope();
    for (const auto& [code, name] : kSchemaOneOutputs) {
      if (!all && static_cast<int32_t>(code) != output) continue;
      try {
        const Ref<Table> table = SchemaOneOutput(static_cast<int32_t>(code));
        // A table without shapes or without rows has no extent to give and leaves the sum as it
        // was.
        if (table->IsFeatureClass() && table->RowCount() > 0) extent->Add(table->Extent());
      } catch (const HrException&) {
        // The extent of all is that of the outputs that can be had.
        if (!all) throw;
      }
    }
  });
}

HRESULT GPRZVehicleRoutingProblemSolverResult::get_FieldNames(int32_t output, Ref<StringArray>* names) {
  if (!names) return E_POINTER;
  return Guard([&] {
    CheckOutput(output);
    if (const Ref<Table> table = SchemaOneOutput(output)) {
      std::vector<std::wstring> list;
      for (const Field& field : *table->GetFields()) {
        // Geometry is left out, so the list can be shorter than the table's fields; the rest keep
        // the table's order.
        if (field.type != FieldType::kGeometry) list.push_back(field.name);
      }
      *names = Make<StringArray>(std::move(list));
      return;
    }
    Check(GPRZSolverResultBase::get_FieldNames(output, names));
  });
}

// The out pointer is cleared before any check that can throw, so a caller who ignores the error
// finds null and not a stale cursor.
HRESULT GPRZVehicleRoutingProblemSolverResult::SearchCursor(int32_t output, StringArray* field_names,
                                                            std::wstring_view where,
                                                            Ref<IGPRZSolverResultSearchCursor>* cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  return Guard([&] {
    CheckOutput(output);
    if (const Ref<Table> table = SchemaOneOutput(output)) {
      *cursor = OpenCursor(table.get(), StoredRows(*table), field_names, where, WeekdayDatesOf(output));
      return;
    }
    Check(GPRZSolverResultBase::SearchCursor(output, field_names, where, cursor));
  });
}

HRESULT GPRZVehicleRoutingProblemSolverResult::get_PathCosts(Ref<IGPRZPathCosts>* costs) {
  if (!costs) return E_POINTER;
  *costs = nullptr;
  return Guard([&] {
    if (!Get(this, &IGPRZSolverResult::get_SolveSucceeded))
      throw HrException(E_FAIL, Message::NoPathCostsAfterFailedSolve());
    // A solve can succeed and still leave no matrix, because KeepCostMatrix passes over a missing
    // one without failing.
    if (!matrix_) throw HrException(E_FAIL, Message::ResultNotAvailable());
    // Finds an attribute's position among the matrix's, without regard to case. With the names
    // {"Length", "TravelTime"}, "traveltime" gives 1; an empty or unknown name gives -1, which is
    // passed on as it is.
    const auto index = [&](const std::wstring& name) {
      const std::vector<std::wstring>& names = matrix_->AttributeNames();
      for (size_t i = 0; i < names.size(); ++i) {
        if (!name.empty() && EqualsNoCase(names[i], name)) return static_cast<int32_t>(i);
      }
      return -1;
    };
    const auto made = Make<GPRZPathCosts>();
    made->Initialize(
        matrix_,
        {index(time_attribute()), time_attribute_units(), index(distance_attribute()), distance_attribute_units()},
        static_cast<int32_t>(solved_build_time()));
    *costs = made;
  });
}

HRESULT GPRZVehicleRoutingProblemSolverResult::SaveRouteData(std::wstring_view path) {
  return Guard([&] {
    // The tests run from the path to the permission to the solve, so a call that breaks several
    // rules reports the first of them.
    if (path.empty()) throw HrException(E_INVALIDARG);
    if (!allow_save_route_data_) throw HrException(E_FAIL, Message::RouteDataNotAllowed());
    if (!Get(this, &IGPRZSolverResult::get_SolveSucceeded))
      throw HrException(E_FAIL, Message::RouteDataAfterFailedSolve());
    // The routes' solve along the network holds what a route analysis would: its stops and paths.
    SaveRouteDataArchive(path, {.kind = RouteDataKind::kFleet, .preserve_first_stop = true, .preserve_last_stop = true},
                         FleetRouteContext());
  });
}

void GPRZVehicleRoutingProblemSolverResult::KeepCostMatrix() {
  // The next solve of the context replaces its result: the costs are taken now, when the solve kept them.
  Ref<IRZResult> solved;
  // A missing context or result, a result of another kind, or a solve without costs ends quietly
  // with matrix_ unset. The solve still counts as succeeded, and get_PathCosts reports the gap
  // when asked.
  if (!context() || Failed(context()->get_Result(&solved))) return;
  const auto vrp = As<IRZVRPResult>(solved);
  Ref<IRZResult> costs;
  if (vrp && Succeeded(vrp->get_InternalODCostMatrixResult(&costs))) matrix_ = As<RZODCostMatrixResult>(costs);
}

HRESULT GPRZVehicleRoutingProblemSolverResult::OnSolveSucceeded() {
  return Guard([&] {
    KeepCostMatrix();
    const Ref<Table> depots = outputs() && outputs()->Contains(L"Depots") ? outputs()->OpenTable(L"Depots") : nullptr;
    // A result without its Depots class is an error. A class without a Name field, or a solve
    // without depot IDs, merely leaves the name map empty.
    if (!depots) throw HrException(E_UNEXPECTED);
    const int name = depots->FindField(L"Name");
    if (name < 0 || !depot_oids_) return;
    for (Row& row : depots->Search()) {
      // The lookup goes by the row IDs of the result's copy of Depots, so it relies on that copy
      // having the IDs that the class had when it was loaded.
      const auto found = depot_oids_->find(row.Id32());
      if (found == depot_oids_->end() || row.IsNull(name)) continue;
      // The first depot of a name wins: if two rows named "Main" came from input rows 4 and 9, the
      // map keeps 4.
      depot_input_oids_.try_emplace(row.Text(name), found->second);
    }
  });
}

// The list is the same for all classes. Three of its names are those that the solver object's
// InputIdField gives at schema 1, so a renaming there has to be made here too.
std::vector<std::wstring> GPRZVehicleRoutingProblemSolverResult::HiddenFields(std::wstring_view) const {
  return {L"StopID", L"OrderOID", L"DepotOID", L"BreakOID"};
}

// Left empty on purpose of the override: the classes get no further output fields from here.
void GPRZVehicleRoutingProblemSolverResult::AddClassOutputFields(int32_t, std::wstring_view,
                                                                 std::vector<OutputField>&) const {}

WeekdayDates GPRZVehicleRoutingProblemSolverResult::WeekdayDatesOf(int32_t output) const {
  // The times at which the routes start, serve their orders, visit their depots, break and end; the depots keep
  // theirs as given. Schema 1's stops are the orders and the depot visits.
  static constexpr Output kTimed[] = {Output::kStops,      Output::kRoutes,         Output::kDirections,
                                      Output::kOrders,     Output::kDepotVisits,    Output::kBreaks,
                                      Output::kRouteClass, Output::kDirectionPoints};
  // Outputs missing from the list, such as the depots, the unassigned stops and the direction
  // lines, have their dates given as stored.
  return std::ranges::find(kTimed, static_cast<Output>(output)) != std::end(kTimed) ? WeekdayDates::kOfTheCurrentWeek
                                                                                    : WeekdayDates::kAsStored;
}

// The route class alone carries impedance units; other outputs get a default pair.
std::pair<Units, Units> GPRZVehicleRoutingProblemSolverResult::MeasureUnits(int32_t output) const {
  return output == static_cast<int32_t>(Output::kRouteClass) ? ImpedanceMeasureUnits() : std::pair<Units, Units>();
}

}  // namespace kovu
