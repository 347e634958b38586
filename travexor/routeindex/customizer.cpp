/*
 * Propagates barrier costs through the index with a queue ordered by edge rank. Run seeds it with
 * the barred edges and the transitions across barred junctions. A popped shortcut or turn is
 * weighed again over the edges below it, and what was composed through it is queued only if its
 * cost changed. Low ranks go first so that a triangle reads finished costs, from the barrier table
 * where it has the element and from the index otherwise. State carries one Run's barrier sets,
 * visited sets and sorted adjacency lists.
 */
#include "travexor/routeindex/customizer.h"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <algorithm>
#include <array>
#include <queue>
#include <unordered_map>

#include "travexor/routeindex/single_costs.h"

namespace kovu::RouteIndex {

namespace {

// Fills both edges of a barred edge's item, which stands for the edge itself and not for an arc
// between two edges.
constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr uint32_t kCancelPollMask = 0x3FF;
constexpr size_t kReservedItems = 1 << 20;

// Tells which edge of an arc ranks lower, and so on which side of it dependents are looked for. A
// barred edge has no such side and is looked at across both of its ends.
enum Orientation : uint8_t { kFirstIsHigher = 0, kFirstIsLower = 1, kBarrierEdge = 2 };

/// An element whose cost may have changed, as an arc from its first edge to its second.
struct UpdateItem {
  // Counted within viaKind, so the same number can name a junction, a turn and a shortcut; the two
  // are only meaningful together.
  uint32_t viaId = 0;
  uint32_t firstEdge = kAllOnes;
  uint32_t secondEdge = kAllOnes;
  // Rank of the lower of the two edges, or of the barred edge itself; the queue's order rests on
  // it.
  uint32_t key = 0;
  uint32_t viaKind = kEdge;
  uint8_t orientation = kBarrierEdge;
};

// std::priority_queue keeps the greatest element on top, so the comparison is turned round to
// bring the smallest key out first.
struct ByKey {
  bool operator()(const UpdateItem& a, const UpdateItem& b) const { return a.key > b.key; }
};

// A shortcut's number is in shortcutId while the other kinds use viaId; table lookups and items
// need the one that goes with viaKind.
uint32_t ViaOf(const AdjacencyRecord& record) {
  return record.viaKind == kShortcut ? static_cast<uint32_t>(record.shortcutId) : record.viaId;
}

using CostPair = std::pair<double, double>;

}  // namespace

struct RouteIndexCustomizer::State {
  State(const RouteIndexCustomizer& owner, std::span<const uint32_t> weight_ids, RouteIndexBarrierTable& table)
      : index(owner.index_), id_map(owner.id_map_), helper(owner.helper_), table(table) {
    // The costs are held in arrays of three, so weight ids past the third are dropped. The first
    // one given decides labels, comparisons and which path wins, which makes the order of the ids
    // matter.
    const size_t used = std::min<size_t>(weight_ids.size(), 3);
    for (size_t k = 0; k < used; ++k) {
      request.weightIds[k] = weight_ids[k];
      weights.push_back(weight_ids[k]);
    }
    request.weightCount = static_cast<uint32_t>(used);
    for (auto& cache : caches) cache.reserve(1 << 16);
  }

  uint32_t Rank(uint32_t edge) const { return index.get_edge_rank(edge); }
  uint8_t Label(uint32_t edge) const { return index.get_element_label({kEdge, edge}, weights[0]); }
  // Decodes the element's code directly. A code that refers to costs by label has to go through
  // get_path_weight_for_label instead, as OwnRecords and OldCosts do.
  double StoredWeight(ElementRef element, size_t k) const {
    return CodeValue(index.get_element_weight(element, weights[k]));
  }
  // Builds the item for the arc first to second. With ranks 7 and 4 the key is 4 and the
  // orientation kFirstIsHigher; equal ranks count the first edge as the lower.
  UpdateItem Transition(uint32_t via, uint32_t kind, uint32_t first, uint32_t second) const {
    const uint32_t first_rank = Rank(first);
    const uint32_t second_rank = Rank(second);
    return {via,    first,
            second, std::min(first_rank, second_rank),
            kind,   first_rank <= second_rank ? kFirstIsLower : kFirstIsHigher};
  }

