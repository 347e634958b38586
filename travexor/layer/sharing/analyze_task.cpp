/*
 * Walks what is being shared, either the arguments of a tool result or the layers of a map, and
 * reports the networks and analysis layers it meets. Analyze sorts out the request and sets up the
 * messages, then a ContentSearch resolves each item to a layer, a service address or a network
 * path. Networks end in CheckNetwork, which the layer analyzer uses too. Guard surrounds the
 * single items, so one that throws does not stop the search.
 */
#include "travexor/layer/sharing/analyze_task.h"

#include <algorithm>

#include "platform/cartography/network_dataset_layer.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/list_values.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/layer/sharing/codes.h"
#include "travexor/layer/sharing/messages.h"
#include "travexor/layer/sharing/network_checks.h"
#include "travexor/layer/sharing/rules.h"

namespace kovu {
namespace {

using namespace sharing;

// Descends through nested groups, so an analysis layer in a group within a group still makes the
// outer group count.
bool HoldsAnalysisLayers(const carto::LayerDefinition& layer) {
  return layer.layer_class == CLSID_AnalysisMapLayer ||
         std::ranges::any_of(layer.layers, [](const auto& member) { return HoldsAnalysisLayers(*member); });
}

/// Whether the layer, or a member of it, shows the network or works on it.
bool Reaches(const carto::LayerDefinition& layer, const carto::DataConnection& network) {
  // The network can be the layer's own data, as for a network layer, or a separate connection, as
  // for a layer that works on it.
  const auto connection = layer.connections.find(carto::kNetworkConnection);
  return layer.data == network || (connection != layer.connections.end() && connection->second == network) ||
         std::ranges::any_of(layer.layers, [&](const auto& member) { return Reaches(*member, network); });
}

bool IsUrl(std::wstring_view path) { return StartsWithNoCase(path, L"http://") || StartsWithNoCase(path, L"https://"); }

/// The layer names or paths in a value that can stand for data.
std::vector<std::wstring> NamesIn(IUnknown* value) {
  if (const auto list = As<gp::MultiValue>(value)) return list->items;
  if (const auto data = As<gp::DataValue>(value)) return {data->Name()};
  return {};
}

/// One search of shared content. What cannot be opened is passed over.
class ContentSearch {
 public:
  /// `map` holds the layers that values name, and may be null.
  ContentSearch(const PublishSettings& settings, AnalyzerMessageList& messages, carto::Map* map)
      : settings_(settings), messages_(messages), map_(map) {
    // Layers are fetched once, because both the map search and the catalog path test go through
    // them. Without a map the list stays empty.
    for (const std::wstring& name : map ? map->LayerNames() : std::vector<std::wstring>()) {
      Guard([&] { layers_.push_back(map->GetLayer(name)); });
    }
  }

  void SearchMap() {
    for (const Ref<carto::Layer>& layer : layers_) CheckItem(layer, {});
  }

  /// Only arguments that name an analysis layer, or a group with one, are looked into.
  void SearchArguments(const gp::ToolResult& result) {
    const auto names_analysis = [&](const std::wstring& name) {
      const Ref<carto::Layer> layer = FindLayer(name);
      return layer && HoldsAnalysisLayers(layer->Definition());
    };
    for (const auto& [parameter, value] : result.arguments) {
      // One matching name is enough for the whole value to be checked, including its other names.
      // The parameter goes along so that a report can name it.
      if (std::ranges::any_of(NamesIn(value), names_analysis)) CheckItem(value, parameter);
    }
  }

  /// A layer or a value.
  void CheckItem(IUnknown* item, std::wstring_view parameter) {
    if (const auto layer = As<carto::Layer>(item)) Guard([&] { CheckLayer(*layer); });
    // Each name has its own Guard, so a bad entry in a list leaves the later ones to be checked.
    for (const std::wstring& name : NamesIn(item)) Guard([&] { CheckName(name, parameter); });
  }

 private:
  Ref<carto::Layer> FindLayer(std::wstring_view name) const {
    Ref<carto::Layer> layer;
    if (map_) Guard([&] { layer = map_->FindLayer(name); });
    return layer;
  }

  void CheckLayer(carto::Layer& layer) {
    if (const auto streets = As<carto::NetworkDatasetLayer>(&layer)) {
      CheckNetwork(streets->GetNetworkDataset(), messages_);
    } else if (Is<AnalysisMapLayer>(&layer)) {
      // A package may hold analysis layers, so only other targets get this report. The network of
      // the analysis layer is not checked on this path.
      if (!settings_.is_package) messages_.ReportMessage(kLayerInWebTool, Message::SharedLayerInWebTool);
    } else if (const auto group = As<carto::CompositeLayer>(&layer)) {
      // Members go back through CheckItem rather than CheckLayer, which gives each its own Guard
      // and lets groups nest.
      for (const Ref<carto::Layer>& member : group->Layers()) CheckItem(member, {});
    }
  }

  void CheckName(const std::wstring& name, std::wstring_view parameter) {
    // A layer of the map wins over a path of the same name, so names are tried as paths only after
    // this.
    if (const Ref<carto::Layer> layer = FindLayer(name)) return CheckLayer(*layer);
    if (IsUrl(name)) {
      if (settings_.is_package) return;
      return messages_.ReportMessage(kNetworkService,
                                     Message::SharedNetworkService(parameter.empty() ? name : parameter));
    }
    // A throw from here on ends in the Guard of CheckItem, and the name is passed over.
    const Ref<NetworkDataset> network = OpenNetworkDataset(name);
    const carto::DataConnection connection = carto::GetDataConnectionFromDataset(*network);
    // Reported when no layer of the map shows or uses this network. With no layers at all the test
    // holds, so the report is made then too.
    if (std::ranges::none_of(layers_, [&](const auto& layer) { return Reaches(layer->Definition(), connection); })) {
      messages_.ReportMessage(kByCatalogPath, Message::SharedByCatalogPath(network->Name()));
    }
    CheckNetwork(*network, messages_);
  }

  // Both references point to locals of Analyze, which must outlive the search.
  const PublishSettings& settings_;
  AnalyzerMessageList& messages_;
  carto::Map* map_;
  std::vector<Ref<carto::Layer>> layers_;
};

}  // namespace

HRESULT RZAnalyzeTask::Analyze(const gp::AnalyzeRequest& request) {
  return Guard([&] {
    const PublishSettings settings(target_, request.publish_properties);
    // An unknown target is a success without messages, while a request that lacks an owner,
    // results or a fitting subject gives S_FALSE.
    if (settings.target_kind == TargetKind::kUnknown) return S_OK;
    const auto tool_result = As<gp::ToolResult>(request.subject);
    if (!request.owner || !request.results) return S_FALSE;
    // A subject that is no tool result must be the owner itself.
    if (!tool_result && !SameObject(request.subject, request.owner)) return S_FALSE;

    std::vector<Ref<IUnknown>> subjects{request.owner};
    if (request.related) subjects.push_back(request.related);
    AnalyzerMessageList messages(request.results, {}, std::move(subjects));
    RegisterTaskRules(messages, settings);
    const Ref<carto::Map> map = tool_result ? tool_result->map : As<carto::Map>(request.owner);
    ContentSearch search(settings, messages, map);
    if (tool_result) {
      search.SearchArguments(*tool_result);
    } else {
      search.SearchMap();
      for (const Ref<IUnknown>& item : request.further_items) search.CheckItem(item, {});
    }
    return S_OK;
  });
}

}  // namespace kovu
