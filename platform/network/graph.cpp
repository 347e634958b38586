#include "platform/network/graph.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/errors.h"
#include "platform/network/graph_file.h"

namespace kovu {
namespace {

struct MappedFile {
  std::span<const std::byte> bytes;
  std::shared_ptr<const void> mapping;
};

MappedFile MapFile(const std::filesystem::path& file) {
  void* address = MAP_FAILED;
  struct stat status {};
  if (const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC); descriptor >= 0) {
    if (fstat(descriptor, &status) == 0) {
      address = mmap(nullptr, status.st_size, PROT_READ, MAP_SHARED | MAP_POPULATE, descriptor, 0);
    }
    close(descriptor);
  }
  if (address == MAP_FAILED) {
    throw HrException(kGraphFileDamaged,
                      Format(L"The network's graph file \"{}\" cannot be read. Rebuild the network dataset.", PathText(file)));
  }
  const size_t size = status.st_size;
  return {{static_cast<const std::byte*>(address), size},
          std::shared_ptr<void>(address, [size](void* start) { munmap(start, size); })};
}

/// The indexes whose key, a source and an object ID, equals the given one. Keys ascend with the index.
template <typename KeyOf>
std::ranges::iota_view<uint32_t, uint32_t> WithFeature(uint32_t count, int32_t source_id, int64_t oid, KeyOf key_of) {
  const auto all = std::views::iota(0u, count);
  const auto found = std::ranges::equal_range(all, std::pair<double, int64_t>(source_id, oid), {}, key_of);
  return {static_cast<uint32_t>(found.begin() - all.begin()), static_cast<uint32_t>(found.end() - all.begin())};
}

}  // namespace

Graph::Graph(std::span<const std::byte> bytes, std::shared_ptr<const void> storage)
    : GraphArrays(DecodeGraph(bytes)), storage_(std::move(storage)) {}

std::shared_ptr<const Graph> Graph::Open(const std::filesystem::path& file) {
  // A graph file never changes and its name is never used again, so all who open it can share one mapping.
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::weak_ptr<const Graph>> open_graphs;
  const std::scoped_lock lock(mutex);
  std::erase_if(open_graphs, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<const Graph> graph = open_graphs[file].lock();
  if (!graph) {
    MappedFile mapped = MapFile(file);
    graph.reset(new Graph(mapped.bytes, std::move(mapped.mapping)));
    open_graphs[file] = graph;
  }
  return graph;
}

std::shared_ptr<const Graph> Graph::FromBytes(std::vector<std::byte> bytes) {
  const auto storage = std::make_shared<const std::vector<std::byte>>(std::move(bytes));
  return std::shared_ptr<const Graph>(new Graph(*storage, storage));
}

TurnIndex Graph::LookUpTurn(std::span<const TurnKey> keys, Arc began, Arc arrival, Arc next) {
  const auto key = std::ranges::lower_bound(keys, TurnKey{arrival, next, began, 0});
  return key != keys.end() && key->arrival == arrival && key->next == next && key->began == began ? key->turn : kNoIndex;
}

std::ranges::iota_view<EdgeIndex, EdgeIndex> Graph::EdgesOfFeature(int32_t source_id, int64_t oid) const {
  return WithFeature(EdgeCount(), source_id, oid, [&](EdgeIndex i) { return std::pair(edge_source[i], edge_oid[i]); });
}

JunctionIndex Graph::JunctionOfFeature(int32_t source_id, int64_t oid) const {
  const auto found = WithFeature(JunctionCount(), source_id, oid, [&](uint32_t i) {
    return std::pair(junction_source[junctions_by_feature[i]], junction_oid[junctions_by_feature[i]]);
  });
  return found.empty() ? kNoIndex : junctions_by_feature[found.front()];
}

TurnIndex Graph::TurnOfFeature(int32_t source_id, int64_t oid) const {
  const auto found =
      WithFeature(TurnCount(), source_id, oid, [&](TurnIndex i) { return std::pair(turn_source[i], turn_oid[i]); });
  return found.empty() ? kNoIndex : found.front();
}

}  // namespace kovu
