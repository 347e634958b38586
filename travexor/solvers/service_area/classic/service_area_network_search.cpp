#include "travexor/solvers/service_area/classic/service_area_network_search.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/com/error.h"
#include "platform/network/accumulated_value.h"
#include "platform/network/network_dataset.h"
#include "travexor/base/conversions.h"
#include "travexor/base/messages.h"
#include "travexor/solvers/service_area/classic/label_heap.h"

namespace kovu::sa {
namespace {

constexpr double kUnreached = std::numeric_limits<double>::max();
constexpr int32_t kAnyRank = std::numeric_limits<int32_t>::max();
/// Pops between two questions to the cancel tracker.
constexpr uint32_t kCancelPollInterval = 1024;

/// A reached range of one arc, in the direction of travel: from the place where the search enters it to where it
/// stops, with the costs there. Travelling toward the facilities `from` is the greater fraction.
struct ArcRange {
  Arc arc = kNoIndex;
  double from = 0;
  double to = 0;
  double from_cost = kUnreached;
  double to_cost = kUnreached;
  uint32_t facility = 0;
  int32_t rank = 1;
  uint32_t sequence = 0;
  uint32_t totals = 0;  ///< The accumulated attributes at `from`.
  /// The arc of the label that the search went on from, kNoIndex from a facility, the cost at that label's end, and
  /// the turn taken from it.
  Arc predecessor = kNoIndex;
  double predecessor_cost = 0;
  Turn turn;
  /// On an edge that holds facilities: carried on from the range of the stretch before.
  bool from_previous_stretch = false;

  bool IsEmpty() const { return from == to; }
  bool IsReached() const { return from_cost != kUnreached; }
};

/// The label that a later label from the other end of the edge meets, and the record it left, if any.
struct ReachedEnd {
  double start_cost;
  double end_cost;
  double far;
  int64_t record;  ///< Index into the reached ranges; -1 when the label left none.
};

/// A facility's place on an edge that holds facilities, and the fractions at which it may set out.
struct EdgeSeed {
  double position;  ///< Along the digitized direction.
  uint32_t facility;
  double start_cost;
  bool along;
  bool against;
  uint32_t sequence;
};

/// An edge that holds facilities: its seeds in order of position, and the ranges that come into it at either end.
struct FacilityEdge {
  std::vector<EdgeSeed> seeds;
  std::optional<ArcRange> entered[2];  ///< Along, against.
};

/// A junction that the search expands, as it was reached, and what its expansion has found so far.
struct JunctionArrival {
  uint32_t facility;
  const SearchLabel* predecessor;  ///< Null at a facility.
  double cost;
  /// The turn that the way to the junction has begun and not completed.
  Edge pending;
  /// The source of the way to the junction, or of the junction itself at a facility.
  int32_t source = 0;
  /// The ways on from the junction began a new route piece.
  bool new_piece = false;
  /// No later arrival can do better: nothing depended on the way the junction was reached.
  bool fully = true;
};

/// The sweep of one arc of an edge that holds facilities, over the stretches between the facilities' places.
struct ArcSweep {
  Arc arc;
  const Edge& edge;
  const FacilityEdge& held;
  bool against;     ///< The arc runs against the edge's digitized direction.
  bool restricted;  ///< No facility sets out on it.
};

/// A stretch of a sweep, between places k and k + 1; `start_place` is where the search along the arc enters it, and
/// `start` and `end` are fractions of the arc.
struct SweptStretch {
  size_t k;
  double start_place;
  double start;
  double end;
};

/// Puts back the hierarchy of a forward star, which a hierarchical search changes as it goes.
class HierarchyOfStar {
 public:
  explicit HierarchyOfStar(ForwardStar& star)
      : star_(star), attribute_(star.hierarchy_attribute()), limit_(star.hierarchy_limit()) {}
  HierarchyOfStar(const HierarchyOfStar&) = delete;
  HierarchyOfStar& operator=(const HierarchyOfStar&) = delete;
  ~HierarchyOfStar() {
    star_.SetHierarchyAttribute(attribute_);
    star_.SetHierarchyLimit(limit_);
  }

 private:
  ForwardStar& star_;
  int32_t attribute_;
  int32_t limit_;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

class ServiceAreaNetworkSearch::Impl {
 public:
  Impl(ForwardStar& star, TrackCancel* track_cancel, int32_t progress_steps)
      : star_(star),
        graph_(star.graph()),
        track_cancel_(track_cancel),
        progressor_(track_cancel ? track_cancel->Progressor() : nullptr),
        progress_steps_(progress_steps) {}

  NetworkSearchOutcome Run(std::span<const FacilityLocationRecord> facilities, const NetworkSearchSettings& settings,
                           std::vector<ServiceAreaLineRecord>& lines, std::vector<double>* totals,
                           std::vector<ReachedPiece>* pieces) {
    assert(!ran_ && "one run per search");
    ran_ = true;
    facilities_ = facilities;
    settings_ = settings;
    lines_ = &lines;
    line_totals_ = totals;
    pieces_ = pieces;
    if (!settings.accumulated_ids.empty() && !totals) throw HrException(E_INVALIDARG);
    forward_ = star_.IsForward();
    std::ranges::sort(settings_.piece_sources);
    const auto started = std::chrono::steady_clock::now();
    for (const FacilityLocationRecord& facility : facilities) {
      if (facility.start_cost > facility.cutoff) outcome_.some_facility_unreachable = true;
    }
    if (facilities.size() == 1 && outcome_.some_facility_unreachable) return outcome_;
    const HierarchyOfStar restored(star_);
    try {
      Prepare();
      SeedFacilities();
      SearchLoop();
      CompleteFacilityEdges();
      for (const ArcRange& range : reached_ranges_) EmitLineRecord(range);
      if (pieces_) {
        for (const ArcRange& range : reached_ranges_) WriteLabelPartially(range, ReachedPiece::kFromFacility);
        LinkPieces();
      }
      FinishProgress();
    } catch (const std::bad_alloc&) {
      throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    }
    outcome_.seconds = Seconds(started);
    return outcome_;
  }

