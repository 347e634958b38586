#include "travexor/solvers/framework/solve/snapshot_transaction.h"

#include <atomic>
#include <thread>

#include "platform/framework/settings.h"
#include "platform/network/network_dataset.h"
#include "platform/store/edit_scope.h"
#include "travexor/base/server_environment.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu {
namespace {

/// By all solvers of the process, since a network last moved on to a new build.
std::atomic<int32_t> solves_performed = 0;

bool CanStartSnapshot(const Workspace* workspace) {
  return workspace && workspace->IsDatabase() && !workspace->IsInSnapshot() && !workspace->IsBeingEdited();
}

// A graph is mapped rather than paged in, so the page counts are all 0.
void CloseCacheStatistics() {
  constexpr int32_t kLevel = 5;
  constexpr int32_t kCode = 13004;
  const int32_t solves = solves_performed.exchange(0);
  const ServerEnvironment* server = ServerEnvironment::Current();
  if (server && server->log &&
      GetRegInt(settings_key::kTravexor, L"WriteCacheStatisticsToServerLog", 0, SettingsRoot::kMachine) != 0) {
    server->log({kLevel, L"RZServer.Solve", kCode, 0, Message::CacheStatistics(solves, 0, 0, 0, 0)});
  }
}

}  // namespace

HRESULT RunTransactionInSnapshotIsolationMode(NetworkDataset* network, const std::function<HRESULT()>& work) {
  const Ref<Workspace> workspace = network ? network->GetWorkspace() : nullptr;
  if (!CanStartSnapshot(workspace)) return work();

  const SnapshotScope snapshot(workspace);
  std::this_thread::sleep_for(std::chrono::milliseconds(GetRegInt(settings_key::kTravexor, L"SleepTime", 0)));
  if (network->Refresh()) CloseCacheStatistics();
  const HRESULT code = work();
  ++solves_performed;
  return code;
}

}  // namespace kovu
