/*
 * Finds the cheapest facilities of an incident by letting one search from the incident and one
 * from each facility run towards each other over the index. Run seeds the facilities' searches,
 * then takes the incidents in turn through StartIncident and SearchIncident. Entries beyond the
 * seeds are filed by edge as they settle and look up what the other side filed there, so a pair is
 * found by whichever settles later. Offer gathers the results in kept_, and Unpack must build the
 * routes before the next incident drops its entries.
 */
#include "travexor/routeindex/closest_facility_search.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <deque>

#include "travexor/routeindex/index_steps.h"
#include "travexor/routeindex/path_unpacker.h"

namespace kovu::RouteIndex {

namespace {

using Entry = SearchEntry<1>;
using Frontier = SearchFrontier<Entry>;

constexpr uint8_t kSameEdgeLabel = 2;

// kUnreached absorbs whatever is added to it, so callers can chain sums and test the result once.
// Sum(kUnreached, 5) gives kUnreached itself rather than a number beyond it.
double Sum(double a, double b) { return a >= kUnreached || b >= kUnreached ? kUnreached : a + b; }

/// A location's place on an edge.
struct OnEdge {
  uint32_t location;
  double fraction;
};

/// A seed that a search put on an edge next to the junction where its location lies.
struct JunctionSeed {
  uint32_t location;
  double junction;  ///< The junction's own cost.
  Entry* entry;     ///< Whose cost also holds the edge.
};

/// A settled entry of one facility's search.
struct FacilityRecord {
  uint32_t facility;
  Entry* entry;
};

template <class Value>
using ByElement = boost::unordered_flat_map<uint32_t, std::vector<Value>>;

template <class Value>
void File(ByElement<Value>& map, uint32_t element, Value value, size_t reserve = 0) {
  auto [at, added] = map.try_emplace(element);
  if (added && reserve > 0) at->second.reserve(reserve);
  at->second.push_back(value);
}

// An element without a list is passed over. The visitor must not File into the same map, since a
// flat map may move its lists when it grows.
template <class Value, class Visit>
void ForEachOn(const ByElement<Value>& map, uint32_t element, Visit visit) {
  if (const auto found = map.find(element); found != map.end()) {
    for (const Value& value : found->second) visit(value);
  }
}

/// Where the two searches met: the last entries of the incident's side and of the facility's, either of which may
/// be missing where the route ends on the edge or the junction of that side's location.
struct Meeting {
  Entry* incident = nullptr;
  Entry* facility = nullptr;
};

struct Kept {
  uint32_t facility;
  double total;
  Meeting meeting;
};

// The facilities' frontiers and the maps filled from them outlive the incidents, while
// StartIncident wipes the incident's side. Entries are linked by raw pointers, so a Meeting is
// valid only until the frontier or loose_entries_ holding its entries is emptied.
class Searcher {
 public:
  Searcher(const RouteIndexBarrierView& view, const Memory_mapped_id_map& id_map, uint32_t weight, bool along,
           std::span<const FacilitySearchLocation> incidents, std::span<const FacilitySearchLocation> facilities)
      : view_(view),
        index_(view.index()),
        id_map_(id_map),
        weight_(weight),
        weight_index_(view.helper().WeightIndexOf(weight)),
        incident_forward_(along),
        incidents_(incidents),
        facilities_(facilities),
        arcs_(view, std::span(&weight_, 1)),
        unpacker_(view) {
    incident_buckets_.reserve(5000);
    facility_buckets_.reserve(65536);
    incident_on_edges_.reserve(5000);
    incident_junction_seeds_.reserve(100);
    facility_junction_seeds_.reserve(10000);
    adjacencies_.reserve(200);
  }

  void Run(std::vector<std::vector<FoundFacility>>& out, uint64_t& incident_settled, uint64_t& facility_settled);