  /// Marks the item visited; false when it was already.
  bool Visit(const UpdateItem& item) {
    // An edge or shortcut is one element wherever it is met, so its id is enough.
    if (item.viaKind == kEdge || item.viaKind == kShortcut) {
      return visited_ids[item.viaKind == kEdge ? 0 : 1].insert(item.viaId).second;
    }
    // One junction joins many pairs of edges, so the pair is part of the key: junction 5 between
    // edges 1 and 2 and junction 5 between edges 1 and 3 are two items.
    return visited_transitions[item.viaKind == kJunction ? 0 : 1]
        .insert({item.viaId, item.firstEdge, item.secondEdge})
        .second;
  }
  bool IsSeededEdge(uint32_t edge) const { return visited_ids[0].contains(edge); }

  // Reads an edge's arcs once per Run and keeps them sorted. Direction 1 gives the arcs that leave
  // the edge, 2 those that reach it. The four caches are storage 0 leaving, storage 0 arriving,
  // storage 1 leaving and storage 1 arriving, in that order.
  const std::vector<AdjacencyRecord>& Adjacency(int storage, uint32_t direction, uint32_t edge) {
    auto& cache = caches[storage * 2 + (direction == 1 ? 0 : 1)];
    auto [at, added] = cache.try_emplace(edge);
    if (added) {
      AdjacencyRequest query = request;
      query.storage = static_cast<uint64_t>(storage);
      query.direction = direction;
      index.GetAdjacencyRecords(edge, query, scratch);
      // The merges in FindDependents and WeighTriangles need ascending neighbours with equal ones
      // side by side. The stable sort keeps parallel arcs in the order read, which settles which
      // of them is tried first.
      std::ranges::stable_sort(scratch, {}, &AdjacencyRecord::neighbour);
      // Copied, because the next read overwrites scratch.
      at->second = scratch;
    }
    return at->second;
  }
  // Serves only lists that Adjacency has loaded before and fails otherwise, so whoever calls
  // FindDependents must load the upper edge's lists in both storages first.
  const std::vector<AdjacencyRecord>& CachedAdjacency(int storage, uint32_t direction, uint32_t edge) const {
    const auto& cache = caches[storage * 2 + (direction == 1 ? 0 : 1)];
    const auto found = cache.find(edge);
    Require(found != cache.end(), "Bad pointer of adjacencies");
    return found->second;
  }

  void SeedJunction(uint32_t junction, std::vector<UpdateItem>& out);
  void ProcessItem(const UpdateItem& item, std::vector<UpdateItem>& out);
  std::vector<AdjacencyRecord> OwnRecords(const UpdateItem& item, uint32_t lower, uint32_t upper) const;
  void FindDependents(const AdjacencyRecord& record, bool reverse, uint32_t lower,
                      const std::vector<AdjacencyRecord>& lower_arcs, std::vector<UpdateItem>& out);
  /// The lower edge of FindDependents, with its label and weight for the first weight id.
  struct LowerEdge {
    uint32_t edge;
    uint8_t label;
    double weight;
  };
  /// Whether the stored cost of `candidate` is made up of the arcs `first` and `second` and the lower edge between.
  bool ComposedOf(const AdjacencyRecord& candidate, const AdjacencyRecord& first, const AdjacencyRecord& second,
                  const LowerEdge& lower) const;
  double TurnRule(uint32_t first, uint32_t middle, uint32_t second, ElementRef via, size_t k) const;
  bool Recompute(const UpdateItem& item);
  /// The costs that the element stored for the first weight id before the barriers.
  CostPair OldCosts(ElementRef element) const;
  /// A turn's own costs by weight, which no way below changes.
  std::array<double, 3> OwnTurnCosts(uint32_t turn) const;
  /// Lowers each weight's fresh pair to the cheapest triangle of the item's two edges and an edge below both; a turn
  /// costs at most its own costs.
  void WeighTriangles(const UpdateItem& item, const std::array<double, 3>& own, std::array<CostPair, 3>& fresh);
  double TriangleCost(size_t k, uint32_t middle, const AdjacencyRecord& a, const AdjacencyRecord& b, uint8_t label,
                      const CostPair& best, const UpdateItem& item) const;
  // The table's cost takes precedence because it already reflects the barriers; an element it
  // lacks has kept its stored cost. The transition label picks the cost for an element with one
  // per label.
  double TableOrStored(const AdjacencyRecord& record, size_t k) const {
    const uint32_t via = ViaOf(record);
    if (table.Has(via, record.viaKind)) return table.GetCost(via, record.viaKind, weights[k], record.transitionLabel);
    return record.cost[k];
  }
  void StoreImpassable(uint32_t element, uint32_t kind) {
    for (const uint32_t weight : weights) table.SetCost(element, kind, weight, {kImpassable, kImpassable});
  }

