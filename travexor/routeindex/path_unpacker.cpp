#include "travexor/routeindex/path_unpacker.h"

#include <algorithm>
#include <memory>

#include "engines/search/prefetch.h"
#include "travexor/routeindex/single_costs.h"

namespace kovu::RouteIndex {

namespace {

constexpr uint32_t kLeavingBit = 1;
constexpr uint32_t kArrivingBit = 2;
constexpr uint32_t kViaShortcutFlagged = 1;
constexpr uint8_t kEndsWhereItStarts = 0x40;

/// What a search's unpacking keeps at most, about 150 MB: pairs, middles, their candidates, one path's lower edges,
/// steps.
constexpr size_t kMostPairs = size_t{1} << 20;
constexpr size_t kMostMiddles = size_t{1} << 20;
constexpr size_t kMostCandidates = size_t{1} << 21;
constexpr size_t kMostLowerEdges = size_t{1} << 22;
constexpr size_t kMostSteps = size_t{1} << 20;
/// A thread's spare lists hold at most about this many of each item.
constexpr size_t kMostSpareItems = size_t{1} << 16;
/// Past this many items, what a few legs' paths hold, a list gets room for the most that is kept.
constexpr size_t kItemsBeforeRoom = size_t{1} << 12;
/// A pair's middles are read one by one until one fits, which is mostly the first or the second.
constexpr uint32_t kMiddlesAskedAhead = 2;
/// Lists of lower edges up to this many times as long as each other are merged; beyond, the shorter leads a search.
constexpr size_t kMergedLengths = 8;

/// An arc of an adjacency storage as it lies in the file.
struct StoredArc {
  uint32_t via_id;
  uint32_t via_kind;
  uint32_t neighbour;
  uint32_t directions;

  explicit StoredArc(uint64_t entry)
      : via_id(static_cast<uint32_t>(entry)),
        via_kind(static_cast<uint32_t>(entry >> 32) & 3u),
        neighbour(static_cast<uint32_t>(entry >> 34) & 0x0FFFFFFFu),
        directions(static_cast<uint32_t>(entry >> 62)) {
    if (via_kind == kViaShortcutFlagged) via_kind = kShortcut;
  }
};

uint64_t PairKey(uint32_t first, uint32_t second) { return uint64_t{first} << 32 | second; }

template <class Item>
void MakeRoom(std::vector<Item>& list, size_t most) {
  if (list.size() >= kItemsBeforeRoom && list.capacity() < most) list.reserve(most);
}

/// The first lower edge from `from` on whose neighbour is not below `edge`. The next shared edge is mostly near the
/// last one, so the search gallops out from there before it halves.
const LowerEdge* NextFrom(const LowerEdge* from, const LowerEdge* end, uint32_t edge) {
  const auto by_neighbour = [](const LowerEdge& lower, uint32_t edge) { return lower.neighbour < edge; };
  ptrdiff_t step = 1;
  while (step < end - from && from[step - 1].neighbour < edge) {
    from += step;
    step *= 2;
  }
  return std::lower_bound(from, from + std::min(step, end - from), edge, by_neighbour);
}

}  // namespace

LowerEdgeLists::Range LowerEdgeLists::Of(uint32_t edge, uint32_t bit, const RawAdjacencies& raw) {
  const auto [at, added] = ranges_.try_emplace(uint64_t{edge} << 2 | bit);
  if (!added) return at->second;
  const uint64_t count = raw.size();
  const std::byte* const entries = raw.bytes();
  // The list has room beyond what it holds, so that an edge's lower edges are written without a check for each. The
  // file keeps each list in neighbour order, which is checked as it is read.
  if (lowers_.size() < used_ + count) lowers_.resize(std::max<size_t>(used_ + count, 2 * lowers_.size()));
  LowerEdge* const out = lowers_.data() + used_;
  const uint32_t shift = bit == kLeavingBit ? 30 : 31;
  uint32_t kept = 0;
  bool unsorted = false;
  uint32_t last = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const auto high = static_cast<uint32_t>(ReadUnaligned<uint64_t>(entries + 8 * i) >> 32);
    if ((high >> shift & 1) == 0) continue;
    const uint32_t neighbour = (high >> 2) & 0x0FFFFFFFu;
    unsorted = unsorted || neighbour < last;
    last = neighbour;
    out[kept++] = {neighbour, static_cast<uint32_t>(i)};
  }
  if (unsorted) {
    std::stable_sort(out, out + kept, [](const LowerEdge& a, const LowerEdge& b) { return a.neighbour < b.neighbour; });
  }
  at->second = {static_cast<uint32_t>(used_), kept};
  used_ += kept;
  return at->second;
}

