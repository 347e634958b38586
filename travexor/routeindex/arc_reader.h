#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engines/search/prefetch.h"
#include "travexor/routeindex/barrier_view.h"

namespace kovu::RouteIndex {

/// One bit per index edge: whether a search may hold an entry of label 0 there. Marks are never taken back, so a clear
/// bit is certain and a set one only says where to look. A search marks a few thousand edges of the hundreds of
/// thousands, so clearing sets back only the words that it marked.
class EdgeMarks {
 public:
  explicit EdgeMarks(uint64_t edges) : words_((edges + 63) / 64, 0) {}
  void Clear() {
    for (const uint32_t word : marked_words_) words_[word] = 0;
    marked_words_.clear();
  }
  void Mark(uint32_t edge) {
    if (edge / 64 >= words_.size()) return;
    uint64_t& word = words_[edge / 64];
    if (word == 0) marked_words_.push_back(edge / 64);
    word |= uint64_t{1} << (edge % 64);
  }
  bool Has(uint32_t edge) const { return edge / 64 < words_.size() && (words_[edge / 64] >> (edge % 64) & 1) != 0; }

 private:
  std::vector<uint64_t> words_;
  std::vector<uint32_t> marked_words_;  ///< Each word that is not 0, once.
};

/// How a reader finds what it kept of an edge: in a table that grows with use, so that a fresh reader costs nothing
/// however large the index is, or in an array over all edges, which a reader that serves a whole matrix fills anyway.
/// The first keeps the arcs that it hands out a second time; the second keeps them the first time, since a matrix
/// reads nearly every edge that it reads once again.
enum class ArcKeeping { kGrowsWithUse, kOverAllEdges };

/// The least impedance of a search's entries of label 0 on one edge: of its seed entry, which is the full cost, and of
/// its reached entry, which leaves out the edge's own cost; kImpassable where there is none.
struct LabelZeroCosts {
  double seed = kImpassable;
  double reached = kImpassable;
};

/// Which edges' arcs a reader was asked for in which direction, and where the kept ones lie in its list: packed four
/// bytes to an edge and direction, in a table that grows with use or in an array over all edges.
class KeptArcRanges {
 public:
  struct Range {
    uint32_t begin = 0;
    uint32_t count = 0;
  };
  /// No arc names an edge past 2^28, so none past it is kept.
  KeptArcRanges(uint64_t edges, ArcKeeping keeping) : edges_(std::min<uint64_t>(edges, uint64_t{1} << 28)) {
    if (keeping == ArcKeeping::kOverAllEdges) {
      packed_.assign(2 * edges_, kNeverAsked);
    } else {
      Resize(kFirstSlots);
    }
  }
  bool Covers(uint32_t edge) const { return edge < edges_; }
  /// Whether the arcs of a covered edge in one direction are kept, and where.
  bool Find(uint32_t edge, bool forward, Range& range) const {
    if (!packed_.empty()) return Unpack(packed_[PackedAt(edge, forward)], range);
    return Unpack(SlotOf(KeyOf(edge, forward)).packed, range);
  }
  /// Asks for where Find looks for a covered edge's range.
  void Prefetch(uint32_t edge, bool forward) const {
    if (!packed_.empty()) {
      rz::prefetch(&packed_[PackedAt(edge, forward)]);
    } else {
      rz::prefetch(&slots_[HomeOf(KeyOf(edge, forward))]);
    }
  }
  /// Whether they were asked for before; from now on they were.
  bool AskedBefore(uint32_t edge, bool forward) {
    uint32_t& packed = !packed_.empty() ? packed_[PackedAt(edge, forward)] : Add(KeyOf(edge, forward));
    if (packed != kNeverAsked) return true;
    packed = kAskedOnce;
    return false;
  }
  void Keep(uint32_t edge, bool forward, Range range) {
    uint32_t& packed = !packed_.empty() ? packed_[PackedAt(edge, forward)] : Add(KeyOf(edge, forward));
    packed = Pack(range);
  }

