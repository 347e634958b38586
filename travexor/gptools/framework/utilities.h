#pragma once

#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/gp_layer.h"
#include "travexor/interfaces/gp_utilities.h"

namespace kovu {

/// The services of the tools as one creatable object. It holds nothing but the directions engine that it describes
/// routes with, made when first needed.
class GPRZUtilities final : public Implements<Unknown, IGPRZUtilities, IGPRZUtilitiesImpl, IGPRZSolverPropertiesImpl,
                                              IGPRZDirectionsUtilitiesImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZUtilities, L"GPRZUtilities", ErrorSource::kNone};

  HRESULT GetNetworkDataElement(const gp::Value* value, gp::Environment& environment, Ref<NetworkDescription>* network,
                                int32_t* message) override;
  HRESULT FindRZLayer(const gp::Value* value, gp::Environment& environment, Ref<IRZLayer>* layer) override;
  HRESULT GetGPRZLayer(const gp::Value* value, Ref<IGPRZLayer>* layer) override;
  HRESULT GetLayerDataset(const gp::Value* value, gp::Environment& environment, Ref<AnalysisMapLayer>* layer) override;

  HRESULT KeywordToPartFlags(std::wstring_view keyword, int32_t* flags) override;
  HRESULT PartFlagsToKeyword(int32_t flags, std::wstring* keyword) override;
  HRESULT OpenSiblingFeatureClass(NetworkDescription* network, std::wstring_view name, Ref<Table>* features) override;
  HRESULT LoadRowsIntoClass(IUnknown* source, Table* target) override;
  HRESULT MapHResultToMessageId(HRESULT code, int32_t* message) override;
  HRESULT BuildFastTrafficLayers(NetworkDataset* network, std::wstring_view traffic_attribute,
                                 SpatialReference* spatial_reference, double tolerance_meters,
                                 std::wstring_view excluded_countries, Ref<Table>* display) override;
  HRESULT GenerateHierarchy(NetworkDataset* network) override;

  HRESULT WriteSolverSettings(IRZSolver* solver, IGPRZLayer* layer) override;

  HRESULT GetDirectionsLanguagesAndStyles(NetworkDescription* network, Ref<StringArray>* languages,
                                          Ref<StringArray>* styles) override;
  HRESULT WriteDirectionsTable(IRZContextSource* layer, std::wstring_view path, bool as_is, Messages* messages,
                               Ref<Table>* directions) override;
  HRESULT ExportRouteData(IRZContextSource* layer, std::wstring_view path, bool overwrite,
                          std::wstring_view travel_mode, SpatialReference* output_reference, bool directions,
                          Messages* messages) override;

 private:
  IRZDirectionsEngine& Engine();

  Ref<IRZDirectionsEngine> engine_;
};

/// The list with its default first, matched without regard to case, and the others in their order; the list itself
/// when the default is first already, not in it or empty.
Ref<StringArray> ListDefaultFirst(const Ref<StringArray>& list, std::wstring_view default_item);

/// For Execute: the layer of the map that a value stands for. Throws gp::ToolError (30001) when it is no analysis
/// layer.
Ref<AnalysisMapLayer> RequireAnalysisLayer(const gp::Value& value, gp::Environment& environment);

}  // namespace kovu