 private:
  bool FacilityForward() const { return !incident_forward_; }
  uint8_t EdgeLabel(uint32_t edge) const { return arcs_.EdgeLabel(edge); }
  double EdgeCost(uint32_t edge) const { return arcs_.EdgeCost(edge); }
  double JunctionCost(uint32_t junction) const { return view_.GetJunctionCost(junction, weight_index_); }
  /// What a search in this direction starts with on the edge of its location: on to the edge's end forward, from
  /// its start backward.
  double SeedPart(uint32_t edge, double fraction, bool forward) const {
    return forward ? view_.GetPartialEdgeCost(edge, weight_, fraction, 1)
                   : view_.GetPartialEdgeCost(edge, weight_, 0, fraction);
  }
  // A seed's cost holds its own part of the edge. The cost of another entry stops short of its
  // edge, which has to be added before going on: 7 on an edge of 3 gives 10, while a seed of 7
  // stays 7.
  double FullCost(const Entry& entry) const {
    return entry.IsSeed() ? entry.costs[0] : Sum(EdgeCost(entry.edge), entry.costs[0]);
  }
  /// Whether the labels of the entry that reaches an edge forward, of the edge and of the entry that leaves it
  /// backward may follow each other.
  bool MayMeet(const Entry& forward, uint8_t lambda, const Entry& backward) const {
    return CombineLabels(CombineLabels(forward.label, lambda), backward.label) != kForbiddenLabel;
  }

  static Entry* RelaxInto(Frontier& frontier, uint32_t edge, Entry* predecessor, uint8_t label, double cost) {
    return RelaxEntry<1>(frontier, edge, predecessor, label, {cost});
  }
  Entry* LooseEntry(uint32_t edge, Entry* predecessor, uint8_t label, double cost);
  void Seed(const FacilitySearchLocation& location, uint32_t at, bool incident_side, Frontier& frontier);
  void Expand(const Entry& entry, bool forward, uint64_t storage, bool class_filter, Frontier& frontier);
  void Offer(uint32_t facility, double cost, Meeting meeting);
  void SettleIncident(Entry& entry);
  void SettleFacility(Entry& entry, uint32_t facility);
  void StartIncident(uint32_t incident);
  void MeetSeedsOnEdges();
  bool SearchIncident();
  /// Queues again the facilities' searches that were put aside for the incident before.
  void QueueDeferredFacilities();
  /// Queues the facility's search at its next key.
  void QueueFacility(uint32_t facility, Frontier& frontier, double key);
  double Worst() const;
  const Kept* KeptOf(uint32_t facility) const;
  std::vector<uint32_t> Unpack(const Meeting& meeting);

  const RouteIndexBarrierView& view_;
  const RouteIndexFiles& index_;
  const Memory_mapped_id_map& id_map_;
  uint32_t weight_;
  uint32_t weight_index_;
  bool incident_forward_;
  std::span<const FacilitySearchLocation> incidents_;
  std::span<const FacilitySearchLocation> facilities_;
  double least_facility_offset_ = kUnreached;
  AdjacencyRequest request_;
  std::vector<AdjacencyRecord> adjacencies_;
  // Built from weight_, which must stay declared above it, as members are initialised in
  // declaration order.
  IndexArcReader arcs_;
  std::vector<FoundStep<1>> found_;
  PathUnpacker unpacker_;  ///< The routes of all incidents.

  // The facilities' side, kept for the whole run.
  std::vector<std::unique_ptr<Frontier>> facility_frontiers_;
  ByElement<OnEdge> facility_on_edges_;
  ByElement<uint32_t> facilities_at_junctions_;
  ByElement<JunctionSeed> facility_junction_seeds_;
  ByElement<FacilityRecord> facility_buckets_;
  // Holds one item per queued facility, keyed by the top key of that facility's own frontier.
  // Between steps, a facility with entries left is either here or in deferred_.
  std::unique_ptr<SearchFrontier<PendingDestination>> pending_;
  std::vector<uint32_t> deferred_;

  // The current incident's side.
  uint32_t incident_ = 0;
  std::unique_ptr<Frontier> incident_frontier_;
  ByElement<double> incident_on_edges_;
  ByElement<JunctionSeed> incident_junction_seeds_;
  ByElement<Entry*> incident_buckets_;
  // A deque, because growing at the end leaves the entries already handed out at their addresses.
  std::deque<Entry> loose_entries_;
  std::vector<Kept> kept_;

