#include "travexor/scripting/network/network_dataset_object.h"

#include <filesystem>

#include "platform/framework/files.h"
#include "platform/network/travel_mode.h"
#include "travexor/scripting/network/catalog_path.h"
#include "travexor/scripting/network/network_csv_export.h"
#include "travexor/scripting/network/travel_mode_access.h"

namespace kovu {
namespace {

constexpr double kUnixEpochOleDays = 25569;
constexpr double kSecondsPerDay = 86400;

}  // namespace

NetworkDataset& GPRZNetworkDataset::Network() const {
  if (!network_) throw HrException(E_UNEXPECTED);
  return *network_;
}

HRESULT GPRZNetworkDataset::Initialize(IUnknown* network_dataset) {
  return Guard([&] {
    if (!network_dataset) throw HrException(E_INVALIDARG);
    Ref<NetworkDataset> network = As<NetworkDataset>(network_dataset);
    if (!network) throw HrException(E_UNEXPECTED);
    // Entries are added or replaced, never removed: a definition that changed keeps its earlier findings.
    for (const NetworkAttribute& attribute : network->schema().attributes) {
      if (attribute.HasUnsupportedEvaluator()) unsupported_evaluators_[attribute.id] = attribute.name;
    }
    network_ = std::move(network);
  });
}

HRESULT GPRZNetworkDataset::get_NetworkDataset(Ref<IUnknown>* network_dataset) {
  return Guard([&] { Out(network_dataset) = Ref<IUnknown>(&Network()); });
}

HRESULT GPRZNetworkDataset::get_StatusFlag(bool* built) {
  return Guard([&] { Out(built) = Network().State() != NetworkState::kStale; });
}

HRESULT GPRZNetworkDataset::get_BuildTime(OleDate* time) {
  return Guard(
      [&] { Out(time) = OleDate{kUnixEpochOleDays + static_cast<double>(Network().BuildTime()) / kSecondsPerDay}; });
}

HRESULT GPRZNetworkDataset::Count(ElementType type, int64_t* count) const {
  return Guard([&] { Out(count) = Network().ElementCount(type); });
}

HRESULT GPRZNetworkDataset::get_DatasetNames(std::vector<std::wstring>* names) {
  return Guard([&] {
    Out(names).clear();
    const NetworkSchema& schema = Network().schema();
    for (const NetworkSource& source : schema.sources) {
      if (source.name != schema.name) names->push_back(source.name);
    }
  });
}

HRESULT GPRZNetworkDataset::get_SourceCatalogPath(int32_t source_id, Ref<IGPRZCatalogPath>* path) {
  return Guard([&] {
    Out(path) = nullptr;
    auto cached = source_paths_.find(source_id);
    if (cached == source_paths_.end()) {
      const NetworkSource* source = Network().schema().FindSource(source_id);
      if (!source) throw HrException(E_UNEXPECTED);
      const CatalogEntry entry = Network().Entry();
      std::wstring text = Network().GetWorkspace()->Path() + L'/';
      if (!entry.feature_dataset.empty()) text += entry.feature_dataset + L'/';
      cached = source_paths_.emplace(source_id, text + source->name).first;
    }
    *path = MakeCatalogPath(cached->second);
  });
}

HRESULT GPRZNetworkDataset::ExportCSVFiles(std::wstring_view folder, OleDate time, TravelMode* travel_mode) {
  return Guard([&] {
    NetworkDataset& network = Network();
    const std::filesystem::path path = ToPath(folder);
    std::filesystem::create_directories(path);
    if (network.State() != NetworkState::kBuilt) return;
    if (travel_mode) ApplyTravelModeParameterValues(travel_mode->settings(), network);
    ExportNetworkCsv(network, path, time);
  });
}

}  // namespace kovu
