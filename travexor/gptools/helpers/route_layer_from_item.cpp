/*
 * Opens a shared route as a new layer in a map. The network and the item's name are checked first,
 * then a free layer name is chosen, and the solver, its context and the layer are made under that
 * one name. The item's content is loaded into the finished layer, and only then does the map
 * receive it.
 */
#include "travexor/gptools/helpers/route_layer_from_item.h"

#include <limits>

#include "platform/cartography/data_connection.h"
#include "platform/com/class_registry.h"
#include "platform/framework/text.h"
#include "travexor/gptools/helpers/route_layer_item.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/layer_factory.h"

namespace kovu {

// Names are compared without regard to case: with "Route" and "route (2)" in the map, the base
// "Route" gives "Route (3)".
std::wstring MakeUniqueLayerName(const carto::Map& map, std::wstring_view base) {
  if (base.empty()) throw HrException(E_INVALIDARG, L"A layer needs a name.");
  const std::vector<std::wstring> taken = map.LayerNames();
  const auto is_free = [&](std::wstring_view name) {
    return std::ranges::none_of(taken, [&](const std::wstring& held) { return EqualsNoCase(held, name); });
  };
  if (is_free(base)) return std::wstring(base);
  for (int32_t number = 2; number < std::numeric_limits<int32_t>::max(); ++number) {
    std::wstring name = Format(L"{} ({})", base, number);
    if (is_free(name)) return name;
  }
  throw HrException(E_FAIL, Format(L"The map has no free name for the layer \"{}\".", base));
}

Ref<AnalysisMapLayer> CreateRouteLayerFromItem(const Json& item, std::wstring_view title, std::wstring_view name,
                                               const RouteItemNetwork& network, Workspace& workspace, carto::Map& map) {
  // A dataset goes before a service when both are given.
  const Ref<NetworkDescription> element = network.dataset ? network.dataset->Describe() : network.service;
  if (!element) throw HrException(E_UNEXPECTED, L"The map has no network for the route.");
  const std::wstring_view given = title.empty() ? name : title;
  if (given.empty()) throw HrException(E_UNEXPECTED, L"The route layer item has no name.");
  const std::wstring layer_name = MakeUniqueLayerName(map, given);

  const auto solver = Create<IRZSolver>(CLSID_RZRouteSolver);
  // The solver lays out a context for the network; the working context is then made from that
  // pattern in the caller's workspace.
  const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, element.get(), layer_name);
  const Ref<IRZContext> context = CreateSolverContext(*solver, workspace, *pattern, layer_name);
  // A service network has no dataset to connect to, so its layer gets a default connection.
  const carto::DataConnection connection =
      network.dataset ? carto::GetDataConnectionFromDataset(*network.dataset) : carto::DataConnection();
  const Ref<AnalysisMapLayer> layer =
      CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, layer_name, connection, map), *context, map);

  // An item that is not an object is treated like one without "layers".
  const Json* layers = item.IsObject() ? item.Find(L"layers") : nullptr;
  if (!layers || !layers->IsArray()) throw HrException(E_INVALIDARG, L"The route layer item has no \"layers\".");
  LoadRouteLayerItem(*layer, *layers);
  if (network.dataset) Check(Require<IRZContextEdit>(context)->Bind(network.dataset, nullptr));
  // Comes last, because the load above may throw and the map must not be left holding a
  // half-filled layer.
  map.Add(*layer);
  return layer;
}

}  // namespace kovu
