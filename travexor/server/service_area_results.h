#pragma once

#include "platform/framework/arrays.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/server/solver_results.h"

namespace kovu {

/// The answer of one service-area solve: copies of the SAPolygons, SALines, Facilities and barrier classes, the
/// polygons and lines as shapes, and the metering of the solve, which counts the breaks of the facilities that were
/// located. It carries no directions. A failed solve (a negative solve code) answers only its record sets.
class RZServerServiceAreaResults final : public Implements<RZServerSolverResults, IRZServerServiceAreaResults> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerServiceAreaResults, L"RZServerServiceAreaResults",
                                    ErrorSource::kNameAndHelp};

  HRESULT get_SALines(Ref<Table>* lines) override { return Give(lines, lines_); }
  HRESULT get_SAPolygons(Ref<Table>* polygons) override { return Give(polygons, polygons_); }
  HRESULT get_Facilities(Ref<Table>* facilities) override { return Give(facilities, facilities_); }
  HRESULT get_Barriers(Ref<Table>* barriers) override { return Give(barriers, barriers_); }
  HRESULT get_PolylineBarriers(Ref<Table>* barriers) override { return Give(barriers, polyline_barriers_); }
  HRESULT get_PolygonBarriers(Ref<Table>* barriers) override { return Give(barriers, polygon_barriers_); }

  /// Every member, from the solved layer's context.

  /// Null when the fill asked for none.
  const Ref<ObjectArray>& SALineGeometries() const { return line_geometries_; }
  const Ref<ObjectArray>& SAPolygonGeometries() const { return polygon_geometries_; }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  void FillFromContext(IRZContext& context, IUnknown* request) override;
  void CountMeteredObjects(Table& facilities, IUnknown* request);

  Ref<ObjectArray> line_geometries_;
  Ref<Table> lines_;
  Ref<ObjectArray> polygon_geometries_;
  Ref<Table> polygons_;
  Ref<Table> facilities_;
  Ref<Table> barriers_;
  Ref<Table> polygon_barriers_;
  Ref<Table> polyline_barriers_;
};

}  // namespace kovu