void LowerEdgeLists::Clear() {
  ranges_.clear();
  used_ = 0;
}

std::unique_ptr<PathUnpacker::Lists>& PathUnpacker::SpareLists() {
  thread_local std::unique_ptr<Lists> spare;
  return spare;
}

PathUnpacker::PathUnpacker(const RouteIndexBarrierView& view)
    : view_(view), index_(view.index()), lists_(std::move(SpareLists())) {
  if (!lists_) lists_ = std::make_unique<Lists>();
}

PathUnpacker::~PathUnpacker() {
  // Lists that grew over many paths are let go, so that a thread holds no more than a few paths need.
  if (lists_->candidates.capacity() > kMostSpareItems || lists_->middles.capacity() > kMostSpareItems ||
      lists_->pairs.capacity() > kMostSpareItems) {
    return;
  }
  lists_->Clear();
  SpareLists() = std::move(lists_);
}

void PathUnpacker::Lists::Clear() {
  lowers.Clear();
  pairs.clear();
  pair_at.clear();
  unreadable.clear();
  middles.clear();
  candidates.clear();
  shared_of = kNoPair;
  steps.clear();
}

void PathUnpacker::Keep(uint32_t weight) {
  if (weight == weight_ && lists_->pairs.size() <= kMostPairs && lists_->middles.size() <= kMostMiddles &&
      lists_->candidates.size() <= kMostCandidates && lists_->lowers.size() <= kMostLowerEdges &&
      lists_->steps.size() <= kMostSteps) {
    return;
  }
  weight_ = weight;
  lists_->Clear();
  for (uint32_t kind = 0; kind < kKindCount; ++kind) {
    codes_[kind] = view_.BarriersChangedCosts() ? RouteIndexFiles::CodeColumn{} : index_.CodesOf(kind, weight);
  }
}

uint32_t PathUnpacker::CodeOf(uint32_t kind, uint32_t id, uint32_t weight) const {
  // Where barriers changed no cost, the view reads the index's code, with the same checks.
  if (kind >= kKindCount || weight != weight_ || !codes_[kind].valid) return view_.GetElementCode(kind, id, weight);
  const RouteIndexFiles::CodeColumn& column = codes_[kind];
  Require(id < column.count, "get_element_weight invalid element_id");
  return column.codes ? ReadUnaligned<uint32_t>(column.codes + 4 * uint64_t{id}) : column.constant;
}

void PathUnpacker::UnpackPath(uint32_t weight, uint32_t direction, std::vector<PathNode>& path) {
  const bool forward = direction == 1;
  if (path.size() < 2) return;
  Keep(weight);
  // The lower edges of a path's edges are read again for each path: a pair tried before needs none, and lists kept
  // for all paths would be written to ever new memory.
  lists_->lowers.Clear();
  // Pairs not tried before read the lower edges of their nodes, which lie all over the files.
  for (const PathNode& node : path) index_.PrefetchAdjacencyOffsets(node.edge);
  // The path is unpacked from its start: `path` holds what is done, and `ahead` the nodes still to reach, the next
  // last. A middle found goes to the top of `ahead`, so that the pair before it is tried next.
  // Each node ahead notes the half of a middle that made its pair with the node before it, which tells where that
  // pair was found the last time a path went through the middle: the pairs of a path are found one after another,
  // each only once the one before is, and a look-up by key misses the cache for each.
  lists_->ahead.assign(path.rbegin(), path.rend() - 1);
  lists_->ahead_halves.assign(lists_->ahead.size(), kNoHalf);
  path.resize(1);
  while (!lists_->ahead.empty()) {
    PathNode& first = path.back();
    PathNode& second = lists_->ahead.back();
    const uint32_t half = lists_->ahead_halves.back();
    const auto [prefix, target] = PairCosts(path, forward, weight);
    uint32_t pair = half == kNoHalf ? kNone : lists_->middles[half >> 1].halves[half & 1];
    uint32_t found_in = kNone;
    const ShortcutMiddle middle =
        Find(first.edge, second.edge, first.label, second.label, prefix, target, direction, weight, pair, found_in);
    if (half != kNoHalf) lists_->middles[half >> 1].halves[half & 1] = pair;
    if (!middle.found()) {
      path.push_back(second);
      lists_->ahead.pop_back();
      lists_->ahead_halves.pop_back();
      continue;
    }
    if (middle.turnWeight != FLT_MAX) (forward ? second : first).cost -= middle.turnWeight;
    PutMiddleAhead(middle, found_in, SaturatingSum(prefix, forward ? middle.firstCost : middle.secondCost));
    // Damaged shortcut lists can give middles without end.
    view_.CheckPathLength(path.size() + lists_->ahead.size());
  }
}

