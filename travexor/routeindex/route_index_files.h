#pragma once

#include <array>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "travexor/routeindex/id_map.h"
#include "travexor/routeindex/index_storages.h"
#include "travexor/routeindex/travel_mode_file.h"

namespace kovu::RouteIndex {

/// The cost of what cannot be passed: the largest finite single-precision value.
inline constexpr double kImpassable = FLT_MAX;
inline constexpr uint32_t kImpassableCode = 0x7F7FFFFF;
inline constexpr uint32_t kNone = 0xFFFFFFFF;

/// A cost code with its sign bit set refers to the path weights instead: its low 31 bits are a 1-based entry.
inline bool IsLabelReference(uint32_t code) { return (code & 0x80000000u) != 0; }
inline uint32_t LabelEntry(uint32_t code) { return code & 0x7FFFFFFFu; }
inline double CodeValue(uint32_t code) { return std::bit_cast<float>(code); }

/// The labels that say which paths an element lies on; 5 leaves a label as it is and 6 forbids the combination.
inline constexpr uint8_t kNeutralLabel = 5;
inline constexpr uint8_t kForbiddenLabel = 6;
inline uint8_t CombineLabels(uint32_t a, uint32_t b) {
  a &= 0xFF;
  b &= 0xFF;
  if (a == kNeutralLabel) return static_cast<uint8_t>(b);
  if (b == kNeutralLabel) return static_cast<uint8_t>(a);
  if (a >= 7) return b == kForbiddenLabel ? kForbiddenLabel : 2;
  if (b >= 7) return a == 0 || a == 2 || a == 3 ? 2 : kForbiddenLabel;
  // Rows and columns 0, 1, 2, 3, 4 and 6 (5 was taken above).
  constexpr uint8_t kTable[7][7] = {
      {0, 1, 3, 3, 1, 0, 6}, {1, 6, 6, 6, 6, 0, 6}, {4, 6, 2, 6, 4, 0, 6}, {1, 6, 3, 6, 1, 0, 6},
      {4, 6, 6, 6, 6, 0, 6}, {0, 0, 0, 0, 0, 0, 0}, {6, 6, 6, 6, 6, 0, 6},
  };
  return kTable[a][b];
}

struct ElementRef {
  uint32_t kind;
  uint32_t id;
};

/// Which arcs of an edge GetAdjacencyRecords hands back.
struct AdjacencyRequest {
  std::array<uint32_t, 3> weightIds{kNone, kNone, kNone};  ///< The first leads.
  uint64_t storage = 0;                                    ///< 0 towards higher rank, any other value towards lower.
  uint32_t direction = 3;                                  ///< 1 leaving, 2 arriving, 3 both.
  uint32_t weightCount = 1;
  uint8_t labelledOnly = 0;    ///< Leaves out unlabelled neighbours and label-referenced via elements.
  uint8_t keepImpassable = 0;  ///< Keeps impassable turns and shortcuts; never impassable junctions.
};

/// One arc from the queried edge.
struct AdjacencyRecord {
  std::array<double, 3> cost{kImpassable, kImpassable, kImpassable};  ///< Of the via element, in this direction.
  std::array<double, 3> neighbourWeight{kImpassable, kImpassable, kImpassable};  ///< The stored code, as a value.
  uint32_t viaKind = 0;
  uint32_t viaId = kNone;
  uint64_t shortcutId = 0xFFFFFFFFFFFFFFFF;
  uint32_t neighbour = kNone;
  uint8_t neighbourLabel = 0;
  uint8_t transitionLabel = kNeutralLabel;  ///< 1 and 0 for the two directions of a label-referenced via element.
  uint8_t flag = 0;
};

/// The raw arcs of one edge in one adjacency storage, read in place.
class RawAdjacencies {
 public:
  RawAdjacencies(const MappedArray<uint64_t>& entries, uint64_t begin, uint64_t end)
      : entries_(&entries), begin_(begin), end_(end) {}
  uint64_t size() const { return end_ - begin_; }
  uint64_t operator[](uint64_t i) const { return (*entries_)[begin_ + i]; }
  /// Where the entries lie, for a loop over them all that should not look them up one by one.
  const std::byte* bytes() const { return size() == 0 ? nullptr : entries_->bytes() + 8 * begin_; }

 private:
  const MappedArray<uint64_t>* entries_;
  uint64_t begin_;
  uint64_t end_;
};

/// One opened route index: the travel modes it was built for, the id map and the storages. Once open it is only
/// read; every accessor checks what it is given and what it reads, and keeps no state, so any number of searches on
/// any threads may read one index at once.
class RouteIndexFiles {
 public:
  RouteIndexFiles() = default;
  RouteIndexFiles(const RouteIndexFiles&) = delete;
  RouteIndexFiles& operator=(const RouteIndexFiles&) = delete;

  const std::vector<IndexedTravelMode>& travel_modes() const { return travel_modes_.modes; }
  uint32_t build_time() const { return travel_modes_.build_time; }
  const Memory_mapped_id_map& id_map() const { return id_map_; }

