#include "travexor/gptools/network_dataset/dissolve_network.h"

#include <algorithm>
#include <filesystem>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "platform/store/catalog.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/helpers/result_messages.h"
#include "travexor/gptools/network_dataset/messages.h"
#include "travexor/netdata/dissolve/dissolve_network.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

/// The number of the message that says why the network cannot be dissolved; 0 when it can.
int32_t InputObstacle(const NetworkSchema& network) {
  const auto edge_sources = std::ranges::count(network.sources, NetworkSourceType::kEdgeFeature, &NetworkSource::type);
  if (edge_sources == 0) return msg::kNoEdgeSource;
  if (edge_sources > 1) return msg::kSeveralEdgeSources;
  const auto edges = std::ranges::find(network.sources, NetworkSourceType::kEdgeFeature, &NetworkSource::type);
  if (!edges->directions) return msg::kEdgeSourceLacksDirections;
  return 0;
}

/// Why the output cannot be a file database that exists; no error when it can. A path with no extension names no
/// database; one with another extension names a workspace of another kind, which the text says as it is.
GPMessage OutputObstacle(std::wstring_view path) {
  const std::filesystem::path place = ToPath(WithoutEndSeparators(path));
  std::error_code error;
  if (!place.has_extension()) return gp::Error(msg::kOutputDatabaseMissing);
  if (EqualsNoCase(PathText(place.extension()), L".lms")) {
    // A file of that name is opened, and refused, as a database.
    return std::filesystem::exists(place, error) ? GPMessage() : gp::Error(msg::kOutputDatabaseMissing);
  }
  if (std::filesystem::is_directory(place, error)) return gp::Error(msg::kWrongWorkspaceType);
  return {Severity::kError, msg::kWrongWorkspaceType,
          Format(L"\"{}\" is no file database. Give a file database (.lms) that exists.", path)};
}

bool IsEmptyFolder(const std::wstring& location) {
  const std::filesystem::path place = ToPath(location);
  std::error_code error;
  return std::filesystem::is_directory(place, error) && std::filesystem::is_empty(place, error);
}

/// The output database; with `make`, for an empty folder named like one as `mkdir roads.lms` leaves it, a new one.
Ref<Workspace> OpenOutput(const std::wstring& location, bool make) {
  // The folder itself stays, so that a link to it, its owner and its rights stay as the user made them.
  if (make) return CreateWorkspace(location);
  try {
    return OpenWorkspace(location);
  } catch (const HrException&) {
    throw gp::ToolError(msg::kCannotOpenWorkspace, location);
  }
}

/// Empties the folder again that a failed run made into a database, keeping the folder as the user made it.
void EmptyFolder(const std::wstring& location) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(ToPath(location), error)) {
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace

gp::Parameters GPRZDissolveNetwork::ParameterInfo() const {
  return {
      {kNetwork, Message::InputNetworkDataset, gp::NetworkDatasetLayerType()},
      {kWorkspace, L"Output Database", gp::WorkspaceType()},
      {kOutput, Message::OutputNetworkDataset, gp::NetworkDatasetLayerType(), gp::kDerived},
  };
}

void GPRZDissolveNetwork::Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) {
  gp::Parameter& input = parameters[kNetwork];
  Ref<NetworkDescription> network;
  if (Failed(ReportNetworkDatasetParameter(input, environment, network))) return;
  if (const int32_t obstacle = InputObstacle(*network)) return input.SetError(obstacle);
  gp::Parameter& workspace = parameters[kWorkspace];
  if (workspace.IsEmpty()) return;
  if (GPMessage obstacle = OutputObstacle(workspace.Text()); obstacle.severity == Severity::kError) {
    workspace.message = std::move(obstacle);
    return;
  }
  if (!update_values) return;
  // The output lies where the input does, in the output database.
  const CatalogPathParts parts = SplitCatalogPath(network->catalog_path);
  std::filesystem::path output = ToPath(workspace.Text());
  if (!parts.feature_dataset.empty()) output /= ToPath(parts.feature_dataset);
  parameters[kOutput].SetText(PathText(output / ToPath(network->name)));
}

void GPRZDissolveNetwork::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const Ref<NetworkDescription> description = RequireNetworkElement(parameters[kNetwork], run.environment);
  const Ref<NetworkDataset> network = OpenNetworkDataset(description->catalog_path);
  // The chains follow the build's edges and turns, so streets edited or renumbered since are joined as they were.
  if (network->State() == NetworkState::kStale) run.messages.Add(gp::Warning(msg::kNetworkStale));
  const std::wstring location(WithoutEndSeparators(parameters[kWorkspace].Text()));
  // Told once: a database that appears in the folder after this look is someone else's, to open and never to empty.
  const bool made_output = IsEmptyFolder(location);
  Ref<Workspace> output = OpenOutput(location, made_output);
  DissolveSummary summary;
  try {
    if (const std::wstring problem = CheckDissolveOutput(*network, *output); !problem.empty()) {
      throw gp::ToolError(GPMessage{Severity::kError, 0, problem});
    }
    try {
      summary = DissolveNetwork(*network, *output, &run.track_cancel, &run.messages);
    } catch (const HrException& failure) {
      if (failure.Code() == E_ABORT) throw;
      run.messages.AddError(0, failure.GetErrorDescription());
      throw gp::ToolError(msg::kDissolveFailed);
    }
  } catch (...) {
    // A run that fails or is cancelled leaves no database where it found an empty folder.
    if (made_output) {
      output = nullptr;
      EmptyFolder(location);
    }
    throw;
  }
  for (const DissolveWarning& warning : summary.warnings) run.messages.AddWarning(warning.text);
  run.messages.AddMessage(Format(L"{} edges became {}.", summary.input_edges, summary.output_edges));
  if (!summary.mapping_file.empty()) run.messages.AddMessage(PathText(summary.mapping_file));
  parameters[kOutput].SetText(
      JoinCatalogPath(JoinCatalogPath(location, summary.output->Entry().feature_dataset), summary.output->Name()));
}

}  // namespace kovu
