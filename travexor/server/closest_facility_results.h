#pragma once

#include "platform/framework/arrays.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/interfaces/server_arrays.h"
#include "travexor/server/route_results.h"
#include "travexor/server/solver_results.h"

namespace kovu {

/// The answer of one closest-facility solve: copies of the CFRoutes, Facilities, Incidents and barrier classes, the
/// routes' total impedances and shapes, the traversed elements, and the directions. The metrics record gets only the
/// largest total. A failed solve (a negative solve code) still answers its input record sets and routes.
class RZServerClosestFacilityResults final : public Implements<RZServerSolverResults, IRZServerClosestFacilityResults> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerClosestFacilityResults, L"RZServerClosestFacilityResults",
                                    ErrorSource::kNameAndHelp};

  HRESULT get_TotalImpedances(Ref<DoubleArray>* impedances) override { return Give(impedances, total_impedances_); }
  HRESULT get_CFRoutes(Ref<Table>* routes) override { return Give(routes, routes_); }
  HRESULT get_Facilities(Ref<Table>* facilities) override { return Give(facilities, facilities_); }
  HRESULT get_Incidents(Ref<Table>* incidents) override { return Give(incidents, incidents_); }
  HRESULT get_Barriers(Ref<Table>* barriers) override { return Give(barriers, barriers_); }
  HRESULT get_CompactDirections(Ref<IRZCompactStreetDirectionsArray>* directions) override {
    return Give(directions, directions_.compact);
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
  HRESULT put_DirectionPoints(const Variant& points) override { return Keep(directions_.points, points); }
  HRESULT get_DirectionPoints(Variant* points) override { return Give(points, directions_.points); }
  HRESULT put_DirectionLines(const Variant& lines) override { return Keep(directions_.lines, lines); }
  HRESULT get_DirectionLines(Variant* lines) override { return Give(lines, directions_.lines); }

  /// Null when the fill asked for none.
  const Ref<ObjectArray>& CFRouteGeometries() const { return route_geometries_; }
  /// Null until put_Directions, and when the solve wrote none.
  const Ref<IRZStreetDirectionsArray>& Directions() const { return directions_.directions; }

  /// Leaves out the traversal and the direction bytes, which only travel in the live answer.
  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  void FillFromContext(IRZContext& context, IUnknown* request) override;

  Ref<DoubleArray> total_impedances_;
  Ref<ObjectArray> route_geometries_;
  Ref<Table> routes_;
  Ref<Table> facilities_;
  Ref<Table> incidents_;
  Ref<Table> barriers_;
  SolveDirections directions_;
  Ref<Table> polygon_barriers_;
  Ref<Table> polyline_barriers_;
  Ref<Table> traversed_edges_;
  Ref<Table> traversed_junctions_;
  Ref<Table> traversed_turns_;
};

}  // namespace kovu