  uint32_t steps_ = 0;
  uint64_t incident_settled_ = 0;
  uint64_t facility_settled_ = 0;
};

/// An entry of the incident's side that no search expands: the end of a route along one edge.
Entry* Searcher::LooseEntry(uint32_t edge, Entry* predecessor, uint8_t label, double cost) {
  Entry& entry = loose_entries_.emplace_back();
  entry.edge = edge;
  entry.predecessor = predecessor;
  entry.label = label;
  entry.costs[0] = cost;
  // Unpack takes a node's cost from the key, so it has to be set as well as costs[0].
  entry.key = cost;
  return &entry;
}

// Puts the location's first entries on the frontier. At a junction, an entry's cost is the
// junction and the whole edge; on an edge, it is the part from the location onwards. For an
// incident, facility_on_edges_ must be complete, incident_ set and kept_ cleared beforehand,
// because routes may already be offered here.
void Searcher::Seed(const FacilitySearchLocation& location, uint32_t at, bool incident_side, Frontier& frontier) {
  const bool forward = incident_side ? incident_forward_ : FacilityForward();
  ByElement<JunctionSeed>& seeds = incident_side ? incident_junction_seeds_ : facility_junction_seeds_;
  for (const LocationPosition& position : location.positions) {
    if (position.kind == kJunction) {
      const double junction = JunctionCost(position.element);
      if (junction >= kUnreached) continue;
      ForEachEdgeAtJunction(view_, id_map_, request_, position.element, forward, adjacencies_,
                            [&](uint32_t edge, uint8_t label, const std::array<double, 3>& edge_costs) {
                              const double cost = Sum(junction, edge_costs[0]);
                              if (cost >= kUnreached) return;
                              Entry* entry = RelaxInto(frontier, edge, nullptr, label, cost);
                              // RelaxInto may yield no entry. The one already held under the same
                              // edge and label then stands in, so that the seed is still filed.
                              if (!entry) entry = frontier.Find(EntryIdentity(edge, label, false));
                              if (entry) File(seeds, edge, JunctionSeed{at, junction, entry});
                            });
      continue;
    }
    const uint32_t edge = position.element;
    const double cost = SeedPart(edge, position.fraction, forward);
    if (cost >= kUnreached) continue;
    Entry* seed = RelaxInto(frontier, edge, nullptr, EdgeLabel(edge), cost);
    if (!seed) seed = frontier.Find(EntryIdentity(edge, EdgeLabel(edge), false));
    if (!incident_side || (index_.get_edge_data(edge) & kEndsWhereItStarts) == 0) continue;
    // Round an edge that closes on itself to a facility behind the incident.
    ForEachOn(facility_on_edges_, edge, [&](const OnEdge& place) {
      const bool behind = forward ? place.fraction < position.fraction : place.fraction > position.fraction;
      if (!behind) return;
      // The rest of the edge, the turn, then the edge from its other end up to the facility. Going
      // forward from 0.6 to a facility at 0.2, with a cost of 10 spread evenly and a turn of 1,
      // this is 4 + 1 + 2 = 7.
      const double round =
          Sum(Sum(cost, view_.GetLoopTurnCost(edge, weight_)), SeedPart(edge, place.fraction, !forward));
      Offer(place.location, round, {LooseEntry(edge, seed, kNeutralLabel, round), nullptr});
    });
  }
}

// The entry becomes the predecessor of its steps by address, so it has to stay in place while
// routes may be traced through it.
void Searcher::Expand(const Entry& entry, bool forward, uint64_t storage, bool class_filter, Frontier& frontier) {
  const double full = FullCost(entry);
  if (full >= kUnreached) return;
  Entry* predecessor = const_cast<Entry*>(&entry);
  RelaxSteps<1>(
      arcs_, index_, entry, {full}, forward, storage, class_filter, false, frontier, found_,
      [&](const FoundStep<1>& step) { RelaxInto(frontier, step.edge, predecessor, step.label, step.costs[0]); });
}

// Gives -1 while nothing is kept, so with a targetCount of 0 the stop test in SearchIncident holds
// at once for a bound that is not negative.
double Searcher::Worst() const {
  double worst = -1.0;
  for (const Kept& kept : kept_) worst = std::max(worst, kept.total);
  return worst;
}

// The pointer leads into kept_ and is stale after the next Offer, which may grow the vector or
// hand the slot to another facility.
const Kept* Searcher::KeptOf(uint32_t facility) const {
  const auto found = std::ranges::find(kept_, facility, &Kept::facility);
  return found == kept_.end() ? nullptr : &*found;
}

// Both cutoffs are inclusive and are compared with the total after offsets. A facility already
// kept gets a new route only if that is strictly cheaper, so it stays in the list once. With room
// for 2 and totals of 8 and 12, a new facility at 10 pushes out the 12, and one at 12 changes
// nothing.
void Searcher::Offer(uint32_t facility, double cost, Meeting meeting) {
  if (cost >= kUnreached) return;
  const FacilitySearchLocation& incident = incidents_[incident_];
  const double total = cost + incident.offset.value + facilities_[facility].offset.value;
  if (total > incident.cutoff.value || total > facilities_[facility].cutoff.value) return;
  if (const auto found = std::ranges::find(kept_, facility, &Kept::facility); found != kept_.end()) {
    if (total < found->total) *found = {facility, total, meeting};
    return;
  }
  if (kept_.size() < incident.targetCount) {
    kept_.push_back({facility, total, meeting});
    return;
  }
  // Reached with an empty list when targetCount is 0, where the code below would read through the
  // end iterator.
  if (kept_.empty()) return;
  // Of equal totals the one that came first gives way.
  auto worst = kept_.begin();
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->total > worst->total) worst = it;
  }
  if (worst->total > total) *worst = {facility, total, meeting};
}

