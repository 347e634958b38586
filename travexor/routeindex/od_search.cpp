#include "travexor/routeindex/od_search.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <bit>
#include <exception>
#include <limits>
#include <span>
#include <stdexcept>

#include "engines/search/prefetch.h"
#include "travexor/routeindex/index_steps.h"
#include "travexor/routeindex/single_costs.h"

namespace kovu::RouteIndex {

namespace {

template <int N>
using Costs = std::array<double, N>;

template <int N>
Costs<N> Unreached() {
  Costs<N> costs;
  costs.fill(kUnreached);
  return costs;
}

template <int N>
Costs<N> Sum(const Costs<N>& a, const Costs<N>& b) {
  Costs<N> sum;
  for (int k = 0; k < N; ++k) sum[k] = a[k] >= kUnreached || b[k] >= kUnreached ? kUnreached : a[k] + b[k];
  return sum;
}

/// The costs and the label of a settled entry that was reached from another, filed under its edge for the other
/// side's searches to meet: backward, with the destination whose search settled it.
template <int N>
struct MeetRecord {
  Costs<N> costs;
  uint32_t destination;
  uint8_t label;
};

/// A location's place on an edge.
struct OnEdge {
  uint32_t location;
  double fraction;
};

template <class Value>
using ByEdge = boost::unordered_flat_map<uint32_t, std::vector<Value>>;

template <class Value>
void File(ByEdge<Value>& map, uint32_t edge, Value value, size_t reserve = 0) {
  auto [at, added] = map.try_emplace(edge);
  if (added && reserve > 0) at->second.reserve(reserve);
  at->second.push_back(std::move(value));
}

template <class Value, class Visit>
void ForEachOn(const ByEdge<Value>& map, uint32_t edge, Visit visit) {
  if (const auto found = map.find(edge); found != map.end()) {
    for (const Value& value : found->second) visit(value);
  }
}

/// What the origins' meets read first of a destination's meeting record: the destination, and the impedance rounded
/// down to a float. Sums are rounded monotonically, so where the sum with the rounded impedance does not improve on a
/// cell, the sum with the exact one does not either; only a record that passes is read whole. Nearly every record
/// improves on nothing, so the meets stream half the bytes that whole records take.
struct MeetFilter {
  float impedance;
  uint32_t destination;
};

/// The records filed on an edge: at each index the filter, and the whole record beside it.
template <int N>
struct Bucket {
  const MeetFilter* filters = nullptr;
  const MeetRecord<N>* records = nullptr;
  uint32_t size = 0;

  bool empty() const { return size == 0; }
};

/// Which of up to 64 filters pass: bit i where the impedance `from` plus filter i's is below its destination's cell.
/// Without a branch for each filter, since which pass is as good as random.
[[gnu::always_inline]] inline uint64_t PassingFilters(const MeetFilter* filters, uint32_t count, double from,
                                                      const double* row) {
  uint64_t passed = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const MeetFilter filter = filters[i];
    passed |= uint64_t{from + filter.impedance < row[filter.destination]} << i;
  }
  return passed;
}

/// Visits, in the order filed, each record of a bucket whose filter passes with the impedance `from` and the row's
/// cells as they stand. The filters of 64 records are compared before any of them is visited, and a visit may lower
/// a cell: the visit compares the whole record with the cell again, which the filter passes whenever the record does.
/// A visit may also give up the destination of the row's largest kept cell, leaving that cell unreached; a later
/// record of that destination that its filter passed over for the cell as it was could not come back in either,
/// since the destination that it would have to displace then holds a cell no larger.
template <int N, class Visit>
void ForEachPassing(const Bucket<N>& bucket, double from, const double* row, Visit visit) {
  for (uint32_t begin = 0; begin < bucket.size; begin += 64) {
    const uint32_t count = std::min<uint32_t>(bucket.size - begin, 64);
    for (uint64_t passed = PassingFilters(bucket.filters + begin, count, from, row); passed != 0;
         passed &= passed - 1) {
      visit(bucket.records[begin + std::countr_zero(passed)]);
    }
  }
}

/// The meeting records of the destinations' searches by edge. The origins' searches look up a bucket at every step, so
/// the buckets lie in an array over all edges, where the first look finds the records, rather than hashed or indexed.
/// Each bucket is a run of one list of all records, with room for a power of two of them; a full one moves to the end
/// of the list with twice the room. So a bucket's header takes 8 bytes, filing allocates nothing of its own, and the
/// records go at once when the search ends. Each record's filter lies at the same place of a list of its own.
template <int N>
class DestinationBuckets {
 public:
  /// A matrix's searches file about one record for each edge of the index; room for twice that is only address space
  /// until it is used.
  explicit DestinationBuckets(uint64_t edges) : buckets_(edges) {
    filters_.reserve(2 * edges);
    records_.reserve(2 * edges);
  }