 private:
  // Packed, a range is its begin in the upper 22 bits and its count in the lower 10, plus kFirstKept; a count of
  // kLongRange says that the upper bits index the long ranges instead.
  static constexpr uint32_t kNeverAsked = 0;
  static constexpr uint32_t kAskedOnce = 1;
  static constexpr uint32_t kFirstKept = 2;
  static constexpr uint32_t kCountBits = 10;
  static constexpr uint32_t kLongRange = (1u << kCountBits) - 1;
  static constexpr uint32_t kPackedBegins = (1u << (32 - kCountBits)) - 1;

  /// A slot of the table that grows with use holds the key beside its packed range, so that finding an edge's arcs
  /// reads one slot where a map's look-up read its control bytes and then its element, one miss after the other.
  struct Slot {
    uint32_t key = kNoKey;
    uint32_t packed = kNeverAsked;
  };
  static constexpr uint32_t kNoKey = ~uint32_t{0};
  static constexpr size_t kFirstSlots = 256;

  static uint32_t KeyOf(uint32_t edge, bool forward) { return edge << 1 | (forward ? 1u : 0u); }
  /// Each direction has its half, so that a search reads only its own.
  size_t PackedAt(uint32_t edge, bool forward) const { return forward ? edge : edges_ + edge; }
  uint32_t HomeOf(uint32_t key) const { return (key * 0x9E3779B1u) >> (32 - bits_); }
  /// The slot of `key`, or the free one where it would go.
  const Slot& SlotOf(uint32_t key) const {
    const uint32_t mask = (1u << bits_) - 1;
    for (uint32_t at = HomeOf(key);; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.key == key || slot.key == kNoKey) return slot;
    }
  }
  /// The packed range of `key`, added as never asked where the table does not hold it.
  uint32_t& Add(uint32_t key) {
    Slot* slot = &const_cast<Slot&>(SlotOf(key));
    if (slot->key == key) return slot->packed;
    // Filled to three quarters at most, so that a probe mostly stays within its slot's line.
    if (4 * (held_ + 1) > 3 * slots_.size()) {
      Resize(2 * slots_.size());
      slot = &const_cast<Slot&>(SlotOf(key));
    }
    ++held_;
    slot->key = key;
    return slot->packed;
  }
  /// To a power of two of slots, each key moved to its slot there.
  void Resize(size_t count) {
    std::vector<Slot> held(count);
    held.swap(slots_);
    bits_ = static_cast<uint32_t>(std::countr_zero(count));
    for (const Slot& slot : held) {
      if (slot.key != kNoKey) const_cast<Slot&>(SlotOf(slot.key)) = slot;
    }
  }
  uint32_t Pack(Range range) {
    if (range.count < kLongRange && range.begin < kPackedBegins) {
      return (range.begin << kCountBits | range.count) + kFirstKept;
    }
    long_ranges_.push_back(range);
    return (static_cast<uint32_t>(long_ranges_.size() - 1) << kCountBits | kLongRange) + kFirstKept;
  }
  bool Unpack(uint32_t packed, Range& range) const {
    if (packed < kFirstKept) return false;
    packed -= kFirstKept;
    const uint32_t count = packed & kLongRange;
    range = count == kLongRange ? long_ranges_[packed >> kCountBits] : Range{packed >> kCountBits, count};
    return true;
  }

  uint64_t edges_;
  std::vector<Slot> slots_;  ///< Of the table that grows with use.
  size_t held_ = 0;
  uint32_t bits_ = 0;               ///< Of the number of slots, a power of two.
  std::vector<uint32_t> packed_;    ///< Over all edges, when so kept.
  std::vector<Range> long_ranges_;  ///< Of the packed ones that do not fit.
};

/// One arc of the hierarchy as a search steps over it: the edge it reaches and what the step costs for each weight.
struct IndexArc {
  std::array<double, 3> cost{kImpassable, kImpassable, kImpassable};
  uint32_t neighbour = kNone;
  uint8_t neighbourLabel = 0;
  uint8_t transitionLabel = kNeutralLabel;
};