  uint64_t Count(uint32_t kind) const { return kind < kKindCount ? elements_.counts[kind] : 0; }
  uint64_t WeightCount() const { return weights_.weight_count; }

  uint32_t get_node_data(uint32_t junction) const;
  uint8_t get_edge_data(uint32_t edge) const;
  uint64_t get_turn_data(uint32_t turn) const;
  /// The cost code's bits.
  uint32_t get_element_weight(ElementRef element, uint32_t weight) const;
  /// Where get_element_weight reads the codes of one kind for one weight, for a reader of many: in place, or a
  /// constant where the weight does not vary. Not `valid` for a kind or weight that the files do not have.
  struct CodeColumn {
    const std::byte* codes = nullptr;
    uint32_t constant = 0;
    uint64_t count = 0;
    bool valid = false;
  };
  CodeColumn CodesOf(uint32_t kind, uint32_t weight) const;
  /// Asks for the code that get_element_weight will read, so that several of its misses overlap. Checks nothing, as
  /// prefetching reads nothing.
  void PrefetchElementWeight(ElementRef element, uint32_t weight) const;
  /// Asks for where an edge's arcs begin in both storages, for get_adjacencies; checks nothing either.
  void PrefetchAdjacencyOffsets(uint32_t edge) const;
  /// Asks for an edge's data and its label at the level of `weight`, for get_edge_data and get_element_label.
  void PrefetchEdgeDataAndLabel(uint32_t edge, uint32_t weight) const;
  /// Asks for the first arcs of an edge in `storage`. Reads only where they begin, within the file, and checks nothing
  /// that get_adjacencies does not check again.
  void PrefetchAdjacencies(uint32_t edge, int storage) const;
  double get_element_weight(uint32_t kind, uint32_t id, uint32_t weight) const {
    return CodeValue(get_element_weight({kind, id}, weight));
  }
  RawAdjacencies get_adjacencies(ElementRef element, int storage) const;
  uint8_t get_element_label(ElementRef element, uint32_t weight) const;
  float get_path_weight_for_label(int direction, uint32_t weight, uint64_t entry) const;
  uint32_t get_edge_rank(uint32_t edge) const;
  /// The storage that holds the arcs between two edges, by their ranks: 0 when `to` ranks above `from`. Checks
  /// nothing; 0 when either has no rank.
  int StorageTowards(uint32_t from, uint32_t to) const {
    const MappedArray<uint32_t>& ranks = ranks_.ranks;
    if (from >= ranks.size() || to >= ranks.size()) return 0;
    return ranks[to] < ranks[from] ? 1 : 0;
  }
  /// Bits 4 and 5 of the edge's flags: 0x10 class 1, 0x20 class 2.
  uint32_t EdgeClass(uint32_t edge) const { return (get_edge_data(edge) & 0x30u) >> 4; }

  /// The arcs of an edge as the request asks, in storage order, into `out`.
  void GetAdjacencyRecords(uint32_t edge, const AdjacencyRequest& request, std::vector<AdjacencyRecord>& out) const;
  /// The turn from `first` over `middle` to `second`, of kind 2 and id kNone when there is none. Only a middle edge
  /// of class 1 between two of class 2 has one.
  ElementRef FindTurn(uint32_t first, uint32_t middle, uint32_t second) const;

 private:
  friend class IndexArcReader;
  friend bool OpenRouteIndexFiles(RouteIndexFiles& index, const std::filesystem::path& base,
                                  std::vector<std::wstring>& messages);
  friend void OpenRouteIndexStorages(RouteIndexFiles& index, const std::filesystem::path& base);
  void CheckAgreement() const;

  Memory_mapped_element_storage elements_;
  Memory_mapped_weight_storage weights_;
  std::array<Memory_mapped_adjacency_storage, 2> adjacencies_;
  Memory_mapped_label_storage labels_;
  Memory_mapped_path_weight_storage path_weights_;
  EdgeRanks ranks_;
  Memory_mapped_id_map id_map_;
  IndexedTravelModes travel_modes_;
};

/// The text for an index that is missing a file or whose files are damaged or do not fit each other.
inline constexpr const wchar_t* kCannotAccessIndexFiles =
    L"Unable to access one or more route index files. This could be due several potential problems, including "
    L"insufficient memory, insufficient privileges, file corruption, or a missing file.";

/// Opens the storages of the index at `base` (".eix", ".wix", ".aix.0", ".aix.1", ".lix", ".pix", ".graph.iperm"), in
/// that order, and throws what the first that fails throws. Those opened before stay open.
void OpenRouteIndexStorages(RouteIndexFiles& index, const std::filesystem::path& base);

/// Opens every file of the index at `base`. On failure appends one text to `messages` and answers false; the index is
/// then partly open and must not be used.
bool OpenRouteIndexFiles(RouteIndexFiles& index, const std::filesystem::path& base,
                         std::vector<std::wstring>& messages);

}  // namespace kovu::RouteIndex
