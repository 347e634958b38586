#include "travexor/gptools/framework/utilities.h"

#include "platform/geoprocessing/decode.h"
#include "platform/geoprocessing/tool_messages.h"
#include "travexor/context/row_loader.h"
#include "travexor/gptools/helpers/network_paths.h"
#include "travexor/gptools/helpers/properties/solver_property_sets.h"
#include "travexor/gptools/helpers/solve_messages.h"
#include "travexor/gptools/helpers/solver_keywords.h"
#include "travexor/interfaces/layer.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/netdata/hierarchy/hierarchy_generation.h"

namespace kovu {
namespace {

template <class T>
HRESULT GiveIfFound(Ref<T>* result, const Ref<T>& found) {
  Out(result) = found;
  return found ? S_OK : E_FAIL;
}

Ref<NetworkDescription> DescribeNetworkOf(const gp::Value& value, gp::Environment& environment) {
  if (const Ref<IGPRZLayer> layer = As<IGPRZLayer>(&value)) return Get(layer, &IGPRZLayer::get_NetworkDataset);
  const Ref<NetworkDataset> network = gp::DecodeNetworkDataset(value, environment);
  return network ? network->Describe() : nullptr;
}

}  // namespace

HRESULT GPRZUtilities::GetNetworkDataElement(const gp::Value* value, gp::Environment& environment,
                                             Ref<NetworkDescription>* network, int32_t* message) {
  if (!value) return E_POINTER;
  return Guard([&] {
    Ref<NetworkDescription> found = DescribeNetworkOf(*value, environment);
    Out(message) = 0;
    if (!found && value->GetAsText().find(L".mdb") != std::wstring::npos) *message = gp::msg::kPersonalDatabase;
    if (found && (!found->spatial_reference || found->spatial_reference->IsUnknown())) {
      *message = gp::msg::kNetworkCoordinateSystemUnknown;
      found = nullptr;
    }
    return GiveIfFound(network, found);
  });
}

HRESULT GPRZUtilities::FindRZLayer(const gp::Value* value, gp::Environment& environment, Ref<IRZLayer>* layer) {
  if (!value) return E_POINTER;
  return Guard([&] { return GiveIfFound(layer, As<IRZLayer>(gp::DecodeLayer(*value, environment))); });
}

HRESULT GPRZUtilities::GetGPRZLayer(const gp::Value* value, Ref<IGPRZLayer>* layer) {
  return value ? Guard([&] { return GiveIfFound(layer, As<IGPRZLayer>(value)); }) : E_POINTER;
}

HRESULT GPRZUtilities::GetLayerDataset(const gp::Value* value, gp::Environment& environment,
                                       Ref<AnalysisMapLayer>* layer) {
  if (!value) return E_POINTER;
  return Guard([&] {
    const auto found = As<AnalysisMapLayer>(gp::DecodeLayer(*value, environment));
    // Asking a layer whether it is valid connects it anew.
    return GiveIfFound(layer, found && found->IsValid() ? found : nullptr);
  });
}

HRESULT GPRZUtilities::KeywordToPartFlags(std::wstring_view keyword, int32_t* flags) {
  if (!flags || keyword.empty()) return E_POINTER;
  const std::optional<int32_t> found = FindKeywordValue(kSnapTypeKeywords, keyword);
  *flags = found.value_or(0);
  return found ? S_OK : E_FAIL;
}

HRESULT GPRZUtilities::PartFlagsToKeyword(int32_t flags, std::wstring* keyword) {
  if (!keyword) return E_POINTER;
  *keyword = KeywordOf(kSnapTypeKeywords, flags);
  return keyword->empty() ? E_FAIL : S_OK;
}

HRESULT GPRZUtilities::OpenSiblingFeatureClass(NetworkDescription* network, std::wstring_view name,
                                               Ref<Table>* features) {
  return network ? Guard([&] { Out(features) = kovu::OpenSiblingFeatureClass(*network, name); }) : E_POINTER;
}

HRESULT GPRZUtilities::LoadRowsIntoClass(IUnknown* source, Table* target) {
  return source && target ? FillClassRowsFromFeatureSet(target, source) : E_INVALIDARG;
}

HRESULT GPRZUtilities::MapHResultToMessageId(HRESULT code, int32_t* message) {
  return Give(message, MessageNumberOf(code).value_or(-1));
}

HRESULT GPRZUtilities::GenerateHierarchy(NetworkDataset* network) {
  if (!network) return E_INVALIDARG;
  return Guard([&] { hierarchy::GenerateNetworkHierarchy(*network); });
}

HRESULT GPRZUtilities::WriteSolverSettings(IRZSolver* solver, IGPRZLayer* layer) {
  if (!solver || !layer) return E_FAIL;
  return Guard([&] {
    const Ref<IGPRZLayerImpl> value = Require<IGPRZLayerImpl>(layer);
    Check(value->put_GenericProperties(CommonPropertySet(*solver)));
    Check(value->put_SolverProperties(KindPropertySet(*solver)));
  });
}

Ref<AnalysisMapLayer> RequireAnalysisLayer(const gp::Value& value, gp::Environment& environment) {
  if (auto layer = As<AnalysisMapLayer>(gp::DecodeLayer(value, environment))) return layer;
  throw gp::ToolError(gp::msg::kNotAnAnalysisLayer);
}

}  // namespace kovu