 private:
  void Prepare() {
    if (settings_.impedance_id < 0) throw HrException(E_INVALIDARG);
    const NetworkSchema& schema = star_.network()->schema();
    const NetworkAttribute* impedance = schema.FindAttribute(settings_.impedance_id);
    if (!impedance) throw HrException(E_INVALIDARG, Message::InvalidArgument);
    if (settings_.hierarchy_id >= 0) {
      if (settings_.top_rank <= 1) throw HrException(E_INVALIDARG, Message::InvalidArgument);
      star_.SetHierarchyAttribute(settings_.hierarchy_id);
      star_.SetHierarchyLimit(ForwardStar::kNoHierarchyLimit);
    }
    top_rank_ = settings_.hierarchy_id >= 0 ? settings_.top_rank : kAnyRank;
    days_per_unit_ = TimeUnitsToDaysFactor(impedance->units);
    SortTimedRestrictions();
    for (const int32_t id : settings_.accumulated_ids) {
      if (!schema.FindAttribute(id)) throw HrException(E_INVALIDARG, Message::InvalidArgument);
    }
    accumulated_ = settings_.accumulated_ids.size();
    totals_.assign(accumulated_, 0);  // what a facility has spent when it sets out
    scratch_.resize(accumulated_);
    timed_ = settings_.start_time > 0 && (days_per_unit_ > 0 || !settings_.timed_restrictions.empty());
    const size_t arcs = graph_.head.size();
    const size_t junctions = graph_.junction_point.size();
    labelled_.assign(arcs, false);
    reached_.assign(arcs, false);
    settled_.assign(arcs, false);
    expanded_.assign(junctions, false);
    holds_facility_.assign(arcs / 2, false);
  }

  /// Files each time-dependent restriction under the kinds of element on which its value changes with the time.
  void SortTimedRestrictions() {
    const AttributeValues& values = star_.values();
    for (const int32_t id : settings_.timed_restrictions) {
      if (!values.schema().FindAttribute(id)) throw HrException(E_INVALIDARG, Message::InvalidArgument);
      bool listed = false;
      for (const ElementType type : kElementTypes) {
        if (!values.DependsOnTime(id, type)) continue;
        TimedRestrictionsOf(type).push_back(id);
        listed = true;
      }
      if (!listed) throw HrException(E_INVALIDARG, Message::InvalidArgument);
    }
  }

  std::vector<int32_t>& TimedRestrictionsOf(ElementType type) {
    return type == ElementType::kJunction ? timed_junction_restrictions_
           : type == ElementType::kEdge   ? timed_edge_restrictions_
                                          : timed_turn_restrictions_;
  }

  // Seeding

  void SeedFacilities() {
    std::vector<uint32_t> at_junctions;
    std::vector<uint32_t> on_edges;
    for (uint32_t i = 0; i < facilities_.size(); ++i) {
      (facilities_[i].element_type == ElementType::kJunction ? at_junctions : on_edges).push_back(i);
    }
    const auto by = [&](uint32_t i) {
      const FacilityLocationRecord& f = facilities_[i];
      return std::tuple(f.element_id, f.start_cost, f.facility_id);
    };
    std::ranges::sort(at_junctions, {}, by);
    std::ranges::sort(on_edges, {}, [&](uint32_t i) {
      const FacilityLocationRecord& f = facilities_[i];
      const int sides = (f.may_leave_along ? 2 : 0) + (f.may_leave_against ? 1 : 0);
      return std::tuple(f.element_id, f.position, f.start_cost, -sides, f.facility_id);
    });
    for (const uint32_t i : at_junctions) SeedJunction(i);
    for (const uint32_t i : on_edges) SeedEdge(i);
  }

  void SeedJunction(uint32_t index) {
    const FacilityLocationRecord& facility = facilities_[index];
    const Junction junction = star_.JunctionById(facility.element_id);
    const std::optional<double> cost = star_.IsRestricted(junction) ? std::nullopt : JunctionCost(junction);
    if (!cost) {
      outcome_.some_facility_unreachable = true;
      return;
    }
    if (expanded_[junction.index()]) return;  // a facility before it in the order holds the junction
    expanded_[junction.index()] = true;
    ExpandJunction(index, nullptr, junction.index(), *cost + facility.start_cost, kAnyRank);
  }

  void SeedEdge(uint32_t index) {
    const FacilityLocationRecord& facility = facilities_[index];
    const Edge along = star_.EdgeById(facility.element_id, EdgeDirection::kAlong);
    const EdgeIndex edge = graph_.EdgeOf(along.arc());
    holds_facility_[edge] = true;
    FacilityEdge& held = facility_edges_[edge];
    const std::optional<SearchLabel> out_along =
        facility.may_leave_along ? SeedLabel(index, along, facility.position) : std::nullopt;
    const std::optional<SearchLabel> out_against =
        facility.may_leave_against ? SeedLabel(index, along.Opposite(), 1 - facility.position) : std::nullopt;
    if (!out_along && !out_against) {
      outcome_.some_facility_unreachable = true;
      return;
    }
    held.seeds.push_back(
        {facility.position, index, facility.start_cost, out_along.has_value(), out_against.has_value(), ++sequence_});
    // A seed matters to the search only where it reaches a junction: the ranges of the edge itself come from the
    // seeds' places. Queued otherwise, it could displace the seed of another facility on the edge that does.
    for (const std::optional<SearchLabel>& label : {out_along, out_against}) {
      if (!label || label->to_junction == kNoIndex) continue;
      SearchLabel seeded = *label;
      seeded.sequence = sequence_;
      Offer(seeded);
    }
  }

  /// The label of a facility at `fraction` along `edge` that sets out in the edge's direction; none when it cannot.
  std::optional<SearchLabel> SeedLabel(uint32_t index, Edge edge, double fraction) {
    if (star_.IsRestricted(edge)) return std::nullopt;
    const OpenPiece open = star_.OpenPieceAt(edge, fraction);
    if (open.IsBlocked()) return std::nullopt;
    const double far = forward_ ? open.to : open.from;
    const double start_cost = facilities_[index].start_cost;
    const std::optional<double> cost = EdgeCost(edge.arc(), fraction, far, start_cost);
    if (!cost) return std::nullopt;
    SearchLabel label{.arc = edge.arc(),
                      .pending = star_.PendingTurnAfter(edge, Edge()).arc(),
                      .facility = index,
                      .rank = Rank(edge.arc()),
                      .seed = true,
                      .entered_at_end = fraction == (forward_ ? 0.0 : 1.0),
                      .start_cost = start_cost,
                      .end_cost = start_cost + *cost,
                      .far = far};
    const bool reaches_junction = forward_ ? open.ReachesEnd() && far == 1 : open.ReachesStart() && far == 0;
    const Junction junction = forward_ ? edge.ToJunction() : edge.FromJunction();
    if (reaches_junction && !star_.IsRestricted(junction)) label.to_junction = junction.index();
    if (settings_.hierarchy_id >= 0) top_rank_ = std::max(top_rank_, label.rank);
    return label;
  }

