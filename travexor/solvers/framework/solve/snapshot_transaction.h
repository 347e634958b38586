#pragma once

#include <functional>

#include "platform/com/hresult.h"

namespace kovu {

class NetworkDataset;

/// Runs `work` once while the network's database shows one state, after moving the network on to its latest build.
/// Without a database, or inside a transaction that is open already, the work just runs. The network may be null.
HRESULT RunTransactionInSnapshotIsolationMode(NetworkDataset* network, const std::function<HRESULT()>& work);

}  // namespace kovu