  void File(uint32_t edge, const MeetRecord<N>& record) {
    if (edge >= buckets_.size()) buckets_.resize(size_t{edge} + 1);
    Header& bucket = buckets_[edge];
    if (IsFull(bucket.count)) Move(bucket);
    const size_t at = size_t{bucket.begin} + bucket.count++;
    filters_[at] = {SingleBelow(record.costs[0]), record.destination};
    records_[at] = record;
  }
  /// Asks for the header of an edge's bucket, which a record filed there reads.
  void Prefetch(uint32_t edge) const {
    if (edge < buckets_.size()) rz::prefetch(&buckets_[edge]);
  }
  /// The records filed on an edge, in the order filed.
  Bucket<N> Find(uint32_t edge) const {
    if (edge >= buckets_.size()) return {};
    const Header bucket = buckets_[edge];
    return {filters_.data() + bucket.begin, records_.data() + bucket.begin, bucket.count};
  }

 private:
  static constexpr uint32_t kFirstRoom = 2;
  struct Header {
    uint32_t begin = 0;
    uint32_t count = 0;
  };
  /// A bucket's room is the least power of two, and at least kFirstRoom, that holds its records.
  static bool IsFull(uint32_t count) { return count == 0 || (count >= kFirstRoom && std::has_single_bit(count)); }
  void Move(Header& bucket) {
    const uint32_t room = bucket.count == 0 ? kFirstRoom : 2 * bucket.count;
    const size_t begin = records_.size();
    if (begin + room > std::numeric_limits<uint32_t>::max()) throw std::length_error("Too many meeting records.");
    filters_.resize(begin + room);
    records_.resize(begin + room);
    std::copy_n(filters_.begin() + bucket.begin, bucket.count, filters_.begin() + static_cast<ptrdiff_t>(begin));
    std::copy_n(records_.begin() + bucket.begin, bucket.count, records_.begin() + static_cast<ptrdiff_t>(begin));
    bucket.begin = static_cast<uint32_t>(begin);
  }

  std::vector<Header> buckets_;
  std::vector<MeetFilter> filters_;
  std::vector<MeetRecord<N>> records_;
};

/// The current origin's meeting records by edge, each edge's in the order filed. An origin files one at nearly every
/// step and drops them all when it ends, so they lie in one list, each linked to the next on its edge, and no edge
/// holds a list of its own.
template <int N>
class OriginRecords {
 public:
  void File(uint32_t edge, const MeetRecord<N>& record) {
    const auto index = static_cast<uint32_t>(records_.size());
    records_.push_back({record, kNone});
    if (const auto [at, added] = ends_.try_emplace(edge, End{index, index}); !added) {
      records_[at->second.last].next = index;
      at->second.last = index;
    }
  }
  template <class Visit>
  void ForEachOn(uint32_t edge, Visit visit) const {
    const auto found = ends_.find(edge);
    if (found == ends_.end()) return;
    for (uint32_t at = found->second.first; at != kNone; at = records_[at].next) visit(records_[at].record);
  }
  bool Has(uint32_t edge) const { return ends_.contains(edge); }
  void clear() {
    ends_.clear();
    records_.clear();
  }

 private:
  struct Linked {
    MeetRecord<N> record;
    uint32_t next;
  };
  struct End {
    uint32_t first;
    uint32_t last;
  };
  boost::unordered_flat_map<uint32_t, End> ends_;
  std::vector<Linked> records_;
};

/// What the origins' loop reads of an entry that a destination's search settled.
template <int N>
struct SettledEntry {
  Costs<N> costs;
  double key;
  uint32_t edge;
  uint8_t label;
  bool seed;
};

/// A destination's search, which settles its entries ahead of the origins' loop. Nothing outside the search changes
/// the order in which it settles them, nor what they hold when settled: the origins only decide when each is handed
/// out, and how many are needed at all. So it settles a batch at a time, while its frontier is in the cache, where
/// one step at a time, between the steps of a thousand other searches, would find it evicted at every step. The
/// batches double up to kMostAhead, so that what is settled and never handed out stays small. A search that is to be
/// settled to its end is settled whole before the origins' loop.
template <int N>
struct DestinationSearch {
  static constexpr uint32_t kFirstBatch = 4;
  static constexpr uint32_t kMostAhead = 64;

  /// In place, so that asking for the search brings its frontier's heap and table with it. Unused by a search that
  /// was settled whole.
  SearchFrontier<SearchEntry<N>> frontier{false, kDestinationFrontierCapacity};
  std::vector<SettledEntry<N>> ahead;  ///< Settled, from `next` on not yet handed out.
  uint32_t next = 0;
  uint32_t batch = kFirstBatch;
  /// What the expansion of the last entry settled ahead raised: that entry may never be needed, so it is raised when
  /// the entry is handed out, as it would have been had the entry been settled then.
  std::exception_ptr fault;

  bool empty() const { return next == ahead.size() && frontier.empty(); }
  /// The key of the entry that is handed out next; the search must not be empty.
  double NextKey() const { return next < ahead.size() ? ahead[next].key : frontier.TopKey(); }
  uint32_t NextEdge() const { return next < ahead.size() ? ahead[next].edge : frontier.TopIdentity() & 0x3FFFFFFFu; }
};

template <int N>
class Searcher {
 public:
  using Entry = SearchEntry<N>;
  using Frontier = SearchFrontier<Entry>;
  using Destination = DestinationSearch<N>;