  // The search

  void Offer(const SearchLabel& label) {
    if (heap_.Offer(label) == LabelHeap::Offered::kInserted) labelled_[label.arc] = true;
  }

  void SearchLoop() {
    std::vector<int32_t> scanned(facilities_.size(), 0);
    std::vector<int32_t> transitions(facilities_.size(), 0);
    uint32_t pops = 0;
    while (!heap_.empty()) {
      if (pops++ % kCancelPollInterval == 0 && IsCancelled(track_cancel_)) throw HrException(E_ABORT);
      const SearchLabel label = heap_.PopMin();
      AdvanceProgress(label.end_cost);
      if (label.entered_at_end) {
        if (label.pending == kNoIndex) {
          settled_[label.arc] = true;
        } else {
          settled_turns_.insert(TurnKey(label.arc, label.pending));
        }
      }
      int32_t rank_limit = top_rank_;
      const bool hierarchy = settings_.hierarchy_id >= 0;
      const auto stays_on_top = [&] {
        return transitions[label.facility] >= settings_.transitions_to_top &&
               scanned[label.facility] >= settings_.min_scanned_edges;
      };
      if (hierarchy && stays_on_top()) rank_limit = top_rank_ - 1;
      if (!reached_[label.arc]) {
        if (label.entered_at_end) reached_[label.arc] = true;
        if (!holds_facility_[graph_.EdgeOf(label.arc)]) {
          // Every settled range is kept, also of the higher ranks that a hierarchical search follows far out.
          RecordReachedEdge(label, true);
        } else if (!label.seed) {
          KeepEntryOfFacilityEdge(label);
        }
      }
      if (hierarchy) {
        ++scanned[label.facility];
        if (label.predecessor_rank >= top_rank_ && label.rank < top_rank_) ++transitions[label.facility];
        if (stays_on_top()) rank_limit = top_rank_ - 1;
      }
      ExpandFarJunction(label, rank_limit);
    }
  }

  void ExpandFarJunction(const SearchLabel& label, int32_t rank_limit) {
    if (label.end_cost > settings_.largest_cutoff || label.to_junction == kNoIndex) return;
    if (expanded_[label.to_junction]) return;
    const std::optional<double> junction_cost = JunctionCost(Junction(graph_, label.to_junction));
    if (!junction_cost) return;
    const double cost = label.end_cost + *junction_cost;
    if (cost > facilities_[label.facility].cutoff) return;
    if (ExpandJunction(label.facility, &label, label.to_junction, cost, rank_limit)) {
      expanded_[label.to_junction] = true;
    }
  }

  /// Labels the ways on from a junction reached at `cost`. True when no later arrival can do better, so that the
  /// junction need not be expanded again: nothing depended on the way it was reached.
  bool ExpandJunction(uint32_t facility, const SearchLabel* predecessor, JunctionIndex junction, double cost,
                      int32_t rank_limit) {
    ++outcome_.junction_expansions;
    JunctionArrival arrival{.facility = facility, .predecessor = predecessor, .cost = cost};
    QueryWaysOn(arrival, junction, rank_limit);
    arrival.source = predecessor ? graph_.SourceOf(predecessor->arc) : Junction(graph_, junction).SourceId();
    if (accumulated_) ArrivalTotals(predecessor, Junction(graph_, junction));
    for (const Adjacency& adjacency : adjacencies_) LabelWayOn(arrival, adjacency);
    return arrival.fully;
  }

  /// Lists the ways on from the junction, within the rank limit, into `adjacencies_`.
  void QueryWaysOn(JunctionArrival& arrival, JunctionIndex junction, int32_t rank_limit) {
    if (settings_.hierarchy_id >= 0) star_.SetHierarchyLimit(rank_limit);
    const SearchLabel* predecessor = arrival.predecessor;
    const Edge edge_before = predecessor ? Edge(graph_, predecessor->arc) : Edge();
    arrival.pending = predecessor ? Edge(graph_, predecessor->pending) : Edge();
    star_.QueryAdjacencies(Junction(graph_, junction), edge_before, arrival.pending, adjacencies_);
    if (adjacencies_.depends_on_arrival) arrival.fully = false;
    if (!predecessor && settings_.hierarchy_id >= 0) {
      // A facility at a junction starts on the highest rank of the ways from it.
      for (const Adjacency& adjacency : adjacencies_) top_rank_ = std::max(top_rank_, Rank(adjacency.edge.arc()));
    }
  }

  /// Offers the label of one way on from the junction, unless a restriction, the cutoff or a settled label bars it.
  void LabelWayOn(JunctionArrival& arrival, const Adjacency& adjacency) {
    const std::optional<double> entry = EntryCost(arrival, adjacency.turn);
    if (!entry) return;
    const Arc arc = adjacency.edge.arc();
    if (forward_ ? adjacency.from != 0 : adjacency.to != 1) return;
    const Arc next_pending = star_.PendingTurnAfter(adjacency.edge, arrival.pending).arc();
    if (next_pending != star_.PendingTurnAfter(adjacency.edge, Edge()).arc()) arrival.fully = false;
    if (settled_[arc] || (next_pending != kNoIndex && settled_turns_.contains(TurnKey(arc, next_pending)))) return;
    const double far = forward_ ? adjacency.to : adjacency.from;
    const std::optional<double> edge_cost = EdgeCost(arc, forward_ ? 0 : 1, far, *entry);
    if (!edge_cost) return;
    NotePieceOf(arrival, arc);
    const SearchLabel* predecessor = arrival.predecessor;
    Offer({.arc = arc,
           .pending = next_pending,
           .to_junction = adjacency.far_junction_blocked ? kNoIndex : adjacency.far_junction.index(),
           .facility = arrival.facility,
           .rank = Rank(arc),
           .predecessor_rank = predecessor ? predecessor->rank : -1,
           .sequence = !predecessor || arrival.new_piece ? sequence_ : predecessor->sequence,
           .totals = accumulated_ ? EntryTotals(adjacency.turn) : 0,
           .entered_at_end = true,
           .start_cost = *entry,
           .end_cost = *entry + *edge_cost,
           .far = far,
           .predecessor = predecessor ? predecessor->arc : kNoIndex,
           .predecessor_cost = predecessor ? predecessor->end_cost : 0,
           .turn = adjacency.turn});
  }

