#include "platform/network/route_index/route_index_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <numeric>
#include <ranges>
#include <utility>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/route_index/index_costs.h"
#include "platform/network/route_index/location.h"

namespace kovu {

namespace {

using route_index::kImpassable;
using route_index::ModeCosts;

constexpr uint32_t kImpassableCode = 0x7F7FFFFF;
constexpr uint64_t kMagic = 4;
constexpr uint64_t kTravelModeFileVersion = 0x30000;
/// How many vertices, arcs or elements a loop goes through between two looks at the cancel: on New York about a
/// hundredth of a second's work.
constexpr size_t kStepsBetweenPolls = 1 << 14;

enum ViaCode : uint32_t { kViaJunction = 0, kViaTurn = 2, kViaShortcut = 3 };
enum DirectionBit : uint32_t { kLeaves = 1, kArrives = 2 };

uint32_t CostCode(double cost) {
  if (!(cost >= 0) || cost >= kImpassable) return kImpassableCode;
  const auto value = static_cast<float>(cost);
  return std::bit_cast<uint32_t>(value) >= kImpassableCode ? kImpassableCode : std::bit_cast<uint32_t>(value);
}

/// Little-endian fields, one after the other, unaligned.
class Bytes {
 public:
  template <typename T>
  Bytes& Put(T value) {
    const size_t at = text.size();
    text.resize(at + sizeof value);
    std::memcpy(text.data() + at, &value, sizeof value);
    return *this;
  }
  Bytes& U64(uint64_t value) { return Put(value); }
  Bytes& U32(uint32_t value) { return Put(value); }
  Bytes& U8(uint8_t value) { return Put(value); }
  template <typename T>
  Bytes& All(const std::vector<T>& values) {
    const size_t at = text.size();
    text.resize(at + values.size() * sizeof(T));
    if (!values.empty()) std::memcpy(text.data() + at, values.data(), values.size() * sizeof(T));
    return *this;
  }

  std::string text;
};

/// One indexed travel mode with its values, its costs and where its weights start among all weights.
struct IndexedMode {
  const TravelModeSettings* mode;
  std::unique_ptr<AttributeValues> values;
  std::unique_ptr<ModeCosts> costs;
  uint32_t first_weight = 0;
};

struct Via {
  uint32_t code = kViaJunction;
  uint32_t id = 0;
};

/// A turn of the index: a network turn of two edges, or a step that costs more than its junction.
struct IndexTurn {
  Arc from;
  Arc to;
};

/// The best costs of the hierarchy's arcs in each direction for one mode, from the steps of the graph up.
/// Directed arcs are numbered twice the arc, plus 1 from the higher end down to the lower.
struct Customized {
  std::vector<double> costs;  ///< By directed arc, then weight.
  std::vector<uint8_t> through_middle;
};

class IndexWriter {
 public:
  IndexWriter(const Graph& graph, const Hierarchy& hierarchy, std::vector<IndexedMode>& modes,
              TrackCancel* track_cancel)
      : graph_(graph), hierarchy_(hierarchy), modes_(modes), track_cancel_(track_cancel) {
    for (IndexedMode& mode : modes_) {
      mode.first_weight = weight_count_;
      weight_count_ += static_cast<uint32_t>(mode.costs->WeightCount());
    }
  }

  void Run() {
    NumberEdges();
    FindVias();
    for (const IndexedMode& mode : modes_) customized_.push_back(Customize(*mode.costs));
    ThrowIfCancelled(track_cancel_);
    NumberShortcuts();
    WriteAdjacencies();
  }

  std::string ElementFile() const;
  std::string WeightFile() const;
  /// The cost codes of one kind of element for weight `k` of a mode, by index id.
  std::vector<uint32_t> Codes(size_t mode, size_t k, int kind) const;
  std::string AdjacencyFile(int storage) const { return adjacency_files_[storage]; }
  std::string LabelFile() const;
  std::string PathWeightFile() const { return Bytes().U64(kMagic).U64(4).U64(0).text; }
  std::string RankFile() const;
  std::string IdMapFile() const;
  std::string TravelModeFile(uint32_t build_hash) const;

