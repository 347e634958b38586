/*
 * Opens the storages of a route index and answers look-ups in them by element and weight number.
 * OpenRouteIndexFiles fills the index once, travel modes first and the comparison of the files
 * last, and the accessors then only read. The look-ups come together in GetAdjacencyRecords, which
 * takes the raw arcs of an edge, drops those that the request rules out and turns the rest into
 * records with costs and labels. A number out of range makes the get_ accessors throw, while
 * CodesOf and the prefetching methods return quietly.
 */
#include "travexor/routeindex/route_index_files.h"

#include <algorithm>

#include "engines/search/prefetch.h"
#include "platform/com/utf8.h"
#include "platform/network/route_index/location.h"

namespace kovu::RouteIndex {

namespace {

constexpr const char* kDoesNotFit = "The route index files do not fit each other";

/// Via codes of an adjacency entry.
constexpr uint32_t kViaShortcutFlagged = 1;

// An adjacency entry taken apart, from the low bits up: 32 bits of via id, 2 of via code, 28 of
// neighbour and 2 of directions. The entry 0x8000001500000007 gives via id 7, via code 1,
// neighbour 5 and directions 2. The mask on the neighbour strips the direction bits, which the
// shift by 34 leaves above it.
struct RawArc {
  uint32_t via_id;
  uint32_t via_code;
  uint32_t neighbour;
  uint32_t directions;  ///< 1 leaving, 2 arriving.

  explicit RawArc(uint64_t entry)
      : via_id(static_cast<uint32_t>(entry)),
        via_code(static_cast<uint32_t>(entry >> 32) & 3u),
        neighbour(static_cast<uint32_t>(entry >> 34) & 0x0FFFFFFFu),
        directions(static_cast<uint32_t>(entry >> 62)) {}