  /// The cost of setting out on a way from the junction, through its turn if it has one; none when the turn is
  /// restricted or takes the cost beyond the facility's cutoff.
  std::optional<double> EntryCost(JunctionArrival& arrival, const Turn& turn) const {
    double entry = arrival.cost;
    if (turn) {
      const std::optional<double> turn_cost = TurnCost(turn);
      if (!turn_cost) return std::nullopt;
      if (*turn_cost != 0) arrival.fully = false;
      entry += *turn_cost;
      if (entry > facilities_[arrival.facility].cutoff) return std::nullopt;
    }
    return entry;
  }

  /// Starts a new route piece, once in an expansion, where the way onto `arc` leaves the listed sources.
  void NotePieceOf(JunctionArrival& arrival, Arc arc) {
    const int32_t source = graph_.SourceOf(arc);
    if (!arrival.new_piece && source != arrival.source && StartsNewPiece(arrival.source, source)) {
      arrival.new_piece = true;
      ++sequence_;
    }
  }

  /// Whether leaving one of the listed sources for a source that is not listed begins a new route piece.
  bool StartsNewPiece(int32_t from_source, int32_t to_source) const {
    const std::vector<int32_t>& listed = settings_.piece_sources;
    return !listed.empty() && std::ranges::binary_search(listed, from_source) &&
           !std::ranges::binary_search(listed, to_source);
  }

  int32_t Rank(Arc arc) const {
    if (settings_.hierarchy_id < 0) return 1;
    const double value = star_.values().ArcValue(settings_.hierarchy_id, arc);
    return value > 1 ? static_cast<int32_t>(std::min<double>(value, kAnyRank)) : 1;
  }

  static uint64_t TurnKey(Arc arc, Arc pending) { return (static_cast<uint64_t>(arc) << 32) | pending; }

  // Costs

  /// Of the stretch of `arc` between two fractions, given in either order; none when it cannot be passed.
  std::optional<double> EdgeCost(Arc arc, double a, double b, double entry_cost) const {
    const Edge edge(graph_, arc);
    const When when = TimeAt(arc, entry_cost);
    // Without a start time, a time-dependent restriction holds as it does when no time is given.
    for (const int32_t id : timed_edge_restrictions_) {
      if (star_.Value(edge, id, a, b, when) != 0) return std::nullopt;
    }
    const double cost = star_.Value(edge, settings_.impedance_id, a, b, when);
    if (cost < 0) return std::nullopt;
    return cost;
  }

  // Junction and turn values have no time of their own: they are the same whenever the search comes by.
  std::optional<double> JunctionCost(Junction junction) const {
    for (const int32_t id : timed_junction_restrictions_) {
      if (star_.Value(junction, id) != 0) return std::nullopt;
    }
    const double cost = star_.Value(junction, settings_.impedance_id);
    if (cost < 0) return std::nullopt;
    return cost;
  }

  std::optional<double> TurnCost(Turn turn) const {
    for (const int32_t id : timed_turn_restrictions_) {
      if (star_.Value(turn, id) != 0) return std::nullopt;
    }
    const double cost = star_.Value(turn, settings_.impedance_id);
    if (cost < 0 || star_.IsRestricted(turn)) return std::nullopt;
    return cost;
  }

  /// The time at which the search is on an arc after `elapsed` impedance units.
  When TimeAt(Arc arc, double elapsed) const {
    if (!timed_) return {};
    // An impedance that is no time leaves the clock at the start time.
    const double days = days_per_unit_ > 0 ? elapsed * days_per_unit_ : 0;
    const double time = settings_.start_time + (forward_ ? days : -days);
    const TimeDirection direction = forward_ ? TimeDirection::kForward : TimeDirection::kBackward;
    if (!settings_.start_time_is_utc) return {time, direction};
    const AttributeValues& values = star_.values();
    return {values.UtcToLocal(values.TimeZoneOfArc(arc), time), direction, time};
  }

  /// The cost of `range` where it has come to fraction `x` of its arc.
  double CostUpTo(const ArcRange& range, double x) const {
    if (x == range.from) return range.from_cost;
    if (!settings_.partial_edge_costs) {
      const double t = (x - range.from) / (range.to - range.from);
      return (1 - t) * range.from_cost + t * range.to_cost;
    }
    const std::optional<double> cost = EdgeCost(range.arc, range.from, x, range.from_cost);
    return cost ? range.from_cost + *cost : kUnreached;
  }

  // Accumulated attributes

  /// Where the label's piece starts along its arc.
  double StartOf(const SearchLabel& label) const {
    if (!label.seed) return forward_ ? 0.0 : 1.0;
    const double position = facilities_[label.facility].position;
    return graph_.IsAgainst(label.arc) ? 1 - position : position;
  }

  /// Into `out`: the totals kept at `base` and what `arc` adds between the fractions `a` and `b`, entered at
  /// `entry_cost`.
  void TotalsAlong(uint32_t base, Arc arc, double a, double b, double entry_cost, std::vector<double>& out) const {
    const Edge edge(graph_, arc);
    const When when = TimeAt(arc, entry_cost);
    const double* kept = &totals_[static_cast<size_t>(base) * accumulated_];
    for (size_t k = 0; k < accumulated_; ++k) {
      out[k] = kept[k] + (a == b ? 0 : AccumulatedValue(star_.Value(edge, settings_.accumulated_ids[k], a, b, when)));
    }
  }

  uint32_t KeepTotals(const std::vector<double>& values) {
    const auto index = static_cast<uint32_t>(totals_.size() / accumulated_);
    totals_.insert(totals_.end(), values.begin(), values.begin() + static_cast<ptrdiff_t>(accumulated_));
    return index;
  }

  /// Into the scratch totals: those on arriving at `junction` by the predecessor's piece, the junction included.
  void ArrivalTotals(const SearchLabel* predecessor, Junction junction) {
    if (predecessor) {
      TotalsAlong(predecessor->totals, predecessor->arc, StartOf(*predecessor), predecessor->far,
                  predecessor->start_cost, scratch_);
    } else {
      std::fill(scratch_.begin(), scratch_.end(), 0.0);
    }
    for (size_t k = 0; k < accumulated_; ++k) {
      scratch_[k] += AccumulatedValue(star_.Value(junction, settings_.accumulated_ids[k]));
    }
  }

  /// The totals on entering the next arc from the junction of ArrivalTotals, through `turn` if there is one.
  uint32_t EntryTotals(Turn turn) {
    if (!turn) return KeepTotals(scratch_);
    std::vector<double> entry = scratch_;
    for (size_t k = 0; k < accumulated_; ++k)
      entry[k] += AccumulatedValue(star_.Value(turn, settings_.accumulated_ids[k]));
    return KeepTotals(entry);
  }

