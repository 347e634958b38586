#pragma once

#include "platform/framework/arrays.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/interfaces/server_arrays.h"
#include "travexor/server/solver_results.h"

namespace kovu {

/// Copies of the directions in a directions output's containers; null when it has none.
Ref<IRZStreetDirectionsArray> CopyStreetDirections(IUnknown* container);
Ref<IRZCompactStreetDirectionsArray> CopyCompactStreetDirections(IUnknown* container);

/// The directions of a solve as the route and closest-facility answers keep them.
struct SolveDirections {
  Ref<IRZStreetDirectionsArray> directions;
  Ref<IRZCompactStreetDirectionsArray> compact;
  Variant points;
  Variant lines;
};

/// Copies the street and compact directions of an `IRZDirectionsOutput` and the JSON bytes of its direction points
/// and lines; the bytes stay as they were when the output has no such writers.
void CopyDirectionsOutput(IUnknown* directions, SolveDirections& copy);

/// Which traversed elements a request asks for, and where their copies go.
struct TraversalCopies {
  bool edges = false;
  bool junctions = false;
  bool turns = false;
  Ref<Table>* edge_copy = nullptr;
  Ref<Table>* junction_copy = nullptr;
  Ref<Table>* turn_copy = nullptr;
};

/// Copies the traversed elements that `copies` asks for, when the context holds a valid result that has them; their
/// shapes lose their measures.
void CopyTraversedElements(IRZContext& context, const Ref<SpatialReference>& output, const OmittedFieldNames& omitted,
                           const TraversalCopies& copies);

/// The answer of one route solve: copies of the Stops, Routes and barrier classes, the routes' total impedances and
/// shapes, the traversed elements, and the directions. A failed solve (a negative solve code) still answers its input
/// record sets and routes, but no totals, shapes, traversal, checksum or metering.
class RZServerRouteResults final : public Implements<RZServerSolverResults, IRZServerRouteResults> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerRouteResults, L"RZServerRouteResults", ErrorSource::kNameAndHelp};

  HRESULT get_TotalImpedances(Ref<DoubleArray>* impedances) override { return Give(impedances, total_impedances_); }
  HRESULT get_Routes(Ref<Table>* routes) override { return Give(routes, routes_); }
  HRESULT get_Stops(Ref<Table>* stops) override { return Give(stops, stops_); }
  HRESULT get_Barriers(Ref<Table>* barriers) override { return Give(barriers, barriers_); }
  HRESULT get_CompactDirections(Ref<IRZCompactStreetDirectionsArray>* directions) override {
    return Give(directions, compact_directions_);
  }
  HRESULT get_PolylineBarriers(Ref<Table>* barriers) override { return Give(barriers, polyline_barriers_); }
  HRESULT get_PolygonBarriers(Ref<Table>* barriers) override { return Give(barriers, polygon_barriers_); }
  HRESULT putref_TraversedEdges(Table* edges) override { return Keep(traversed_edges_, edges); }
  HRESULT get_TraversedEdges(Ref<Table>* edges) override { return Give(edges, traversed_edges_); }
  HRESULT putref_TraversedJunctions(Table* junctions) override { return Keep(traversed_junctions_, junctions); }
  HRESULT get_TraversedJunctions(Ref<Table>* junctions) override { return Give(junctions, traversed_junctions_); }
  HRESULT putref_TraversedTurns(Table* turns) override { return Keep(traversed_turns_, turns); }
  HRESULT get_TraversedTurns(Ref<Table>* turns) override { return Give(turns, traversed_turns_); }

  /// Every member but the directions, from the solved layer's context.
  HRESULT put_Directions(IUnknown* request, IUnknown* directions) override;
  HRESULT put_DirectionPoints(const Variant& points) override { return Keep(direction_points_, points); }
  HRESULT get_DirectionPoints(Variant* points) override { return Give(points, direction_points_); }
  HRESULT put_DirectionLines(const Variant& lines) override { return Keep(direction_lines_, lines); }
  HRESULT get_DirectionLines(Variant* lines) override { return Give(lines, direction_lines_); }

  /// Null when the fill asked for none.
  const Ref<ObjectArray>& RouteGeometries() const { return route_geometries_; }
  /// Null until put_Directions, and when the solve wrote none.
  const Ref<IRZStreetDirectionsArray>& Directions() const { return directions_; }

  /// Leaves out the traversal and the direction bytes, which only travel in the live answer.
  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  void FillFromContext(IRZContext& context, IUnknown* request) override;
  /// The checksum of the solved stops, the request's own where every stop was among its stops, and the metered task:
  /// a sequenced, a waypoint or a simple route.
  void TakeChecksumAndMetering(IUnknown* request, Table& stops, Table& routes);

  Ref<DoubleArray> total_impedances_;
  Ref<ObjectArray> route_geometries_;
  Ref<Table> routes_;
  Ref<Table> stops_;
  Ref<Table> barriers_;
  Ref<IRZStreetDirectionsArray> directions_;
  Ref<IRZCompactStreetDirectionsArray> compact_directions_;
  Ref<Table> polygon_barriers_;
  Ref<Table> polyline_barriers_;
  Variant direction_points_;
  Variant direction_lines_;
  Ref<Table> traversed_edges_;
  Ref<Table> traversed_junctions_;
  Ref<Table> traversed_turns_;
};

}  // namespace kovu