/// The arcs of an index edge for the weights of one search, read straight from the mapped arrays: the columns of codes
/// and labels that the search needs are found once, and each arc is read without building a record. It hands out the
/// same arcs, in the same order and with the same costs, as `GetAdjacencyRecords` for a request without its flags
/// for impassable elements, and checks what it reads as the accessors do. Where barriers changed costs, every arc
/// goes through the view instead. An edge's upward arcs that it hands out a second time are kept as they were read,
/// so that the searches of one solve decode the top of the hierarchy once; a reader serves one thread.
class IndexArcReader {
 public:
  /// At most three weights, the first leading.
  IndexArcReader(const RouteIndexBarrierView& view, std::span<const uint32_t> weights,
                 ArcKeeping keeping = ArcKeeping::kGrowsWithUse);

  /// Calls `visit(arc)` for every arc of `edge` in `storage` (0 up, 1 down) that leaves it (`forward`) or arrives
  /// there, has a passable neighbour and via element, and with `labelled_only` a labelled neighbour and a plain via.
  template <class Visit>
  void ForEachArc(uint32_t edge, uint64_t storage, bool forward, bool labelled_only, Visit visit);

  /// Whether a search that settles an entry of label 0 on `edge` at `key` may leave it, since a step down from a
  /// higher edge reaches `edge` for less. `label_zero` marks where the search may hold an entry of label 0, and
  /// `full_cost(neighbour)` answers the `LabelZeroCosts` of that entry, to whose reached cost the reader adds the
  /// neighbour's edge cost from what it kept. Only plain steps of label 0 count, so the entry that they would make has
  /// the same label and identity; what barriers changed never stalls.
  template <class FullCost>
  bool IsStalled(uint32_t edge, bool forward, double key, const EdgeMarks& label_zero, FullCost full_cost) const;

  /// Asks for the start of an edge's upward arcs, kept or raw, which a search that is about to settle an entry there
  /// reads first. Checks nothing that the reading does not check again.
  void PrefetchArcs(uint32_t edge, bool forward) const;
  /// Asks for where PrefetchArcs looks for the kept range of an edge's upward arcs, for an entry there that may be the
  /// next but one to settle: PrefetchArcs then finds the range without waiting for it, and asks for the arcs sooner.
  void PrefetchKeptRange(uint32_t edge, bool forward) const {
    if (decoded_.Covers(edge)) decoded_.Prefetch(edge, forward);
  }
  /// Asks for the kept steps that a stall check of an entry on `edge` reads, where they are kept.
  void PrefetchWitnesses(uint32_t edge, bool forward) const;

  /// The upward arcs of an edge in one direction as the reader kept them, for a search that steps over them itself:
  /// the same arcs, in the same order and with the same costs, as ForEachArc hands out.
  class KeptArcs;
  /// Whether the reader keeps the upward arcs of `edge` in that direction, and which.
  bool FindKept(uint32_t edge, bool forward, KeptArcs& kept) const;
  /// The upward arcs of `edge` in one direction in the form that the reader keeps, for a search of one weight that
  /// steps over them itself: what the reader kept, or else read from the files, into a list of its own the first time
  /// they are asked for and kept the second, as ForEachArc keeps them; the same arcs, in the same order and with the
  /// same costs, valid until the next read. False where they cannot be held so (barriers changed costs, the reader has
  /// more than one weight, an arc's labels do not fit), and the caller steps over them with ForEachArc.
  bool UpwardArcs(uint32_t edge, bool forward, KeptArcs& arcs);

  uint8_t EdgeLabel(uint32_t edge) const;
  /// The whole edge's cost for weight k of the search, as the view gives it.
  double EdgeCost(uint32_t edge, size_t k = 0) const;
  /// Asks for the code that EdgeCost will read for the leading weight.
  void PrefetchEdgeCost(uint32_t edge) const;

 private:
  /// The cost codes of one kind for one weight, in place; a constant where the weight does not vary.
  struct CodeColumn {
    const std::byte* codes = nullptr;
    uint32_t constant = 0;
    uint32_t operator[](uint64_t id) const { return codes ? ReadUnaligned<uint32_t>(codes + 4 * id) : constant; }
  };
  struct RawList {
    const std::byte* begin;
    const std::byte* end;
  };
  /// The leading weight's codes that the arcs from the files read, each found without a branch: those of the via
  /// element by the two bits that an arc holds for its kind (1 is a flagged shortcut), and those of the neighbour. A
  /// constant column is read as an array of one code that every id finds. Points into itself, so it is never copied.
  struct LeadingCodes {
    struct Column {
      const std::byte* codes;
      uint64_t mask;  ///< Of the offset of an id's code: all ones, or 0 for a constant.
      const std::byte* At(uint64_t id) const { return codes + (4 * id & mask); }
      uint32_t operator[](uint64_t id) const { return ReadUnaligned<uint32_t>(At(id)); }
    };
    explicit LeadingCodes(const IndexArcReader& reader);
    LeadingCodes(const LeadingCodes&) = delete;
    LeadingCodes& operator=(const LeadingCodes&) = delete;