  /// The totals of `range` where it has come to fraction `x`.
  uint32_t TotalsUpTo(const ArcRange& range, double x) {
    std::vector<double> values(accumulated_);
    TotalsAlong(range.totals, range.arc, range.from, x, range.from_cost, values);
    return KeepTotals(values);
  }

  // Reached edges

  void RecordReachedEdge(const SearchLabel& label, bool keep_record) {
    ArcRange mine{.arc = label.arc,
                  .from = forward_ ? 0.0 : 1.0,
                  .to = label.far,
                  .from_cost = label.start_cost,
                  .to_cost = label.end_cost,
                  .facility = label.facility,
                  .rank = label.rank,
                  .sequence = label.sequence,
                  .totals = label.totals,
                  .predecessor = label.predecessor,
                  .predecessor_cost = label.predecessor_cost,
                  .turn = label.turn};
    const Arc opposite = graph_.opposite[label.arc];
    if (reached_[opposite]) {
      if (const auto found = reached_ends_.find(opposite); found != reached_ends_.end()) {
        if (MeetFromBothEnds(mine, found->second)) {
          reached_ends_.erase(found);
          return;
        }
        reached_ends_.erase(found);
      }
    } else if (labelled_[opposite] || label.far != (forward_ ? 1.0 : 0.0)) {
      // A label of the other direction, or one that comes later past the barrier that stops this one, may still
      // claim part of the edge.
      reached_ends_[label.arc] = {label.start_cost, label.end_cost, label.far,
                                  keep_record ? static_cast<int64_t>(reached_ranges_.size()) : -1};
    } else {
      // Any later label of the other direction starts where this one has been at no greater cost.
      reached_[opposite] = true;
    }
    if (keep_record) reached_ranges_.push_back(mine);
  }

  /// Settles an edge that the label `mine` reaches from one end and an earlier label from the other. True when
  /// the earlier range now covers the whole edge and `mine` adds nothing.
  bool MeetFromBothEnds(ArcRange& mine, ReachedEnd& end) {
    ArcRange* theirs = end.record >= 0 ? &reached_ranges_[end.record] : nullptr;
    ArcRange other{.arc = graph_.opposite[mine.arc],
                   .from = forward_ ? 0.0 : 1.0,
                   .to = end.far,
                   .from_cost = end.start_cost,
                   .to_cost = end.end_cost};
    if (theirs && !settings_.breaks.empty() && theirs->facility == mine.facility && RangesMeet(mine, other) &&
        InOneBand({theirs->from_cost, theirs->to_cost, mine.from_cost, mine.to_cost})) {
      // Costs within one band make the same polygons however the edge is divided.
      theirs->from = forward_ ? 0.0 : 1.0;
      theirs->to = forward_ ? 1.0 : 0.0;
      return true;
    }
    SplitEdgeBetweenLabels(mine, other);
    if (theirs) {
      theirs->to = other.to;
      theirs->to_cost = other.to_cost;
    }
    return false;
  }

  bool InOneBand(std::initializer_list<double> costs) const {
    const std::vector<double>& breaks = settings_.breaks;
    const auto band = [&](double cost) { return std::ranges::lower_bound(breaks, cost) - breaks.begin(); };
    const auto first = band(*costs.begin());
    return std::ranges::all_of(costs, [&](double cost) { return cost <= breaks.back() && band(cost) == first; });
  }

  /// Whether two ranges that enter an arc from its two ends overlap or touch.
  bool RangesMeet(const ArcRange& r, const ArcRange& o) const {
    const double p = r.to, q = o.to;
    return forward_ ? !(1 - q > p || 1 - p > q) : !(p > 1 - q || q > 1 - p);
  }

  /// Two ranges that enter one edge from its two ends give way to each other where their costs are equal: each
  /// keeps the stretch where it is cheaper, a tie going to the one that gets there first.
  void SplitEdgeBetweenLabels(ArcRange& r, ArcRange& o) const {
    if (!RangesMeet(r, o)) return;
    const double a = forward_ ? std::max(r.from, 1 - o.to) : std::min(r.from, 1 - o.to);
    const double b = forward_ ? std::max(o.from, 1 - r.to) : std::min(o.from, 1 - r.to);
    const double cost_a = CostUpTo(r, a);
    if (cost_a >= o.to_cost) {
      r.to = a, r.to_cost = cost_a;
      return;
    }
    const double cost_b = CostUpTo(o, b);
    if (cost_b >= r.to_cost) {
      o.to = b, o.to_cost = cost_b;
      return;
    }
    if (!settings_.partial_edge_costs) {
      const double d1 = o.to_cost - cost_a, d2 = r.to_cost - cost_b;
      const double t = d1 / (d1 + d2);
      const double m = (1 - t) * a + t * r.to;
      const double r_cost = (1 - t) * cost_a + t * r.to_cost;
      const double o_cost = (1 - t) * o.to_cost + t * cost_b;
      r.to = m, r.to_cost = r_cost;
      o.to = 1 - m, o.to_cost = o_cost;
      return;
    }
    // Costs that change along the edge: halve the overlap until the two agree or the halves stop moving.
    const ArcRange r_whole = r, o_whole = o;
    double lo = std::min(a, r.to), hi = std::max(a, r.to);
    for (;;) {
      const double m = (lo + hi) * 0.5;
      r.to = m, r.to_cost = CostUpTo(r_whole, m);
      o.to = 1 - m, o.to_cost = CostUpTo(o_whole, 1 - m);
      if (r.to_cost == o.to_cost) break;
      // Moving the meeting place toward the dearer end's far side gives the cheaper range more.
      const bool r_cheaper = r.to_cost < o.to_cost;
      const bool raise = forward_ == r_cheaper;
      if (raise ? !(m > lo) : !(m < hi)) break;
      (raise ? lo : hi) = m;
    }
  }

  // Edges that hold facilities

  void KeepEntryOfFacilityEdge(const SearchLabel& label) {
    std::optional<ArcRange>& entry = facility_edges_[graph_.EdgeOf(label.arc)].entered[graph_.IsAgainst(label.arc)];
    if (entry) return;
    entry = ArcRange{.arc = label.arc,
                     .from = forward_ ? 0.0 : 1.0,
                     .to = label.far,
                     .from_cost = label.start_cost,
                     .to_cost = label.end_cost,
                     .facility = label.facility,
                     .rank = label.rank,
                     .sequence = label.sequence,
                     .totals = label.totals,
                     .predecessor = label.predecessor,
                     .predecessor_cost = label.predecessor_cost,
                     .turn = label.turn};
  }