 private:
  /// Throws E_ABORT once the build is cancelled, looking at every kStepsBetweenPolls-th step of a loop.
  void Poll(size_t step) const {
    if (step % kStepsBetweenPolls == 0) ThrowIfCancelled(track_cancel_);
  }

  /// The arc that step `i` of vertex `u` leads onto.
  Arc StepTarget(uint32_t vertex, size_t i) const {
    return graph_.first_arc[graph_.head[hierarchy_.vertex_arc[vertex]]] + static_cast<Arc>(i);
  }

  void NumberEdges();
  void FindVias();
  Customized Customize(const ModeCosts& costs) const;
  /// The cost of every step of every vertex, by weight; a step impassable by the first weight is impassable by all.
  void SetStepCosts(const ModeCosts& costs, Customized& result) const;
  /// The shortcuts over each vertex in turn, each where the way through the vertex is cheaper than the one it has.
  void ShortcutThroughEachVertex(const ModeCosts& costs, Customized& result) const;
  void NumberShortcuts();
  void WriteAdjacencies();

  const Graph& graph_;
  const Hierarchy& hierarchy_;
  std::vector<IndexedMode>& modes_;
  TrackCancel* track_cancel_;
  uint32_t weight_count_ = 0;

  std::vector<uint32_t> index_edge_;  ///< By graph arc.
  std::vector<Arc> edge_arc_;         ///< By index edge.

  std::vector<Via> step_via_;     ///< By directed arc of the hierarchy; code kViaShortcut where it is no step.
  std::vector<IndexTurn> turns_;  ///< Network turns first, by their index.
  uint32_t network_turns_ = 0;    ///< How many of turns_ have a network turn; at least 1 place is kept.
  std::vector<Customized> customized_;
  std::vector<uint32_t> shortcut_of_;  ///< By directed arc: its shortcut, or kNoIndex.
  std::vector<uint32_t> shortcut_arc_;
  std::string adjacency_files_[2];
};

/// Index edges are numbered by their rank in the hierarchy. Every search climbs to its top, so the edges that all
/// searches pass, their arcs, costs and labels, then lie together in a few pages of each file, where the network's
/// order of its arcs scatters them.
void IndexWriter::NumberEdges() {
  edge_arc_.resize(graph_.ArcCount());
  std::iota(edge_arc_.begin(), edge_arc_.end(), Arc{0});
  std::ranges::sort(edge_arc_, {}, [&](Arc arc) { return hierarchy_.arc_vertex[arc]; });
  index_edge_.resize(graph_.ArcCount());
  for (uint32_t edge = 0; edge < edge_arc_.size(); ++edge) index_edge_[edge_arc_[edge]] = edge;
}

void IndexWriter::FindVias() {
  const Hierarchy& h = hierarchy_;
  step_via_.assign(2 * size_t{h.ArcCount()}, Via{kViaShortcut, kNoIndex});
  // A network turn keeps its index as its id; with none, place 0 stays an unused, impassable turn so that the
  // largest id with a network turn can be named.
  network_turns_ = std::max<uint32_t>(graph_.TurnCount(), 1);
  for (const TurnIndex turn : std::views::iota(TurnIndex{0}, graph_.TurnCount())) {
    const std::span<const Arc> arcs = graph_.ArcsOfTurn(turn);
    turns_.push_back({arcs.front(), arcs.back()});
  }
  if (graph_.TurnCount() == 0) turns_.push_back({kNoIndex, kNoIndex});
  for (const uint32_t vertex : std::views::iota(uint32_t{0}, h.VertexCount())) {
    Poll(vertex);
    const Arc from = h.vertex_arc[vertex];
    const std::span<const uint32_t> steps = h.StepArcs(vertex);
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i] == kNoIndex) continue;
      const Arc to = StepTarget(vertex, i);
      Via& via = step_via_[steps[i]];
      if (const TurnIndex turn = graph_.FindTurn(true, kNoIndex, from, to); turn != kNoIndex) {
        via = {kViaTurn, turn};
      } else if (std::ranges::all_of(modes_, [&](const IndexedMode& m) { return m.costs->IsPlainPassing(from, to); })) {
        via = {kViaJunction, graph_.head[from]};
      } else {
        via = {kViaTurn, static_cast<uint32_t>(turns_.size())};
        turns_.push_back({from, to});
      }
    }
  }
}