    std::array<uint32_t, kKindCount> constants;
    std::array<Column, 4> via;
    std::array<uint64_t, 4> via_counts;
    Column neighbours;
  };

  /// Every cost of the index is a float, so an arc keeps its costs as floats. Its labels take the four bits above the
  /// neighbour's 28: the neighbour's label, below 4, and the transition's, neutral, 0 or 1.
  struct DecodedArc {
    /// Left unset, so that a list widened for the arcs about to be written is not cleared first.
    DecodedArc() {}
    DecodedArc(uint32_t neighbour_and_labels, float cost) : neighbour_and_labels(neighbour_and_labels), cost(cost) {}
    uint32_t neighbour_and_labels;
    float cost;
  };
  static constexpr uint32_t kNeighbourBits = 28;
  static constexpr uint32_t kNeighbourMask = (1u << kNeighbourBits) - 1;
  static constexpr std::array<uint8_t, 4> kKeptTransitions{kNeutralLabel, 0, 1, kNeutralLabel};
  /// The four bits of an arc's labels, or kNone for labels that they do not hold; an edge with such an arc is read
  /// from the file each time.
  static uint32_t LabelBits(uint8_t neighbour, uint8_t transition) {
    if (neighbour >= 4) return kNone;
    const uint32_t kept = transition == kNeutralLabel ? 0 : transition == 0 ? 1 : transition == 1 ? 2 : kNone;
    return kept == kNone ? kNone : kept << 2 | neighbour;
  }
  /// About 50 MB of arcs for one weight; edges beyond are read from the file each time.
  static constexpr size_t kMostDecodedArcs = size_t{1} << 22;
  /// Past this many kept arcs, room for the most that may be kept is set aside at once.
  static constexpr size_t kKeptBeforeRoom = size_t{1} << 13;
  void MakeRoomToKeep();

  /// A plain step down onto an edge, from a neighbour where a witness may be held, with the neighbour's own cost.
  struct Witness {
    uint32_t neighbour;
    float cost;
    float neighbour_cost;
  };
  /// The full cost of the witness on `neighbour`, from what `full_cost` answers of it.
  template <class FullCost, class NeighbourCost>
  static double WitnessCost(FullCost& full_cost, uint32_t neighbour, NeighbourCost neighbour_cost);
  /// The steps that could stall an entry on `edge`, kept from the second time they are asked for; a null span while
  /// they are read from the file, as they are when an arc refers to an element that is not there.
  std::span<const Witness> WitnessesOf(uint32_t edge, bool forward) const;

