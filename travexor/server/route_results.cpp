/*
 * Builds the answer of a route solve from the solved context and moves it through streams and XML.
 * FillFromContext copies the record sets that the request asks for, then, unless the solve failed,
 * the totals, shapes and traversed elements, and ends with the checksum and metering. The
 * directions arrive separately through put_Directions, which uses the copy functions defined here.
 * What is saved or serialized depends on the version of the target, so the newer members come last
 * in both.
 */
#include "travexor/server/route_results.h"

#include "platform/framework/json_writer.h"
#include "platform/framework/object_stream.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/route.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/stops_checksum.h"
#include "travexor/server/value_arrays.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 2;
// Version 1 added the compact directions, version 2 the line and polygon barriers.
constexpr SaveVersionTable kSaveVersions = {-1, -1, 0, 1, 2};

// Lets the fill name a return choice by its getter, so that one helper can test different choices.
bool Flag(IRZServerRouteParams& params, HRESULT (IRZServerRouteParams::*getter)(bool*)) { return Get(&params, getter); }

// The result holds UTF-8 bytes, so its length counts bytes and not characters: an é takes two.
Variant JsonBytes(const JsonWriter& writer) {
  const std::string text = ToUtf8(writer.text());
  return Bytes(text.begin(), text.end());
}

}  // namespace

// A container without routes gives an empty array, while an object that is no such container gives
// null. Callers can tell the two apart.
Ref<IRZStreetDirectionsArray> CopyStreetDirections(IUnknown* container) {
  const auto routes = As<IRZStreetDirectionsContainer>(container);
  if (!routes) return nullptr;
  auto copy = Make<RZStreetDirectionsArray>();
  for (int32_t i = 0; i < Get(routes, &IRZStreetDirectionsContainer::get_RouteDirectionsCount); ++i) {
    Check(copy->Add(Get(routes, &IRZStreetDirectionsContainer::get_RouteDirections, i)));
  }
  return copy;
}

// Works like CopyStreetDirections on the compact interface, with the same difference between an
// empty array and null.
Ref<IRZCompactStreetDirectionsArray> CopyCompactStreetDirections(IUnknown* container) {
  const auto routes = As<IRZCompactStreetDirectionsContainer>(container);
  if (!routes) return nullptr;
  auto copy = Make<RZCompactStreetDirectionsArray>();
  for (int32_t i = 0; i < Get(routes, &IRZCompactStreetDirectionsContainer::get_Count); ++i) {
    Check(copy->Add(Get(routes, &IRZCompactStreetDirectionsContainer::get_Item, i)));
  }
  return copy;
}

void CopyTraversedElements(IRZContext& context, const Ref<SpatialReference>& output, const OmittedFieldNames& omitted,
                           const TraversalCopies& copies) {
  const Ref<IRZResult> result = Get(&context, &IRZContext::get_Result);
  const auto traversal = As<IRZTraversalResultQuery>(result);
  // The traversal is tested first, so HasValidResult is asked only of a result that exists.
  if (!traversal || !Get(result, &IRZResult::get_HasValidResult)) return;
  // A target is left as it was when its elements were not asked for, when no place was given for
  // them, or when the result has no class of that type.
  const auto copy = [&](bool asked, ElementType type, Ref<Table>* member) {
    if (!asked || !member) return;
    if (const Ref<Table> elements = Get(traversal, &IRZTraversalResultQuery::get_ElementClass, type)) {
      *member = BuildResultRecordSet(*elements, output, Measures::kDrop, omitted);
    }
  };
  copy(copies.edges, ElementType::kEdge, copies.edge_copy);
  copy(copies.junctions, ElementType::kJunction, copies.junction_copy);
  copy(copies.turns, ElementType::kTurn, copies.turn_copy);
}

