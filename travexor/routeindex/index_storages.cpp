/*
 * Opens the storages of a route index: each open checks a fixed header against the values it
 * expects, takes the counts from it and maps the arrays at positions worked out from those counts.
 * No array's position is read from the file, so arrays must be mapped in the order in which they
 * lie there. Each open calls close first, so that opening again starts from empty members. A
 * mismatch or a range beyond the file throws, and what was filled by then stays until the next
 * open or close.
 */
#include "travexor/routeindex/index_storages.h"

#include <limits>

namespace kovu::RouteIndex {

namespace {

// Compared with the first eight bytes of every file but the edge ranks, whose header holds only
// edge counts.
constexpr uint64_t kMagic = 4;

constexpr const char* kInvalidElements = "Invalid Memory_mapped_element_storage file!";
constexpr const char* kInvalidWeights = "Invalid Memory_mapped_weight_storage file!";
constexpr const char* kInvalidAdjacencies = "Invalid Memory_mapped_adjacency_storage file!";
constexpr const char* kInvalidLabels = "Invalid Memory_mapped_label_storage file!";
constexpr const char* kInvalidPathWeights = "Invalid Memory_mapped_path_weight_storage file!";
constexpr const char* kInvalidRanks = "Invalid edge rank file!";

/// The bytes of a header, read once and unmapped.
class Header {
 public:
  Header(const std::filesystem::path& path, uint64_t offset, uint64_t length) : file_(path, offset, length) {}
  // The reads check no bounds: the caller keeps `at` plus the width read within the length given
  // to the constructor, which throws when the file is shorter than that.
  uint64_t U64(uint64_t at) const { return ReadUnaligned<uint64_t>(file_.data() + at); }
  uint32_t U32(uint64_t at) const { return ReadUnaligned<uint32_t>(file_.data() + at); }
  uint8_t U8(uint64_t at) const { return ReadUnaligned<uint8_t>(file_.data() + at); }

 private:
  Memory_mapped_file file_;
};

/// Lays the arrays of a file one after the other.
class ArrayLayout {
 public:
  ArrayLayout(const std::filesystem::path& path, uint64_t start, const char* invalid)
      : path_(path), offset_(start), invalid_(invalid) {}

  template <typename T>
  void Map(MappedArray<T>& array, uint64_t count) {
    // Checked before mapping, since MappedArray::Map multiplies without a check. A count of 2^61
    // elements of 8 bytes would wrap to a length of 0, which the mapping takes as "to the end of
    // the file".
    const uint64_t size = CheckedProduct(count, sizeof(T), invalid_);
    array.Map(path_, offset_, count);
    offset_ += size;
  }