namespace {

/// The costs of a directed arc of the hierarchy, by weight.
std::span<double> CostsOf(Customized& result, size_t weights, size_t directed) {
  return std::span(result.costs).subspan(directed * weights, weights);
}

}  // namespace

Customized IndexWriter::Customize(const ModeCosts& costs) const {
  const Hierarchy& h = hierarchy_;
  const size_t weights = costs.WeightCount();
  Customized result;
  result.costs.assign(2 * size_t{h.ArcCount()} * weights, kImpassable);
  result.through_middle.assign(2 * size_t{h.ArcCount()}, 0);
  SetStepCosts(costs, result);
  // Lowest vertex first: the arcs down from a vertex are final once every vertex below it has been through.
  ShortcutThroughEachVertex(costs, result);
  return result;
}

void IndexWriter::SetStepCosts(const ModeCosts& costs, Customized& result) const {
  const Hierarchy& h = hierarchy_;
  const size_t weights = costs.WeightCount();
  for (const uint32_t vertex : std::views::iota(uint32_t{0}, h.VertexCount())) {
    Poll(vertex);
    const std::span<const uint32_t> steps = h.StepArcs(vertex);
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i] == kNoIndex) continue;
      const Arc from = h.vertex_arc[vertex];
      const Arc to = StepTarget(vertex, i);
      const std::span<double> step = CostsOf(result, weights, steps[i]);
      for (size_t k = 0; k < weights; ++k) step[k] = costs.StepCost(k, from, to);
      if (step[0] >= kImpassable) std::ranges::fill(step, kImpassable);
    }
  }
}

void IndexWriter::ShortcutThroughEachVertex(const ModeCosts& costs, Customized& result) const {
  const Hierarchy& h = hierarchy_;
  const size_t weights = costs.WeightCount();
  std::vector<double> middle(weights);
  for (const uint32_t w : std::views::iota(uint32_t{0}, h.VertexCount())) {
    Poll(w);
    const Arc arc = h.vertex_arc[w];
    for (size_t k = 0; k < weights; ++k) middle[k] = costs.ArcCost(k, arc);
    if (middle[0] >= kImpassable) continue;
    const auto ups = h.ArcsUp(w);
    for (auto a = ups.begin(); a != ups.end(); ++a) {
      for (auto b = std::next(a); b != ups.end(); ++b) {
        const uint32_t shortcut = h.FindArc(h.arc_high[*a], h.arc_high[*b]);
        if (shortcut == kNoIndex) continue;
        // Up from a's higher end over w to b's, and back.
        const std::pair<size_t, size_t> ways[2] = {{2 * size_t{*a} + 1, 2 * size_t{*b}},
                                                   {2 * size_t{*b} + 1, 2 * size_t{*a}}};
        for (int direction = 0; direction < 2; ++direction) {
          const std::span<const double> first = CostsOf(result, weights, ways[direction].first);
          const std::span<const double> second = CostsOf(result, weights, ways[direction].second);
          if (first[0] >= kImpassable || second[0] >= kImpassable) continue;
          const size_t directed = 2 * size_t{shortcut} + direction;
          const std::span<double> best = CostsOf(result, weights, directed);
          const double total = first[0] + middle[0] + second[0];
          if (!(total < best[0])) continue;
          for (size_t k = 0; k < weights; ++k) best[k] = first[k] + middle[k] + second[k];
          result.through_middle[directed] = 1;
        }
      }
    }
  }
}

void IndexWriter::NumberShortcuts() {
  shortcut_of_.assign(step_via_.size(), kNoIndex);
  for (size_t directed = 0; directed < step_via_.size(); ++directed) {
    Poll(directed);
    const bool needed = std::ranges::any_of(customized_, [&](const Customized& c) {
      return c.through_middle[directed] != 0 || (step_via_[directed].code == kViaShortcut &&
                                                 c.costs[directed * (c.costs.size() / step_via_.size())] < kImpassable);
    });
    if (!needed) continue;
    shortcut_of_[directed] = static_cast<uint32_t>(shortcut_arc_.size());
    shortcut_arc_.push_back(static_cast<uint32_t>(directed));
  }
}