  /// What reading an arc checks it against and reads its neighbour's label from, held apart from the members.
  struct ArcBounds {
    uint64_t edge_count;
    const std::byte* labels;
    uint64_t label_stride;
    uint64_t label_count;
    /// A neighbour below both counts and a via element below its own pass every check that an arc's reading makes.
    uint64_t neighbour_bound;
  };
  ArcBounds Bounds() const {
    const uint64_t label_count = has_label_level_ ? label_count_ : 0;
    return {counts_[kEdge], edge_labels_, label_stride_, label_count, std::min<uint64_t>(counts_[kEdge], label_count)};
  }
  /// ForEachArc, from the mapped arrays.
  template <class Visit>
  void DecodeArcs(uint32_t edge, uint64_t storage, bool forward, bool labelled_only, Visit visit);
  /// ForEachArc, through the view, where barriers changed costs. Inlined, as all of ForEachArc's steps are, so that
  /// each arc pays for no call.
  template <class Visit>
  [[gnu::always_inline]] inline void ViewArcs(uint32_t edge, uint64_t storage, bool forward, bool labelled_only,
                                              Visit& visit);
  /// ForEachArc, over the arcs kept at `range`.
  template <class Visit>
  [[gnu::always_inline]] inline void VisitKeptArcs(KeptArcRanges::Range range, Visit& visit) const;
  /// ForEachArc, from the mapped arrays, keeping the arcs as they are read where their labels fit.
  template <class Visit>
  [[gnu::always_inline]] inline void DecodeAndKeepArcs(uint32_t edge, uint64_t storage, bool forward, Visit& visit);
  RawList RawArcs(uint32_t edge, uint64_t storage) const;
  /// The raw arcs in `direction`, in file order, in going_.
  std::span<const uint64_t> Going(RawList raw, uint32_t direction);
  /// Asks for the codes that the arcs will read, so that their cache misses overlap.
  void Prefetch(std::span<const uint64_t> arcs, const LeadingCodes& codes) const;
  /// Appends the raw arcs `going` to `out` in the kept form, for the leading weight alone, checked as DecodeArcs checks
  /// them; false where an arc's labels do not fit.
  bool DecodeKept(std::span<const uint64_t> going, const LeadingCodes& codes, std::vector<DecodedArc>& out) const;
  /// The cost of a via element's code for weight k in one direction: its path weight when it refers to one.
  double ViaCost(uint32_t code, size_t k, int direction) const;
  void CheckElement(uint32_t kind, uint64_t id) const {
    Require(id < counts_[kind], "get_element_weight invalid element_id");
  }

  const RouteIndexBarrierView& view_;
  const RouteIndexFiles& index_;
  bool through_view_;
  size_t weight_count_;
  AdjacencyRequest request_;
  std::array<uint64_t, kKindCount> counts_{};
  std::array<std::array<CodeColumn, 3>, kKindCount> columns_{};
  /// The direction-0 and direction-1 costs that label-referenced codes of one weight point at.
  struct PathWeights {
    const std::byte* pairs = nullptr;
    uint64_t count = 0;
    bool exists = false;
  };
  std::array<PathWeights, 3> path_weights_{};
  const std::byte* edge_labels_ = nullptr;
  uint64_t label_stride_ = 0;
  uint64_t label_count_ = 0;
  bool has_label_level_ = false;
  std::vector<AdjacencyRecord> records_;
  mutable std::vector<uint64_t> witnesses_;  ///< Raw arcs, of the latest stall check.
  std::vector<uint64_t> going_;              ///< Raw arcs of the latest read from the files that go its way.
  /// The upward arcs that searches read again and again, by edge and direction: every search of a matrix passes the
  /// edges near the top of the hierarchy, and so do most routes.
  KeptArcRanges decoded_;
  bool keeps_at_first_ask_;
  std::vector<DecodedArc> decoded_arcs_;
  std::vector<float> decoded_costs_;   ///< Of weights 1 and 2, beside each decoded arc.
  std::vector<DecodedArc> read_arcs_;  ///< The latest upward arcs that UpwardArcs read from the files and did not keep.
  mutable KeptArcRanges witness_ranges_;
  mutable std::vector<Witness> witness_list_;
};

/// The upward arcs of an edge in one direction as a reader kept them.
class IndexArcReader::KeptArcs {
 public:
  size_t size() const { return arcs_.size(); }
  uint32_t Neighbour(size_t i) const { return arcs_[i].neighbour_and_labels & kNeighbourMask; }
  /// Whether the arc has the neighbour label 0 and the neutral transition label.
  bool Plain(size_t i) const { return LabelBits(i) == 0; }
  /// Both labels of the arc in four bits, which NeighbourLabelOf and TransitionLabelOf read.
  uint32_t LabelBits(size_t i) const { return arcs_[i].neighbour_and_labels >> kNeighbourBits; }
  static uint8_t NeighbourLabelOf(uint32_t bits) { return static_cast<uint8_t>(bits & 3); }
  static uint8_t TransitionLabelOf(uint32_t bits) { return kKeptTransitions[bits >> 2]; }
  uint8_t NeighbourLabel(size_t i) const {
    return static_cast<uint8_t>(arcs_[i].neighbour_and_labels >> kNeighbourBits & 3);
  }
  uint8_t TransitionLabel(size_t i) const {
    return kKeptTransitions[arcs_[i].neighbour_and_labels >> (kNeighbourBits + 2)];
  }
  double Cost(size_t i) const { return arcs_[i].cost; }
  /// For weight k of the search, from 1.
  double FurtherCost(size_t i, size_t k) const { return further_costs_[further_count_ * i + k - 1]; }