std::pair<float, float> PathUnpacker::PairCosts(const std::vector<PathNode>& path, bool forward,
                                                uint32_t weight) const {
  const PathNode& first = path.back();
  const PathNode& second = lists_->ahead.back();
  if (forward) {
    float prefix = ToSingle(first.cost);
    if (path.size() != 1) prefix = SaturatingSum(prefix, CodeValue(CodeOf(kEdge, first.edge, weight)));
    return {prefix, ToSingle(second.cost)};
  }
  float prefix = ToSingle(second.cost);
  if (lists_->ahead.size() != 1) prefix = SaturatingSum(prefix, CodeValue(CodeOf(kEdge, second.edge, weight)));
  return {prefix, ToSingle(first.cost)};
}

void PathUnpacker::PutMiddleAhead(const ShortcutMiddle& middle, uint32_t found_in, float cost) {
  // The pair of the middle with the second node is tried once the first half is unpacked; it is asked for now.
  const std::array<uint32_t, 2>& halves = lists_->middles[found_in].halves;
  if (halves[1] != kNone) rz::prefetch(&lists_->pairs[halves[1]]);
  // A middle that no path went through before makes new pairs, which read its lower arcs first.
  if (halves[0] == kNone) index_.PrefetchAdjacencies(middle.middleEdge, 1);
  lists_->ahead_halves.back() = found_in << 1 | 1;
  lists_->ahead.push_back({middle.middleEdge, cost, middle.middleLabel});
  lists_->ahead_halves.push_back(found_in << 1);
}

ShortcutMiddle PathUnpacker::FindShortcutMiddle(uint32_t first, uint32_t second, uint8_t first_label,
                                                uint8_t second_label, float prefix, float target, uint32_t direction,
                                                uint32_t weight) {
  Keep(weight);
  uint32_t pair = kNone;
  uint32_t middle = kNone;
  return Find(first, second, first_label, second_label, prefix, target, direction, weight, pair, middle);
}

ShortcutMiddle PathUnpacker::Find(uint32_t first, uint32_t second, uint8_t first_label, uint8_t second_label,
                                  float prefix, float target, uint32_t direction, uint32_t weight, uint32_t& at,
                                  uint32_t& middle_at) {
  const uint8_t a = first_label;
  const uint8_t b = second_label;
  if (a == kNeutralLabel || b == kNeutralLabel) return {};
  const Mode mode = ModeOf(a, b);
  const uint64_t shared_key = PairKey(first, second) ^ static_cast<uint64_t>(mode) << 62;
  if (at >= lists_->pairs.size() || lists_->pairs[at].key != shared_key) {
    const auto [found, added] = lists_->pair_at.try_emplace(shared_key, static_cast<uint32_t>(lists_->pairs.size()));
    if (added) {
      try {
        MakeRoom(lists_->pairs, kMostPairs);
        lists_->pairs.push_back({shared_key, SharedArcs(first, second, shared_key)});
      } catch (...) {
        lists_->pair_at.erase(found);
        throw;
      }
    }
    at = found->second;
  }
  PairMiddles& pair = lists_->pairs[at].middles;
  // The middles read for an earlier path are tried first; the others are read from the index one by one, as long as
  // none fits, so that a pair is read no further than a path has needed.
  for (uint32_t tried = 0;; ++tried) {
    while (tried == pair.count) {
      if (pair.complete()) return {};
      if (!lists_->unreadable.empty()) {
        if (const auto found = lists_->unreadable.find(at); found != lists_->unreadable.end()) {
          std::rethrow_exception(found->second);
        }
      }
      // The shared arcs of a pair are found again where another pair's were found since.
      if (lists_->shared_of != shared_key) SharedArcs(first, second, shared_key);
      ReadMiddle(at, first, second, mode, weight);
    }
    const Candidate& candidate = lists_->candidates[pair.begin + tried];
    if (!NearlyEqual(SaturatingSum(candidate.sum, prefix), target)) continue;
    const int label = LabelThrough(candidate, a, b, mode == Mode::kBothWays, direction);
    if (label < 0) continue;
    const Middle& middle = lists_->middles[candidate.middle];
    middle_at = candidate.middle;
    return {candidate.first_cost, middle.edge, candidate.second_cost, middle.turn_weight, static_cast<uint8_t>(label)};
  }
}