void IndexWriter::WriteAdjacencies() {
  const Hierarchy& h = hierarchy_;
  const uint32_t edges = graph_.ArcCount();
  std::vector<std::vector<uint64_t>> entries[2];
  entries[0].resize(edges);
  entries[1].resize(edges);
  const auto add = [&](int storage, Arc edge, Arc neighbour, size_t directed, uint32_t direction) {
    const auto entry = [&](uint32_t code, uint32_t id) {
      const uint64_t high = code | (uint64_t{index_edge_[neighbour]} << 2) | (uint64_t{direction} << 30);
      entries[storage][index_edge_[edge]].push_back(high << 32 | id);
    };
    if (const Via via = step_via_[directed]; via.code != kViaShortcut) entry(via.code, via.id);
    if (shortcut_of_[directed] != kNoIndex) entry(kViaShortcut, shortcut_of_[directed]);
  };
  for (const uint32_t u : std::views::iota(uint32_t{0}, h.VertexCount())) {
    Poll(u);
    const Arc edge = h.vertex_arc[u];
    for (const uint32_t arc : h.ArcsUp(u)) {
      const Arc neighbour = h.vertex_arc[h.arc_high[arc]];
      add(0, edge, neighbour, 2 * size_t{arc}, kLeaves);
      add(0, edge, neighbour, 2 * size_t{arc} + 1, kArrives);
    }
    for (const uint32_t arc : h.ArcsDown(u)) {
      const Arc neighbour = h.vertex_arc[h.arc_low[arc]];
      add(1, edge, neighbour, 2 * size_t{arc} + 1, kLeaves);
      add(1, edge, neighbour, 2 * size_t{arc}, kArrives);
    }
  }
  for (int storage = 0; storage < 2; ++storage) {
    std::vector<uint64_t> all;
    std::vector<uint32_t> offsets;
    for (std::vector<uint64_t>& list : entries[storage]) {
      Poll(offsets.size());
      // By neighbour, which the searches merge on.
      std::ranges::sort(list, {}, [](uint64_t entry) { return (entry >> 34) & 0x0FFFFFFF; });
      offsets.push_back(static_cast<uint32_t>(all.size()));
      all.insert(all.end(), list.begin(), list.end());
    }
    Bytes file;
    file.U64(kMagic).U64(8).U64(all.size()).U64(offsets.size()).All(all).All(offsets);
    adjacency_files_[storage] = std::move(file.text);
  }
}

std::string IndexWriter::ElementFile() const {
  const uint64_t counts[4] = {graph_.JunctionCount(), graph_.ArcCount(), turns_.size(), shortcut_arc_.size()};
  const uint64_t sizes[4] = {4, 1, 8, 1};
  Bytes file;
  file.U64(kMagic);
  for (int kind = 0; kind < 4; ++kind)
    file.U64(sizes[kind]).U64(counts[kind]).U8(kind == 3 ? 1 : 0).All(std::vector<uint8_t>(7));
  std::vector<std::vector<uint32_t>> turns_of(graph_.ArcCount());
  for (uint32_t turn = 0; turn < turns_.size(); ++turn) {
    if (turns_[turn].from == kNoIndex) continue;
    turns_of[index_edge_[turns_[turn].from]].push_back(turn);
    if (turns_[turn].to != turns_[turn].from) turns_of[index_edge_[turns_[turn].to]].push_back(turn);
  }
  std::vector<uint32_t> offsets{0};
  std::vector<uint32_t> list;
  for (std::vector<uint32_t>& turns : turns_of) {
    std::ranges::sort(turns);
    list.insert(list.end(), turns.begin(), turns.end());
    offsets.push_back(static_cast<uint32_t>(list.size()));
  }
  file.U32(static_cast<uint32_t>(offsets.size())).U32(static_cast<uint32_t>(list.size()));
  // A search from a junction starts on an edge that arrives there, and steps from it onto every edge that leaves. An
  // edge that ends where it starts would leave out itself, since no step leads from an edge onto the same edge.
  for (const JunctionIndex junction : std::views::iota(JunctionIndex{0}, graph_.JunctionCount())) {
    const auto leaving = graph_.ArcsFrom(junction);
    const auto plain = std::ranges::find_if(leaving, [&](Arc arc) { return graph_.head[arc] != junction; });
    const Arc start = plain != leaving.end() ? *plain : graph_.first_arc[junction];
    file.U32(graph_.Degree(junction) == 0 ? kNoIndex : index_edge_[graph_.opposite[start]]);
  }
  for (const Arc arc : edge_arc_) file.U8(graph_.head[arc] == graph_.Tail(arc) ? 0x40 : 0);  // ends where it starts
  for (const IndexTurn& turn : turns_) {
    file.U64(uint64_t{turn.to == kNoIndex ? 0 : index_edge_[turn.to]} << 32 |
             (turn.from == kNoIndex ? 0 : index_edge_[turn.from]));
  }
  file.All(offsets).All(list);
  return file.text;
}