 private:
  friend class IndexArcReader;
  std::span<const DecodedArc> arcs_;
  const float* further_costs_ = nullptr;
  size_t further_count_ = 0;
};

inline bool IndexArcReader::FindKept(uint32_t edge, bool forward, KeptArcs& kept) const {
  KeptArcRanges::Range range;
  if (through_view_ || !decoded_.Covers(edge) || !decoded_.Find(edge, forward, range)) return false;
  kept.arcs_ = std::span(decoded_arcs_).subspan(range.begin, range.count);
  kept.further_count_ = weight_count_ - 1;
  kept.further_costs_ = decoded_costs_.data() + kept.further_count_ * range.begin;
  return true;
}

namespace arc_reading {
inline constexpr uint32_t kLeaves = 1;
inline constexpr uint32_t kArrives = 2;
}  // namespace arc_reading

template <class Visit>
void IndexArcReader::ForEachArc(uint32_t edge, uint64_t storage, bool forward, bool labelled_only, Visit visit) {
  if (through_view_) {
    ViewArcs(edge, storage, forward, labelled_only, visit);
    return;
  }
  if (storage != 0 || labelled_only || edge >= counts_[kEdge]) {
    DecodeArcs(edge, storage, forward, labelled_only, visit);
    return;
  }
  // The upward arcs of an edge that this reader has read before: the second time they are kept as read.
  if (!decoded_.Covers(edge)) {
    DecodeArcs(edge, storage, forward, labelled_only, visit);
    return;
  }
  if (KeptArcRanges::Range range; decoded_.Find(edge, forward, range)) {
    VisitKeptArcs(range, visit);
    return;
  }
  if ((!keeps_at_first_ask_ && !decoded_.AskedBefore(edge, forward)) || decoded_arcs_.size() >= kMostDecodedArcs) {
    DecodeArcs(edge, storage, forward, labelled_only, visit);
    return;
  }
  DecodeAndKeepArcs(edge, storage, forward, visit);
}

template <class Visit>
void IndexArcReader::ViewArcs(uint32_t edge, uint64_t storage, bool forward, bool labelled_only, Visit& visit) {
  request_.storage = storage;
  request_.direction = forward ? arc_reading::kLeaves : arc_reading::kArrives;
  request_.labelledOnly = labelled_only ? 1 : 0;
  view_.GetAdjacencies(edge, request_, records_);
  IndexArc arc;
  for (const AdjacencyRecord& record : records_) {
    arc.cost = record.cost;
    arc.neighbour = record.neighbour;
    arc.neighbourLabel = record.neighbourLabel;
    arc.transitionLabel = record.transitionLabel;
    visit(static_cast<const IndexArc&>(arc));
  }
}

template <class Visit>
void IndexArcReader::VisitKeptArcs(KeptArcRanges::Range range, Visit& visit) const {
  // Held apart from the members, which `visit` might change for all the compiler knows, so that they are not read
  // again for every arc.
  const DecodedArc* const kept = decoded_arcs_.data();
  const float* const more_costs = decoded_costs_.data();
  const size_t weights = weight_count_;
  for (uint32_t i = range.begin, end = range.begin + range.count; i < end; ++i) {
    const DecodedArc decoded = kept[i];
    const uint32_t labels = decoded.neighbour_and_labels >> kNeighbourBits;
    IndexArc arc;
    arc.neighbour = decoded.neighbour_and_labels & kNeighbourMask;
    arc.neighbourLabel = static_cast<uint8_t>(labels & 3);
    arc.transitionLabel = kKeptTransitions[labels >> 2];
    arc.cost[0] = decoded.cost;
    for (size_t k = 1; k < weights; ++k) arc.cost[k] = more_costs[(weights - 1) * i + k - 1];
    visit(static_cast<const IndexArc&>(arc));
  }
}