  Searcher(const RouteIndexBarrierView& view, const Memory_mapped_id_map& id_map, std::span<const uint32_t> weights,
           CostMatrixSet& matrices)
      : view_(view),
        index_(view.index()),
        id_map_(id_map),
        matrices_(matrices),
        arcs_(view, weights.first(N), ArcKeeping::kOverAllEdges),
        origin_label_zero_(index_.Count(kEdge)),
        destination_buckets_(index_.Count(kEdge)) {
    for (int k = 0; k < N; ++k) request_.weightIds[k] = weights[k];
    request_.weightCount = N;
    weights_.assign(weights.begin(), weights.begin() + N);
    for (const uint32_t weight : weights_) weight_indexes_.push_back(view.helper().WeightIndexOf(weight));
    adjacencies_.reserve(200);
  }

  uint64_t Run(std::span<const ODSearchLocation> origins, std::span<const ODSearchLocation> destinations,
               double radius);

 private:
  uint32_t Weight(int k) const { return weights_[k]; }
  uint8_t EdgeLabel(uint32_t edge) const { return arcs_.EdgeLabel(edge); }
  Costs<N> PartialCosts(uint32_t edge, double from, double to) const {
    Costs<N> costs;
    for (int k = 0; k < N; ++k) costs[k] = view_.GetPartialEdgeCost(edge, Weight(k), from, to);
    return costs;
  }
  Costs<N> EdgeCosts(uint32_t edge) const {
    Costs<N> costs;
    for (int k = 0; k < N; ++k) costs[k] = arcs_.EdgeCost(edge, k);
    return costs;
  }
  Costs<N> LoopTurnCosts(uint32_t edge) const {
    Costs<N> costs;
    for (int k = 0; k < N; ++k) costs[k] = view_.GetLoopTurnCost(edge, Weight(k));
    return costs;
  }
  Costs<N> JunctionCosts(uint32_t junction) const {
    Costs<N> costs;
    for (int k = 0; k < N; ++k) costs[k] = view_.GetJunctionCost(junction, weight_indexes_[k]);
    return costs;
  }
  Costs<N> FullCosts(const Entry& entry) const {
    if (entry.IsSeed()) return entry.costs;
    const Costs<N> edge = EdgeCosts(entry.edge);
    if (edge[0] >= kUnreached) return Unreached<N>();
    return Sum<N>(edge, entry.costs);
  }

  Entry* RelaxInto(Frontier& frontier, uint32_t edge, Entry* predecessor, uint8_t label, const Costs<N>& costs) {
    if (&frontier == origin_frontier_.get()) {
      NoteOriginLabel(edge, label);
      if (predecessor == nullptr) origin_seed_bits_ |= SeedBit(edge);
    }
    return RelaxEntry<N>(frontier, edge, predecessor, label, costs);
  }
  /// Notes where the origin's search is offered an entry of label 0, and whether it was ever offered one of another
  /// label that shares the identity of label 0.
  void NoteOriginLabel(uint32_t edge, uint8_t label) {
    if (label == 0) {
      origin_label_zero_.Mark(edge);
    } else if (EntryIdentity(0, label, false) == EntryIdentity(0, 0, false)) {
      origin_shares_label_zero_ = true;
    }
  }
  /// A bit for each edge, one of 64, which the origin's seed entries set: a search holds few of them, and most
  /// edges it asks about share the bit of none.
  static uint64_t SeedBit(uint32_t edge) { return uint64_t{1} << (edge % 64); }
  /// What the origin's frontier holds of label 0 on an edge. The key of an origin's entry is its impedance, so while
  /// no entry may have taken another label of the same identity, its slot tells it without the entry being read.
  LabelZeroCosts OriginLabelZeroCosts(uint32_t edge) const {
    const Frontier& frontier = *origin_frontier_;
    LabelZeroCosts held;
    if (!origin_shares_label_zero_) {
      if ((origin_seed_bits_ & SeedBit(edge)) != 0) {
        if (const double* seed = frontier.FindKey(EntryIdentity(edge, 0, false))) held.seed = *seed;
      }
      if (const double* reached = frontier.FindKey(EntryIdentity(edge, 0, true))) held.reached = *reached;
      return held;
    }
    if (const Entry* seed = frontier.Find(EntryIdentity(edge, 0, false)); seed && seed->label == 0) {
      held.seed = seed->costs[0];
    }
    if (const Entry* reached = frontier.Find(EntryIdentity(edge, 0, true)); reached && reached->label == 0) {
      held.reached = reached->costs[0];
    }
    return held;
  }
  /// Whether a step down from a higher edge reaches the origin's entry's edge for less than the entry costs: then it is
  /// on no least path, and what it would meet or reach, a cheaper way meets or reaches too. The destinations' searches
  /// do not stall: there the checks cost more than the steps they save.
  bool IsStalled(const Entry& entry) const {
    if (entry.IsSeed() || entry.label != 0) return false;
    return arcs_.IsStalled(entry.edge, true, entry.costs[0], origin_label_zero_,
                           [this](uint32_t edge) { return OriginLabelZeroCosts(edge); });
  }

