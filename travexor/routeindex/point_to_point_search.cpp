#include "travexor/routeindex/point_to_point_search.h"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <optional>

#include "travexor/routeindex/index_steps.h"
#include "travexor/routeindex/path_unpacker.h"
#include "travexor/routeindex/search_frontier.h"

namespace kovu::RouteIndex {

namespace {

using Entry = SearchEntry<1>;
using Frontier = SearchFrontier<Entry>;

enum Side { kForward = 0, kBackward = 1 };

/// The entries that one side has settled, by edge; each holds the next one of its edge.
class SettledEntries {
 public:
  void clear() {
    entries_.clear();
    first_.clear();
  }
  void Add(Entry* entry) {
    const auto [at, added] = first_.try_emplace(entry->edge, static_cast<uint32_t>(entries_.size()));
    uint32_t next = kNone;
    if (!added) {
      next = at->second;
      at->second = static_cast<uint32_t>(entries_.size());
    }
    entries_.push_back({entry, next});
  }
  bool AnyOn(uint32_t edge) const { return first_.contains(edge); }
  template <class Visit>
  void ForEachOn(uint32_t edge, Visit visit) const {
    const auto found = first_.find(edge);
    if (found == first_.end()) return;
    for (uint32_t at = found->second; at != kNone; at = entries_[at].next) visit(*entries_[at].entry);
  }

 private:
  struct Settled {
    Entry* entry;
    uint32_t next;
  };
  std::vector<Settled> entries_;
  boost::unordered_flat_map<uint32_t, uint32_t> first_;
};

/// The path label after a step from an entry over a kept arc, by the arc's four bits of labels, for each label and
/// direction of the entry; and the bits beside the neighbour's edge of the identity of the entry that the step reaches,
/// 0 where the labels forbid the step (a reached entry's identity always has its top bit).
class KeptStepLabels {
 public:
  struct Row {
    std::array<uint8_t, 16> labels;
    std::array<uint32_t, 16> identities;
  };
  KeptStepLabels() {
    for (const bool forward : {false, true}) {
      for (uint8_t label = 0; label < kSmall; ++label) rows_[forward][label] = Make(label, forward);
    }
  }
  Row operator()(uint8_t label, bool forward) const {
    return label < kSmall ? rows_[forward][label] : Make(label, forward);
  }

 private:
  static constexpr uint8_t kSmall = 8;
  static Row Make(uint8_t label, bool forward) {
    Row row;
    for (uint32_t bits = 0; bits < row.labels.size(); ++bits) {
      const uint8_t next = kStepLabels(label, IndexArcReader::KeptArcs::TransitionLabelOf(bits),
                                       IndexArcReader::KeptArcs::NeighbourLabelOf(bits), forward);
      row.labels[bits] = next;
      row.identities[bits] = next == kForbiddenLabel ? 0 : EntryIdentity(0, next, true);
    }
    return row;
  }
  std::array<std::array<Row, kSmall>, 2> rows_{};
};
const KeptStepLabels& KeptLabels() {
  static const KeptStepLabels labels;
  return labels;
}

}  // namespace

struct RouteIndexSearchSpace::State {
  State(const RouteIndexBarrierView& view, const Memory_mapped_id_map& id_map)
      : view(view), index(view.index()), id_map(id_map), unpacker(view) {
    adjacencies.reserve(200);
  }

  double Query(const IndexLocation& origin, const IndexLocation& destination, uint32_t query_weight,
               std::vector<uint32_t>* path);

  void Reset();
  /// Notes the edges of both locations and the destination's junctions; whether every edge of both is labelled and
  /// neither lies at a junction, so that the search may keep to labelled arcs.
  bool NoteLocations(const IndexLocation& origin, const IndexLocation& destination,
                     boost::unordered_flat_set<uint32_t>& destination_junctions);
  void SeedLocation(const IndexLocation& location, Side side);
  void MatchSameEdge(const LocationPosition& position);
  void Step(Side side);
  void Expand(const Entry& entry, Side side, uint64_t storage, bool class_filter);
  void SettleMeets(Entry& entry, Side side);
  void BucketMeets(Entry& entry, Side side);
  double FullCost(const Entry& entry) const;
  /// With `round_the_loop`, the route ends by going round the forward meeting's edge onto it once more.
  void Offer(double cost, Entry* forward, Entry* backward, bool round_the_loop = false) {
    if (!(cost < best)) return;
    best = cost;
    forward_meeting = forward;
    backward_meeting = backward;
    ends_round_the_loop = round_the_loop;
  }
  static Entry* RelaxInto(Frontier& frontier, uint32_t edge, Entry* predecessor, uint8_t label, double cost) {
    return RelaxEntry<1>(frontier, edge, predecessor, label, {cost});
  }