void RZServerRouteResults::FillFromContext(IRZContext& context, IUnknown* request) {
  const Ref<IRZServerRouteParams> returns = Require<IRZServerRouteParams>(request);
  // All five classes are fetched before anything is copied, whether or not the request wants them.
  // A missing one thus throws before a record set of this answer is replaced.
  const Ref<Table> routes = GetContextClassTable(context, L"Routes");
  const Ref<Table> stops = GetContextClassTable(context, L"Stops");
  const Ref<Table> barriers = GetContextClassTable(context, L"Barriers");
  const Ref<Table> polygon_barriers = GetContextClassTable(context, L"PolygonBarriers");
  const Ref<Table> polyline_barriers = GetContextClassTable(context, L"PolylineBarriers");
  const Ref<SpatialReference> output = OutputSpatialReferenceOf(request);
  // Only the Routes class follows the request's line type; stops and barriers are inputs and keep
  // the measures they came with.
  const Measures route_measures = LineMeasuresOf<IRZRouteSolver>(request);
  const OmittedFieldNames& omitted = OmittedFields();

  // A flag that is off leaves the member untouched rather than clearing it.
  const auto copy_if = [&](HRESULT (IRZServerRouteParams::*flag)(bool*), Table& source, Ref<Table>& member,
                           Measures measures) {
    if (Flag(*returns, flag)) member = BuildResultRecordSet(source, output, measures, omitted);
  };
  copy_if(&IRZServerRouteParams::get_ReturnStops, *stops, stops_, Measures::kKeep);
  copy_if(&IRZServerRouteParams::get_ReturnBarriers, *barriers, barriers_, Measures::kKeep);
  copy_if(&IRZServerRouteParams::get_ReturnPolylineBarriers, *polyline_barriers, polyline_barriers_, Measures::kKeep);
  copy_if(&IRZServerRouteParams::get_ReturnPolygonBarriers, *polygon_barriers, polygon_barriers_, Measures::kKeep);
  copy_if(&IRZServerRouteParams::get_ReturnRoutes, *routes, routes_, route_measures);
  // The record sets must be copied above this test to reach the answer of a failed solve. Zero and
  // positive codes go on to the parts that need solved routes.
  if (SolveErrorCode() < 0) return;

  const std::wstring impedance = ReadResultFieldRequest(request).impedance;
  // The field is named after the impedance: Minutes gives Total_Minutes. A Routes class without
  // that field makes the read throw, and a null total counts as 0.
  total_impedances_ = ReadFieldValues(*routes, L"Total_" + impedance);
  GetPerformanceMetrics().SetImpedances(total_impedances_->Items());

  // Shapes come from the Routes class itself, so they do not depend on ReturnRoutes. Routes
  // without a shape are passed over: with three routes of which the second has none, there are
  // three totals but two shapes, and positions no longer match.
  if (Flag(*returns, &IRZServerRouteParams::get_ReturnRouteGeometries)) {
    route_geometries_ = Make<ObjectArray>(L"Polyline");
    for (Ref<Geometry>& line : ReadPolylines(*routes, output, route_measures))
      route_geometries_->push_back(std::move(line));
  }

  CopyTraversedElements(context, output, omitted,
                        {.edges = Flag(*returns, &IRZServerRouteParams::get_ReturnTraversedEdges),
                         .junctions = Flag(*returns, &IRZServerRouteParams::get_ReturnTraversedJunctions),
                         .turns = Flag(*returns, &IRZServerRouteParams::get_ReturnTraversedTurns),
                         .edge_copy = &traversed_edges_,
                         .junction_copy = &traversed_junctions_,
                         .turn_copy = &traversed_turns_});

  // Takes the context's own tables, not the copies, so it works for a request that did not ask for
  // stops or routes back.
  TakeChecksumAndMetering(request, *stops, *routes);
}

void RZServerRouteResults::TakeChecksumAndMetering(IUnknown* request, Table& stops, Table& routes) {
  const auto server_impl = As<IRZServerSolverParamsImpl>(request);
  // A request that does not answer this interface counts as having an empty previous checksum.
  const std::wstring previous = server_impl ? Get(server_impl, &IRZServerSolverParamsImpl::get_Checksum) : L"";
  const StopsChecksum checksum = ComputeStopsChecksum(previous, stops);
  // When all the stops were already known, the request's checksum is passed on unchanged;
  // otherwise the newly computed text takes its place.
  Check(put_Checksum(checksum.all_known ? previous : checksum.text));

  const auto route = As<IRZRouteSolver>(request);
  const bool sequenced = route && Get(route, &IRZRouteSolver::get_FindBestSequence);
  // Sequencing is decided first: with FindBestSequence on, the task is tsp::Route even if all
  // stops are known. With it off, known stops give waypoint::Route, and a single unknown stop
  // gives simple::Route.
  Check(put_MeteringTaskName(sequenced ? L"tsp::Route" : checksum.all_known ? L"waypoint::Route" : L"simple::Route"));
  // The metered amount is the number of rows in Routes, including those without a shape.
  Check(put_MeteringNumObjects(routes.RowCount()));
}

void CopyDirectionsOutput(IUnknown* directions, SolveDirections& copy) {
  // A request without directions hands over no container: the answer then holds none.
  if (!directions) {
    copy.directions = nullptr;
    copy.compact = nullptr;
    return;
  }
  const Ref<IRZDirectionsOutput> output = Require<IRZDirectionsOutput>(directions);
  copy.directions = CopyStreetDirections(Get(output, &IRZDirectionsOutput::get_StreetDirectionsContainer));
  copy.compact = CopyCompactStreetDirections(Get(output, &IRZDirectionsOutput::get_CompactStreetDirectionsContainer));
  const Ref<JsonWriter> points = Get(output, &IRZDirectionsOutput::get_DirectionPointsJsonWriter);
  const Ref<JsonWriter> lines = Get(output, &IRZDirectionsOutput::get_DirectionLinesJsonWriter);
  // Points and lines are taken as a pair: if one writer is missing, neither value changes.
  if (points && lines) {
    copy.points = JsonBytes(*points);
    copy.lines = JsonBytes(*lines);
  }
}