PathUnpacker::Mode PathUnpacker::ModeOf(uint8_t a, uint8_t b) {
  if (a == 2 && b == 2) return Mode::kLeavesOutZero;
  if ((a == 2 && (b == 0 || b == 4)) || (a == 0 && b == 2) || (a == 3 && b == 2)) return Mode::kLeavesOutNone;
  if ((a == 0 && b == 4) || (a == 3 && b == 0)) return Mode::kBothWays;
  return Mode::kLeavesOutTwo;
}

PathUnpacker::PairMiddles PathUnpacker::SharedArcs(uint32_t first, uint32_t second, uint64_t key) {
  lists_->shared_of = kNoPair;
  // Only an edge below both can be the middle, so the lower edges of the two are intersected first and only the arcs
  // to the edges they share are read further.
  const RawAdjacencies first_raw = index_.get_adjacencies({kEdge, first}, 1);
  const RawAdjacencies second_raw = index_.get_adjacencies({kEdge, second}, 1);
  const LowerEdgeLists::Range first_range = lists_->lowers.Of(first, kLeavingBit, first_raw);
  const LowerEdgeLists::Range second_range = lists_->lowers.Of(second, kArrivingBit, second_raw);
  const std::span<const LowerEdge> first_lower = lists_->lowers.Get(first_range);
  const std::span<const LowerEdge> second_lower = lists_->lowers.Get(second_range);
  lists_->first_shared.clear();
  lists_->second_shared.clear();
  // Both lists run by neighbour. Where they are of about the same length, as for most pairs, they are merged; where
  // one is far longer, as at the top of a path, the shorter leads and the longer is searched.
  const size_t shorter = std::min(first_lower.size(), second_lower.size());
  const size_t longer = std::max(first_lower.size(), second_lower.size());
  if (longer <= kMergedLengths * shorter) {
    MergeShared(first_lower, second_lower, first_raw.bytes(), second_raw.bytes());
  } else {
    SearchShared(first_lower, second_lower, first_raw.bytes(), second_raw.bytes());
  }
  lists_->shared_of = key;
  PairMiddles pair;
  pair.begin = static_cast<uint32_t>(lists_->candidates.size());
  pair.first_shared = static_cast<uint32_t>(lists_->first_shared.size());
  pair.second_shared = static_cast<uint32_t>(lists_->second_shared.size());
  return pair;
}

void PathUnpacker::MergeShared(std::span<const LowerEdge> first_lower, std::span<const LowerEdge> second_lower,
                               const std::byte* first_bytes, const std::byte* second_bytes) {
  const LowerEdge* one = first_lower.data();
  const LowerEdge* two = second_lower.data();
  const LowerEdge* const one_end = one + first_lower.size();
  const LowerEdge* const two_end = two + second_lower.size();
  while (one != one_end && two != two_end) {
    const uint32_t edge = one->neighbour;
    const uint32_t other = two->neighbour;
    if (edge != other) {
      one += edge < other ? 1 : 0;
      two += other < edge ? 1 : 0;
      continue;
    }
    for (; one != one_end && one->neighbour == edge; ++one)
      lists_->first_shared.push_back(ReadUnaligned<uint64_t>(first_bytes + 8 * uint64_t{one->at}));
    for (; two != two_end && two->neighbour == edge; ++two)
      lists_->second_shared.push_back(ReadUnaligned<uint64_t>(second_bytes + 8 * uint64_t{two->at}));
  }
}

