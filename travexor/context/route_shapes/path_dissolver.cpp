/*
 * Joins the edges of a traversal result into one line per run of equal keys. The constructor finds
 * the classes and fields, has the result fill in its shapes and opens a cursor on the edge rows.
 * Each call of Next then walks on from next_edge_, feeds a RouteShape and stops at the first edge
 * of another key. Rows are found by ID, one step up or down at a time.
 */
#include "travexor/context/route_shapes/path_dissolver.h"

#include "platform/network/network_dataset.h"
#include "travexor/context/named_set.h"
#include "travexor/context/route_shapes/route_shape.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/schema/class_names.h"

namespace kovu {
namespace {

// The class whose junctions close a leg, and the class whose spatial reference the lines take.
struct RouteClasses {
  std::wstring_view leg_ends;
  std::wstring_view routes;
};

// A closest-facility route ends where travel leads: at a facility when travelling to facilities,
// else at an incident. Solvers of other families are refused with E_UNEXPECTED.
RouteClasses ClassesOf(const IRZSolver* solver) {
  const RouteFamily family = RouteFamilyOf(solver);
  if (family == RouteFamily::kStopSequence) return {kStopsClass, kRoutesClass};
  if (family != RouteFamily::kFacilityIncident) throw HrException(E_UNEXPECTED);
  const auto closest = Require<IRZClosestFacilitySolver>(solver);
  const bool to_facility = Get(closest, &IRZClosestFacilitySolver::get_TravelDirection) == TravelDirection::kToFacility;
  return {to_facility ? kFacilitiesClass : kIncidentsClass, kCFRoutesClass};
}

// Collected once as a set, because Next asks for the end junction of each edge it reads.
std::unordered_set<int64_t> RowsOfSource(Table& elements, int32_t source_id) {
  const std::vector<int64_t> ids = elements.SelectIds({.where = Format(L"{}={}", kSourceIDField, source_id)});
  return {ids.begin(), ids.end()};
}

/// The shape and these fields, as a search names them, so that the other fields of each edge are not read.
std::wstring FieldList(const Table& table, std::initializer_list<int> fields) {
  std::wstring list = table.ShapeFieldName();
  for (const int field : fields) {
    if (field >= 0) list += (list.empty() ? L"" : L",") + (*table.GetFields())[field].name;
  }
  return list;
}

}  // namespace

// The order matters: the fields are checked before any shapes are filled in, the shapes must be
// there before edges are read, and the cursor's field list needs the indexes that FindFields
// stored.
PathDissolver::PathDissolver(IRZContext& context, RZTraversalResult& result, const Options& options,
                             TrackCancel* cancel)
    : with_measures_(options.with_measures), step_(options.forward ? 1 : -1) {
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  const RouteClasses classes = ClassesOf(solver);
  const RZTraversalResultSource* leg_ends = result.FindSource(classes.leg_ends);
  const auto routes = FindMember<Table>(Get(context, &IRZContext::get_Classes), classes.routes);
  Table* edges = result.ElementClass(ElementType::kEdge);
  if (!leg_ends || !routes || !edges) throw HrException(E_UNEXPECTED);

  FindFields(*edges, options.key_field,
             Get(Require<IRZSolverDefinition>(solver), &IRZSolverDefinition::get_ImpedanceAttributeName));
  Check(result.PopulateElementShapes({}, cancel));
  leg_ends_ = RowsOfSource(*result.ElementClass(ElementType::kJunction), leg_ends->Id());
  // On a compressed network an edge without a shape is skipped, and the route still counts as
  // complete.
  accepts_shapeless_edges_ =
      Get(context, &IRZContext::get_NetworkDataset)->schema().network_type == NetworkType::kCompressed;
  has_z_ = edges->GetGeometryDef()->has_z;
  reference_ = routes->GetSpatialReference();
  edges_.emplace(*edges, FieldList(*edges, {key_field_, cumul_field_, attr_field_, to_junction_field_, source_field_}));
  // Going backwards starts at the row whose ID equals the row count, which relies on IDs that run
  // from 1 without gaps. Either way the walk ends when no row has the next ID.
  if (!options.forward) next_edge_ = edges->RowCount();
}

// The cost fields are named by a prefix and the solver's impedance attribute. The key or a cost
// field that is absent gives E_INVALIDARG.
void PathDissolver::FindFields(const Table& edges, std::wstring_view key_field, const std::wstring& impedance) {
  key_field_ = edges.FindField(key_field);
  cumul_field_ = edges.FindField(std::wstring(kCumulPrefix) + impedance);
  attr_field_ = edges.FindField(std::wstring(kAttrPrefix) + impedance);
  if (key_field_ < 0 || cumul_field_ < 0 || attr_field_ < 0) throw HrException(E_INVALIDARG);
  to_junction_field_ = edges.FieldIndex(kToJunctionIDField);
  source_field_ = edges.FieldIndex(kSourceIDField);
}

std::optional<PathDissolver::Path> PathDissolver::Next(TrackCancel* cancel) {
  RouteShape shape(reference_, has_z_, with_measures_);
  std::optional<Path> path;
  // Leaving by break skips the step, so the edge that opens the next route is read again by the
  // next call. With keys 1, 1, 2 the first call stops with next_edge_ at 3, and the second starts
  // there.
  for (; const Ref<Row> edge = edges_->Find(next_edge_); next_edge_ += step_) {
    ThrowIfCancelled(cancel);
    // The path shares the line with the shape, so legs that are ended later still show up in it.
    if (!path) path = Path{edge->Value(key_field_), shape.Line()};
    if (edge->Value(key_field_) != path->key) break;

    if (const Ref<Geometry> line = edge->Shape()) {
      // The cumulative cost is that at the edge's end: with a total of 12 and an edge cost of 5,
      // the measures run from 7 to 12.
      const double total = edge->Double(cumul_field_);
      shape.AddEdge(*line, total - edge->Double(attr_field_), total);
    } else if (!accepts_shapeless_edges_ && edge->Int(source_field_, -1) != -1) {
      path->is_complete = false;
    }
    // Only ended legs reach the line; edges after the last leg end are left out of it.
    if (leg_ends_.contains(edge->Int(to_junction_field_, -1))) shape.EndLeg();
  }
  // Emptied only here, as the loop must still pass the route's other edges to reach the next key.
  if (path && !path->is_complete) path->line->SetEmpty();
  return path;
}

}  // namespace kovu