  /// What the origin's next step onto `edge` reads first: its cost, stall witnesses and arcs, and the meeting records
  /// there.
  void PrefetchOriginStep(uint32_t edge) const {
    arcs_.PrefetchEdgeCost(edge);
    arcs_.PrefetchArcs(edge, true);
    arcs_.PrefetchWitnesses(edge, true);
    if (const Bucket<N> bucket = destination_buckets_.Find(edge); !bucket.empty()) {
      const auto* filters = reinterpret_cast<const std::byte*>(bucket.filters);
      const size_t lines = std::min<size_t>(bucket.size * sizeof(MeetFilter) / 64 + 1, 8);
      for (size_t line = 0; line < lines; ++line) rz::prefetch(filters + 64 * line);
    }
  }
  /// What the next step of a destination's search reads first: the search and its frontier, the bucket and cost of
  /// the entry that it hands out, and that entry where it was settled ahead, or else the arcs that the batch it settles
  /// first reads. All of it is found without reading the search.
  void PrefetchDestinationStep(uint32_t destination) const {
    const Destination& search = destination_searches_[destination];
    rz::prefetch(&search);
    const NextDestinationStep& step = next_destination_steps_[destination];
    destination_buckets_.Prefetch(step.edge);
    arcs_.PrefetchEdgeCost(step.edge);
    if (step.ahead) {
      rz::prefetch(step.ahead);
    } else {
      arcs_.PrefetchArcs(step.edge, false);
    }
  }
  /// Queues a destination whose search has more to settle.
  void Queue(uint32_t destination, Destination& search) {
    PendingDestination candidate;
    candidate.frontier = &search;
    candidate.destination = destination;
    next_destination_steps_[destination] = {search.next < search.ahead.size() ? &search.ahead[search.next] : nullptr,
                                            search.NextEdge()};
    pending_->Relax(candidate, search.NextKey());
  }
  /// Settles up to `count` entries of a destination's search from `frontier` ahead of the origins' loop. What the
  /// expansion of one raises is kept, to be raised when that entry is handed out.
  void SettleAhead(Destination& search, Frontier& frontier, uint32_t count);
  /// The next entry that the destination's search settles, in its order.
  const SettledEntry<N>& SettleNext(Destination& search);
  /// The destination that holds the origin's k-th best cell, for its target count k. The current origin's is asked
  /// at every step, so it is kept until its row changes.
  uint32_t KthBestDestination(uint32_t origin) {
    const uint32_t k = origins_[origin].targetCount;
    if (origin != origin_) return FindKthBestDestination(matrices_[0], origin, k);
    if (kth_best_ == kNone) kth_best_ = FindKthBestDestination(matrices_[0], origin, k);
    return kth_best_;
  }
  void UpdateODCell(uint32_t origin, uint32_t destination, const Costs<N>& costs);
  void StartSearch(const ODSearchLocation& location, uint32_t at, bool forward, Frontier& frontier);
  void Expand(const Entry& entry, bool forward, uint64_t storage, bool class_filter, Frontier& frontier);
  /// Expand's steps over the arcs that the reader kept, forward for the origin's search.
  template <bool kForward>
  void StepOverKept(const Entry& entry, const Costs<N>& full, const IndexArcReader::KeptArcs& kept, Frontier& frontier);
  void ForwardMeets(const Entry& entry);
  void BackwardMeets(const SettledEntry<N>& entry, uint32_t destination);
  bool CanStop(double next);
  void SearchOrigin(uint32_t origin);
  /// Files where each destination lies.
  void FileDestinations(std::span<const ODSearchLocation> destinations);
  /// Files where each origin lies, and gives the cells of an origin and a destination on one edge or junction.
  void FileOrigins(std::span<const ODSearchLocation> origins, uint32_t destination_count);
  /// Starts each destination's search; where every origin keeps every destination and has no cutoff, settles each
  /// whole as well. False when cancelled.
  bool StartDestinationSearches(std::span<const ODSearchLocation> origins,
                                std::span<const ODSearchLocation> destinations);
  /// Settles each destination's search as far as any origin's cutoff and the radius reach; false when cancelled.
  bool SettleDestinationsWithin(std::span<const ODSearchLocation> origins, double radius);
  /// Readies the search of one origin and queues the destinations' searches; false when it keeps no destination.
  bool StartOriginSearch(uint32_t origin);

  const RouteIndexBarrierView& view_;
  const RouteIndexFiles& index_;
  const Memory_mapped_id_map& id_map_;
  CostMatrixSet& matrices_;
  std::vector<uint32_t> weights_;
  std::vector<uint32_t> weight_indexes_;  ///< The network helper's.
  AdjacencyRequest request_;
  std::vector<AdjacencyRecord> adjacencies_;
  IndexArcReader arcs_;
  EdgeMarks origin_label_zero_;            ///< Where the current origin's search may hold an entry of label 0.
  bool origin_shares_label_zero_ = false;  ///< Whether it may hold another label under label 0's identities.
  uint64_t origin_seed_bits_ = 0;          ///< The SeedBit of each edge where it was offered a seed entry.
  DestinationBuckets<N> destination_buckets_;

  std::span<const ODSearchLocation> origins_;
  std::span<const ODSearchLocation> destinations_;
  std::vector<uint32_t> remaining_;

  ByEdge<OnEdge> destinations_on_edges_;
  ByEdge<OnEdge> origins_on_edges_;
  OriginRecords<N> origin_records_;
  ByEdge<Costs<N>> origin_junction_starts_;
  ByEdge<std::pair<uint32_t, Costs<N>>> destination_junction_entries_;
  boost::unordered_flat_map<uint32_t, std::vector<uint32_t>> destinations_at_junctions_;

