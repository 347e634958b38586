#pragma once

#include <filesystem>
#include <memory>

#include "platform/network/hierarchy/hierarchy.h"

namespace kovu {

/// The hierarchy file beside a graph file, mapped and checked; null when there is none or it does not fit the graph,
/// as for a network built before hierarchies were. The result keeps the file mapped and may be shared by all threads.
std::shared_ptr<const Hierarchy> OpenHierarchy(const std::filesystem::path& path, const Graph& graph);

}  // namespace kovu
