#pragma once

#include <optional>

#include "platform/framework/arrays.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/server/solver_results.h"

namespace kovu {

/// The answer of one OD cost-matrix solve: copies of the OD classes and, when asked for, the whole matrix with the
/// object IDs and attribute names that its positions stand for.
class RZServerODCostMatrixResults final : public Implements<RZServerSolverResults, IRZServerODCostMatrixResults> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerODCostMatrixResults, L"RZServerODCostMatrixResults",
                                    ErrorSource::kNameAndHelp};
  /// The documents of release 10.0, the first that knew cost matrices.
  static constexpr DocumentVersion kFirstDocument = 4;

  HRESULT get_ODLines(Ref<Table>* lines) override { return Give(lines, od_lines_); }
  HRESULT get_Origins(Ref<Table>* origins) override { return Give(origins, origins_); }
  HRESULT get_Destinations(Ref<Table>* destinations) override { return Give(destinations, destinations_); }
  HRESULT get_Barriers(Ref<Table>* barriers) override { return Give(barriers, barriers_); }
  HRESULT get_PolylineBarriers(Ref<Table>* barriers) override { return Give(barriers, polyline_barriers_); }
  HRESULT get_PolygonBarriers(Ref<Table>* barriers) override { return Give(barriers, polygon_barriers_); }
  HRESULT get_ODMatrix(std::optional<ODMatrix>* matrix) override { return Give(matrix, matrix_); }
  HRESULT get_OriginOIDIndex(Ref<LongArray>* ids) override { return Give(ids, origin_ids_); }
  HRESULT get_DestinationOIDIndex(Ref<LongArray>* ids) override { return Give(ids, destination_ids_); }
  HRESULT get_CostAttributeNameIndex(Ref<StringArray>* names) override { return Give(names, attribute_names_); }

  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= kFirstDocument; }
  std::wstring MinNamespaceSupported() const override {
    return XmlNamespaceUtil::MapVersionToNamespace(kFirstDocument);
  }

  void Save(ObjectStream& stream) const override;
  /// Refuses matrix sizes that the stream cannot hold.
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  /// The matrix takes its sizes from the three index arrays, and is refused when its bytes are fewer.
  void Deserialize(const XMLSerializeData& data) override;

 private:
  void FillFromContext(IRZContext& context, IUnknown* request) override;
  void BuildODMatrix(IRZContext& context, Table& origins, Table& destinations);
  void Reset();

  Ref<Table> barriers_;
  Ref<StringArray> attribute_names_;
  Ref<LongArray> destination_ids_;
  Ref<Table> destinations_;
  Ref<Table> od_lines_;
  std::optional<ODMatrix> matrix_;
  Ref<LongArray> origin_ids_;
  Ref<Table> origins_;
  Ref<Table> polygon_barriers_;
  Ref<Table> polyline_barriers_;
};

}  // namespace kovu
