#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "travexor/routeindex/memory_mapped_file.h"

// The storages of a route index as they lie in their files (".eix", ".wix", ".aix.0", ".aix.1", ".lix", ".pix" and
// ".graph.iperm"): counts and header values in memory, every array used in place. Each open checks its header and
// that the file holds every array the header claims; the opener of the whole index compares the files with each other.
namespace kovu::RouteIndex {

enum ElementKind : uint32_t { kJunction = 0, kEdge = 1, kTurn = 2, kShortcut = 3 };
inline constexpr int kKindCount = 4;

/// The product, or a fault with the text when it does not fit in 64 bits.
uint64_t CheckedProduct(uint64_t a, uint64_t b, const char* text);

/// Per junction the edge a search starts on, per edge a byte of flags, per turn its two edges, and per edge the turns
/// that touch it.
struct Memory_mapped_element_storage {
  std::array<uint64_t, kKindCount> counts{};
  MappedArray<uint32_t> node_data;
  MappedArray<uint8_t> edge_data;
  MappedArray<uint64_t> turn_data;
  MappedArray<uint32_t> turn_offsets;
  MappedArray<uint32_t> turn_entries;

  void open(const std::filesystem::path& path);
  void close();
};

/// Cost codes per weight id and kind: one constant, or an array of one code per element.
struct Memory_mapped_weight_storage {
  uint64_t weight_count = 0;
  std::array<uint64_t, kKindCount> counts{};
  std::array<std::vector<uint32_t>, kKindCount> constants;  ///< The code's bits, by weight id.
  std::array<std::vector<bool>, kKindCount> varies;
  std::array<std::vector<MappedArray<uint32_t>>, kKindCount> varying;

  void open(const std::filesystem::path& path);
  void close();
};

/// The arcs of the hierarchy from each edge: storage 0 towards higher rank, storage 1 towards lower.
struct Memory_mapped_adjacency_storage {
  uint64_t entry_count = 0;
  uint64_t offset_count = 0;
  MappedArray<uint64_t> entries;
  MappedArray<uint32_t> offsets;

  void open(const std::filesystem::path& path);
  void close();
};

/// One label byte per element and level. Sections lie in the order edges, shortcuts, junctions, turns.
struct Memory_mapped_label_storage {
  uint64_t level_count = 0;
  std::array<uint64_t, kKindCount> section_counts{};
  std::vector<uint32_t> thresholds;
  std::array<MappedArray<uint8_t>, kKindCount> sections;

  /// The section that holds the labels of a kind.
  static int SectionOf(uint32_t kind);

  void open(const std::filesystem::path& path);
  void close();
};

/// Per weight id, the two directed costs of each label-referenced element.
struct Memory_mapped_path_weight_storage {
  struct Pair {
    float direction0;
    float direction1;
  };
  std::vector<uint64_t> group_sizes;
  std::vector<MappedArray<Pair>> groups;

  void open(const std::filesystem::path& path);
  void close();
};

/// The rank of every edge. Refuses a file that was not made for `edge_count` edges.
struct EdgeRanks {
  MappedArray<uint32_t> ranks;

  void open(const std::filesystem::path& path, uint64_t edge_count);
  void close() { ranks.close(); }
};

}  // namespace kovu::RouteIndex