  void BuildPath(std::vector<uint32_t>& out);
  /// The bit of `seed_edges` that stands for an edge.
  static uint64_t SeedEdgeBit(uint32_t edge) { return uint64_t{1} << ((edge * 0x9E3779B1u) >> 26); }
  void MarkSeedEdge(uint32_t edge) { seed_edges |= SeedEdgeBit(edge); }
  uint8_t EdgeLabel(uint32_t edge) const { return arcs->EdgeLabel(edge); }

  const RouteIndexBarrierView& view;
  const RouteIndexFiles& index;
  const Memory_mapped_id_map& id_map;
  Frontier frontiers[2] = {Frontier(false, kFrontierCapacity), Frontier(false, kFrontierCapacity)};
  SettledEntries settled[2];
  boost::unordered_flat_map<uint32_t, double> origin_edges;
  boost::unordered_flat_map<uint32_t, double> destination_edges;
  boost::unordered_flat_map<uint32_t, double> junction_seeds[2];
  std::vector<AdjacencyRecord> adjacencies;
  std::optional<IndexArcReader> arcs;  ///< For the weight of the latest query.
  PathUnpacker unpacker;               ///< Keeps what it read of the index for the paths of later queries.
  Entry* forward_meeting = nullptr;
  Entry* backward_meeting = nullptr;
  bool ends_round_the_loop = false;
  double best = kImpassable;
  /// A bit for each edge of the locations and the junctions' seeds, all that a settled entry meets without the other
  /// side's entries: a clear bit spares the look-ups in their four tables.
  uint64_t seed_edges = 0;
  uint32_t weight = kNone;
  uint64_t settle_counts[2] = {0, 0};
  uint64_t total_settled = 0;
  bool wants_path = false;
  bool labelled_only = false;
  uint32_t steps = 0;
};

RouteIndexSearchSpace::RouteIndexSearchSpace(const RouteIndexBarrierView& view, const Memory_mapped_id_map& id_map)
    : state_(std::make_unique<State>(view, id_map)) {}

RouteIndexSearchSpace::~RouteIndexSearchSpace() = default;

ImpedanceUnits RouteIndexSearchSpace::Query(const IndexLocation& origin, const IndexLocation& destination,
                                            uint32_t weight, std::vector<uint32_t>* path) {
  return ImpedanceUnits{state_->Query(origin, destination, weight, path)};
}

uint64_t RouteIndexSearchSpace::SettledCount() const { return state_->total_settled; }

void RouteIndexSearchSpace::State::Reset() {
  for (Frontier& frontier : frontiers) frontier.Reset();
  for (SettledEntries& side : settled) side.clear();
  origin_edges.clear();
  destination_edges.clear();
  for (auto& seeds : junction_seeds) seeds.clear();
  forward_meeting = nullptr;
  backward_meeting = nullptr;
  ends_round_the_loop = false;
  settle_counts[0] = settle_counts[1] = 0;
  best = kImpassable;
  seed_edges = 0;
}

double RouteIndexSearchSpace::State::Query(const IndexLocation& origin, const IndexLocation& destination,
                                           uint32_t query_weight, std::vector<uint32_t>* path) {
  if (weight != query_weight || !arcs) arcs.emplace(view, std::span(&query_weight, 1));
  weight = query_weight;
  wants_path = path != nullptr;
  Reset();
  if (path) path->clear();

  boost::unordered_flat_set<uint32_t> destination_junctions;
  labelled_only = NoteLocations(origin, destination, destination_junctions);
  SeedLocation(destination, kBackward);
  SeedLocation(origin, kForward);
  for (const LocationPosition& position : origin) {
    if (position.kind == kEdge) {
      MatchSameEdge(position);
    } else if (destination_junctions.contains(position.element)) {
      Offer(view.GetJunctionCost(position.element, view.helper().WeightIndexOf(weight)), nullptr, nullptr);
    }
  }

  while (true) {
    const double forward_top = frontiers[kForward].TopKey();
    const double backward_top = frontiers[kBackward].TopKey();
    if (frontiers[kForward].empty() && frontiers[kBackward].empty()) break;
    if (best <= forward_top && best <= backward_top) break;
    if ((steps++ & kCancelPollMask) == 0 && view.helper().IsCancelled()) return kImpassable;
    Step(backward_top <= forward_top ? kBackward : kForward);
  }
  if (best >= kImpassable) return kImpassable;
  if (path) BuildPath(*path);
  return best;
}

bool RouteIndexSearchSpace::State::NoteLocations(const IndexLocation& origin, const IndexLocation& destination,
                                                 boost::unordered_flat_set<uint32_t>& destination_junctions) {
  bool all_labelled = true;
  for (const LocationPosition& position : destination) {
    if (position.kind == kEdge) {
      destination_edges[position.element] = position.fraction;
      MarkSeedEdge(position.element);
      all_labelled = all_labelled && EdgeLabel(position.element) != 0;
    } else {
      destination_junctions.insert(position.element);
      all_labelled = false;
    }
  }
  for (const LocationPosition& position : origin) {
    if (position.kind == kEdge) {
      origin_edges[position.element] = position.fraction;
      MarkSeedEdge(position.element);
      all_labelled = all_labelled && EdgeLabel(position.element) != 0;
    } else {
      all_labelled = false;
    }
  }
  return all_labelled;
}

double RouteIndexSearchSpace::State::FullCost(const Entry& entry) const {
  if (entry.IsSeed()) return entry.costs[0];
  const double edge = arcs->EdgeCost(entry.edge);
  return edge >= kImpassable ? kImpassable : edge + entry.costs[0];
}

void RouteIndexSearchSpace::State::SeedLocation(const IndexLocation& location, Side side) {
  Frontier& frontier = frontiers[side];
  const bool forward = side == kForward;
  for (const LocationPosition& position : location) {
    if (position.kind == kJunction) {
      const double junction = view.GetJunctionCost(position.element, view.helper().WeightIndexOf(weight));
      if (junction >= kImpassable) continue;
      const auto seed_edge = [&](uint32_t edge, uint8_t label, double edge_weight) {
        const double seed = edge_weight + junction;
        junction_seeds[side][edge] = seed;
        MarkSeedEdge(edge);
        Entry* entry = RelaxInto(frontier, edge, nullptr, label, seed);
        if (!entry) entry = frontier.Find(EntryIdentity(edge, label, false));
        if (forward) {
          if (const auto found = destination_edges.find(edge); found != destination_edges.end()) {
            Offer(junction + view.GetPartialEdgeCost(edge, weight, 0, found->second), entry, nullptr);
          }
        } else if (const auto found = origin_edges.find(edge); found != origin_edges.end()) {
          Offer(junction + view.GetPartialEdgeCost(edge, weight, found->second, 1), nullptr, entry);
        }
      };
      AdjacencyRequest request;
      request.weightIds = {weight, kNone, kNone};
      ForEachEdgeAtJunction(view, id_map, request, position.element, forward, adjacencies,
                            [&](uint32_t edge, uint8_t label, const std::array<double, 3>& edge_costs) {
                              seed_edge(edge, label, edge_costs[0]);
                            });
      continue;
    }
    const uint32_t edge = position.element;
    const double seed = forward ? view.GetPartialEdgeCost(edge, weight, position.fraction, 1)
                                : view.GetPartialEdgeCost(edge, weight, 0, position.fraction);
    if (seed >= kImpassable) continue;
    Entry* entry = RelaxInto(frontier, edge, nullptr, EdgeLabel(edge), seed);
    if (!entry) entry = frontier.Find(EntryIdentity(edge, EdgeLabel(edge), false));
    if (!forward || (index.get_edge_data(edge) & kEndsWhereItStarts) == 0) continue;
    if (const auto found = destination_edges.find(edge);
        found != destination_edges.end() && found->second < position.fraction) {
      const double round =
          seed + view.GetLoopTurnCost(edge, weight) + view.GetPartialEdgeCost(edge, weight, 0, found->second);
      if (round >= kImpassable) continue;
      // The entry back on the edge is no search's: its cost runs on to the destination, past where it enters.
      if (entry) Offer(round, entry, nullptr, true);
    }
  }
}

void RouteIndexSearchSpace::State::MatchSameEdge(const LocationPosition& position) {
  const auto found = destination_edges.find(position.element);
  if (found == destination_edges.end() || position.fraction > found->second) return;
  const double cost = view.GetPartialEdgeCost(position.element, weight, position.fraction, found->second);
  if (!(cost < best)) return;
  Frontier& frontier = frontiers[kForward];
  Entry* seed = frontier.Find(EntryIdentity(position.element, EdgeLabel(position.element), false));
  if (!seed && wants_path) seed = RelaxInto(frontier, position.element, nullptr, 2, cost);
  Offer(cost, seed, nullptr);
}

void RouteIndexSearchSpace::State::Step(Side side) {
  Entry* entry = frontiers[side].PopMin();
  if (!frontiers[side].empty()) {
    const uint32_t next = frontiers[side].TopIdentity() & 0x3FFFFFFFu;
    arcs->PrefetchArcs(next, side == kForward);
    arcs->PrefetchEdgeCost(next);
    // The entry after it is mostly one of the top's children in the heap (nine times in ten): where the reader keeps
    // their arcs is asked for now, so that the ask for their arcs, a step later, does not wait for it.
    frontiers[side].ForEachChildOfTop(
        [&](uint32_t identity) { arcs->PrefetchKeptRange(identity & 0x3FFFFFFFu, side == kForward); });
  }
  ++settle_counts[side];
  ++total_settled;
  // A route does not stall its entries, as the matrix does: for one pair, checking the steps down onto every settled
  // edge costs more than the arcs of the entries that it would leave out.
  SettleMeets(*entry, side);
  if (!entry->IsSeed()) BucketMeets(*entry, side);
  settled[side].Add(entry);
  Expand(*entry, side, 0, false);
  if (side == kForward && entry->IsSeed()) Expand(*entry, side, 1, true);
}

void RouteIndexSearchSpace::State::SettleMeets(Entry& entry, Side side) {
  const uint32_t edge = entry.edge;
  // Nearly every settled edge is no location's and no seed's.
  if ((seed_edges & SeedEdgeBit(edge)) == 0) return;
  if (entry.IsSeed()) {
    const auto forward_seed = junction_seeds[kForward].find(edge);
    const auto backward_seed = junction_seeds[kBackward].find(edge);
    if (forward_seed != junction_seeds[kForward].end() && backward_seed != junction_seeds[kBackward].end()) {
      const double cost = forward_seed->second + backward_seed->second - arcs->EdgeCost(edge);
      Offer(cost, side == kForward ? &entry : nullptr, side == kBackward ? &entry : nullptr);
    }
    return;
  }
  const double cost = entry.costs[0];
  if (side == kForward) {
    if (const auto found = destination_edges.find(edge); found != destination_edges.end()) {
      Offer(cost + view.GetPartialEdgeCost(edge, weight, 0, found->second), &entry, nullptr);
    }
    if (const auto found = junction_seeds[kBackward].find(edge); found != junction_seeds[kBackward].end()) {
      Offer(cost + found->second, &entry, nullptr);
    }
  } else {
    if (const auto found = origin_edges.find(edge); found != origin_edges.end()) {
      Offer(cost + view.GetPartialEdgeCost(edge, weight, found->second, 1), nullptr, &entry);
    }
    if (const auto found = junction_seeds[kForward].find(edge); found != junction_seeds[kForward].end()) {
      Offer(cost + found->second, nullptr, &entry);
    }
  }
}

void RouteIndexSearchSpace::State::BucketMeets(Entry& entry, Side side) {
  const SettledEntries& others = settled[side == kForward ? kBackward : kForward];
  // Most settled edges are the other side's nowhere, and their labels need not be read.
  if (!others.AnyOn(entry.edge)) return;
  const double edge_cost = arcs->EdgeCost(entry.edge);
  if (edge_cost >= kImpassable) return;
  const uint8_t lambda = EdgeLabel(entry.edge);
  others.ForEachOn(entry.edge, [&](Entry& other) {
    if (other.IsSeed()) return;
    if (side == kForward) {
      if (CombineLabels(CombineLabels(entry.label, lambda), other.label) == kForbiddenLabel) return;
      Offer(edge_cost + other.costs[0] + entry.costs[0], &entry, &other);
    } else {
      if (CombineLabels(CombineLabels(other.label, lambda), entry.label) == kForbiddenLabel) return;
      Offer(edge_cost + entry.costs[0] + other.costs[0], &other, &entry);
    }
  });
}

void RouteIndexSearchSpace::State::Expand(const Entry& entry, Side side, uint64_t storage, bool class_filter) {
  const double full = FullCost(entry);
  if (full >= kImpassable) return;
  Entry* predecessor = const_cast<Entry*>(&entry);
  Frontier& frontier = frontiers[side];
  const bool forward = side == kForward;
  if (storage == 0 && !labelled_only) {
    // The upward arcs, kept or read from the files, come in the kept form, whose labels take four bits: the path
    // label after each of the sixteen, and the identity it gives, are found once for the entry's label and direction.
    // Only where an arc's labels do not fit that form do its steps come one by one, below.
    if (IndexArcReader::KeptArcs kept; arcs->UpwardArcs(entry.edge, forward, kept)) {
      const KeptStepLabels::Row labels = KeptLabels()(entry.label, forward);
      // As RelaxInto, with what refusing reads of the frontier held apart until a candidate changes it.
      Frontier::Refusals refuses(frontier);
      for (size_t i = 0; i < kept.size(); ++i) {
        const uint32_t bits = kept.LabelBits(i);
        const uint32_t beside = labels.identities[bits];
        if (beside == 0) continue;
        const double cost = full + kept.Cost(i);
        if (!(cost < kUnreached) || refuses(kept.Neighbour(i), beside, cost)) continue;
        AdmitEntry<1>(frontier, kept.Neighbour(i), predecessor, labels.labels[bits], {cost});
        refuses = Frontier::Refusals(frontier);
      }
      return;
    }
  }
  // A route's two frontiers stay in the cache, so its steps are relaxed as they are read; the matrix gathers its steps
  // first, to overlap the misses of its many frontiers. These are the steps down from a seed, and arcs whose labels do
  // not fit the kept form.
  Frontier::Refusals refuses(frontier);
  ForEachStep(*arcs, index, entry.edge, entry.label, forward, storage, class_filter, labelled_only,
              [&frontier, &refuses, predecessor, full](const IndexArc& arc, uint8_t label) KOVU_INLINE_STEP {
                const double cost = full + arc.cost[0];
                if (!(cost < kUnreached) || refuses(arc.neighbour, EntryIdentity(0, label, true), cost)) return;
                AdmitEntry<1>(frontier, arc.neighbour, predecessor, label, {cost});
                refuses = Frontier::Refusals(frontier);
              });
}

void RouteIndexSearchSpace::State::BuildPath(std::vector<uint32_t>& out) {
  std::vector<PathNode> forward;
  for (const Entry* entry = forward_meeting; entry; entry = entry->predecessor) {
    const Entry* held = frontiers[kForward].Find(entry->Identity());
    Require(held == entry, "The forward search space is missing expected search records!");
    forward.insert(forward.begin(), PathNode{entry->edge, entry->key, entry->label});
    view.CheckPathLength(forward.size());
  }
  if (ends_round_the_loop) forward.push_back(PathNode{forward_meeting->edge, best, kNeutralLabel});
  std::vector<PathNode> backward;
  for (const Entry* entry = backward_meeting; entry; entry = entry->predecessor) {
    const Entry* held = frontiers[kBackward].Find(entry->Identity());
    Require(held == entry, "The backward search space is missing expected search records!");
    backward.push_back(PathNode{entry->edge, entry->key, entry->label});
    view.CheckPathLength(backward.size());
  }
  unpacker.UnpackPath(weight, 1, forward);
  unpacker.UnpackPath(weight, 2, backward);
  out.clear();
  for (const PathNode& node : forward) out.push_back(node.edge);
  for (size_t i = forward.empty() ? 0 : 1; i < backward.size(); ++i) out.push_back(backward[i].edge);
  unpacker.CheckUnpackedPath(out);
}

}  // namespace kovu::RouteIndex
