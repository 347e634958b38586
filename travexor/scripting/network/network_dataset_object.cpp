/*
 * Gives scripts one network dataset to inspect, redefine and export. Initialize has to succeed
 * first; after that the methods reach the network through Network(), which refreshes it and notes
 * attributes with unsupported evaluators again when it has changed. The method bodies throw on
 * failure and run inside Guard, which gives the HRESULT.
 */
#include "travexor/scripting/network/network_dataset_object.h"

#include <filesystem>
#include <system_error>

#include "platform/com/ole_date.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/framework/text.h"
#include "platform/network/travel_mode.h"
#include "travexor/scripting/network/catalog_path.h"
#include "travexor/scripting/network/messages.h"
#include "travexor/scripting/network/network_csv_export.h"
#include "travexor/scripting/network/travel_mode_access.h"

namespace kovu {
namespace {

// The OLE date of 1 January 1970, in days. get_BuildTime adds the build's seconds to it as days,
// so 86,400 seconds give 25570.
constexpr double kUnixEpochOleDays = 25569;

/// Makes the folder for the files of an export, with any folders above it; throws an error that says what stands in
/// the way, such as a file of that name or above it.
void MakeExportFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error && std::filesystem::is_directory(folder)) return;
  // Walks up from the folder to find the file in the way: for a/b/c where a/b is a file, the
  // message names a/b.
  for (std::filesystem::path step = folder; !step.empty(); step = step.parent_path()) {
    std::error_code ignored;
    if (std::filesystem::exists(step, ignored) && !std::filesystem::is_directory(step, ignored)) {
      throw HrException(E_INVALIDARG, Format(L"The folder \"{}\" for the files cannot be made: \"{}\" is a file.",
                                             PathText(folder), PathText(step)));
    }
    // A root is its own parent, so without this the loop would not end.
    if (step == step.parent_path()) break;
  }
  throw HrException(E_FAIL, Format(L"The folder \"{}\" for the files cannot be made: {}.", PathText(folder),
                                   error ? FromUtf8(error.message()) : L"it is no folder"));
}

}  // namespace

NetworkDataset& GPRZNetworkDataset::Network() {
  if (!network_) throw HrException(E_UNEXPECTED);
  // The findings depend on the schema, so they are taken again when the refresh reports a change.
  if (network_->Refresh()) NoteUnsupportedEvaluators();
  return *network_;
}

void GPRZNetworkDataset::NoteUnsupportedEvaluators() {
  // Entries are added or replaced, never removed: a definition that changed keeps its earlier findings.
  for (const NetworkAttribute& attribute : network_->schema().attributes) {
    if (attribute.HasUnsupportedEvaluator()) unsupported_evaluators_[attribute.id] = attribute.name;
  }
}

HRESULT GPRZNetworkDataset::Initialize(IUnknown* network_dataset) {
  return Guard([&] {
    if (!network_dataset) throw HrException(E_INVALIDARG);
    Ref<NetworkDataset> network = As<NetworkDataset>(network_dataset);
    if (!network) throw HrException(E_UNEXPECTED);
    // Assigned after both checks, so a failed call keeps the network held before.
    network_ = std::move(network);
    NoteUnsupportedEvaluators();
  });
}

HRESULT GPRZNetworkDataset::get_NetworkDataset(Ref<IUnknown>* network_dataset) {
  return Guard([&] { Out(network_dataset) = Ref<IUnknown>(&Network()); });
}

HRESULT GPRZNetworkDataset::get_StatusFlag(bool* built) {
  // Neither a network whose sources changed since its build nor one never built can be read or exported.
  return Guard([&] { Out(built) = Network().State() == NetworkState::kBuilt; });
}

HRESULT GPRZNetworkDataset::get_BuildTime(OleDate* time) {
  return Guard(
      [&] { Out(time) = OleDate{kUnixEpochOleDays + static_cast<double>(Network().BuildTime()) / kSecondsPerDay}; });
}

HRESULT GPRZNetworkDataset::Count(ElementType type, int64_t* count) {
  return Guard([&] { Out(count) = Network().ElementCount(type); });
}

HRESULT GPRZNetworkDataset::get_DatasetNames(std::vector<std::wstring>* names) {
  return Guard([&] {
    Out(names).clear();
    const NetworkSchema& schema = Network().schema();
    for (const NetworkSource& source : schema.sources) {
      // A source that bears the network's own name is left out of the list.
      if (source.name != schema.name) names->push_back(source.name);
    }
  });
}