 private:
  // Held by reference, so the path must outlive the layout.
  const std::filesystem::path& path_;
  uint64_t offset_;
  const char* invalid_;
};

}  // namespace

uint64_t CheckedProduct(uint64_t a, uint64_t b, const char* text) {
  // Whole division makes the test exact: for b = 8 the largest a that passes is 2^61 - 1. A b of 0
  // passes first, as it cannot be a divisor.
  Require(b == 0 || a <= std::numeric_limits<uint64_t>::max() / b, text);
  return a * b;
}

void Memory_mapped_element_storage::open(const std::filesystem::path& path) {
  close();
  struct Descriptor {
    uint64_t size;
    uint8_t flag;
  };
  // By ElementKind; the sizes of the first three match the element types of the arrays mapped
  // below. Shortcuts have a count here but no array.
  constexpr Descriptor kDescriptors[kKindCount] = {{4, 0}, {1, 0}, {8, 0}, {1, 1}};
  uint32_t offset_count = 0;
  uint32_t entry_count = 0;
  {
    const Header header(path, 0, 112);
    Require(header.U64(0) == kMagic, kInvalidElements);
    for (int kind = 0; kind < kKindCount; ++kind) {
      // Descriptors of 24 bytes follow the first 8, with the count at +8 and the flag at +16.
      // Turns, kind 2, start at 56 with their count at 64; the last descriptor ends at 104, where
      // the two 32-bit counts begin.
      const uint64_t at = 8 + 24 * kind;
      Require(header.U64(at) == kDescriptors[kind].size && header.U8(at + 16) == kDescriptors[kind].flag,
              kInvalidElements);
      counts[kind] = header.U64(at + 8);
    }
    offset_count = header.U32(104);
    entry_count = header.U32(108);
  }
  // Each edge's turns run to the next edge's first, so there is one offset more than there are edges, or none.
  Require(offset_count == 0 ? entry_count == 0 : offset_count == counts[kEdge] + 1, kInvalidElements);
  ArrayLayout layout(path, 112, kInvalidElements);
  layout.Map(node_data, counts[kJunction]);
  layout.Map(edge_data, counts[kEdge]);
  layout.Map(turn_data, counts[kTurn]);
  layout.Map(turn_offsets, offset_count);
  layout.Map(turn_entries, entry_count);
}

void Memory_mapped_element_storage::close() {
  counts = {};
  node_data.close();
  edge_data.close();
  turn_data.close();
  turn_offsets.close();
  turn_entries.close();
}

void Memory_mapped_weight_storage::open(const std::filesystem::path& path) {
  close();
  {
    const Header header(path, 0, 56);
    Require(header.U64(0) == kMagic && header.U64(8) == kKindCount, kInvalidWeights);
    weight_count = header.U64(16);
    for (int kind = 0; kind < kKindCount; ++kind) counts[kind] = header.U64(24 + 8 * kind);
  }
  // Each weight takes a descriptor of 32 bytes; more than the file can hold is damage, not a reason to allocate.
  Require(weight_count <= std::filesystem::file_size(path) / 32, kInvalidWeights);
  for (int kind = 0; kind < kKindCount; ++kind) {
    constants[kind].resize(weight_count);
    varies[kind].resize(weight_count);
    varying[kind].resize(weight_count);
  }
  // The arrays start behind the descriptors: at 120 for two weights. The check above also keeps
  // this product from overflowing.
  uint64_t offset = 56 + 32 * weight_count;
  // A Header of length 0 would map the rest of the file instead of nothing, so this returns first.
  if (weight_count == 0) return;
  const Header descriptors(path, 56, 32 * weight_count);
  for (uint64_t weight = 0; weight < weight_count; ++weight) {
    for (int kind = 0; kind < kKindCount; ++kind) {
      const uint64_t at = 32 * weight + 8 * kind;
      constants[kind][weight] = descriptors.U32(at);
      varies[kind][weight] = descriptors.U8(at + 4) != 0;
      // Arrays lie by weight, then by kind, and one takes room only when the weight varies for a
      // kind that has elements. With 10 edges it takes 40 bytes; a skipped one leaves the offset
      // where it is.
      if (varies[kind][weight] && counts[kind] != 0) {
        const uint64_t size = CheckedProduct(counts[kind], 4, kInvalidWeights);
        varying[kind][weight].Map(path, offset, counts[kind]);
        offset += size;
      }
    }
  }
}

void Memory_mapped_weight_storage::close() {
  weight_count = 0;
  counts = {};
  for (int kind = 0; kind < kKindCount; ++kind) {
    constants[kind].clear();
    varies[kind].clear();
    varying[kind].clear();
  }
}

void Memory_mapped_adjacency_storage::open(const std::filesystem::path& path) {
  close();
  {
    const Header header(path, 0, 32);
    Require(header.U64(0) == kMagic && header.U64(8) == 8, kInvalidAdjacencies);
    entry_count = header.U64(16);
    offset_count = header.U64(24);
  }
  // With 10 entries of 8 bytes, the offsets start at 32 + 80 = 112.
  ArrayLayout layout(path, 32, kInvalidAdjacencies);
  layout.Map(entries, entry_count);
  layout.Map(offsets, offset_count);
}

void Memory_mapped_adjacency_storage::close() {
  entry_count = 0;
  offset_count = 0;
  entries.close();
  offsets.close();
}

int Memory_mapped_label_storage::SectionOf(uint32_t kind) {
  // Turns (2) give section 3 and shortcuts (3) section 1. `sections` and `section_counts` go by
  // section, not by kind, and the -1 for an unknown kind must be tested before it is used as an
  // index.
  constexpr int kSections[kKindCount] = {2, 0, 3, 1};
  return kind < kKindCount ? kSections[kind] : -1;
}

void Memory_mapped_label_storage::open(const std::filesystem::path& path) {
  close();
  {
    const Header header(path, 0, 56);
    Require(header.U64(0) == kMagic && header.U64(8) == 1, kInvalidLabels);
    level_count = header.U64(16);
    for (int section = 0; section < kKindCount; ++section) section_counts[section] = header.U64(24 + 8 * section);
  }
  // Bounds the loop below and keeps 8 * level_count from overflowing.
  Require(level_count <= std::filesystem::file_size(path) / 8, kInvalidLabels);
  if (level_count > 0) {
    const Header levels(path, 56, 8 * level_count);
    for (uint64_t level = 0; level < level_count; ++level)
      thresholds.push_back(static_cast<uint32_t>(levels.U64(8 * level)));
  }
  // With 3 levels the sections start at 80; 10 edges take 30 bytes, so the shortcuts follow at
  // 110.
  ArrayLayout layout(path, 56 + 8 * level_count, kInvalidLabels);
  for (int section = 0; section < kKindCount; ++section)
    layout.Map(sections[section], CheckedProduct(section_counts[section], level_count, kInvalidLabels));
}

void Memory_mapped_label_storage::close() {
  level_count = 0;
  section_counts = {};
  thresholds.clear();
  for (MappedArray<uint8_t>& section : sections) section.close();
}

void Memory_mapped_path_weight_storage::open(const std::filesystem::path& path) {
  close();
  uint64_t group_count = 0;
  {
    const Header header(path, 0, 24);
    Require(header.U64(0) == kMagic && header.U64(8) == 4, kInvalidPathWeights);
    group_count = header.U64(16);
  }
  if (group_count == 0) return;
  Require(group_count <= std::filesystem::file_size(path) / 8, kInvalidPathWeights);
  {
    const Header sizes(path, 24, 8 * group_count);
    for (uint64_t group = 0; group < group_count; ++group) group_sizes.push_back(sizes.U64(8 * group));
  }
  groups.resize(group_count);
  // The groups follow the whole table of sizes. For sizes 5 and 3 the first starts at 40 and, at 8
  // bytes a pair, the second at 80.
  ArrayLayout layout(path, 24 + 8 * group_count, kInvalidPathWeights);
  for (uint64_t group = 0; group < group_count; ++group) layout.Map(groups[group], group_sizes[group]);
}

void Memory_mapped_path_weight_storage::close() {
  group_sizes.clear();
  // Destroying the arrays unmaps their views.
  groups.clear();
}

void EdgeRanks::open(const std::filesystem::path& path, uint64_t edge_count) {
  close();
  {
    const Header header(path, 0, 12);
    // All three 32-bit values must equal the count, so a count beyond 32 bits is refused too,
    // which keeps the byte size computed in Map from overflowing.
    for (int i = 0; i < 3; ++i) Require(header.U32(4 * i) == edge_count, kInvalidRanks);
  }
  ranks.Map(path, 12, edge_count);
}

}  // namespace kovu::RouteIndex