  /// Divides each edge that holds facilities between them and the ranges that enter it at its ends. Between two
  /// neighbouring places on the edge, one range comes from each side and they meet as on any other edge.
  void CompleteFacilityEdges() {
    std::map<EdgeIndex, FacilityEdge> ordered(facility_edges_.begin(), facility_edges_.end());
    for (auto& [edge, held] : ordered) {
      std::vector<double> places{0, 1};
      for (const EdgeSeed& seed : held.seeds) places.push_back(seed.position);
      std::ranges::sort(places);
      places.erase(std::unique(places.begin(), places.end()), places.end());
      const Arc along = Edge::ById(graph_, ElementId{edge} + 1, EdgeDirection::kAlong).arc();
      std::vector<ArcRange> ups = SweepArc(along, held, places, false);
      std::vector<ArcRange> downs = SweepArc(graph_.opposite[along], held, places, true);
      for (size_t k = 0; k + 1 < places.size(); ++k) {
        ArcRange& r = ups[k];
        ArcRange& o = downs[k];
        if (r.IsReached() && o.IsReached() && !r.IsEmpty() && !o.IsEmpty()) SplitEdgeBetweenLabels(r, o);
        if (r.IsReached() && !r.IsEmpty()) EmitLineRecord(r);
        if (o.IsReached() && !o.IsEmpty()) EmitLineRecord(o);
      }
      if (pieces_) {
        WriteSeedPartially(ups, forward_);
        WriteSeedPartially(downs, !forward_);
      }
    }
  }

  /// The pieces of one arc of an edge that holds facilities, from the seeds' places on, in the order in which the
  /// sweep carried them on: each stretch that a seed starts, and each range carried on past a seed's place.
  void WriteSeedPartially(const std::vector<ArcRange>& ranges, bool upward) {
    int64_t previous = ReachedPiece::kFromJunction;
    const ArcRange* before = nullptr;
    for (size_t step = 0; step < ranges.size(); ++step) {
      const ArcRange& range = ranges[upward ? step : ranges.size() - 1 - step];
      if (!range.IsReached() || range.IsEmpty()) {
        previous = ReachedPiece::kFromJunction;
        before = nullptr;
        continue;
      }
      // A range carried on goes on from the piece before only where that still reaches its start: the end of the
      // stretch before may have been given to a cheaper arrival.
      const bool goes_on = range.from_previous_stretch && before && before->to == range.from;
      const int64_t added = WriteLabelPartially(range, goes_on ? previous : ReachedPiece::kFromFacility);
      previous = added >= 0 ? added : ReachedPiece::kFromJunction;
      before = &range;
    }
  }

  /// For each stretch between neighbouring `places` (edge positions, ascending), the range of `arc` that covers it
  /// cheapest: coming from the stretch before, or setting out from a facility at the stretch's start.
  std::vector<ArcRange> SweepArc(Arc arc, const FacilityEdge& held, const std::vector<double>& places, bool against) {
    const size_t stretches = places.size() - 1;
    std::vector<ArcRange> ranges(stretches);
    const Edge edge(graph_, arc);
    const ArcSweep sweep{
        .arc = arc, .edge = edge, .held = held, .against = against, .restricted = star_.IsRestricted(edge)};
    // Stretch k lies between places k and k + 1; in the order of the search along the arc the stretches come
    // upward when the search on the arc runs from low to high places.
    const bool upward = forward_ != against;
    std::optional<ArcRange> carried = held.entered[against];
    if (carried) {
      carried->to = carried->from;  // carried to the first place only
      carried->to_cost = carried->from_cost;
    }
    for (size_t step = 0; step < stretches; ++step) {
      const SweptStretch stretch = StretchOf(places, upward ? step : stretches - 1 - step, upward, against);
      // The best way to be at the start of the stretch.
      bool carried_on = carried && step > 0;
      std::optional<ArcRange> best = CarriedToStart(carried);
      SetOutFromSeeds(sweep, stretch, best, carried_on);
      carried.reset();
      if (best) CoverStretch(sweep, stretch, *best, carried_on, ranges[stretch.k], carried);
    }
    return ranges;
  }

  /// Stretch `k` of a sweep, from the place where the search along the arc enters it.
  static SweptStretch StretchOf(const std::vector<double>& places, size_t k, bool upward, bool against) {
    const auto fraction = [&](double position) { return against ? 1 - position : position; };
    const double start_place = upward ? places[k] : places[k + 1];
    const double end_place = upward ? places[k + 1] : places[k];
    return {.k = k, .start_place = start_place, .start = fraction(start_place), .end = fraction(end_place)};
  }

  /// The range carried on from the stretch before, set out again from where it ended.
  std::optional<ArcRange> CarriedToStart(const std::optional<ArcRange>& carried) {
    std::optional<ArcRange> best = carried;
    if (best) {
      if (accumulated_) best->totals = TotalsUpTo(*best, best->to);
      best->from = best->to, best->from_cost = best->to_cost;
    }
    return best;
  }

  /// Lets a facility at the start of the stretch set out on it where it starts cheaper than `best`.
  void SetOutFromSeeds(const ArcSweep& sweep, const SweptStretch& stretch, std::optional<ArcRange>& best,
                       bool& carried_on) const {
    for (const EdgeSeed& seed : sweep.held.seeds) {
      if (seed.position != stretch.start_place || sweep.restricted || !(sweep.against ? seed.against : seed.along)) {
        continue;
      }
      if (!best || seed.start_cost < best->from_cost) {
        carried_on = false;
        best = ArcRange{.arc = sweep.arc,
                        .from = stretch.start,
                        .from_cost = seed.start_cost,
                        .facility = seed.facility,
                        .rank = Rank(sweep.arc),
                        .sequence = seed.sequence,
                        .totals = 0};
      }
    }
  }

  /// Covers the stretch from `best` as far as the arc is open, into `range`, and carries the range on where it passes
  /// the stretch's end.
  void CoverStretch(const ArcSweep& sweep, const SweptStretch& stretch, const ArcRange& best, bool carried_on,
                    ArcRange& range, std::optional<ArcRange>& carried) const {
    const OpenPiece open = star_.OpenPieceAt(sweep.edge, stretch.start);
    if (open.IsBlocked()) return;
    const double end = stretch.end;
    const double stop = forward_ ? std::min(end, open.to) : std::max(end, open.from);
    const std::optional<double> cost = EdgeCost(sweep.arc, stretch.start, stop, best.from_cost);
    if (!cost) return;
    range = best;
    range.from = stretch.start;
    range.to = stop;
    range.to_cost = best.from_cost + *cost;
    range.from_previous_stretch = carried_on;
    const bool passes_end = forward_ ? open.to > end || (open.to == end && open.includes_to)
                                     : open.from < end || (open.from == end && open.includes_from);
    if (stop == end && passes_end) carried = range;
  }

