#pragma once

#include "travexor/base/unknown.h"
#include "travexor/interfaces/gp_layer.h"
#include "travexor/interfaces/gp_utilities.h"

namespace kovu {

/// The services of the tools as one creatable object. It holds no state.
class GPRZUtilities final : public Implements<Unknown, IGPRZUtilities, IGPRZUtilitiesImpl, IGPRZSolverPropertiesImpl> {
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
  HRESULT GenerateHierarchy(NetworkDataset* network) override;

  HRESULT WriteSolverSettings(IRZSolver* solver, IGPRZLayer* layer) override;
};

/// For Execute: the layer of the map that a value stands for. Throws gp::ToolError (30001) when it is no analysis
/// layer.
Ref<AnalysisMapLayer> RequireAnalysisLayer(const gp::Value& value, gp::Environment& environment);

}  // namespace kovu
