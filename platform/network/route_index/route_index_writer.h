#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/network/graph.h"
#include "platform/network/hierarchy/hierarchy.h"
#include "platform/network/network_schema.h"

namespace kovu {

/// Writes the route index of the travel modes that the schema marks as indexed, from the build's contraction hierarchy,
/// as the files at `base` (see location.h). The index's edges are the graph's arcs, ranked as the hierarchy ranks
/// them; each step of the graph is an arc of the index through its junction or a turn, and each arc of the hierarchy
/// that some mode crosses more cheaply by a lower edge is also a shortcut. Labels are all 0 on one level and every edge
/// is of class 0.
///
/// The old travel-mode file goes first and the new one comes last, each file replaced in one step, so a crash leaves
/// the old index or none. Answers a sentence for each marked mode that the index has no place for; the others are
/// written all the same. Does nothing when no mode is marked.
std::vector<std::wstring> WriteRouteIndex(const std::filesystem::path& base,
                                          const std::shared_ptr<const NetworkSchema>& schema,
                                          const std::shared_ptr<const Graph>& graph, const Hierarchy& hierarchy,
                                          uint32_t build_hash);

}  // namespace kovu
