#pragma once

// Dissolving a network: each chain of edges whose shared junctions nothing else needs becomes one edge, in a copy of
// the network in another workspace.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network/network_dataset.h"
#include "travexor/netdata/dissolve/rule_set.h"

namespace kovu {

class Messages;
class TrackCancel;

struct DissolveSummary {
  Ref<NetworkDataset> output;          ///< Created, not built.
  std::filesystem::path mapping_file;  ///< Empty when it could not be written or the output lies in memory.
  int64_t input_edges = 0;
  int64_t output_edges = 0;
  std::vector<DissolveWarning> warnings;
};

/// Copies the network into a new feature dataset of the same name in `output`, with its chains of edges dissolved, its
/// junction features kept, and its turns, signposts, landmarks and traffic rows moved to the dissolved edges. Beside
/// the output database goes a file that tells for each original edge where it went.
///
/// All of it is one transaction of the output workspace: when the dissolve fails or is cancelled (E_ABORT) the output
/// is as it was. `messages`, when given, hears of each step as it begins.
DissolveSummary DissolveNetwork(NetworkDataset& input, Workspace& output, TrackCancel* track_cancel = nullptr,
                                Messages* messages = nullptr);

/// The OID mapping file of a dissolve into that database, such as "roads-Streets-dissolve-oid-mapping.csv" beside
/// "roads.lms".
std::filesystem::path DissolveMappingFile(const std::filesystem::path& database, std::wstring_view edge_source);

/// The network property, "true" on the network that a dissolve writes, by which hierarchy generation knows a network
/// that is already dissolved.
inline constexpr std::wstring_view kDissolvedProperty = L"Dissolved";

bool IsDissolved(const NetworkSchema& schema);

/// Why the network cannot be dissolved into the workspace, as the messages of the tool say it; empty when it can.
std::wstring CheckDissolveOutput(NetworkDataset& input, Workspace& output);

}  // namespace kovu