HRESULT GPRZNetworkDataset::get_SourceCatalogPath(int32_t source_id, Ref<IGPRZCatalogPath>* path) {
  return Guard([&] {
    Out(path) = nullptr;
    // The path is put together on the first request for a source ID and kept for later ones.
    // Source Streets in feature dataset Roads gives the workspace path followed by /Roads/Streets;
    // without a feature dataset it is followed by /Streets.
    auto cached = source_paths_.find(source_id);
    if (cached == source_paths_.end()) {
      NetworkDataset& network = Network();
      const NetworkSource* source = network.schema().FindSource(source_id);
      if (!source) throw HrException(E_UNEXPECTED);
      const CatalogEntry entry = network.Entry();
      std::wstring text = network.GetWorkspace()->Path() + L'/';
      if (!entry.feature_dataset.empty()) text += entry.feature_dataset + L'/';
      cached = source_paths_.emplace(source_id, text + source->name).first;
    }
    *path = MakeCatalogPath(cached->second);
  });
}

namespace {

// A missing property reads as empty text, which fits SetProperty, where empty text means removal.
std::wstring PropertyOf(const NetworkSchema& schema, std::wstring_view name) {
  for (const auto& [key, value] : schema.properties) {
    if (key == name) return value;
  }
  return {};
}

/// An empty value removes the property.
void SetProperty(NetworkSchema& schema, std::wstring_view name, const std::wstring& value) {
  // Removing first means a name occurs once afterwards, and a changed property moves to the end of
  // the list.
  std::erase_if(schema.properties, [&](const auto& property) { return property.first == name; });
  if (!value.empty()) schema.properties.emplace_back(std::wstring(name), value);
}

/// Sets a member to the parsed text, or removes it for "{}".
void MergeMember(Json& settings, std::wstring_view member, const std::optional<std::wstring>& text) {
  // No text leaves the member as it was. Any other text replaces the member whole, without merging
  // what is inside it. The test for removal is exact: "{ }" with a space is parsed and stored.
  if (!text) return;
  if (!settings.IsObject()) throw HrException(E_FAIL, L"The custom settings of the network are not a JSON object.");
  if (*text == L"{}") {
    settings.Remove(member);
  } else {
    settings.Set(member, Json::Parse(*text));
  }
}

}  // namespace

HRESULT GPRZNetworkDataset::UpdateNetworkDefinition(std::wstring_view catalog_path,
                                                    const std::optional<std::wstring>& custom_evaluators,
                                                    const std::optional<std::wstring>& custom_directions, bool rebuild,
                                                    const std::optional<std::wstring>& service_id) {
  return Guard([&] {
    const Ref<NetworkDataset> network =
        catalog_path.empty() ? Ref<NetworkDataset>(&Network()) : OpenNetworkDataset(catalog_path);
    // The edits are made on a copy, so text that fails to parse throws before UpdateSchema and
    // leaves the definition as it was.
    NetworkSchema schema = network->schema();
    const std::wstring current = PropertyOf(schema, kCustomSettingsProperty);
    Json settings = Json::Parse(current.empty() ? L"{}" : current);
    MergeMember(settings, L"customDirections", custom_directions);
    MergeMember(settings, L"customEvaluatorsByAttributeName", custom_evaluators);
    const std::wstring merged = settings.ToString();
    // Settings with no member left are stored as no property at all, not as "{}".
    SetProperty(schema, kCustomSettingsProperty, merged == L"{}" ? std::wstring() : merged);
    if (service_id) {
      const std::wstring service = PropertyOf(schema, kServiceSettingsProperty);
      // The service ID is written into existing service settings; where there are none, it is
      // passed over.
      if (!service.empty()) {
        Json json = Json::Parse(service);
        json.Set(L"serviceId", *service_id);
        SetProperty(schema, kServiceSettingsProperty, json.ToString());
      }
    }
    // The new definition goes in before the build, so that the build works from it.
    network->UpdateSchema(std::move(schema));
    if (rebuild) network->Build();
    // A network opened by path may be another object than the one held here, which then has to
    // pick up the change for itself.
    if (network != network_) network_->Refresh();
    // Initialize has its own Guard and returns an HRESULT, so Check is needed to pass a failure
    // on. Running it again notes the evaluators of the new definition.
    Check(Initialize(network_));
  });
}

HRESULT GPRZNetworkDataset::ExportCSVFiles(std::wstring_view folder, OleDate time, TravelMode* travel_mode) {
  return Guard([&] {
    NetworkDataset& network = Network();
    const std::filesystem::path path = ToPath(folder);
    MakeExportFolder(path);
    // Nothing is written for an old build, and the script is told so rather than left with an empty folder.
    if (network.State() != NetworkState::kBuilt)
      throw HrException(E_FAIL, Message::NetworkNotBuiltForExport(network.schema().name));
    // Has to precede the export, which reads the current parameter values. They stay set on the
    // network afterwards; without a travel mode the values already there are used.
    if (travel_mode) ApplyTravelModeParameterValues(travel_mode->settings(), network);
    ExportNetworkCsv(network, path, time);
  });
}

}  // namespace kovu