void PathUnpacker::SearchShared(std::span<const LowerEdge> first_lower, std::span<const LowerEdge> second_lower,
                                const std::byte* first_bytes, const std::byte* second_bytes) {
  const bool first_leads = first_lower.size() <= second_lower.size();
  const std::span<const LowerEdge> leading = first_leads ? first_lower : second_lower;
  const std::span<const LowerEdge> searched = first_leads ? second_lower : first_lower;
  std::vector<uint64_t>& leading_shared = first_leads ? lists_->first_shared : lists_->second_shared;
  std::vector<uint64_t>& searched_shared = first_leads ? lists_->second_shared : lists_->first_shared;
  const std::byte* const leading_raw = first_leads ? first_bytes : second_bytes;
  const std::byte* const searched_raw = first_leads ? second_bytes : first_bytes;
  const LowerEdge* const searched_end = searched.data() + searched.size();
  const LowerEdge* found = searched.data();
  const LowerEdge* const leading_end = leading.data() + leading.size();
  for (const LowerEdge* lead = leading.data(); lead != leading_end;) {
    const uint32_t edge = lead->neighbour;
    found = NextFrom(found, searched_end, edge);
    if (found == searched_end) break;
    if (found->neighbour != edge) {
      for (; lead != leading_end && lead->neighbour == edge; ++lead) {
      }
      continue;
    }
    for (; lead != leading_end && lead->neighbour == edge; ++lead)
      leading_shared.push_back(ReadUnaligned<uint64_t>(leading_raw + 8 * uint64_t{lead->at}));
    for (; found != searched_end && found->neighbour == edge; ++found)
      searched_shared.push_back(ReadUnaligned<uint64_t>(searched_raw + 8 * uint64_t{found->at}));
  }
}

void PathUnpacker::AskForMiddles(uint32_t first_at, uint32_t second_at, uint32_t count, uint32_t weight) const {
  // The codes of the shared arcs and what a middle reads of its own edge lie all over the files; asking for those of
  // the next few middles first overlaps their misses. Most pairs read only one or two: asking for all of them cost
  // more than it saved.
  const std::span<const uint64_t> first_shared = lists_->first_shared;
  const std::span<const uint64_t> second_shared = lists_->second_shared;
  // The codes are asked for in place, as CodeOf reads them, where barriers changed no cost.
  const auto ask_for_code = [this, weight](uint32_t kind, uint32_t id) {
    if (kind < kKindCount && weight == weight_ && codes_[kind].valid) {
      const RouteIndexFiles::CodeColumn& column = codes_[kind];
      if (column.codes != nullptr && id < column.count) rz::prefetch(column.codes + 4 * uint64_t{id});
      return;
    }
    index_.PrefetchElementWeight({kind, id}, weight);
  };
  const auto ask_for_arcs = [&](std::span<const uint64_t> shared, uint32_t& at, uint32_t middle) {
    for (; at < shared.size(); ++at) {
      const StoredArc arc(shared[at]);
      if (arc.neighbour != middle) break;
      ask_for_code(arc.via_kind, arc.via_id);
    }
  };
  for (; count > 0 && first_at < first_shared.size(); --count) {
    const uint32_t middle = StoredArc(first_shared[first_at]).neighbour;
    ask_for_arcs(first_shared, first_at, middle);
    ask_for_arcs(second_shared, second_at, middle);
    // The one that fits is unpacked next, from its arcs.
    ask_for_code(kEdge, middle);
    index_.PrefetchEdgeDataAndLabel(middle, weight);
    index_.PrefetchAdjacencyOffsets(middle);
  }
}

void PathUnpacker::ReadMiddle(uint32_t pair_at, uint32_t first, uint32_t second, Mode mode, uint32_t weight) {
  PairMiddles& pair = lists_->pairs[pair_at].middles;
  const MiddleRules rules{.weight = weight,
                          .excluded = mode == Mode::kLeavesOutTwo    ? 2u
                                      : mode == Mode::kLeavesOutZero ? 0u
                                                                     : uint32_t{kNeutralLabel},
                          .two_ways = mode == Mode::kBothWays};
  MoveCandidatesToEnd(pair);
  // Lists past what a few legs hold get room for the most that is kept, which is address space until used, so
  // that what was kept is not copied each time they would grow.
  MakeRoom(lists_->middles, kMostMiddles);
  MakeRoom(lists_->candidates, kMostCandidates);
  // Both lists of shared arcs run by middle edge, in the same order. Where a middle cannot be read, what it raised is
  // kept, and raised when a path needs a middle past those before it, as reading the index again would.
  try {
    for (uint32_t asked = 0; !pair.complete(); --asked) {
      if (asked == 0) {
        AskForMiddles(pair.next_first, pair.next_second, kMiddlesAskedAhead, weight);
        asked = kMiddlesAskedAhead;
      }
      if (KeepNextMiddle(pair, first, second, rules)) return;
    }
  } catch (const IndexError&) {
    lists_->unreadable[pair_at] = std::current_exception();
  }
}