  const RouteIndexFiles& index;
  const Memory_mapped_id_map& id_map;
  const RI_network_helper& helper;
  RouteIndexBarrierTable& table;
  AdjacencyRequest request;
  std::vector<uint32_t> weights;
  boost::unordered_flat_set<uint32_t> barrier_junctions;
  boost::unordered_flat_set<uint32_t> barrier_edges;
  std::array<boost::unordered_flat_set<uint32_t>, 2> visited_ids;                         ///< Edges, shortcuts.
  std::array<boost::unordered_flat_set<std::array<uint32_t, 3>>, 2> visited_transitions;  ///< Junctions, turns.
  // WeighTriangles holds references to two of these lists at once. std::unordered_map leaves its
  // elements in place when it grows; a flat map would move them and leave such references
  // dangling.
  std::array<std::unordered_map<uint32_t, std::vector<AdjacencyRecord>>, 4> caches;
  std::vector<AdjacencyRecord> scratch;
  uint64_t recomputed = 0;
};

RouteIndexCustomizer::RouteIndexCustomizer(const RouteIndexFiles& index, const Memory_mapped_id_map& id_map,
                                           const RI_network_helper& helper)
    : index_(index), id_map_(id_map), helper_(helper) {}

RouteIndexCustomizer::~RouteIndexCustomizer() = default;

void RouteIndexCustomizer::AddBarrier(uint32_t side, const RouteIndexBarrier& barrier) {
  (side == kEdgeSide ? edge_barriers_ : junction_barriers_).push_back(barrier);
}

uint64_t RouteIndexCustomizer::RecomputedCount() const { return recomputed_; }

void RouteIndexCustomizer::Run(std::span<const uint32_t> weightIds, RouteIndexBarrierTable& table) {
  // Done before the early return, so that a Run without barriers also leaves no costs of an
  // earlier one behind.
  table.ClearCosts();
  recomputed_ = 0;
  if (junction_barriers_.empty() && edge_barriers_.empty()) return;
  std::ranges::stable_sort(junction_barriers_, {}, &RouteIndexBarrier::elementId);
  std::ranges::stable_sort(edge_barriers_, {}, &RouteIndexBarrier::elementId);
  State state(*this, weightIds, table);
  // The sets merge several barriers on one element into a single seed. Both are filled before any
  // seeding, since SeedJunction asks barrier_edges too.
  for (const RouteIndexBarrier& barrier : junction_barriers_) state.barrier_junctions.insert(barrier.elementId);
  for (const RouteIndexBarrier& barrier : edge_barriers_) state.barrier_edges.insert(barrier.elementId);

  std::vector<UpdateItem> storage;
  // Room for 1,048,576 items of 24 bytes, about 24 MiB, taken once; moving the vector into the
  // queue hands over its buffer.
  storage.reserve(kReservedItems);
  std::priority_queue<UpdateItem, std::vector<UpdateItem>, ByKey> queue(ByKey{}, std::move(storage));
  uint32_t steps = 0;
  // Asks the helper at steps 0, 1024, 2048 and so on. The count runs on through all three loops,
  // so many short loops do not each bring a poll of their own.
  const auto cancelled = [&] { return (steps++ & kCancelPollMask) == 0 && helper_.IsCancelled(); };

  std::vector<uint32_t> edges(state.barrier_edges.begin(), state.barrier_edges.end());
  // A hash set has no dependable order; sorting makes the order of pushes, and with it the
  // handling of equal keys, the same from run to run.
  std::ranges::sort(edges);
  for (const uint32_t edge : edges) {
    if (cancelled()) return;
    const UpdateItem seed{edge, kAllOnes, kAllOnes, state.Rank(edge), kEdge, kBarrierEdge};
    queue.push(seed);
    // This mark is also what IsSeededEdge reads later, so it has to be set for each barred edge
    // and not just to avoid duplicates.
    state.Visit(seed);
    state.StoreImpassable(edge, kEdge);
  }
  std::vector<uint32_t> junctions(state.barrier_junctions.begin(), state.barrier_junctions.end());
  std::ranges::sort(junctions);
  std::vector<UpdateItem> found;
  for (const uint32_t junction : junctions) {
    if (cancelled()) return;
    // SeedJunction and ProcessItem append to the list, so what was pushed before must go first.
    found.clear();
    state.SeedJunction(junction, found);
    for (const UpdateItem& item : found) queue.push(item);
  }
  // A triangle's two arcs meet at an edge below both edges of the item, so their keys are smaller
  // than the item's and they leave the queue before it. Working in another order could weigh an
  // item from costs that still change.
  while (!queue.empty()) {
    if (cancelled()) return;
    // A copy, since pop destroys the element that top refers to.
    const UpdateItem item = queue.top();
    queue.pop();
    found.clear();
    state.ProcessItem(item, found);
    for (const UpdateItem& next : found) queue.push(next);
  }
  // Reached only when the queue runs dry; after a cancelled Run the count stays 0.
  recomputed_ = state.recomputed;
}

// Appends the transitions across a barred junction: for each edge that leaves it, the arcs that
// reach that edge. A restriction also makes the junctions and turns on these arcs impassable in
// the table at once.
void RouteIndexCustomizer::State::SeedJunction(uint32_t junction, std::vector<UpdateItem>& out) {
  const uint32_t start = index.get_node_data(junction);
  std::vector<RouteIndexBarrier> barriers;
  table.GetBarriers(kJunctionSide, junction, barriers);
  const bool closed = std::ranges::any_of(barriers, [](const RouteIndexBarrier& barrier) {
    return barrier.barrierType == RouteIndexBarrier::kRestriction;
  });
  // Gathers arcs from both storages, because the edge on the other side may rank higher or lower.
  // They are copied out of scratch, which the second read overwrites, and are not cached since the
  // request can ask for impassable arcs.
  const auto both_storages = [&](uint32_t edge, uint32_t direction, bool keep_impassable) {
    std::vector<AdjacencyRecord> all;
    for (const uint64_t storage : {0, 1}) {
      AdjacencyRequest query = request;
      query.storage = storage;
      query.direction = direction;
      query.keepImpassable = keep_impassable ? 1 : 0;
      index.GetAdjacencyRecords(edge, query, scratch);
      all.insert(all.end(), scratch.begin(), scratch.end());
    }
    return all;
  };
  // The edges that leave the junction, those that only a forbidden U-turn leads onto from the start edge included.
  std::vector<AdjacencyRecord> leaving = both_storages(start, 1, true);
  // No step leads from an edge onto itself, so an edge that ends where it starts leaves the junction on its own.
  constexpr uint8_t kEndsWhereItStarts = 0x40;
  if ((index.get_edge_data(start) & kEndsWhereItStarts) != 0) {
    AdjacencyRecord itself;
    // Only the kind and the neighbour are read below: the kind gets the record past the shortcut
    // test, and the neighbour is the edge whose arriving arcs are wanted.
    itself.viaKind = kJunction;
    itself.viaId = junction;
    itself.neighbour = start;
    leaving.push_back(itself);
  }
  for (const AdjacencyRecord& a : leaving) {
    // A shortcut spans more than this junction, so it is no direct crossing. Its cost is reached
    // later as a dependent of the crossings it is made of.
    if (a.viaKind == kShortcut) continue;
    for (const AdjacencyRecord& b : both_storages(a.neighbour, 2, false)) {
      if (b.viaKind == kShortcut) continue;
      const UpdateItem item = Transition(b.viaId, b.viaKind, b.neighbour, a.neighbour);
      // Comes before the two skips below, so the table gets the cost even for an arc that is not
      // queued. An element that has a cost in the table keeps it.
      if (closed && !weights.empty() && !table.Has(b.viaId, b.viaKind)) StoreImpassable(b.viaId, b.viaKind);
      const uint32_t lower = item.orientation == kFirstIsLower ? item.firstEdge : item.secondEdge;
      // The barred lower edge has an item of its own, which looks for everything composed across
      // it.
      if (barrier_edges.contains(lower)) continue;
      if (Visit(item)) out.push_back(item);
    }
  }
}

void RouteIndexCustomizer::State::ProcessItem(const UpdateItem& item, std::vector<UpdateItem>& out) {
  if (item.orientation == kBarrierEdge) {
    const uint32_t edge = item.viaId;
    // Only storage 0 is needed: a cost composed across this edge joins two edges above it. Each
    // pair of an arriving and a leaving arc may be such a cost.
    const std::vector<AdjacencyRecord> arriving = Adjacency(0, 2, edge);
    const std::vector<AdjacencyRecord> leaving = Adjacency(0, 1, edge);
    for (const AdjacencyRecord& s : arriving) {
      // Loads the lists in which FindDependents looks up the direct arc from the upper edge; with
      // reverse set it reads direction 1.
      Adjacency(0, 1, s.neighbour);
      Adjacency(1, 1, s.neighbour);
      FindDependents(s, true, edge, leaving, out);
    }
    return;
  }
  // An unchanged cost ends the spread here, which keeps the work to the part of the index that the
  // barriers really touch.
  if (!Recompute(item)) return;
  const bool first_is_lower = item.orientation == kFirstIsLower;
  const uint32_t lower = first_is_lower ? item.firstEdge : item.secondEdge;
  const uint32_t upper = first_is_lower ? item.secondEdge : item.firstEdge;
  // The item of the barred edge has covered each pair across it already.
  if (IsSeededEdge(lower)) return;
  // The missing arc lies on the far side of the lower edge. For an item 4 to 9 with 4 the lower,
  // an arc 7 to 4 is wanted, and the direct arc 7 to 9 may be composed of both. For 9 to 4 it is
  // the arcs that leave 4.
  const uint32_t direction = first_is_lower ? 2 : 1;
  const std::vector<AdjacencyRecord> lower_arcs = Adjacency(0, direction, lower);
  Adjacency(0, direction, upper);
  Adjacency(1, direction, upper);
  for (const AdjacencyRecord& own : OwnRecords(item, lower, upper)) {
    FindDependents(own, !first_is_lower, lower, lower_arcs, out);
  }
}

// Rebuilds the item as arcs onto its upper edge with their stored costs, not those in the table:
// ComposedOf has to recognise sums made before the barriers. An element with costs by label yields
// a record for label 1 and, if passable, one for label 0; any other yields one neutral record.
std::vector<AdjacencyRecord> RouteIndexCustomizer::State::OwnRecords(const UpdateItem& item, uint32_t,
                                                                     uint32_t upper) const {
  AdjacencyRecord record;
  record.neighbour = upper;
  record.neighbourLabel = Label(upper);
  record.viaKind = item.viaKind;
  if (item.viaKind == kShortcut) {
    record.shortcutId = item.viaId;
    record.viaId = kNone;
  } else {
    record.viaId = item.viaId;
  }
  const ElementRef via{item.viaKind, item.viaId};
  std::array<double, 3> direction0 = record.cost;
  std::array<double, 3> direction1 = record.cost;
  for (size_t k = 0; k < weights.size(); ++k) {
    record.neighbourWeight[k] = StoredWeight({kEdge, upper}, k);
    const uint32_t code = index.get_element_weight(via, weights[k]);
    if (IsLabelReference(code)) {
      direction0[k] = index.get_path_weight_for_label(0, weights[k], LabelEntry(code));
      direction1[k] = index.get_path_weight_for_label(1, weights[k], LabelEntry(code));
    } else {
      direction0[k] = direction1[k] = CodeValue(code);
    }
  }
  std::vector<AdjacencyRecord> records;
  // The first weight alone decides how many records there are; the other weights just fill in
  // their costs.
  if (!IsLabelReference(index.get_element_weight(via, weights[0]))) {
    record.cost = direction0;
    record.transitionLabel = kNeutralLabel;
    records.push_back(record);
    return records;
  }
  record.cost = direction1;
  record.transitionLabel = 1;
  records.push_back(record);
  if (direction0[0] != kImpassable) {
    record.cost = direction0;
    record.transitionLabel = 0;
    records.push_back(record);
  }
  return records;
}

// Cost of passing first, middle, second beyond the arcs themselves. It applies only where a class
// 1 edge lies between two class 2 edges and is 0 elsewhere. A turn over exactly these three edges
// comes first; without one, the element being composed lends its own cost unless it is a shortcut.
double RouteIndexCustomizer::State::TurnRule(uint32_t first, uint32_t middle, uint32_t second, ElementRef via,
                                             size_t k) const {
  if (index.EdgeClass(middle) != 1 || index.EdgeClass(first) != 2 || index.EdgeClass(second) != 2) return 0;
  const ElementRef turn = index.FindTurn(first, middle, second);
  if (turn.id != kNone) {
    if (table.Has(turn.id, kTurn)) return table.GetCost(turn.id, kTurn, weights[k], 5);
    return StoredWeight(turn, k);
  }
  if (via.kind == kShortcut) return 0;
  if (table.Has(via.id, via.kind)) return table.GetCost(via.id, via.kind, weights[k], 5);
  return StoredWeight(via, k);
}

// Finds the elements whose stored cost runs over the arc s and the lower edge. It merges the lower
// edge's arcs with the upper edge's by neighbour: with 3, 5, 5 against 5, 8 it passes 3, then
// tries both arcs to 5 with the one direct arc to 5.
void RouteIndexCustomizer::State::FindDependents(const AdjacencyRecord& s, bool reverse, uint32_t lower,
                                                 const std::vector<AdjacencyRecord>& lower_arcs,
                                                 std::vector<UpdateItem>& out) {
  const LowerEdge below{lower, Label(lower), StoredWeight({kEdge, lower}, 0)};
  const uint32_t direction = reverse ? 1 : 2;
  const uint32_t upper = s.neighbour;
  // The direct arc may lead from the upper edge to a higher or a lower one, so it can be in either
  // storage.
  for (const int storage : {0, 1}) {
    const std::vector<AdjacencyRecord>& upper_arcs = CachedAdjacency(storage, direction, upper);
    size_t i = 0;
    size_t j = 0;
    while (i < lower_arcs.size() && j < upper_arcs.size()) {
      const uint32_t x = lower_arcs[i].neighbour;
      const uint32_t y = upper_arcs[j].neighbour;
      if (x < y) {
        ++i;
        continue;
      }
      if (y < x) {
        ++j;
        continue;
      }
      size_t i_end = i;
      while (i_end < lower_arcs.size() && lower_arcs[i_end].neighbour == x) ++i_end;
      size_t j_end = j;
      while (j_end < upper_arcs.size() && upper_arcs[j_end].neighbour == x) ++j_end;
      // A way from the upper edge back onto itself is no arc between two edges.
      if (x != upper) {
        bool done = false;
        // The first match settles this neighbour for this storage; further parallel arcs are not
        // tried.
        for (size_t m = i; m < i_end && !done; ++m) {
          for (size_t n = j; n < j_end && !done; ++n) {
            const AdjacencyRecord& first = reverse ? s : lower_arcs[m];
            const AdjacencyRecord& second = reverse ? lower_arcs[m] : s;
            const AdjacencyRecord& candidate = upper_arcs[n];
            if (!ComposedOf(candidate, first, second, below)) continue;
            done = true;
            const UpdateItem item = Transition(ViaOf(candidate), candidate.viaKind, first.neighbour, second.neighbour);
            if (Visit(item)) out.push_back(item);
          }
        }
      }
      // Both runs of equal neighbours are used up, so both sides move past them together.
      i = i_end;
      j = j_end;
    }
  }
}

bool RouteIndexCustomizer::State::ComposedOf(const AdjacencyRecord& candidate, const AdjacencyRecord& first,
                                             const AdjacencyRecord& second, const LowerEdge& lower) const {
  // Labels are combined in the order of travel: first edge, transition, lower edge, transition,
  // second edge. A neutral candidate has no label to contradict, so only its cost is tested.
  const uint8_t combined = CombineLabels(
      CombineLabels(CombineLabels(CombineLabels(first.neighbourLabel, first.transitionLabel), lower.label),
                    second.transitionLabel),
      second.neighbourLabel);
  if (candidate.transitionLabel != kNeutralLabel && candidate.transitionLabel != combined) return false;
  const double turn = TurnRule(first.neighbour, lower.edge, second.neighbour, {candidate.viaKind, ViaOf(candidate)}, 0);
  // With arcs of 3 and 4, a lower edge of 2 and no turn cost the sum is 9. A candidate stored at 9
  // depends on this way, while one stored at 8 got its cost elsewhere and is left alone.
  const double expected = first.cost[0] + second.cost[0] + lower.weight + turn;
  return NearlyEqual(ToSingle(candidate.cost[0]), ToSingle(expected));
}

// Cost of the way over one middle edge with the barriers applied, or kImpassable if it is barred
// or cannot win.
double RouteIndexCustomizer::State::TriangleCost(size_t k, uint32_t middle, const AdjacencyRecord& a,
                                                 const AdjacencyRecord& b, uint8_t label, const CostPair& best,
                                                 const UpdateItem& item) const {
  const double middle_cost = barrier_edges.contains(middle) ? kImpassable : StoredWeight({kEdge, middle}, k);
  if (middle_cost >= kImpassable) return kImpassable;
  if (k == 0) {
    // A cheap test on stored costs before the table and turn lookups: arcs of 4 and 5 over an edge
    // of 2 make 11 and are given up when the best so far is 10. Only the first weight is tested,
    // as the others are asked for after it has won.
    const double stored = a.cost[0] + b.cost[0] + middle_cost;
    if (!(stored < best.first) || (label == 1 && !(stored < best.second))) return kImpassable;
  }
  const double first = TableOrStored(a, k);
  const double second = TableOrStored(b, k);
  // Returned at once so that the result is kImpassable itself and not a larger sum.
  if (first >= kImpassable || second >= kImpassable) return kImpassable;
  const double turn = TurnRule(item.firstEdge, middle, item.secondEdge, {item.viaKind, item.viaId}, k);
  if (turn >= kImpassable) return kImpassable;
  return first + second + middle_cost + turn;
}

// Returns whether dependents must be looked at. New costs go into the table only when the first
// weight's pair differs from the stored one; otherwise readers go on using the index.
bool RouteIndexCustomizer::State::Recompute(const UpdateItem& item) {
  // A junction has no triangles to weigh; only a barrier on it changes its cost.
  if (item.viaKind == kJunction) return barrier_junctions.contains(item.viaId);
  // The cost was set already, for instance by a restriction at a junction, but what is composed of
  // it still has to follow.
  if (table.Has(item.viaId, item.viaKind)) return true;
  ++recomputed;
  const CostPair old = OldCosts({item.viaKind, item.viaId});
  std::array<double, 3> own{kImpassable, kImpassable, kImpassable};
  std::array<CostPair, 3> fresh;
  // A shortcut starts as impassable, and stays so if no triangle is passable.
  fresh.fill({kImpassable, kImpassable});
  if (item.viaKind == kTurn) {
    own = OwnTurnCosts(item.viaId);
    // A turn that no way below beats keeps its own cost.
    for (size_t k = 0; k < weights.size(); ++k) fresh[k].first = own[k];
  }
  WeighTriangles(item, own, fresh);
  // A difference in the second or third weight alone counts as no change.
  if (NearlyEqual(ToSingle(fresh[0].first), ToSingle(old.first)) &&
      NearlyEqual(ToSingle(fresh[0].second), ToSingle(old.second))) {
    return false;
  }
  for (size_t k = 0; k < weights.size(); ++k) table.SetCost(item.viaId, item.viaKind, weights[k], fresh[k]);
  return true;
}

// Laid out like the fresh pairs so that the two compare member by member: label 0 or the plain
// cost first, label 1 second. An element without labels has kImpassable in the second place.
CostPair RouteIndexCustomizer::State::OldCosts(ElementRef element) const {
  const uint32_t old_code = index.get_element_weight(element, weights[0]);
  return IsLabelReference(old_code) ? CostPair{index.get_path_weight_for_label(0, weights[0], LabelEntry(old_code)),
                                               index.get_path_weight_for_label(1, weights[0], LabelEntry(old_code))}
                                    : CostPair{CodeValue(old_code), kImpassable};
}

std::array<double, 3> RouteIndexCustomizer::State::OwnTurnCosts(uint32_t turn) const {
  std::array<double, 3> own{kImpassable, kImpassable, kImpassable};
  // The comparison must come first, because NetworkTurn throws for an index turn above
  // LargestNetworkTurn.
  const bool network_turn = turn <= id_map.LargestNetworkTurn() && id_map.NetworkTurn(turn) != 0;
  const uint64_t data = network_turn ? 0 : index.get_turn_data(turn);
  for (size_t k = 0; k < weights.size(); ++k) {
    const uint32_t weight_index = helper.WeightIndexOf(weights[k]);
    // Other turns are weighed from their packed data: the low 32 bits and the high 32 without
    // their top bit. 0x8000000500000003 is passed on as 3 and 5.
    own[k] = network_turn ? helper.GetElementWeight(kTurn, turn, weight_index)
                          : helper.GetTurnWeight(static_cast<uint32_t>(data),
                                                 static_cast<uint32_t>(data >> 32) & 0x7FFFFFFFu, weight_index);
  }
  return own;
}

// Merges the lower edges that the first edge leads down to with those that lead up to the second.
// With 4, 9 against 9, 12 only 9 is a middle edge, and each pair of parallel arcs through it is
// tried.
void RouteIndexCustomizer::State::WeighTriangles(const UpdateItem& item, const std::array<double, 3>& own,
                                                 std::array<CostPair, 3>& fresh) {
  const bool is_turn = item.viaKind == kTurn;
  const uint8_t first_label = Label(item.firstEdge);
  const uint8_t second_label = Label(item.secondEdge);
  const std::vector<AdjacencyRecord>& down = Adjacency(1, 1, item.firstEdge);
  const std::vector<AdjacencyRecord>& up = Adjacency(1, 2, item.secondEdge);
  size_t i = 0;
  size_t j = 0;
  while (i < down.size() && j < up.size()) {
    if (down[i].neighbour < up[j].neighbour) {
      ++i;
      continue;
    }
    if (up[j].neighbour < down[i].neighbour) {
      ++j;
      continue;
    }
    const uint32_t middle = down[i].neighbour;
    size_t i_end = i;
    while (i_end < down.size() && down[i_end].neighbour == middle) ++i_end;
    size_t j_end = j;
    while (j_end < up.size() && up[j_end].neighbour == middle) ++j_end;
    for (size_t x = i; x < i_end; ++x) {
      for (size_t y = j; y < j_end; ++y) {
        const AdjacencyRecord& a = down[x];
        const AdjacencyRecord& b = up[y];
        const uint8_t label =
            CombineLabels(CombineLabels(CombineLabels(CombineLabels(first_label, a.transitionLabel), Label(middle)),
                                        b.transitionLabel),
                          second_label);
        double candidate = TriangleCost(0, middle, a, b, label, fresh[0], item);
        // With an own cost of 5 a triangle of 7 counts as 5. That cannot beat the first slot,
        // which started at 5, but it can fill the label 1 slot, which started as impassable.
        const bool use_own = is_turn && candidate > own[0];
        if (use_own) candidate = own[0];
        double& slot = label == 1 ? fresh[0].second : fresh[0].first;
        // The strict comparison keeps the earlier way on a tie.
        if (!(candidate < slot)) continue;
        slot = candidate;
        // The other weights are those of the way that won on the first weight, not minima of their
        // own, so all costs of a slot describe one path.
        for (size_t k = 1; k < weights.size(); ++k) {
          (label == 1 ? fresh[k].second : fresh[k].first) =
              use_own ? own[k] : TriangleCost(k, middle, a, b, label, fresh[0], item);
        }
      }
    }
    i = i_end;
    j = j_end;
  }
}

}  // namespace kovu::RouteIndex