// Joins the entry with what the facilities' side has on its edge: locations, junction seeds and
// settled entries, which may stem from earlier incidents. Seeds skip the first two because
// StartIncident has already matched them.
void Searcher::SettleIncident(Entry& entry) {
  const uint32_t edge = entry.edge;
  if (!entry.IsSeed()) {
    ForEachOn(facility_on_edges_, edge, [&](const OnEdge& place) {
      Offer(place.location, Sum(entry.costs[0], SeedPart(edge, place.fraction, FacilityForward())), {&entry, nullptr});
    });
    ForEachOn(facility_junction_seeds_, edge, [&](const JunctionSeed& seed) {
      Offer(seed.location, Sum(entry.costs[0], seed.entry->costs[0]), {&entry, nullptr});
    });
  }
  const auto bucket = facility_buckets_.find(edge);
  if (bucket != facility_buckets_.end()) {
    // A seed already holds its part of the edge and the record's cost begins beyond the edge, so
    // the plain sum covers the route once.
    if (entry.IsSeed()) {
      for (const FacilityRecord& record : bucket->second) {
        Offer(record.facility, Sum(entry.costs[0], record.entry->costs[0]), {&entry, record.entry});
      }
    } else if (const double through = Sum(EdgeCost(edge), entry.costs[0]); through < kUnreached) {
      const uint8_t lambda = EdgeLabel(edge);
      for (const FacilityRecord& record : bucket->second) {
        const Entry& other = *record.entry;
        // Labels are combined in travel order, so the entry of the side that searches forward has
        // to come first.
        if (!(incident_forward_ ? MayMeet(entry, lambda, other) : MayMeet(other, lambda, entry))) continue;
        Offer(record.facility, Sum(through, other.costs[0]), {&entry, record.entry});
      }
    }
  }
  if (!entry.IsSeed()) File(incident_buckets_, edge, &entry, 5000);
}