  // Pieces of the tree

  /// The piece of `range` within its facility's cutoff, if any, going on from `predecessor` when that is a piece.
  /// It runs to the junction at the arc's end only where it gets there within the cutoff and the junction may be
  /// passed; else it stops at its end as inside the edge. Gives its index, or -1.
  int64_t WriteLabelPartially(const ArcRange& range, int64_t predecessor) {
    if (range.IsEmpty() || !range.IsReached()) return -1;
    const double cutoff = facilities_[range.facility].cutoff;
    if (range.from_cost >= cutoff) return -1;
    double to = range.to;
    bool reaches_end = false;
    if (range.to_cost > cutoff) {
      to = forward_ ? FindReachableFractionUp(range, cutoff) : FindReachableFractionDown(range, cutoff);
    } else {
      reaches_end = PassesFarJunction(range, cutoff);
    }
    if (to == range.from) return -1;
    ReachedPiece piece{.step = {.turn = range.turn,
                                .edge = Edge(graph_, range.arc),
                                .from = std::min(range.from, to),
                                .to = std::max(range.from, to)},
                       .predecessor = predecessor,
                       .reaches_end = reaches_end,
                       .facility = static_cast<uint32_t>(facilities_[range.facility].facility_id)};
    if (predecessor >= 0) {
      piece.step.turn = {};  // a stretch carried on along its own edge
    } else if (range.predecessor != kNoIndex || range.from_previous_stretch) {
      piece.predecessor = ReachedPiece::kFromJunction;
      const Edge edge(graph_, range.arc);
      piece.start_junction = forward_ ? edge.FromJunction() : edge.ToJunction();
      piece.start_totals.push_back(range.from_cost);
      if (accumulated_) {
        TotalsAlong(range.totals, range.arc, range.from, range.from, range.from_cost, scratch_);
        piece.start_totals.insert(piece.start_totals.end(), scratch_.begin(), scratch_.end());
      }
      // Carried on past a facility's place from a stretch that a cheaper arrival was given, it starts at that place
      // with the cost it has there, and goes on from no piece that reaches the junction.
      if (range.from == (forward_ ? 0.0 : 1.0)) {
        unlinked_.push_back({pieces_->size(), range.predecessor, range.predecessor_cost});
      } else {
        piece.step.turn = {};
      }
    }
    pieces_->push_back(std::move(piece));
    const auto index = static_cast<int64_t>(pieces_->size() - 1);
    if (reaches_end) piece_reaching_end_[range.arc] = {index, range.to_cost};
    return index;
  }

  /// Links each piece that leaves a junction to the piece of the same facility that reached it, where there is one
  /// and it is the one that the search went on from: another label of the same arc, which reached the junction later
  /// in the middle of another turn, may have gone on where the piece's could not.
  void LinkPieces() {
    for (const UnlinkedPiece& unlinked : unlinked_) {
      ReachedPiece& piece = (*pieces_)[unlinked.index];
      const auto found = piece_reaching_end_.find(unlinked.predecessor);
      if (found == piece_reaching_end_.end() || (*pieces_)[found->second.index].facility != piece.facility ||
          !SameCost(found->second.end_cost, unlinked.predecessor_cost)) {
        piece.step.turn = {};  // its totals hold the turn, and no row is there to turn from
        continue;
      }
      piece.predecessor = found->second.index;
      piece.start_totals.clear();
      piece.start_junction = {};
    }
  }

  /// Whether two costs of one place differ only by rounding, as those of a range carried on in stretches may.
  static bool SameCost(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); }

  /// How far `range` gets up its arc, toward its end at fraction 1, before its cost exceeds `cutoff`.
  double FindReachableFractionUp(const ArcRange& range, double cutoff) const {
    assert(range.to >= range.from);
    return FindReachableFraction(range, cutoff);
  }
  /// How far `range` gets down its arc, toward its start at fraction 0, before its cost exceeds `cutoff`.
  double FindReachableFractionDown(const ArcRange& range, double cutoff) const {
    assert(range.to <= range.from);
    return FindReachableFraction(range, cutoff);
  }

  /// The part in question is halved until the cost meets the budget or the bounds stop moving. An evaluation that
  /// fails counts as within it. Where the bounds meet at a step of the cost, as at a cost added at a point that
  /// carries it past the budget, the near bound is the end: the far one lies past the step.
  double FindReachableFraction(const ArcRange& range, double cutoff) const {
    const double start = range.from, stop = range.to;
    const double budget = cutoff - range.from_cost;
    double near = start, far = stop;
    for (;;) {
      const double mid = (near + far) / 2;
      if (mid == near || mid == far) return near;
      const double cost = EdgeCost(range.arc, start, mid, range.from_cost).value_or(-1.0);
      if (cost == budget) return mid;
      (cost > budget ? far : near) = mid;
    }
  }

  /// Whether `range` runs to the end of its arc and passes the junction there within the cutoff.
  bool PassesFarJunction(const ArcRange& range, double cutoff) const {
    if (range.to != (forward_ ? 1.0 : 0.0)) return false;
    const Edge edge(graph_, range.arc);
    const Junction junction = forward_ ? edge.ToJunction() : edge.FromJunction();
    if (star_.IsRestricted(junction)) return false;
    const std::optional<double> cost = JunctionCost(junction);
    return cost && range.to_cost + *cost <= cutoff;
  }

  // Line records

  void EmitLineRecord(const ArcRange& range) {
    if (range.IsEmpty()) return;
    if (!settings_.partial_edge_costs) {
      AppendLineRecord(range, range.from, range.to, range.from_cost, range.to_cost);
      return;
    }
    // One record per stretch whose cost grows evenly; a cost added at a point is a step between two records, and one
    // at the range's start is paid on entering it.
    const Edge edge(graph_, range.arc);
    std::vector<Stretch> stretches = star_.EvenStretches(edge, settings_.impedance_id);
    if (stretches.empty()) stretches.push_back({0, 1});
    if (!forward_) std::ranges::reverse(stretches);
    const double low = std::min(range.from, range.to), high = std::max(range.from, range.to);
    double cost = range.from_cost;
    for (const Stretch& even : stretches) {
      if (even.from == even.to) {
        const bool inside = even.from == range.from || (even.from > low && even.from < high);
        if (inside) cost += star_.Value(edge, settings_.impedance_id, even.from, even.to);
        continue;
      }
      const double a = std::max(even.from, low), b = std::min(even.to, high);
      if (a >= b) continue;
      // Priced by its middle half, which holds no cost added at either end.
      const double quarter = (b - a) / 4;
      const std::optional<double> half = EdgeCost(range.arc, a + quarter, b - quarter, cost);
      const double piece = half ? 2 * *half : 0;
      AppendLineRecord(range, forward_ ? a : b, forward_ ? b : a, cost, cost + piece);
      cost += piece;
    }
  }