std::vector<uint32_t> IndexWriter::Codes(size_t mode, size_t k, int kind) const {
  const ModeCosts& costs = *modes_[mode].costs;
  std::vector<uint32_t> codes;
  switch (kind) {
    case 0:
      for (const JunctionIndex junction : std::views::iota(JunctionIndex{0}, graph_.JunctionCount())) {
        codes.push_back(
            CostCode(costs.JunctionCost(0, junction) >= kImpassable ? kImpassable : costs.JunctionCost(k, junction)));
      }
      break;
    case 1:
      for (const Arc arc : edge_arc_) codes.push_back(CostCode(costs.ArcCost(k, arc)));
      break;
    case 2:
      for (const IndexTurn& turn : turns_) {
        const bool placeholder = turn.from == kNoIndex;
        codes.push_back(CostCode(placeholder || costs.StepCost(0, turn.from, turn.to) >= kImpassable
                                     ? kImpassable
                                     : costs.StepCost(k, turn.from, turn.to)));
      }
      break;
    default:
      const std::vector<double>& customized = customized_[mode].costs;
      for (const uint32_t directed : shortcut_arc_) {
        const double best = customized[size_t{directed} * costs.WeightCount()];
        codes.push_back(
            CostCode(best >= kImpassable ? kImpassable : customized[size_t{directed} * costs.WeightCount() + k]));
      }
  }
  return codes;
}

std::string IndexWriter::WeightFile() const {
  const uint64_t counts[4] = {graph_.JunctionCount(), graph_.ArcCount(), turns_.size(), shortcut_arc_.size()};
  Bytes file;
  file.U64(kMagic).U64(4).U64(weight_count_);
  for (const uint64_t count : counts) file.U64(count);
  // A kind whose codes are all the same, such as the junctions' where no junction costs anything, is written as a
  // constant, which the searches read without touching the file.
  const auto constant = [](const std::vector<uint32_t>& codes) {
    return std::ranges::all_of(codes, [&](uint32_t code) { return code == codes.front(); });
  };
  // Each column's codes are computed once: its header entry is written after them, in the place kept for it before
  // the first column.
  size_t column_count = 0;
  for (const IndexedMode& mode : modes_) column_count += 4 * mode.costs->WeightCount();
  constexpr size_t kColumnHeaderSize = 8;
  size_t header = file.text.size();
  file.text.resize(header + column_count * kColumnHeaderSize);
  for (size_t m = 0; m < modes_.size(); ++m) {
    for (size_t k = 0; k < modes_[m].costs->WeightCount(); ++k) {
      for (int kind = 0; kind < 4; ++kind) {
        ThrowIfCancelled(track_cancel_);
        const std::vector<uint32_t> codes = Codes(m, k, kind);
        const bool varies = !constant(codes);
        if (varies) file.All(codes);
        const Bytes entry =
            Bytes().U32(varies || codes.empty() ? 0 : codes.front()).U8(varies ? 1 : 0).U8(0).U8(0).U8(0);
        file.text.replace(header, kColumnHeaderSize, entry.text);
        header += kColumnHeaderSize;
      }
    }
  }
  return file.text;
}