void PathUnpacker::MoveCandidatesToEnd(PairMiddles& pair) {
  // A pair's candidates lie together; those of a pair read on after others were read move to the end first.
  if (pair.begin + pair.count != lists_->candidates.size()) {
    const auto moved = static_cast<uint32_t>(lists_->candidates.size());
    for (uint32_t c = 0; c < pair.count; ++c) lists_->candidates.push_back(lists_->candidates[pair.begin + c]);
    pair.begin = moved;
  }
}

bool PathUnpacker::KeepNextMiddle(PairMiddles& pair, uint32_t first, uint32_t second, const MiddleRules& rules) {
  const uint32_t weight = rules.weight;
  Middle read{};
  read.edge = StoredArc(lists_->first_shared[pair.next_first]).neighbour;
  read.label = index_.get_element_label({kEdge, read.edge}, weight);
  uint32_t next_first = pair.next_first;
  uint32_t next_second = pair.next_second;
  read.first_pair = CollectCosts(lists_->first_shared, next_first, read, rules, lists_->firsts);
  read.second_pair = CollectCosts(lists_->second_shared, next_second, read, rules, lists_->seconds);
  float edge_cost = FLT_MAX;
  if (!lists_->firsts.empty() && !lists_->seconds.empty()) {
    edge_cost = ToSingle(CodeValue(CodeOf(kEdge, read.edge, weight)));
    if (edge_cost != FLT_MAX) {
      const ElementRef turn = index_.FindTurn(first, read.edge, second);
      read.turn_weight = turn.id == kNone ? FLT_MAX : static_cast<float>(CodeValue(CodeOf(kTurn, turn.id, weight)));
    }
  }
  pair.next_first = next_first;
  pair.next_second = next_second;
  if (edge_cost == FLT_MAX) return false;
  // The sums that do not depend on the path, taken in the order that the comparison takes them.
  const auto middle = static_cast<uint32_t>(lists_->middles.size());
  lists_->middles.push_back(read);
  for (const float first_cost : lists_->firsts) {
    for (const float second_cost : lists_->seconds) {
      float sum = SaturatingSum(SaturatingSum(edge_cost, first_cost), second_cost);
      if (read.turn_weight != FLT_MAX) sum = SaturatingSum(sum, read.turn_weight);
      lists_->candidates.push_back({sum, first_cost, second_cost, middle});
      ++pair.count;
    }
  }
  return true;
}

std::pair<float, float> PathUnpacker::CollectCosts(std::span<const uint64_t> shared, uint32_t& at, const Middle& read,
                                                   const MiddleRules& rules, std::vector<float>& candidates) const {
  const uint32_t weight = rules.weight;
  const bool excluded_middle = read.label == rules.excluded;
  std::pair<float, float> costs{FLT_MAX, FLT_MAX};
  candidates.clear();
  for (; at < shared.size(); ++at) {
    const StoredArc arc(shared[at]);
    if (arc.neighbour != read.edge) break;
    if (excluded_middle) continue;
    const uint32_t code = CodeOf(arc.via_kind, arc.via_id, weight);
    if (CodeValue(code) == FLT_MAX) continue;
    if (IsLabelReference(code)) {
      const float direction0 = ToSingle(view_.GetElementCost(arc.via_kind, arc.via_id, weight, 0));
      if (rules.two_ways) {
        const float direction1 = ToSingle(view_.GetElementCost(arc.via_kind, arc.via_id, weight, 1));
        costs = {direction0, direction1};
        candidates.push_back(direction1);
      }
      if (direction0 != FLT_MAX) candidates.push_back(direction0);
    } else {
      const float cost = static_cast<float>(CodeValue(code));
      if (rules.two_ways) costs = {cost, FLT_MAX};
      candidates.push_back(cost);
    }
  }
  std::ranges::sort(candidates);
  return costs;
}