  std::unique_ptr<Destination[]> destination_searches_;
  std::vector<uint32_t> destination_list_;
  /// What each queued destination hands out next: the entry, where it was settled ahead, and its edge. A search does
  /// not change while it waits in the queue.
  struct NextDestinationStep {
    const SettledEntry<N>* ahead = nullptr;
    uint32_t edge = 0;
  };
  std::vector<NextDestinationStep> next_destination_steps_;
  std::unique_ptr<Frontier> origin_frontier_;
  std::unique_ptr<SearchFrontier<PendingDestination>> pending_;
  MaxSegmentTree tree_;
  bool has_tree_ = false;
  uint32_t origin_ = 0;
  uint32_t kth_best_ = kNone;  ///< Of the current origin's row as it stands; kNone when it is to be found again.
  uint32_t steps_ = 0;
  uint64_t settled_ = 0;
  bool cancelled_ = false;
};

template <int N>
void Searcher<N>::UpdateODCell(uint32_t origin, uint32_t destination, const Costs<N>& costs) {
  const double impedance = costs[0];
  CostMatrix& impedances = matrices_[0];
  const ODSearchLocation& from = origins_[origin];
  if (from.targetCount == 0) return;
  if (impedance >= kUnreached || !(impedance < impedances.At(origin, destination)) || impedance > from.cutoff.value)
    return;
  if (impedances.At(origin, destination) >= kUnreached) {
    if (remaining_[origin] > 0) {
      --remaining_[origin];
    } else {
      // The k-th best gives way; a candidate equal to it does not.
      const uint32_t worst = KthBestDestination(origin);
      if (!(impedance < impedances.At(origin, worst))) return;
      impedances.At(origin, worst) = kUnreached;
    }
  }
  impedances.At(origin, destination) = impedance;
  if (origin == origin_) kth_best_ = kNone;
  if (has_tree_ && origin == origin_) tree_.Update(destination, impedance);
  for (int k = 1; k < N; ++k) {
    if (costs[k] < kUnreached) matrices_[k].At(origin, destination) = costs[k];
  }
}

template <int N>
void Searcher<N>::StartSearch(const ODSearchLocation& location, uint32_t at, bool forward, Frontier& frontier) {
  for (const LocationPosition& position : location.positions) {
    if (position.kind == kJunction) {
      const Costs<N> junction = JunctionCosts(position.element);
      if (junction[0] >= kUnreached) continue;
      const auto seed_edge = [&](uint32_t edge, uint8_t label, const Costs<N>& edge_costs) {
        const Costs<N> costs = edge_costs[0] < kUnreached ? Sum<N>(junction, edge_costs) : Unreached<N>();
        if (forward) {
          File(origin_junction_starts_, edge, costs);
        } else {
          File(destination_junction_entries_, edge, std::pair{at, costs});
        }
        RelaxInto(frontier, edge, nullptr, label, costs);
        if (forward) {
          ForEachOn(destinations_on_edges_, edge, [&](const OnEdge& goal) {
            UpdateODCell(at, goal.location, Sum<N>(junction, PartialCosts(edge, 0, goal.fraction)));
          });
          ForEachOn(destination_junction_entries_, edge, [&](const std::pair<uint32_t, Costs<N>>& entry) {
            UpdateODCell(at, entry.first, Sum<N>(junction, entry.second));
          });
        } else {
          ForEachOn(origins_on_edges_, edge, [&](const OnEdge& start_place) {
            UpdateODCell(start_place.location, at, Sum<N>(junction, PartialCosts(edge, start_place.fraction, 1)));
          });
        }
      };
      ForEachEdgeAtJunction(view_, id_map_, request_, position.element, forward, adjacencies_,
                            [&](uint32_t edge, uint8_t label, const std::array<double, 3>& stored) {
                              Costs<N> edge_costs;
                              for (int k = 0; k < N; ++k) edge_costs[k] = stored[k];
                              seed_edge(edge, label, edge_costs);
                            });
      continue;
    }
    const uint32_t edge = position.element;
    const Costs<N> costs =
        forward ? PartialCosts(edge, position.fraction, 1) : PartialCosts(edge, 0, position.fraction);
    if (costs[0] >= kUnreached) continue;
    RelaxInto(frontier, edge, nullptr, EdgeLabel(edge), costs);
    if (!forward || (index_.get_edge_data(edge) & kEndsWhereItStarts) == 0) continue;
    const Costs<N> round = Sum<N>(costs, LoopTurnCosts(edge));
    ForEachOn(destinations_on_edges_, edge, [&](const OnEdge& goal) {
      if (goal.fraction < position.fraction) {
        UpdateODCell(at, goal.location, Sum<N>(round, PartialCosts(edge, 0, goal.fraction)));
      }
    });
  }
}

template <int N>
template <bool kForward>
void Searcher<N>::StepOverKept(const Entry& entry, const Costs<N>& full, const IndexArcReader::KeptArcs& kept,
                               Frontier& frontier) {
  Entry* predecessor = const_cast<Entry*>(&entry);
  // Nearly every arc that the network build writes is plain, and nearly every candidate is refused by its slot.
  const uint8_t plain = kStepLabels(entry.label, kNeutralLabel, 0, kForward);
  const uint32_t plain_identity = EntryIdentity(0, plain, true);
  for (size_t i = 0; i < kept.size(); ++i) {
    const bool is_plain = kept.Plain(i);
    const uint8_t label =
        is_plain ? plain : kStepLabels(entry.label, kept.TransitionLabel(i), kept.NeighbourLabel(i), kForward);
    if (label == kForbiddenLabel) continue;
    const uint32_t neighbour = kept.Neighbour(i);
    const double key = full[0] + kept.Cost(i);
    if (!(key < kUnreached)) continue;
    const uint32_t identity = is_plain ? neighbour | plain_identity : EntryIdentity(neighbour, label, true);
    if (frontier.Refuses(identity, key)) continue;
    // A refused candidate leaves the frontier as it was, so only one that may be held is noted.
    if constexpr (kForward) NoteOriginLabel(neighbour, label);
    Costs<N> costs;
    costs[0] = key;
    for (int k = 1; k < N; ++k) costs[k] = full[k] + kept.FurtherCost(i, k);
    AdmitEntry<N>(frontier, neighbour, predecessor, label, costs);
  }
}

template <int N>
void Searcher<N>::Expand(const Entry& entry, bool forward, uint64_t storage, bool class_filter, Frontier& frontier) {
  const Costs<N> full = FullCosts(entry);
  if (full[0] >= kUnreached) return;
  Entry* predecessor = const_cast<Entry*>(&entry);
  // A search settles a batch of entries at a time, so its frontier stays in the cache and its steps are relaxed as
  // they are read.
  if (IndexArcReader::KeptArcs kept; storage == 0 && !class_filter && arcs_.FindKept(entry.edge, forward, kept)) {
    if (forward) {
      StepOverKept<true>(entry, full, kept, frontier);
    } else {
      StepOverKept<false>(entry, full, kept, frontier);
    }
    return;
  }
  ForEachStep(arcs_, index_, entry.edge, entry.label, forward, storage, class_filter, false,
              [this, &frontier, predecessor, full](const IndexArc& arc, uint8_t label) KOVU_INLINE_STEP {
                Costs<N> costs;
                for (int k = 0; k < N; ++k) costs[k] = full[k] + arc.cost[k];
                RelaxInto(frontier, arc.neighbour, predecessor, label, costs);
              });
}

template <int N>
void Searcher<N>::ForwardMeets(const Entry& entry) {
  const uint32_t edge = entry.edge;
  if (!entry.IsSeed()) {
    ForEachOn(destinations_on_edges_, edge, [&](const OnEdge& goal) {
      UpdateODCell(origin_, goal.location, Sum<N>(entry.costs, PartialCosts(edge, 0, goal.fraction)));
    });
    ForEachOn(destination_junction_entries_, edge, [&](const std::pair<uint32_t, Costs<N>>& goal) {
      UpdateODCell(origin_, goal.first, Sum<N>(entry.costs, goal.second));
    });
  }
  const Bucket<N> bucket = destination_buckets_.Find(edge);
  if (bucket.empty()) return;
  // Most records improve on no cell of the row; their filters pass them over before anything else is looked at. The
  // sum is the one that the cell would take, so a record passed over is one that UpdateODCell would refuse.
  const double* row = &matrices_[0].At(origin_, 0);
  if (entry.IsSeed()) {
    ForEachPassing(bucket, entry.costs[0], row, [&](const MeetRecord<N>& meet) {
      if (!(entry.costs[0] + meet.costs[0] < row[meet.destination])) return;
      UpdateODCell(origin_, meet.destination, Sum<N>(entry.costs, meet.costs));
    });
    return;
  }
  const Costs<N> edge_costs = EdgeCosts(edge);
  if (edge_costs[0] >= kUnreached) return;
  const uint8_t lambda = EdgeLabel(edge);
  const Costs<N> through = Sum<N>(entry.costs, edge_costs);
  const uint8_t before = CombineLabels(entry.label, lambda);
  ForEachPassing(bucket, through[0], row, [&](const MeetRecord<N>& meet) {
    if (!(through[0] + meet.costs[0] < row[meet.destination])) return;
    if (CombineLabels(before, meet.label) == kForbiddenLabel) return;
    UpdateODCell(origin_, meet.destination, Sum<N>(through, meet.costs));
  });
}

template <int N>
void Searcher<N>::BackwardMeets(const SettledEntry<N>& entry, uint32_t destination) {
  if (entry.seed) return;
  const uint32_t edge = entry.edge;
  ForEachOn(origins_on_edges_, edge, [&](const OnEdge& start) {
    UpdateODCell(origin_, destination, Sum<N>(entry.costs, PartialCosts(edge, start.fraction, 1)));
  });
  ForEachOn(origin_junction_starts_, edge,
            [&](const Costs<N>& start) { UpdateODCell(origin_, destination, Sum<N>(entry.costs, start)); });
  if (!origin_records_.Has(edge)) return;
  const Costs<N> edge_costs = EdgeCosts(edge);
  if (edge_costs[0] >= kUnreached) return;
  const uint8_t lambda = EdgeLabel(edge);
  const Costs<N> through = Sum<N>(entry.costs, edge_costs);
  origin_records_.ForEachOn(edge, [&](const MeetRecord<N>& meet) {
    if (CombineLabels(CombineLabels(meet.label, lambda), entry.label) == kForbiddenLabel) return;
    UpdateODCell(origin_, destination, Sum<N>(meet.costs, through));
  });
}

template <int N>
uint64_t Searcher<N>::Run(std::span<const ODSearchLocation> origins, std::span<const ODSearchLocation> destinations,
                          double radius) {
  origins_ = origins;
  destinations_ = destinations;
  const auto destination_count = static_cast<uint32_t>(destinations.size());
  destination_searches_ = std::make_unique<Destination[]>(destination_count);
  FileDestinations(destinations);
  FileOrigins(origins, destination_count);
  if (!StartDestinationSearches(origins, destinations)) return settled_;
  pending_ = std::make_unique<SearchFrontier<PendingDestination>>(true, destination_count);
  origin_frontier_ = std::make_unique<Frontier>(false, kFrontierCapacity);
  if (!SettleDestinationsWithin(origins, radius)) return settled_;
  for (uint32_t o = 0; o < origins.size() && !cancelled_; ++o) SearchOrigin(o);
  return settled_;
}

template <int N>
void Searcher<N>::FileDestinations(std::span<const ODSearchLocation> destinations) {
  for (uint32_t d = 0; d < destinations.size(); ++d) {
    next_destination_steps_.emplace_back();
    destination_list_.push_back(d);
    for (const LocationPosition& position : destinations[d].positions) {
      if (position.kind == kEdge) {
        File(destinations_on_edges_, position.element, OnEdge{d, position.fraction});
      } else {
        destinations_at_junctions_[position.element].push_back(d);
      }
    }
  }
}

template <int N>
void Searcher<N>::FileOrigins(std::span<const ODSearchLocation> origins, uint32_t destination_count) {
  remaining_.resize(origins.size());
  for (uint32_t o = 0; o < origins.size(); ++o) {
    remaining_[o] = std::min(origins[o].targetCount, destination_count);
    for (const LocationPosition& position : origins[o].positions) {
      if (position.kind == kEdge) {
        File(origins_on_edges_, position.element, OnEdge{o, position.fraction});
        ForEachOn(destinations_on_edges_, position.element, [&](const OnEdge& goal) {
          if (goal.fraction >= position.fraction) {
            UpdateODCell(o, goal.location, PartialCosts(position.element, position.fraction, goal.fraction));
          }
        });
      } else if (const auto found = destinations_at_junctions_.find(position.element);
                 found != destinations_at_junctions_.end()) {
        for (const uint32_t d : found->second) UpdateODCell(o, d, JunctionCosts(position.element));
      }
    }
  }
}

template <int N>
bool Searcher<N>::StartDestinationSearches(std::span<const ODSearchLocation> origins,
                                           std::span<const ODSearchLocation> destinations) {
  const auto destination_count = static_cast<uint32_t>(destinations.size());
  // Where every origin keeps every destination and has no cutoff, each destination's search is asked on until its key
  // passes its cells of all origins: to its end, or nearly. Each is then settled whole here, one after the other in
  // one frontier that stays in the cache, rather than in batches between the origins' steps, each of which finds the
  // search's frontier evicted. The origins' loop still hands its entries out one by one as it asks for them.
  const bool whole = std::ranges::all_of(origins, [&](const ODSearchLocation& origin) {
    return origin.targetCount == 0 || (origin.targetCount >= destination_count && !(origin.cutoff.value < kUnreached));
  });
  if (!whole) {
    for (uint32_t d = 0; d < destination_count; ++d) {
      StartSearch(destinations[d], d, false, destination_searches_[d].frontier);
    }
    return true;
  }
  // One frontier serves them all in turn, and stays in the cache.
  Frontier frontier(false, kFrontierCapacity);
  for (uint32_t d = 0; d < destination_count; ++d) {
    if (view_.helper().IsCancelled()) return false;
    StartSearch(destinations[d], d, false, frontier);
    SettleAhead(destination_searches_[d], frontier, std::numeric_limits<uint32_t>::max());
    frontier.Reset();
  }
  return true;
}

template <int N>
bool Searcher<N>::SettleDestinationsWithin(std::span<const ODSearchLocation> origins, double radius) {
  double widest_cutoff = 0;
  for (const ODSearchLocation& origin : origins) widest_cutoff = std::max(widest_cutoff, origin.cutoff.value);
  for (uint32_t d = 0; d < destinations_.size(); ++d) {
    Destination& search = destination_searches_[d];
    while (!search.empty()) {
      const double key = search.NextKey();
      if (key >= radius || key > widest_cutoff) break;
      if (view_.helper().IsCancelled()) return false;
      const SettledEntry<N>& entry = SettleNext(search);
      ++settled_;
      if (!entry.seed) destination_buckets_.File(entry.edge, MeetRecord<N>{entry.costs, d, entry.label});
    }
  }
  return true;
}

template <int N>
void Searcher<N>::SettleAhead(Destination& search, Frontier& frontier, uint32_t count) {
  for (uint32_t i = 0; i < count && !frontier.empty(); ++i) {
    Entry* entry = frontier.PopMin();
    search.ahead.push_back({entry->costs, entry->key, entry->edge, entry->label, entry->IsSeed()});
    try {
      Expand(*entry, false, 0, false, frontier);
    } catch (...) {
      search.fault = std::current_exception();
      break;
    }
  }
}

template <int N>
const SettledEntry<N>& Searcher<N>::SettleNext(Destination& search) {
  if (search.next == search.ahead.size()) {
    search.ahead.clear();
    search.next = 0;
    SettleAhead(search, search.frontier, search.batch);
    search.batch = std::min(2 * search.batch, Destination::kMostAhead);
  }
  if (search.fault && search.next + 1 == search.ahead.size()) std::rethrow_exception(search.fault);
  return search.ahead[search.next++];
}

template <int N>
bool Searcher<N>::CanStop(double next) {
  const ODSearchLocation& origin = origins_[origin_];
  if (next > origin.cutoff.value) return true;
  if (next >= tree_.Max()) return true;
  if (origin.targetCount != destinations_.size()) {
    if (next >= matrices_[0].At(origin_, KthBestDestination(origin_))) return true;
  }
  return false;
}

template <int N>
void Searcher<N>::SearchOrigin(uint32_t origin) {
  if (!StartOriginSearch(origin)) return;
  Frontier& forward = *origin_frontier_;
  while (!forward.empty() || !pending_->empty()) {
    if ((steps_++ & kCancelPollMask) == 0 && view_.helper().IsCancelled()) {
      cancelled_ = true;
      break;
    }
    const double forward_key = forward.TopKey();
    const double backward_key = pending_->TopKey();
    if (CanStop(std::min(forward_key, backward_key))) break;
    if (backward_key > forward_key) {
      Entry* entry = forward.PopMin();
      if (!forward.empty()) PrefetchOriginStep(forward.TopIdentity() & 0x3FFFFFFFu);
      ++settled_;
      if (IsStalled(*entry)) continue;
      ForwardMeets(*entry);
      if (!entry->IsSeed()) origin_records_.File(entry->edge, MeetRecord<N>{entry->costs, origin, entry->label});
      Expand(*entry, true, 0, false, forward);
      if (entry->IsSeed()) Expand(*entry, true, 1, true, forward);
      continue;
    }
    PendingDestination* pending = pending_->PopMin();
    if (!pending_->empty()) PrefetchDestinationStep(pending_->TopIdentity());
    const uint32_t d = pending->destination;
    Destination& search = *static_cast<Destination*>(pending->frontier);
    if (backward_key >= matrices_[0].At(origin, d)) {
      destination_list_.push_back(d);
      continue;
    }
    const SettledEntry<N>& entry = SettleNext(search);
    ++settled_;
    BackwardMeets(entry, d);
    if (!entry.seed) destination_buckets_.File(entry.edge, MeetRecord<N>{entry.costs, d, entry.label});
    if (search.empty()) continue;
    if (matrices_[0].At(origin, d) > search.NextKey()) {
      Queue(d, search);
    } else {
      destination_list_.push_back(d);
    }
  }
  has_tree_ = false;
}

template <int N>
bool Searcher<N>::StartOriginSearch(uint32_t origin) {
  origin_ = origin;
  kth_best_ = kNone;
  Frontier& forward = *origin_frontier_;
  forward.Reset();
  origin_label_zero_.Clear();
  origin_shares_label_zero_ = false;
  origin_seed_bits_ = 0;
  origin_records_.clear();
  origin_junction_starts_.clear();
  origins_on_edges_.clear();
  const ODSearchLocation& location = origins_[origin];
  if (location.targetCount == 0) return false;
  for (const LocationPosition& position : location.positions) {
    if (position.kind == kEdge) File(origins_on_edges_, position.element, OnEdge{origin, position.fraction});
  }
  StartSearch(location, origin, true, forward);
  for (const uint32_t d : destination_list_) {
    Destination& search = destination_searches_[d];
    if (!search.empty()) Queue(d, search);
  }
  destination_list_.clear();
  const auto destination_count = static_cast<uint32_t>(destinations_.size());
  tree_.Assign(std::span(matrices_[0].cells).subspan(size_t{origin} * matrices_[0].columns, destination_count));
  has_tree_ = destination_count > 0;
  return true;
}

}  // namespace

RouteIndexODSearch::RouteIndexODSearch(const RouteIndexBarrierView& view, const Memory_mapped_id_map& id_map)
    : view_(view), id_map_(id_map) {}

RouteIndexODSearch::~RouteIndexODSearch() = default;

void RouteIndexODSearch::Run(std::span<const ODSearchLocation> origins, std::span<const ODSearchLocation> destinations,
                             std::span<const uint32_t> weightIds, CostMatrixSet& matrices, ImpedanceUnits radius) {
  if (origins.empty() || destinations.empty() || weightIds.empty()) return;
  switch (std::min<size_t>(weightIds.size(), 3)) {
    case 1:
      settled_ += Searcher<1>(view_, id_map_, weightIds, matrices).Run(origins, destinations, radius.value);
      break;
    case 2:
      settled_ += Searcher<2>(view_, id_map_, weightIds, matrices).Run(origins, destinations, radius.value);
      break;
    default:
      settled_ += Searcher<3>(view_, id_map_, weightIds, matrices).Run(origins, destinations, radius.value);
      break;
  }
}

}  // namespace kovu::RouteIndex
