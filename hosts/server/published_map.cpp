/*
 * Sorts the layers of a service's map, once at construction, into network layers and analysis
 * layers of four solver kinds, and then answers lookups by layer name from those two lists. The
 * lists hold names, not layers, so a lookup first matches the name without regard to case and then
 * asks the map for the layer. The service's configured properties are wrapped in an object that
 * reads them as booleans, integers or strings, with S_FALSE telling the caller that it got its
 * fallback.
 */
#include "hosts/server/published_map.h"

#include "platform/cartography/network_dataset_layer.h"
#include "platform/com/error.h"
#include "platform/framework/clone.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "travexor/interfaces/context.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver_kinds.h"

namespace kovu::server {
namespace {

/// The service's properties, as the configuration gives them.
class ConfiguredProperties final : public Implements<Object, IRZServerProperties> {
 public:
  explicit ConfiguredProperties(const std::map<std::wstring, std::wstring>& values) {
    for (const auto& [name, value] : values) values_[name] = value;
  }

  // The fallback stands in only for a missing property: one that is present with any text but
  // "true", such as "yes" or "1", reads as false with S_OK.
  HRESULT GetBooleanProperty(std::wstring_view name, bool fallback, bool* value) override {
    const std::wstring* text = Find(name);
    *value = text ? EqualsNoCase(*text, L"true") : fallback;
    return text ? S_OK : S_FALSE;
  }
  HRESULT GetIntegerProperty(std::wstring_view name, int32_t fallback, int32_t* value) override {
    const std::wstring* text = Find(name);
    *value = fallback;
    if (!text) return S_FALSE;
    // std::stoi throws for text that starts with no number and for one beyond int, such as
    // "99999999999"; the assignment then never happens, so the fallback set above stays.
    try {
      *value = std::stoi(*text);
    } catch (const std::exception&) {
      return S_FALSE;
    }
    return S_OK;
  }
  HRESULT GetStringProperty(std::wstring_view name, std::wstring_view fallback, std::wstring* value) override {
    const std::wstring* text = Find(name);
    *value = text ? *text : std::wstring(fallback);
    return text ? S_OK : S_FALSE;
  }

 private:
  // Null means that the property is missing, which keeps it apart from one configured as empty
  // text. The pointer leads into `values_`, which nothing changes after the constructor.
  const std::wstring* Find(std::wstring_view name) const {
    const auto found = values_.find(std::wstring(name));
    return found == values_.end() ? nullptr : &found->second;
  }

  NoCaseMap<std::wstring> values_;
};

// Empty for a solver that does not tell its kind, fails to, or is of a kind not listed here; the
// constructor then leaves its layer out.
std::optional<ServerLayerType> TypeOf(IRZSolver& solver) {
  const auto kind = As<IRZSolverKind>(&solver);
  SolverKind value = SolverKind::kUnknown;
  if (!kind || Failed(kind->get_Kind(&value))) return std::nullopt;
  switch (value) {
    case SolverKind::kRoute:
      return ServerLayerType::kRoute;
    case SolverKind::kClosestFacility:
      return ServerLayerType::kClosestFacility;
    case SolverKind::kServiceArea:
      return ServerLayerType::kServiceArea;
    case SolverKind::kODCostMatrix:
      return ServerLayerType::kODCostMatrix;
    default:
      return std::nullopt;
  }
}

Ref<IRZSolver> SolverOf(IRZContext& context) {
  Ref<IRZSolver> solver;
  Check(context.get_Solver(&solver));
  return solver;
}

}  // namespace

PublishedMap::PublishedMap(const ServiceConfig& config)
    : map_(Make<carto::Map>(config.project)),
      properties_(Make<ConfiguredProperties>(config.properties)),
      description_(config.description) {
  for (const std::wstring& name : map_->LayerNames()) {
    const Ref<carto::Layer> layer = map_->FindLayer(name);
    if (As<carto::NetworkDatasetLayer>(layer)) {
      network_layers_.push_back(name);
    } else if (const auto analysis = As<AnalysisMapLayer>(layer)) {
      const Ref<IRZSolver> solver = SolverOf(analysis->Context());
      if (const std::optional<ServerLayerType> type = solver ? TypeOf(*solver) : std::nullopt) {
        analysis_layers_.push_back({name, *type});
      }
    }
  }
}

std::vector<std::wstring> PublishedMap::LayerNames(ServerLayerType type) {
  std::vector<std::wstring> names;
  for (const PublishedLayer& layer : analysis_layers_) {
    if (layer.type == type) names.push_back(layer.name);
  }
  return names;
}

Ref<IRZContext> PublishedMap::FindAnalysisContext(std::wstring_view name) {
  for (const PublishedLayer& layer : analysis_layers_) {
    // The cast needs no test, as the constructor lists a name here only after the same cast
    // succeeded.
    if (EqualsNoCase(layer.name, name)) return &As<AnalysisMapLayer>(map_->FindLayer(layer.name))->Context();
  }
  return nullptr;
}

// An analysis layer that yields no network does not end the search: a network layer of the same
// name may still answer before the name is refused.
Ref<NetworkDataset> PublishedMap::LayerNetwork(std::wstring_view name) {
  if (const Ref<IRZContext> context = FindAnalysisContext(name)) {
    Ref<NetworkDataset> network;
    context->get_NetworkDataset(&network);
    if (network) return network;
  }
  for (const std::wstring& network_layer : network_layers_) {
    if (EqualsNoCase(network_layer, name)) {
      return Ref<NetworkDataset>(&As<carto::NetworkDatasetLayer>(map_->FindLayer(name))->GetNetworkDataset());
    }
  }
  throw HrException(E_INVALIDARG,
                    Format(L"Layer [{}] could not be found in the map or is of the wrong type.", name));
}

// Takes analysis layers only, so a network layer's name, which LayerNetwork accepts, is refused
// here. The caller gets a clone, not the solver that the map's layer holds.
Ref<IUnknown> PublishedMap::CopyLayerSolverParams(std::wstring_view name) {
  const Ref<IRZContext> context = FindAnalysisContext(name);
  if (!context) {
    throw HrException(E_INVALIDARG, Format(L"Layer [{}] could not be found in the map or is of the wrong type.", name));
  }
  return CloneThroughStream(SolverOf(*context).get());
}

Ref<IRZServerSolverResults> PublishedMap::Solve(RestSolveRequest&, const RequestEnvironment&, TrackCancel&) {
  NotAvailable(L"the server object's solve");
}

}  // namespace kovu::server