template <class Visit>
void IndexArcReader::DecodeAndKeepArcs(uint32_t edge, uint64_t storage, bool forward, Visit& visit) {
  if (decoded_arcs_.size() >= kKeptBeforeRoom && decoded_arcs_.capacity() < kMostDecodedArcs) MakeRoomToKeep();
  const auto begin = static_cast<uint32_t>(decoded_arcs_.size());
  bool keeps = true;
  // Inlined like the step that it wraps: out of line, each arc paid for a call and for what it spilled.
  DecodeArcs(
      edge, storage, forward, false, [&](const IndexArc& arc) __attribute__((always_inline)) {
        const uint32_t labels = keeps ? LabelBits(arc.neighbourLabel, arc.transitionLabel) : kNone;
        keeps = labels != kNone;
        if (keeps) {
          decoded_arcs_.push_back({arc.neighbour | labels << kNeighbourBits, static_cast<float>(arc.cost[0])});
          for (size_t k = 1; k < weight_count_; ++k) decoded_costs_.push_back(static_cast<float>(arc.cost[k]));
        }
        visit(arc);
      });
  if (!keeps) {
    decoded_arcs_.resize(begin);
    decoded_costs_.resize(size_t{begin} * (weight_count_ - 1));
    return;
  }
  decoded_.Keep(edge, forward, {begin, static_cast<uint32_t>(decoded_arcs_.size()) - begin});
}

template <class Visit>
void IndexArcReader::DecodeArcs(uint32_t edge, uint64_t storage, bool forward, bool labelled_only, Visit visit) {
  const uint32_t direction = forward ? arc_reading::kLeaves : arc_reading::kArrives;
  const RawList raw = RawArcs(edge, storage);
  // What every arc reads is held apart from the members, which `visit` might change for all the compiler knows, so
  // that it is not read again for every arc.
  const LeadingCodes codes(*this);
  const std::span<const uint64_t> going = Going(raw, direction);
  Prefetch(going, codes);
  const auto [edge_count, labels, label_stride, label_count, neighbour_bound] = Bounds();
  const size_t weights = weight_count_;
  IndexArc arc;
  for (const uint64_t entry : going) {
    const auto high = static_cast<uint32_t>(entry >> 32);
    const uint32_t neighbour = (high >> 2) & 0x0FFFFFFFu;
    const uint32_t via_code = high & 3u;
    const auto via = static_cast<uint32_t>(entry);
    if (neighbour >= neighbour_bound || via >= codes.via_counts[via_code]) [[unlikely]] {
      // The checks in the order that reading the arc makes them, so that an arc that is passed over raises nothing.
      Require(neighbour < edge_count, "get_element_weight invalid element_id");
      if (codes.neighbours[neighbour] == kImpassableCode) continue;
      Require(via < codes.via_counts[via_code], "get_element_weight invalid element_id");
      if (codes.via[via_code][via] == kImpassableCode) continue;
      Require(neighbour < label_count, "get_element_label element does not exist");
    }
    if (codes.neighbours[neighbour] == kImpassableCode) continue;
    const uint32_t code = codes.via[via_code][via];
    if (code == kImpassableCode) continue;
    const uint8_t label = ReadUnaligned<uint8_t>(labels + neighbour * label_stride);
    if (labelled_only && (label == 0 || IsLabelReference(code))) continue;
    arc.neighbour = neighbour;
    arc.neighbourLabel = label;
    const uint32_t kind = via_code == 1 ? kShortcut : via_code;
    if (!IsLabelReference(code)) {
      arc.cost[0] = CodeValue(code);
      for (size_t k = 1; k < weights; ++k) arc.cost[k] = ViaCost(columns_[kind][k][via], k, 0);
      arc.transitionLabel = kNeutralLabel;
      visit(static_cast<const IndexArc&>(arc));
      continue;
    }
    for (size_t k = 0; k < weights; ++k) arc.cost[k] = ViaCost(columns_[kind][k][via], k, 1);
    arc.transitionLabel = 1;
    visit(static_cast<const IndexArc&>(arc));
    if (ViaCost(code, 0, 0) == kImpassable) continue;
    for (size_t k = 0; k < weights; ++k) arc.cost[k] = ViaCost(columns_[kind][k][via], k, 0);
    arc.transitionLabel = 0;
    visit(static_cast<const IndexArc&>(arc));
  }
}