  void AppendLineRecord(const ArcRange& range, double from, double to, double from_cost, double to_cost) {
    const Edge edge(graph_, range.arc);
    const Junction tail = edge.FromJunction(), head = edge.ToJunction();
    const auto x = [&](double p) { return (1 - p) * tail.X() + p * head.X(); };
    const auto y = [&](double p) { return (1 - p) * tail.Y() + p * head.Y(); };
    ServiceAreaLineRecord record{.from_source_position = edge.PositionAt(from),
                                 .to_source_position = edge.PositionAt(to),
                                 .from_cost = from_cost,
                                 .to_cost = to_cost,
                                 .from_x = x(from),
                                 .from_y = y(from),
                                 .to_x = x(to),
                                 .to_y = y(to),
                                 .hierarchy_rank = range.rank,
                                 .facility_id = static_cast<uint32_t>(facilities_[range.facility].facility_id),
                                 .source_oid = static_cast<uint32_t>(GetOIDAsLong(edge.ObjectId())),
                                 .source_id = static_cast<uint32_t>(edge.SourceId()),
                                 .sequence = range.sequence};
    if (settings_.length_id >= 0) record.length = std::abs(to - from) * star_.Value(edge, settings_.length_id);
    lines_->push_back(record);
    if (accumulated_) {
      for (const double end : {from, to}) {
        TotalsAlong(range.totals, range.arc, range.from, end, range.from_cost, scratch_);
        line_totals_->insert(line_totals_->end(), scratch_.begin(), scratch_.end());
      }
    }
  }

  // Progress

  /// Steps the progressor as the costs settled pass fixed shares of the largest cutoff: the area searched grows
  /// with the square of the cost.
  void AdvanceProgress(double cost) {
    if (!progressor_ || progress_steps_ <= 0 || step_ > progress_steps_) return;
    while (step_ <= progress_steps_ && cost >= ProgressThreshold()) {
      progressor_->Step();
      ++step_;
    }
  }

  double ProgressThreshold() const {
    return settings_.largest_cutoff * std::sqrt(10.0 * step_ / (7.0 * progress_steps_));
  }

  void FinishProgress() {
    if (!progressor_) return;
    for (; step_ <= progress_steps_; ++step_) progressor_->Step();
  }

  ForwardStar& star_;
  const Graph& graph_;
  TrackCancel* track_cancel_;
  Ref<StepProgressor> progressor_;
  int32_t progress_steps_;
  int32_t step_ = 1;

  std::span<const FacilityLocationRecord> facilities_;
  NetworkSearchSettings settings_;
  std::vector<ServiceAreaLineRecord>* lines_ = nullptr;
  std::vector<double>* line_totals_ = nullptr;
  NetworkSearchOutcome outcome_;
  bool ran_ = false;
  bool forward_ = true;
  bool timed_ = false;
  double days_per_unit_ = -1;
  std::vector<int32_t> timed_junction_restrictions_;
  std::vector<int32_t> timed_edge_restrictions_;
  std::vector<int32_t> timed_turn_restrictions_;
  int32_t top_rank_ = kAnyRank;
  uint32_t sequence_ = 0;

  LabelHeap heap_;
  Adjacencies adjacencies_;
  /// The accumulated attributes at the starts of labels and ranges, `accumulated_` values each; the first are zeros.
  size_t accumulated_ = 0;
  std::vector<double> totals_;
  std::vector<double> scratch_;
  /// By arc: a label was made, the arc's range is recorded (or needs none), a label entered it at its start.
  std::vector<bool> labelled_;
  std::vector<bool> reached_;
  std::vector<bool> settled_;
  /// Arcs entered at their start in the middle of a turn feature, with the arc where it began.
  std::unordered_set<uint64_t> settled_turns_;
  std::vector<bool> expanded_;
  std::vector<bool> holds_facility_;  ///< By edge.
  std::unordered_map<Arc, ReachedEnd> reached_ends_;
  std::vector<ArcRange> reached_ranges_;
  std::vector<ReachedPiece>* pieces_ = nullptr;
  /// By arc: the piece that runs to its end, and the cost there.
  struct PieceEnd {
    int64_t index;
    double end_cost;
  };
  std::unordered_map<Arc, PieceEnd> piece_reaching_end_;
  /// A piece that leaves a junction, with the arc of the label that reached it and that label's end cost.
  struct UnlinkedPiece {
    size_t index;
    Arc predecessor;
    double predecessor_cost;
  };
  std::vector<UnlinkedPiece> unlinked_;
  std::unordered_map<EdgeIndex, FacilityEdge> facility_edges_;
};

FacilityLocationRecord FacilityLocationOf(const LocationRecord& record, uint32_t index, double cutoff) {
  return {.facility_id = static_cast<int32_t>(index),
          .element_type = record.element_type,
          .element_id = record.element_id,
          .position = record.position,
          .may_leave_along = record.along,
          .may_leave_against = record.against,
          .cutoff = cutoff,
          .start_cost = record.added_cost};
}

ServiceAreaNetworkSearch::ServiceAreaNetworkSearch(ForwardStar& star, TrackCancel* track_cancel, int32_t progress_steps)
    : impl_(std::make_unique<Impl>(star, track_cancel, progress_steps)) {}

ServiceAreaNetworkSearch::~ServiceAreaNetworkSearch() = default;

NetworkSearchOutcome ServiceAreaNetworkSearch::Run(std::span<const FacilityLocationRecord> facilities,
                                                   const NetworkSearchSettings& settings,
                                                   std::vector<ServiceAreaLineRecord>& lines,
                                                   std::vector<double>* totals) {
  return impl_->Run(facilities, settings, lines, totals, nullptr);
}

NetworkSearchOutcome ServiceAreaNetworkSearch::Run(std::span<const FacilityLocationRecord> facilities,
                                                   const NetworkSearchSettings& settings,
                                                   std::vector<ServiceAreaLineRecord>& lines,
                                                   std::vector<double>* totals, std::vector<ReachedPiece>& pieces) {
  return impl_->Run(facilities, settings, lines, totals, &pieces);
}

}  // namespace kovu::sa