// The facility's seeds need no work here, as StartIncident and SettleIncident match them by
// location. Other entries are filed even when nothing meets them yet: the facility's search goes
// on from where it stopped, so later incidents find them only through the buckets.
void Searcher::SettleFacility(Entry& entry, uint32_t facility) {
  if (entry.IsSeed()) return;
  const uint32_t edge = entry.edge;
  ForEachOn(incident_on_edges_, edge, [&](double fraction) {
    Offer(facility, Sum(entry.costs[0], SeedPart(edge, fraction, incident_forward_)), {nullptr, &entry});
  });
  ForEachOn(incident_junction_seeds_, edge, [&](const JunctionSeed& seed) {
    Offer(facility, Sum(entry.costs[0], seed.entry->costs[0]), {nullptr, &entry});
  });
  const auto bucket = incident_buckets_.find(edge);
  if (bucket != incident_buckets_.end()) {
    // Both costs stop short of the shared edge, so its own cost goes in once: 7 + 3 + 5 = 15.
    if (const double through = Sum(EdgeCost(edge), entry.costs[0]); through < kUnreached) {
      const uint8_t lambda = EdgeLabel(edge);
      for (Entry* other : bucket->second) {
        if (!(incident_forward_ ? MayMeet(*other, lambda, entry) : MayMeet(entry, lambda, *other))) continue;
        Offer(facility, Sum(through, other->costs[0]), {other, &entry});
      }
    }
  }
  File(facility_buckets_, edge, FacilityRecord{facility, &entry}, 5000);
}

// Clears the incident's side before anything is offered, since its buckets, seeds and kept routes
// point to entries that are dropped here. It then offers the routes that need no search, with both
// ends at one junction or joined by a single edge.
void Searcher::StartIncident(uint32_t incident) {
  incident_ = incident;
  incident_frontier_->Reset();
  incident_buckets_.clear();
  incident_junction_seeds_.clear();
  incident_on_edges_.clear();
  loose_entries_.clear();
  kept_.clear();
  const FacilitySearchLocation& location = incidents_[incident];
  for (const LocationPosition& position : location.positions) {
    if (position.kind == kEdge) {
      File(incident_on_edges_, position.element, position.fraction);
    } else {
      const double junction = JunctionCost(position.element);
      // Both locations share the junction, so its cost is the whole route. The meeting has no
      // entries, and Unpack starts from two empty halves.
      ForEachOn(facilities_at_junctions_, position.element, [&](uint32_t facility) { Offer(facility, junction, {}); });
    }
  }
  Seed(location, incident, true, *incident_frontier_);
  // Facilities further along the edge of the incident, in the sense of the search.
  for (const LocationPosition& position : location.positions) {
    if (position.kind != kEdge) continue;
    const uint32_t edge = position.element;
    ForEachOn(facility_on_edges_, edge, [&](const OnEdge& place) {
      const double p = position.fraction;
      const double q = place.fraction;
      // Equal fractions count as ahead and give a stretch of no length. Searching forward from
      // 0.2, a facility at 0.7 is offered the cost of [0.2, 0.7], and one at 0.1 is skipped here.
      if (!(incident_forward_ ? p <= q : q <= p)) return;
      const double cost = view_.GetPartialEdgeCost(edge, weight_, std::min(p, q), std::max(p, q));
      if (cost >= kUnreached) return;
      Offer(place.location, cost, {LooseEntry(edge, nullptr, kSameEdgeLabel, cost), nullptr});
    });
  }
  MeetSeedsOnEdges();
}

/// Routes that leave the junction of one side's location onto the edge where the other side's location lies, or
/// whose two junction seeds share an edge.
void Searcher::MeetSeedsOnEdges() {
  for (const auto& [edge, seeds] : incident_junction_seeds_) {
    for (const JunctionSeed& seed : seeds) {
      ForEachOn(facility_on_edges_, edge, [&](const OnEdge& place) {
        // The seed's entry holds the whole edge, but this route ends on it, so the junction's own
        // cost is taken instead. A junction of 2 and a quarter of a forward edge whose cost of 8
        // is spread evenly give 2 + 2 = 4.
        Offer(place.location, Sum(seed.junction, SeedPart(edge, place.fraction, FacilityForward())),
              {seed.entry, nullptr});
      });
      ForEachOn(facility_junction_seeds_, edge, [&](const JunctionSeed& other) {
        // The other entry already holds the edge and the far junction, so only the near junction
        // is added. Junctions of 2 and 3 joined by an edge of 8 give 2 + 11 = 13; the sum of both
        // entries would count the edge twice.
        Offer(other.location, Sum(seed.junction, other.entry->costs[0]), {seed.entry, other.entry});
      });
    }
  }
  for (const auto& [edge, fractions] : incident_on_edges_) {
    ForEachOn(facility_junction_seeds_, edge, [&](const JunctionSeed& seed) {
      for (const double fraction : fractions) {
        Offer(seed.location, Sum(seed.junction, SeedPart(edge, fraction, incident_forward_)), {nullptr, seed.entry});
      }
    });
  }
}

