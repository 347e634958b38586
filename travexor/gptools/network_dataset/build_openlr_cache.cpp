/*
 * Decodes the OpenLR locations of the configured traffic feeds against one network and stores the
 * result in the network's own database. Validation judges the network by its catalog path alone;
 * the run repeats that test, opens the network and makes sure that it has been built. Building and
 * storing then share one edit session, whose failures become messages while a cancel leaves as an
 * exception. The summary comes last and is written after a failed build too.
 */
#include "travexor/gptools/network_dataset/build_openlr_cache.h"

#include <fmt/format.h>

#include <filesystem>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "platform/store/edit_scope.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/helpers/result_messages.h"
#include "travexor/gptools/network_dataset/messages.h"
#include "travexor/netdata/dissolve/messages.h"
#include "travexor/traffic/openlr/cache/cache_builder.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/config/traffic_manager.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

/// Only databases whose tables hold blobs keep a cache table.
RZResultT CheckWorkspaceKind(const NetworkDescription& network) {
  if (network.catalog_path.empty()) return ToolFailure(msg::kNetworkNotInDatabase);
  // The path is walked from its root and the first part with a known extension decides, in any
  // letter case: "D:\data\City.LMS\Roads\Roads_ND" is accepted at "City.LMS". Nothing is looked up
  // on disk.
  for (const std::filesystem::path& part : ToPath(network.catalog_path)) {
    const std::wstring extension = PathText(part.extension());
    if (EqualsNoCase(extension, L".lms") || EqualsNoCase(extension, L".loomstore") || EqualsNoCase(extension, L".kxc"))
      return {};
    if (EqualsNoCase(extension, L".mdb")) return ToolFailure(msg::kPersonalDatabase);
  }
  return ToolFailure(msg::kNetworkNotInDatabase);
}

// Needs the opened network, so it runs in Execute only; Validate cannot report these two cases.
RZResultT CheckBuilt(const NetworkDataset& network) {
  if (network.BuildHash() == 0) return ResourceResult(RZResultT::Status::kFailure, Message::DissolveInputNotBuilt);
  if (!network.GetWorkspace()->IsDatabase()) return ToolFailure(msg::kNetworkNotBuilt);
  return {};
}

/// The counts, as the hosts that read the tool's messages take them apart.
std::wstring Summary(const openlr::DecodeStat& stat) {
  // Counts are cut to 32 bits, so 4294967297 would be printed as 1.
  const auto count = [](uint64_t value) { return static_cast<uint32_t>(value); };
  return FromUtf8(
      fmt::format("Processed\nMatched: {}\nUnmatched: {}\nAlready cached: {}\nOutside extent: {}\n"
                  "Removed: {}\nTotal: {}",
                  count(stat.matched), count(stat.unmatched), count(stat.already_cached), count(stat.outside_extent),
                  count(stat.removed), count(stat.total)));
}

void ReportBuildFailure(Messages& messages, std::wstring_view reason) {
  messages.Add(gp::Error(msg::kOpenLrCacheBuildFailed));
  messages.AddError(msg::kOpenLrCacheBuildFailed, reason);
}

}  // namespace

gp::Parameters GPRZBuildOpenLRCache::ParameterInfo() const {
  return {
      {kNetwork, Message::InputNetworkDataset, gp::NetworkDatasetLayerType()},
      {kOutput, Message::OutputNetworkDataset, gp::NetworkDatasetLayerType(), gp::kDerived},
  };
}

void GPRZBuildOpenLRCache::Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) {
  gp::Parameter& input = parameters[kNetwork];
  Ref<NetworkDescription> network;
  if (Failed(ReportNetworkDatasetParameter(input, environment, network))) return;
  // Either failed check returns before the copy below, so the output parameter does not take on a
  // refused network.
  if (Failed(ReportRZResult(input, CheckWorkspaceKind(*network)))) return;
  if (update_values) parameters[kOutput].CopyValue(input);
}

void GPRZBuildOpenLRCache::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const Ref<NetworkDescription> description = RequireNetworkElement(parameters[kNetwork], run.environment);
  ThrowIfFailed(CheckWorkspaceKind(*description));
  const Ref<NetworkDataset> network = OpenNetworkDataset(description->catalog_path);
  ThrowIfFailed(CheckBuilt(*network));

  // Stays at its initial values unless the commit succeeds, because the build fills a separate
  // object inside the try block.
  openlr::DecodeStat stat;
  {
    // Declared outside the try block, so the session is still open while a handler runs and ends
    // without a commit after it.
    EditScope edit(network->GetWorkspace());
    try {
      const openlr::TrafficConfig config = openlr::TrafficManager::LoadConfig(openlr::TrafficManager::GetConfigPath());
      openlr::DecodeStat built = openlr::OpenLrCacheBuilder(network).BuildOpenLrCache(config, &run.track_cancel);
      // Counted only once stored: a commit that fails leaves the table as it was, and no file of unmatched locations.
      openlr::UnmatchedLocationsFile unmatched(built);
      edit.Commit();
      unmatched.Keep();
      stat = std::move(built);
    } catch (const openlr::Exception& failure) {
      // The builder reports a cancel with a code of its own. Thrown from inside a handler, E_ABORT
      // is not caught by the handlers below and ends the run.
      if (failure.code() == openlr::ErrorCode::kCanceled) throw HrException(E_ABORT);
      // The detail says which feeds or entries of the configuration were at fault.
      const std::wstring_view reason = openlr::OpenLrErrorMessage(failure.code());
      ReportBuildFailure(run.messages, failure.detail().empty() ? std::wstring(reason)
                                                                : std::wstring(reason) + L": " + failure.detail());
    } catch (const HrException& failure) {
      // A cancel can also arrive directly as E_ABORT, and must not be turned into a message.
      if (failure.Code() == E_ABORT) throw;
      ReportBuildFailure(run.messages, failure.GetErrorDescription());
    } catch (const std::exception& failure) {
      ReportBuildFailure(run.messages, FromUtf8(failure.what()));
    }
  }
  run.messages.AddMessage(Summary(stat));
  if (stat.unmatched != 0 && !stat.log_path.empty())
    run.messages.AddMessage(L"Unmatched OpenLR locations: " + stat.log_path);
  for (const std::string& warning : stat.messages) run.messages.AddWarning(FromUtf8(warning));
}

}  // namespace kovu