int PathUnpacker::LabelThrough(const Candidate& candidate, uint8_t a, uint8_t b, bool two_ways,
                               uint32_t direction) const {
  const Middle& middle = lists_->middles[candidate.middle];
  const uint8_t lambda = middle.label;
  if (!two_ways || lambda != 0) {
    if (a == 2 && b == 2) return 2;
    if (a == 2 && b == 4) return lambda == 2 ? 2 : 4;
    if ((a == 2 && b == 0) || (a == 0 && b == 2) || (a == 0 && b == 4) || (a == 3 && b == 0)) return lambda;
    if (a == 0 && b == 0) return 0;
    if (a == 3 && b == 2) return lambda == 2 ? 2 : 3;
    return 4;
  }
  const auto classify = [](float cost, std::pair<float, float> pair) {
    if (!NearlyEqual(cost, pair.first)) return 1;
    return NearlyEqual(pair.first, pair.second) ? 3 : 2;
  };
  const int one = classify(candidate.first_cost, middle.first_pair);
  const int two = classify(candidate.second_cost, middle.second_pair);
  if (one == two && one != 3) return -1;
  if (one == 3 && two == 3) return 0;
  if (one == 1 || (one == 3 && two == 2)) return direction == 1 ? 4 : 3;
  return 0;
}

bool PathUnpacker::StepsOnto(uint32_t from, uint32_t to) const {
  // The step lies in the storage towards the rank of `to`, which is looked in first; a file that put it elsewhere is
  // still read through.
  const int first = index_.StorageTowards(from, to);
  for (const int storage : {first, 1 - first}) {
    const RawAdjacencies raw = index_.get_adjacencies({kEdge, from}, storage);
    for (uint64_t i = 0; i < raw.size(); ++i) {
      const StoredArc arc(raw[i]);
      if (arc.neighbour == to && (arc.directions & kLeavingBit) != 0 && arc.via_kind != kShortcut) return true;
    }
  }
  return false;
}

void PathUnpacker::CheckUnpackedPath(std::span<const uint32_t> edges) {
  Keep(weight_);
  lists_->unknown_steps.clear();
  std::vector<uint8_t>& known = lists_->known_steps;  // Of the step onto each edge.
  known.assign(edges.size(), 0);
  for (size_t i = 1; i < edges.size(); ++i) {
    known[i] = lists_->steps.contains(PairKey(edges[i - 1], edges[i])) ? 1 : 0;
    if (!known[i]) lists_->unknown_steps.push_back(i);
  }
  // The id map is read both ways, and a damaged one may give an edge no way back into the network. The edges of a step
  // seen on an earlier path were checked with it.
  for (size_t i = 0; i < edges.size(); ++i) {
    if (known[i] || (i + 1 < edges.size() && known[i + 1])) continue;
    view_.helper().CheckNetworkEdge(edges[i]);
  }
  // Only the steps not seen on an earlier path are looked for in the lists of their edges, which lie all over the
  // files: where they begin is asked for first, and each edge's lists a few steps ahead, so that their misses overlap.
  for (const size_t i : lists_->unknown_steps) index_.PrefetchAdjacencyOffsets(edges[i - 1]);
  constexpr size_t kListsAhead = 6;
  size_t next_unknown = 0;
  for (size_t i = 1; i < edges.size(); ++i) {
    const bool unknown = next_unknown < lists_->unknown_steps.size() && lists_->unknown_steps[next_unknown] == i;
    if (unknown) {
      if (next_unknown + kListsAhead < lists_->unknown_steps.size()) {
        const size_t step = lists_->unknown_steps[next_unknown + kListsAhead];
        index_.PrefetchAdjacencies(edges[step - 1], index_.StorageTowards(edges[step - 1], edges[step]));
      }
      ++next_unknown;
    }
    // Round an edge that ends where it starts, from the origin to a destination behind it.
    if (edges[i - 1] == edges[i] && (index_.get_edge_data(edges[i]) & kEndsWhereItStarts) != 0) continue;
    if (!unknown) continue;
    Require(StepsOnto(edges[i - 1], edges[i]), "The unpacked route index path has a gap between two of its edges");
    lists_->steps.insert(PairKey(edges[i - 1], edges[i]));
  }
}

}  // namespace kovu::RouteIndex
