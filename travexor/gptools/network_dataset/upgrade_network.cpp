/*
 * Raises the schema of a network dataset in a database to the fourth generation. Validation works
 * from the network's description and shows an obstacle as an error on the input. Execution opens
 * the dataset itself, checks its workspace, and leaves the change to UpgradeNetworkSchema. The
 * upgrade happens in place, so the derived output names the same dataset.
 */
#include "travexor/gptools/network_dataset/upgrade_network.h"

#include "platform/framework/track_cancel.h"
#include "platform/network/network_dataset.h"
#include "platform/store/errors.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/helpers/result_messages.h"
#include "travexor/gptools/network_dataset/messages.h"
#include "travexor/gptools/network_dataset/turn_class_outputs.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

constexpr HRESULT kSchemaLockConflict = MakeHResult(0x80040216);

/// The number of the message that says why the network cannot be upgraded; 0 when it can.
int32_t UpgradeObstacle(const NetworkSchema& network) {
  // The place is tested before the generation, so a network outside a database gets that message
  // whatever its generation is.
  if (network.network_type != NetworkType::kDatabase) return msg::kNetworkNotInDatabase;
  return network.schema_generation >= kFourthSchemaGeneration ? msg::kNetworkIsCurrent : 0;
}

}  // namespace

void UpgradeNetworkSchema(NetworkDataset& network) {
  EditScope transaction(network.GetWorkspace());
  // The change is made on a copy, which is completed after its new generation is set and only then
  // given to the network. A throw on the way skips the Commit.
  NetworkSchema schema = network.schema();
  schema.schema_generation = kFourthSchemaGeneration;
  schema.Complete();
  network.UpdateSchema(std::move(schema));
  transaction.Commit();
}

gp::Parameters GPRZUpgradeNetwork::ParameterInfo() const {
  return {
      {kNetwork, Message::InputNetworkDataset, gp::NetworkDatasetLayerType()},
      {kOutput, Message::OutputNetworkDataset, gp::NetworkDatasetLayerType(), gp::kDerived},
  };
}

void GPRZUpgradeNetwork::Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) {
  gp::Parameter& input = parameters[kNetwork];
  Ref<NetworkDescription> network;
  if (Failed(ReportNetworkDatasetParameter(input, environment, network))) return;
  if (const int32_t obstacle = UpgradeObstacle(*network)) return input.SetError(obstacle);
  if (update_values) parameters[kOutput].CopyValue(input);
}

void GPRZUpgradeNetwork::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const Ref<NetworkDescription> description = RequireNetworkElement(parameters[kNetwork], run.environment);
  Ref<NetworkDataset> network;
  try {
    network = OpenNetworkDataset(description->catalog_path);
  } catch (const HrException&) {
    run.messages.Add(gp::Error(msg::kCannotOpen, description->name));
    throw;
  }
  const Ref<Workspace> workspace = network->GetWorkspace();
  // Execute does not call UpgradeObstacle, so it tests the place again on the opened workspace.
  if (workspace->Kind() == WorkspaceKind::kFolder) throw gp::ToolError(msg::kNetworkNotInDatabase);
  if (workspace->IsBeingEdited()) throw gp::ToolError(msg::kCannotBuildWhileEditing);
  // The last point at which a cancel is heeded; the upgrade itself does not ask.
  if (IsCancelled(&run.track_cancel)) throw CancelledRun();
  try {
    UpgradeNetworkSchema(*network);
  } catch (const HrException& failure) {
    // Both codes are reported as a lock that could not be had; the exception goes on to the caller
    // either way.
    if (failure.Code() == kSchemaLockConflict || failure.Code() == store_error::kLocked) {
      run.messages.Add(gp::Error(msg::kCannotLock));
    }
    throw;
  }
  parameters[kOutput].SetText(network->CatalogPath());
}

}  // namespace kovu
