#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/network/network_schema.h"

namespace kovu {
class TrackCancel;
class Workspace;
}  // namespace kovu

namespace kovu::network_builder {

struct BuiltNetwork {
  std::vector<std::byte> graph;      ///< The contents of the graph file.
  std::vector<std::byte> hierarchy;  ///< The contents of the hierarchy file beside it.
  std::wstring errors;               ///< One line for each feature that was skipped or could not be evaluated.
  int32_t hierarchy_top_rank = -1;   ///< See BuildRecord.
};

/// Builds a network from its sources and fills its system junction class anew. Call it inside an edit session.
BuiltNetwork BuildGraph(Workspace& workspace, const NetworkSchema& schema, uint32_t build_hash,
                        TrackCancel* track_cancel);

}  // namespace kovu::network_builder