void Searcher::QueueFacility(uint32_t facility, Frontier& frontier, double key) {
  PendingDestination candidate;
  candidate.frontier = &frontier;
  candidate.destination = facility;
  pending_->Relax(candidate, key);
}

void Searcher::QueueDeferredFacilities() {
  for (const uint32_t facility : deferred_) {
    Frontier& frontier = *facility_frontiers_[facility];
    // A search with nothing left drops out for the rest of the run, while its records stay in
    // facility_buckets_.
    if (frontier.empty()) continue;
    QueueFacility(facility, frontier, frontier.TopKey());
  }
  deferred_.clear();
}

/// False when cancelled.
bool Searcher::SearchIncident() {
  QueueDeferredFacilities();
  const FacilitySearchLocation& incident = incidents_[incident_];
  Frontier& frontier = *incident_frontier_;
  while (true) {
    if ((steps_++ & kCancelPollMask) == 0 && view_.helper().IsCancelled()) return false;
    const double incident_key = frontier.TopKey();
    const double facility_key = pending_->TopKey();
    const double next = std::min(incident_key, facility_key);
    if (next >= kUnreached) break;
    const double worst = Worst();
    // With costs that are not negative, this bounds from below what the queues can still yield for
    // any facility, hence the least offset. At next 10 with offsets of 2 and 1 it is 13, which
    // ends the search if the list is full and its worst total is 13.
    const double bound = next + incident.offset.value + least_facility_offset_;
    if (bound > incident.cutoff.value || (kept_.size() >= incident.targetCount && worst <= bound)) break;
    if (facility_key <= incident_key) {
      PendingDestination* pending = pending_->PopMin();
      const uint32_t facility = pending->destination;
      Frontier& search = *static_cast<Frontier*>(pending->frontier);
      const double offsets = (incident.offset + facilities_[facility].offset).value;
      const Kept* kept = KeptOf(facility);
      // The facility's own offset makes this test sharper than the bound above. A search that can
      // no longer improve the list is put aside with its frontier unpopped, so that a later
      // incident resumes it at the same key. With key 10, offsets of 3 and a kept total of 13, it
      // is deferred.
      if ((kept_.size() >= incident.targetCount && worst <= facility_key + offsets) ||
          (kept && kept->total <= facility_key + offsets)) {
        deferred_.push_back(facility);
        continue;
      }
      Entry* entry = search.PopMin();
      SettleFacility(*entry, facility);
      ++facility_settled_;
      Expand(*entry, FacilityForward(), 0, false, search);
      if (search.empty()) continue;
      const double key = search.TopKey();
      // Looked up again because SettleFacility may have changed kept_ and left the earlier pointer
      // stale.
      kept = KeptOf(facility);
      if (kept && kept->total <= key + offsets) {
        deferred_.push_back(facility);
      } else {
        QueueFacility(facility, search, key);
      }
      continue;
    }
    Entry* entry = frontier.PopMin();
    SettleIncident(*entry);
    ++incident_settled_;
    Expand(*entry, incident_forward_, 0, false, frontier);
    if (entry->IsSeed()) Expand(*entry, incident_forward_, 1, true, frontier);
  }
  return true;
}