template <class FullCost>
bool IndexArcReader::IsStalled(uint32_t edge, bool forward, double key, const EdgeMarks& label_zero,
                               FullCost full_cost) const {
  if (through_view_ || EdgeLabel(edge) != 0) return false;
  if (const std::span<const Witness> witnesses = WitnessesOf(edge, forward); witnesses.data() != nullptr) {
    for (const Witness& witness : witnesses) {
      if (!label_zero.Has(witness.neighbour)) continue;
      const double full = WitnessCost(full_cost, witness.neighbour, [&] { return double{witness.neighbour_cost}; });
      if (full < key && full + witness.cost < key) return true;
    }
    return false;
  }
  // Forward, a step down onto the edge arrives there; backward, it leaves the edge.
  const uint32_t direction = forward ? arc_reading::kArrives : arc_reading::kLeaves;
  const RawList raw = RawArcs(edge, 0);
  // The arcs from edges where the search may hold a witness first, their codes asked for, so that their misses
  // overlap; then each in turn.
  witnesses_.clear();
  for (const std::byte* at = raw.begin; at != raw.end; at += 8) {
    const uint64_t entry = ReadUnaligned<uint64_t>(at);
    const auto high = static_cast<uint32_t>(entry >> 32);
    if ((high >> 30 & direction) == 0 || !label_zero.Has((high >> 2) & 0x0FFFFFFFu)) continue;
    const uint32_t via_code = high & 3u;
    // Prefetching reads nothing, so an id past the end does no harm here; the loop below checks it.
    if (const std::byte* codes = columns_[via_code == 1 ? kShortcut : via_code][0].codes) {
      rz::prefetch(codes + 4 * uint64_t{static_cast<uint32_t>(entry)});
    }
    witnesses_.push_back(entry);
  }
  for (const uint64_t entry : witnesses_) {
    const auto high = static_cast<uint32_t>(entry >> 32);
    const uint32_t neighbour = (high >> 2) & 0x0FFFFFFFu;
    const double full = WitnessCost(full_cost, neighbour, [&] { return EdgeCost(neighbour); });
    if (!(full < key)) continue;
    const uint32_t via_code = high & 3u;
    const uint32_t kind = via_code == 1 ? kShortcut : via_code;
    const auto via = static_cast<uint32_t>(entry);
    CheckElement(kind, via);
    const uint32_t code = columns_[kind][0][via];
    if (code == kImpassableCode || IsLabelReference(code)) continue;
    if (full + CodeValue(code) < key) return true;
  }
  return false;
}

template <class FullCost, class NeighbourCost>
double IndexArcReader::WitnessCost(FullCost& full_cost, uint32_t neighbour, NeighbourCost neighbour_cost) {
  const LabelZeroCosts held = full_cost(neighbour);
  if (held.reached >= kImpassable) return held.seed;
  const double edge = neighbour_cost();
  return std::min(held.seed, edge >= kImpassable ? kImpassable : edge + held.reached);
}

inline double IndexArcReader::EdgeCost(uint32_t edge, size_t k) const {
  if (through_view_) return view_.GetEdgeCost(edge, request_.weightIds[k]);
  CheckElement(kEdge, edge);
  return CodeValue(columns_[kEdge][k][edge]);
}

inline void IndexArcReader::PrefetchEdgeCost(uint32_t edge) const {
  // Prefetching reads nothing, so an edge past the end does no harm; EdgeCost checks it.
  if (const std::byte* codes = columns_[kEdge][0].codes; codes && !through_view_)
    rz::prefetch(codes + 4 * uint64_t{edge});
}

inline uint8_t IndexArcReader::EdgeLabel(uint32_t edge) const {
  Require(has_label_level_ && edge < label_count_, "get_element_label element does not exist");
  return ReadUnaligned<uint8_t>(edge_labels_ + edge * label_stride_);
}

}  // namespace kovu::RouteIndex