// The copy starts with the present point and line bytes, because CopyDirectionsOutput may leave
// them alone and they are moved back afterwards. Working on a local copy also keeps the members
// unchanged if the copying throws.
HRESULT RZServerRouteResults::put_Directions(IUnknown*, IUnknown* directions) {
  return Guard([&] {
    SolveDirections copy{.points = direction_points_, .lines = direction_lines_};
    CopyDirectionsOutput(directions, copy);
    directions_ = std::move(copy.directions);
    compact_directions_ = std::move(copy.compact);
    direction_points_ = std::move(copy.points);
    direction_lines_ = std::move(copy.lines);
  });
}

void RZServerRouteResults::Save(ObjectStream& stream) const {
  // The version written depends on the target of the stream. For a target that cannot hold this
  // object nothing more is written.
  const int16_t version = stream.WriteVersion(kVersion, kSaveVersions);
  if (version == kNotSaved) return;
  SaveMembers(stream);
  stream.Write(total_impedances_, route_geometries_, routes_, stops_, barriers_, directions_);
  // The tests build on each other: version 0 ends here, version 1 adds the compact directions, and
  // version 2 goes through to the barriers.
  if (version < 1) return;
  stream.Write(compact_directions_);
  if (version < 2) return;
  stream.Write(polygon_barriers_, polyline_barriers_);
}

void RZServerRouteResults::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kVersion);
  LoadMembers(stream);
  stream.Read(total_impedances_, route_geometries_, routes_, stops_, barriers_, directions_);
  // Cleared before the version tests, so that loading an older stream into a used object does not
  // leave its former values behind.
  compact_directions_ = nullptr;
  polygon_barriers_ = nullptr;
  polyline_barriers_ = nullptr;
  if (version < 1) return;
  stream.Read(compact_directions_);
  if (version < 2) return;
  stream.Read(polygon_barriers_, polyline_barriers_);
}

void RZServerRouteResults::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerRouteResults");
  SerializeMembers(data);
  // A null member produces no element, whereas an empty record set is still written.
  const auto add_if_set = [&](std::wstring_view name, const IUnknown* member) {
    if (member) data.Add(name, member);
  };
  add_if_set(L"TotalImpedances", total_impedances_);
  add_if_set(L"RouteGeometries", route_geometries_);
  add_if_set(L"Routes", routes_);
  add_if_set(L"Stops", stops_);
  add_if_set(L"Barriers", barriers_);
  add_if_set(L"Directions", directions_);
  // Data of the 92 namespace or older ends here, and data of the 93 namespace ends after
  // CompactDirections. Only later versions receive the line and polygon barriers.
  if (data.Version() <= XmlNamespaceUtil::MapNamespaceToVersion(c_xml_ns_kovu_92)) return;
  add_if_set(L"CompactDirections", compact_directions_);
  if (data.Version() <= XmlNamespaceUtil::MapNamespaceToVersion(c_xml_ns_kovu_93)) return;
  add_if_set(L"PolygonBarriers", polygon_barriers_);
  add_if_set(L"PolylineBarriers", polyline_barriers_);
}

// The traversed tables are cleared too, although no element is read for them, so that those of an
// earlier solve do not stay beside the new content.
void RZServerRouteResults::Deserialize(const XMLSerializeData& data) {
  for (Ref<Table>* table : {&routes_, &stops_, &barriers_, &polygon_barriers_, &polyline_barriers_, &traversed_edges_,
                            &traversed_junctions_, &traversed_turns_}) {
    *table = nullptr;
  }
  total_impedances_ = nullptr;
  route_geometries_ = nullptr;
  directions_ = nullptr;
  compact_directions_ = nullptr;
  DeserializeMembers(data);
  data.Read(L"TotalImpedances", total_impedances_, L"ArrayOfDouble");
  data.Read(L"RouteGeometries", route_geometries_, L"ArrayOfPolyline");
  data.Read(L"Routes", routes_, L"RecordSet");
  data.Read(L"Stops", stops_, L"RecordSet");
  data.Read(L"Barriers", barriers_, L"RecordSet");
  data.Read(L"Directions", directions_, L"ArrayOfRZStreetDirections");
  data.Read(L"CompactDirections", compact_directions_, L"ArrayOfRZCompactStreetDirections");
  data.Read(L"PolygonBarriers", polygon_barriers_, L"RecordSet");
  data.Read(L"PolylineBarriers", polyline_barriers_, L"RecordSet");
}

}  // namespace kovu