  // Code 1 stands for a shortcut whose record gets its flag set; the other codes are element kinds
  // already.
  uint32_t ViaKind() const { return via_code == kViaShortcutFlagged ? kShortcut : via_code; }
};

}  // namespace

uint32_t RouteIndexFiles::get_node_data(uint32_t junction) const {
  Require(junction < elements_.counts[kJunction], "get_node_data invalid node_id");
  return elements_.node_data[junction];
}

uint8_t RouteIndexFiles::get_edge_data(uint32_t edge) const {
  Require(edge < elements_.counts[kEdge], "get_edge_data invalid edge_id");
  return elements_.edge_data[edge];
}

uint64_t RouteIndexFiles::get_turn_data(uint32_t turn) const {
  Require(turn < elements_.counts[kTurn], "get_turn_data invalid turn_id");
  return elements_.turn_data[turn];
}

uint32_t RouteIndexFiles::get_element_weight(ElementRef element, uint32_t weight) const {
  Require(element.kind < kKindCount && element.id < elements_.counts[element.kind],
          "get_element_weight invalid element_id");
  Require(weight < weights_.weight_count, "get_element_weight invalid weight_id");
  // A weight that does not vary within a kind has a single constant for it, and the id then
  // matters only to the range check above.
  if (!weights_.varies[element.kind][weight]) return weights_.constants[element.kind][weight];
  return weights_.varying[element.kind][weight][element.id];
}

// Finds the same codes as get_element_weight, but answers an invalid column instead of throwing.
// Where the weight does not vary, the codes stay null and the constant holds for the whole kind.
// The reader must keep its ids below the count itself.
RouteIndexFiles::CodeColumn RouteIndexFiles::CodesOf(uint32_t kind, uint32_t weight) const {
  if (kind >= kKindCount || weight >= weights_.weight_count) return {};
  CodeColumn column{.count = elements_.counts[kind], .valid = true};
  if (weights_.varies[kind][weight]) {
    column.codes = weights_.varying[kind][weight].bytes();
  } else {
    column.constant = weights_.constants[kind][weight];
  }
  return column;
}

void RouteIndexFiles::PrefetchElementWeight(ElementRef element, uint32_t weight) const {
  // A weight that does not vary is answered from its constant, so there is no array entry to ask
  // for.
  if (element.kind >= kKindCount || weight >= weights_.weight_count || !weights_.varies[element.kind][weight]) return;
  const MappedArray<uint32_t>& codes = weights_.varying[element.kind][weight];
  if (element.id < codes.size()) rz::prefetch(codes.bytes() + 4 * uint64_t{element.id});
}

void RouteIndexFiles::PrefetchAdjacencyOffsets(uint32_t edge) const {
  for (const Memory_mapped_adjacency_storage& adjacencies : adjacencies_) {
    if (edge < adjacencies.offsets.size()) rz::prefetch(adjacencies.offsets.bytes() + 4 * uint64_t{edge});
  }
}

void RouteIndexFiles::PrefetchEdgeDataAndLabel(uint32_t edge, uint32_t weight) const {
  if (edge < elements_.edge_data.size()) rz::prefetch(elements_.edge_data.bytes() + edge);
  const std::vector<uint32_t>& thresholds = labels_.thresholds;
  const auto level = static_cast<uint64_t>(std::ranges::find_if(thresholds, [&](uint32_t at) { return at >= weight; }) -
                                           thresholds.begin());
  const int section = Memory_mapped_label_storage::SectionOf(kEdge);
  if (level < labels_.level_count && section >= 0 && edge < labels_.section_counts[section]) {
    rz::prefetch(labels_.sections[section].bytes() + edge * labels_.level_count + level);
  }
}

void RouteIndexFiles::PrefetchAdjacencies(uint32_t edge, int storage) const {
  const Memory_mapped_adjacency_storage& adjacencies = adjacencies_[storage == 0 ? 0 : 1];
  if (edge >= adjacencies.offsets.size()) return;
  // This reads the offset at once, so the call gains most when PrefetchAdjacencyOffsets has asked
  // for it some time before.
  const uint64_t begin = adjacencies.offsets[edge];
  if (begin < adjacencies.entry_count) rz::prefetch(adjacencies.entries.bytes() + 8 * begin);
}

RawAdjacencies RouteIndexFiles::get_adjacencies(ElementRef element, int storage) const {
  Require(element.kind < kKindCount && element.id < elements_.counts[element.kind],
          "get_adjacencies invalid element_id");
  const Memory_mapped_adjacency_storage& adjacencies = adjacencies_[storage == 0 ? 0 : 1];
  const uint64_t begin = adjacencies.offsets.At(element.id, "get_adjacencies invalid element_id");
  // There is one offset per edge and no closing one, so the last edge ends where the entries end.
  // With offsets 0, 3, 3 and 5 entries, edge 0 has entries 0 to 2, edge 1 has none and edge 2 has
  // entries 3 and 4.
  const uint64_t end =
      element.id + 1 == adjacencies.offset_count ? adjacencies.entry_count : adjacencies.offsets[element.id + 1];
  // Offsets are not checked when the file opens: a damaged one shows here.
  Require(begin <= end && end <= adjacencies.entry_count, "Invalid Memory_mapped_adjacency_storage file!");
  // The answer points into this index and copies nothing, so it must not outlive the index.
  return {adjacencies.entries, begin, end};
}

// Labels are kept per level, not per weight: the level is the position of the first threshold that
// is not below the weight. The levels of one element lie side by side. With thresholds 2 and 5 and
// two levels, weight 3 falls on level 1, and element 10 has that label at 10 * 2 + 1 = 21.
uint8_t RouteIndexFiles::get_element_label(ElementRef element, uint32_t weight) const {
  constexpr const char* kMissing = "get_element_label element does not exist";
  const std::vector<uint32_t>& thresholds = labels_.thresholds;
  const auto level = static_cast<uint64_t>(
      std::find_if(thresholds.begin(), thresholds.end(), [&](uint32_t at) { return at >= weight; }) -
      thresholds.begin());
  Require(level < labels_.level_count, kMissing);
  const int section = Memory_mapped_label_storage::SectionOf(element.kind);
  Require(section >= 0 && element.id < labels_.section_counts[section], kMissing);
  return labels_.sections[section][element.id * labels_.level_count + level];
}

float RouteIndexFiles::get_path_weight_for_label(int direction, uint32_t weight, uint64_t entry) const {
  // CheckAgreement accepts an index without any groups; a label reference in such an index fails
  // here.
  Require(weight < path_weights_.groups.size(), "get_path_weight_for_label invalid weight id");
  const MappedArray<Memory_mapped_path_weight_storage::Pair>& group = path_weights_.groups[weight];
  // Entries count from 1, so entry 0 is refused and entry 1 reads the first pair.
  Require(entry >= 1 && entry <= group.size(), "get_path_weight_for_label invalid element id");
  const auto pair = group[entry - 1];
  return direction == 0 ? pair.direction0 : pair.direction1;
}

uint32_t RouteIndexFiles::get_edge_rank(uint32_t edge) const {
  return ranks_.ranks.At(edge, "get_edge_rank invalid edge_id");
}

namespace {

/// The costs of a via element in its two directions, by weight; the same both ways where it refers to no path weight.
struct DirectionCosts {
  std::array<double, 3> direction0;
  std::array<double, 3> direction1;
};

/// Reads the weights of the record's neighbour and the costs of its via element for each weight asked for.
DirectionCosts ReadArcCosts(const RouteIndexFiles& files, const AdjacencyRequest& request, ElementRef via,
                            AdjacencyRecord& record) {
  const uint32_t used = std::min<uint32_t>(request.weightCount, 3);
  // Both directions start from the impassable costs of a fresh record, so places beyond the
  // weights asked for stay impassable.
  DirectionCosts costs{record.cost, record.cost};
  for (uint32_t k = 0; k < used; ++k) {
    const uint32_t weight = request.weightIds[k];
    record.neighbourWeight[k] = CodeValue(files.get_element_weight({kEdge, record.neighbour}, weight));
    const uint32_t via_code = files.get_element_weight(via, weight);
    // Each weight is looked at by itself: one may refer to path weights while the next holds a
    // plain cost that serves both directions.
    if (IsLabelReference(via_code)) {
      costs.direction0[k] = files.get_path_weight_for_label(0, weight, LabelEntry(via_code));
      costs.direction1[k] = files.get_path_weight_for_label(1, weight, LabelEntry(via_code));
    } else {
      costs.direction0[k] = costs.direction1[k] = CodeValue(via_code);
    }
  }
  return costs;
}

/// Appends the record of an arc whose via element costs the same both ways, or the records of its two transition
/// labels where it refers to path weights, the second only where it can be passed.
void AppendRecords(AdjacencyRecord& record, bool label_reference, const DirectionCosts& costs,
                   std::vector<AdjacencyRecord>& out) {
  if (!label_reference) {
    record.cost = costs.direction0;
    record.transitionLabel = kNeutralLabel;
    out.push_back(record);
    return;
  }
  // Transition label 1 goes with the costs of direction 1 and label 0 with those of direction 0.
  // The record for label 1 is appended even when its cost is impassable, so a reader has to test
  // that cost.
  record.cost = costs.direction1;
  record.transitionLabel = 1;
  out.push_back(record);
  // Only the first weight decides. The exact comparison works because the largest float keeps its
  // value when widened to double.
  if (costs.direction0[0] != kImpassable) {
    record.cost = costs.direction0;
    record.transitionLabel = 0;
    out.push_back(record);
  }
}

}  // namespace

// Judges each arc by the first weight alone, cheapest tests first, and reads the costs for the
// other weights only for arcs that remain. One arc can give two records, so the size of the output
// is not the number of arcs.
void RouteIndexFiles::GetAdjacencyRecords(uint32_t edge, const AdjacencyRequest& request,
                                          std::vector<AdjacencyRecord>& out) const {
  out.clear();
  out.reserve(2048);
  const RawAdjacencies raw = get_adjacencies({kEdge, edge}, request.storage == 0 ? 0 : 1);
  // Comes after get_adjacencies, so an invalid edge throws even when no weight is asked for.
  if (request.weightCount == 0) return;
  const uint32_t first = request.weightIds[0];
  for (uint64_t i = 0; i < raw.size(); ++i) {
    const RawArc arc(raw[i]);
    // The directions are bits: a request for 1 keeps arcs marked 1 or 3. A request for 3 skips the
    // test altogether.
    if (request.direction != 3 && (request.direction & arc.directions) == 0) continue;
    if (get_element_weight({kEdge, arc.neighbour}, first) == kImpassableCode) continue;
    const ElementRef via{arc.ViaKind(), arc.via_id};
    const uint32_t code = get_element_weight(via, first);
    // A label reference has its sign bit set and so never equals the impassable code; such an arc
    // passes here and AppendRecords looks at its costs.
    if (code == kImpassableCode && (!request.keepImpassable || via.kind == kJunction)) continue;
    AdjacencyRecord record;
    record.neighbourLabel = get_element_label({kEdge, arc.neighbour}, first);
    record.flag = arc.via_code == kViaShortcutFlagged ? 1 : 0;
    if (request.labelledOnly && (record.neighbourLabel == 0 || IsLabelReference(code))) continue;
    record.viaKind = via.kind;
    // A shortcut's id goes into a field of its own and the via id stays empty, so a reader must
    // look at the via kind before it takes either.
    if (via.kind == kShortcut) {
      record.shortcutId = arc.via_id;
      record.viaId = kNone;
    } else {
      record.viaId = arc.via_id;
    }
    record.neighbour = arc.neighbour;
    // Must run before AppendRecords, which overwrites the record's costs with those of one
    // direction at a time.
    const DirectionCosts costs = ReadArcCosts(*this, request, via, record);
    AppendRecords(record, IsLabelReference(code), costs, out);
  }
}

// Looks for a turn id that the lists of both outer edges share, by walking the two lists side by
// side. This relies on ascending ids within each list. With 4, 9, 12 and 7, 9 it steps past 4,
// then past 7, and meets at 9.
ElementRef RouteIndexFiles::FindTurn(uint32_t first, uint32_t middle, uint32_t second) const {
  const ElementRef none{kTurn, kNone};
  if (EdgeClass(middle) != 1 || EdgeClass(first) != 2 || EdgeClass(second) != 2) return none;
  if (elements_.turn_offsets.size() == 0) return none;
  const auto turns_of = [&](uint32_t edge) {
    constexpr const char* kDamaged = "Invalid Memory_mapped_element_storage file!";
    const uint64_t begin = elements_.turn_offsets.At(edge, kDamaged);
    // Unlike the adjacency offsets, these have a closing one, so the end of the last edge is read
    // like the others. The sum is taken in 64 bits so that it cannot wrap.
    const uint64_t end = elements_.turn_offsets.At(uint64_t{edge} + 1, kDamaged);
    Require(begin <= end && end <= elements_.turn_entries.size(), kDamaged);
    return std::pair{begin, end};
  };
  auto [a, a_end] = turns_of(first);
  auto [b, b_end] = turns_of(second);
  while (a < a_end && b < b_end) {
    const uint32_t turn_a = elements_.turn_entries[a];
    const uint32_t turn_b = elements_.turn_entries[b];
    if (turn_a < turn_b) {
      ++a;
    } else if (turn_b < turn_a) {
      ++b;
    } else {
      const uint64_t data = get_turn_data(turn_a);
      // A shared id is not enough, since a turn the opposite way lies in both lists too. The low
      // 32 bits must be the first edge and the next 31 the second; the top bit is masked off.
      if (static_cast<uint32_t>(data) == first && ((data >> 32) & 0x7FFFFFFFu) == second) return {kTurn, turn_a};
      ++a;
      ++b;
    }
  }
  return none;
}

void OpenRouteIndexStorages(RouteIndexFiles& index, const std::filesystem::path& base) {
  index.elements_.open(RouteIndexFile(base, ".eix"));
  index.weights_.open(RouteIndexFile(base, ".wix"));
  index.adjacencies_[0].open(RouteIndexFile(base, ".aix.0"));
  index.adjacencies_[1].open(RouteIndexFile(base, ".aix.1"));
  index.labels_.open(RouteIndexFile(base, ".lix"));
  index.path_weights_.open(RouteIndexFile(base, ".pix"));
  // Takes the edge count from the element storage, which therefore has to be open by now.
  index.ranks_.open(RouteIndexFile(base, ".graph.iperm"), index.elements_.counts[kEdge]);
}

// Compares the counts of the files with each other, so that a number valid in one storage is valid
// in the others. Needs the travel modes, the id map and the storages open.
void RouteIndexFiles::CheckAgreement() const {
  const auto& counts = elements_.counts;
  Require(weights_.counts == counts, kDoesNotFit);
  for (uint32_t kind = 0; kind < kKindCount; ++kind)
    Require(labels_.section_counts[Memory_mapped_label_storage::SectionOf(kind)] == counts[kind], kDoesNotFit);
  // get_adjacencies recognises the last edge by this count.
  for (const Memory_mapped_adjacency_storage& adjacencies : adjacencies_)
    Require(adjacencies.offset_count == counts[kEdge], kDoesNotFit);
  Require(path_weights_.groups.empty() || path_weights_.groups.size() == weights_.weight_count, kDoesNotFit);
  // The id map may have more slots than there are elements, but not fewer.
  Require(id_map_.JunctionSlots() >= counts[kJunction] && id_map_.EdgeSlots() >= counts[kEdge], kDoesNotFit);
  // A weight above the last threshold would have no level in get_element_label. With thresholds 1
  // and 3, weight 3 is accepted and weight 4 is refused.
  for (const IndexedTravelMode& mode : travel_modes_.modes) {
    for (const uint64_t weight : mode.weightIds) {
      Require(weight < weights_.weight_count, kDoesNotFit);
      // Every weight of a mode must have its labels.
      Require(!labels_.thresholds.empty() && weight <= labels_.thresholds.back(), kDoesNotFit);
    }
  }
}

bool OpenRouteIndexFiles(RouteIndexFiles& index, const std::filesystem::path& base,
                         std::vector<std::wstring>& messages) {
  std::error_code error;
  if (!std::filesystem::exists(RouteIndexFile(base, ".tix"), error)) {
    messages.emplace_back(kCannotAccessIndexFiles);
    return false;
  }
  // A travel mode file that fails to open reports its own text, whereas a failure in the later
  // files gives the one general text.
  try {
    OpenRouteIndex(index.travel_modes_, RouteIndexFile(base, ".tix"));
  } catch (const std::exception& failure) {
    const std::string text = failure.what();
    messages.push_back(text.empty() ? L"Unknown exception" : FromUtf8(text));
    return false;
  }
  if (!std::filesystem::exists(RouteIndexFile(base, ".iix"), error)) {
    messages.emplace_back(kCannotAccessIndexFiles);
    return false;
  }
  try {
    index.id_map_.open(RouteIndexFile(base, ".iix"));
    OpenRouteIndexStorages(index, base);
    // Comes last because it compares what the steps before have read. Its exception ends in the
    // same handler as a file that does not open.
    index.CheckAgreement();
  } catch (const std::exception&) {
    messages.emplace_back(kCannotAccessIndexFiles);
    return false;
  }
  return true;
}

}  // namespace kovu::RouteIndex