std::string IndexWriter::LabelFile() const {
  const uint64_t sections[4] = {graph_.ArcCount(), shortcut_arc_.size(), graph_.JunctionCount(), turns_.size()};
  Bytes file;
  file.U64(kMagic).U64(1).U64(1);
  for (const uint64_t count : sections) file.U64(count);
  // One level for every weight id.
  file.U64(weight_count_ == 0 ? 0 : weight_count_ - 1);
  for (const uint64_t count : sections) file.All(std::vector<uint8_t>(count, 0));
  return file.text;
}

std::string IndexWriter::RankFile() const {
  Bytes file;
  for (int i = 0; i < 3; ++i) file.U32(graph_.ArcCount());
  for (const Arc arc : edge_arc_) file.U32(hierarchy_.arc_vertex[arc]);
  return file.text;
}

std::string IndexWriter::IdMapFile() const {
  // Element IDs are indexes plus 1; the directed key of edge e is e along and e + E + 1 against.
  const uint32_t largest_edge = graph_.EdgeCount();
  const uint64_t junction_slots = uint64_t{graph_.JunctionCount()} + 1;
  const uint64_t key_slots = 2 * uint64_t{largest_edge} + 2;
  const uint64_t turn_slots = uint64_t{network_turns_} + 1;
  std::vector<uint32_t> to_index_junction(junction_slots, kNoIndex), to_network_junction(junction_slots, 0);
  for (const JunctionIndex junction : std::views::iota(JunctionIndex{0}, graph_.JunctionCount())) {
    to_index_junction[junction + 1] = junction;
    to_network_junction[junction] = junction + 1;
  }
  std::vector<uint32_t> to_index_edge(key_slots, kNoIndex), to_network_edge(key_slots, 0);
  for (const Arc arc : std::views::iota(Arc{0}, graph_.ArcCount())) {
    const uint32_t eid = graph_.EdgeOf(arc) + 1;
    const uint32_t key = graph_.IsAgainst(arc) ? eid + largest_edge + 1 : eid;
    to_index_edge[key] = index_edge_[arc];
    to_network_edge[index_edge_[arc]] = key;
  }
  std::vector<uint32_t> to_index_turn(turn_slots, kNoIndex), to_network_turn(turn_slots, 0);
  for (const TurnIndex turn : std::views::iota(TurnIndex{0}, graph_.TurnCount())) {
    to_index_turn[turn + 1] = turn;
    to_network_turn[turn] = turn + 1;
  }
  Bytes file;
  file.U64(kMagic).U64(0).U64(largest_edge).U64(network_turns_ - 1);
  file.U64(junction_slots).U64(key_slots).U64(turn_slots);
  file.All(to_index_junction).All(to_index_edge).All(to_index_turn);
  file.All(to_network_junction).All(to_network_edge).All(to_network_turn);
  return file.text;
}

std::string IndexWriter::TravelModeFile(uint32_t build_hash) const {
  Bytes file;
  file.U64(kTravelModeFileVersion).U64(modes_.size()).U64(build_hash);
  for (const IndexedMode& mode : modes_) {
    const std::string json = mode.mode->ToJson().ToUtf8();
    file.U64(json.size());
    file.text += json;
    const std::vector<int32_t>& attributes = mode.costs->attribute_ids();
    file.U64(attributes.size());
    for (size_t k = 0; k < attributes.size(); ++k) file.U64(mode.first_weight + k);
    for (const int32_t attribute : attributes) file.U64(static_cast<uint64_t>(attribute));
  }
  return file.text;
}

/// The impedance, then the time and distance attributes where they are other cost attributes.
std::vector<int32_t> WeightAttributes(const NetworkSchema& schema, const TravelModeSettings& mode) {
  std::vector<int32_t> ids{schema.Attribute(mode.impedance_attribute).id};
  for (const std::wstring* name : {&mode.time_attribute, &mode.distance_attribute}) {
    const NetworkAttribute* attribute = schema.FindAttribute(*name);
    if (attribute && attribute->usage == AttributeUsage::kCost && std::ranges::find(ids, attribute->id) == ids.end())
      ids.push_back(attribute->id);
  }
  return ids;
}

}  // namespace

RouteIndexDraft::RouteIndexDraft(RouteIndexDraft&& other) noexcept
    : base_(std::exchange(other.base_, {})), written_(other.written_), refusals_(std::move(other.refusals_)) {}