std::vector<uint32_t> Searcher::Unpack(const Meeting& meeting) {
  const Entry* forward_end = incident_forward_ ? meeting.incident : meeting.facility;
  const Entry* backward_end = incident_forward_ ? meeting.facility : meeting.incident;
  std::vector<PathNode> forward;
  for (const Entry* entry = forward_end; entry; entry = entry->predecessor) {
    // The links lead from the meeting back to the origin, so nodes go in at the front to get
    // travel order; those of the backward half already run towards the destination. The length is
    // checked inside the loop because a chain that closes on itself would not end.
    forward.insert(forward.begin(), PathNode{entry->edge, entry->key, entry->label});
    view_.CheckPathLength(forward.size());
  }
  std::vector<PathNode> backward;
  for (const Entry* entry = backward_end; entry; entry = entry->predecessor) {
    backward.push_back(PathNode{entry->edge, entry->key, entry->label});
    view_.CheckPathLength(backward.size());
  }
  unpacker_.UnpackPath(weight_, 1, forward);
  unpacker_.UnpackPath(weight_, 2, backward);
  std::vector<uint32_t> edges;
  // Halves of edges 4, 7 and 7, 9 join to 4, 7, 9. If the forward half is empty, the backward one
  // is taken whole.
  for (const PathNode& node : forward) edges.push_back(node.edge);
  // Where both sides reach it, the edge of the meeting is the last of one half and the first of the other.
  for (size_t i = forward.empty() ? 0 : 1; i < backward.size(); ++i) edges.push_back(backward[i].edge);
  unpacker_.CheckUnpackedPath(edges);
  return edges;
}

void Searcher::Run(std::vector<std::vector<FoundFacility>>& out, uint64_t& incident_settled,
                   uint64_t& facility_settled) {
  request_.weightIds = {weight_, kNone, kNone};
  request_.weightCount = 1;
  for (const FacilitySearchLocation& facility : facilities_) {
    least_facility_offset_ = std::min(least_facility_offset_, facility.offset.value);
  }
  const auto facility_count = static_cast<uint32_t>(facilities_.size());
  for (uint32_t f = 0; f < facility_count; ++f) {
    for (const LocationPosition& position : facilities_[f].positions) {
      if (position.kind == kEdge) {
        File(facility_on_edges_, position.element, OnEdge{f, position.fraction});
      } else {
        File(facilities_at_junctions_, position.element, f);
      }
    }
  }
  for (uint32_t f = 0; f < facility_count; ++f) {
    // The vector holds the frontiers by pointer, so they keep their place as it grows; the items
    // in pending_ refer to them by address.
    facility_frontiers_.push_back(std::make_unique<Frontier>(false, kFrontierCapacity));
    Seed(facilities_[f], f, false, *facility_frontiers_.back());
    // Starting out as deferred, the search is queued by the first SearchIncident if seeding gave
    // it any entries.
    deferred_.push_back(f);
  }
  pending_ = std::make_unique<SearchFrontier<PendingDestination>>(true, facility_count);
  incident_frontier_ = std::make_unique<Frontier>(false, kFrontierCapacity);
  for (uint32_t i = 0; i < incidents_.size(); ++i) {
    StartIncident(i);
    const bool finished = SearchIncident();
    // Added before the cancel test, so the work on an incident that was broken off is counted as
    // well.
    incident_settled += std::exchange(incident_settled_, 0);
    facility_settled += std::exchange(facility_settled_, 0);
    if (!finished) return;
    std::vector<Kept> kept = kept_;
    std::ranges::sort(kept, [](const Kept& a, const Kept& b) {
      return CompareFacilityCosts({a.total, static_cast<int32_t>(a.facility)},
                                  {b.total, static_cast<int32_t>(b.facility)}) < 0;
    });
    std::vector<FoundFacility>& found = out.emplace_back();
    for (const Kept& each : kept) found.push_back({Unpack(each.meeting), ImpedanceUnits{each.total}, each.facility});
  }
}

}  // namespace

RouteIndexClosestFacilitySearch::RouteIndexClosestFacilitySearch(const RouteIndexBarrierView& view,
                                                                 const Memory_mapped_id_map& id_map)
    : view_(view), id_map_(id_map) {}

RouteIndexClosestFacilitySearch::~RouteIndexClosestFacilitySearch() = default;

// A new Searcher serves the call, so no search state carries over, but the two settled counts are
// added to and not reset.
void RouteIndexClosestFacilitySearch::Run(std::span<const FacilitySearchLocation> incidents,
                                          std::span<const FacilitySearchLocation> facilities, bool along,
                                          uint32_t weight, std::vector<std::vector<FoundFacility>>& out) {
  out.clear();
  Searcher(view_, id_map_, weight, along, incidents, facilities).Run(out, incident_settled_, facility_settled_);
}

}  // namespace kovu::RouteIndex
