#pragma once

#include <filesystem>
#include <memory>

#include "platform/network/hierarchy/hierarchy.h"

namespace kovu {

/// The hierarchy file beside a graph file, mapped and checked; null when there is none or it does not fit the graph,
/// as for a network built before hierarchies were. The result keeps the file mapped and may be shared by all threads.
/// `open_error`, where given, takes the system's error of a file that could not be opened, such as one that may not be
/// read, and 0 otherwise.
std::shared_ptr<const Hierarchy> OpenHierarchy(const std::filesystem::path& path, const Graph& graph,
                                               int* open_error = nullptr);

}  // namespace kovu