RouteIndexDraft& RouteIndexDraft::operator=(RouteIndexDraft&& other) noexcept {
  if (this != &other) {
    RouteIndexDraft old(std::move(*this));
    base_ = std::exchange(other.base_, {});
    written_ = other.written_;
    refusals_ = std::move(other.refusals_);
  }
  return *this;
}

RouteIndexDraft::~RouteIndexDraft() {
  if (base_.empty() || !written_) return;
  try {
    RemoveRouteIndexDrafts(base_);
  } catch (...) {
    // The next build clears away what is left.
  }
}

std::optional<std::wstring> RouteIndexDraft::Install() {
  if (base_.empty()) return std::nullopt;
  const std::filesystem::path base = std::exchange(base_, {});
  const auto failure = [&](const std::filesystem::path& file, const std::error_code& error) {
    RemoveRouteIndexDrafts(base);
    return Format(
        L"The route index could not be put in place, and classic solves search without one until the next "
        L"build: \"{}\": {}.",
        PathText(file), FromUtf8(error.message()));
  };
  std::error_code error;
  // Without its travel-mode file nothing of an index opens, so while the others change there is none.
  const std::filesystem::path modes = RouteIndexFile(base, kRouteIndexExtensions[0]);
  std::filesystem::remove(modes, error);
  if (error) return failure(modes, error);
  if (!written_) {
    RemoveRouteIndex(base);
    return std::nullopt;
  }
  for (const std::string_view extension : kRouteIndexExtensions | std::views::drop(1)) {
    std::filesystem::rename(RouteIndexDraftFile(base, extension), RouteIndexFile(base, extension), error);
    if (error) return failure(RouteIndexFile(base, extension), error);
  }
  std::filesystem::rename(RouteIndexDraftFile(base, kRouteIndexExtensions[0]), modes, error);
  if (error) return failure(modes, error);
  return std::nullopt;
}

RouteIndexDraft WriteRouteIndex(const std::filesystem::path& base, const std::shared_ptr<const NetworkSchema>& schema,
                                const std::shared_ptr<const Graph>& graph, const Hierarchy& hierarchy,
                                uint32_t build_hash, TrackCancel* track_cancel) {
  RouteIndexDraft draft;
  if (schema->indexed_travel_modes.empty() || base.empty()) return draft;
  std::vector<IndexedMode> modes;
  for (const std::wstring& name : schema->indexed_travel_modes) {
    ThrowIfCancelled(track_cancel);
    const TravelModeSettings* mode = schema->FindTravelMode(name);
    if (!mode) continue;
    auto values = std::make_unique<AttributeValues>(graph, schema);
    values->SetParameterValues(mode->parameter_values);
    if (std::optional<std::wstring> refusal = ModeCosts::Refusal(*values, *mode)) {
      draft.refusals_.push_back(std::move(*refusal));
      continue;
    }
    auto costs = std::make_unique<ModeCosts>(*values, *mode, WeightAttributes(*schema, *mode));
    modes.push_back({mode, std::move(values), std::move(costs)});
  }
  draft.base_ = base;
  if (modes.empty()) return draft;
  std::filesystem::create_directories(base.parent_path());
  RemoveRouteIndexDrafts(base);  // of a build that was killed
  draft.written_ = true;
  IndexWriter writer(*graph, hierarchy, modes, track_cancel);
  writer.Run();
  const auto write = [&](std::string_view extension, const std::function<std::string()>& content) {
    ThrowIfCancelled(track_cancel);
    WriteFile(RouteIndexDraftFile(base, extension), content());
  };
  write(".iix", [&] { return writer.IdMapFile(); });
  write(".eix", [&] { return writer.ElementFile(); });
  write(".wix", [&] { return writer.WeightFile(); });
  write(".aix.0", [&] { return writer.AdjacencyFile(0); });
  write(".aix.1", [&] { return writer.AdjacencyFile(1); });
  write(".lix", [&] { return writer.LabelFile(); });
  write(".pix", [&] { return writer.PathWeightFile(); });
  write(".graph.iperm", [&] { return writer.RankFile(); });
  write(".tix", [&] { return writer.TravelModeFile(build_hash); });
  return draft;
}

}  // namespace kovu
