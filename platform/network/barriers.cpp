/*
 * Keeps the blocked stretches and cost adjustments of junctions and arcs, and works out values
 * with them applied. The blocking and adjusting calls go through one entry per element and set a
 * bit for it. The inline readers test that bit first and enter the slower lookups here only when
 * it is set, so those may use at() on the maps. Blocked stretches are merged on insertion,
 * adjustments only when a value is asked for.
 */
#include "platform/network/barriers.h"

#include <algorithm>
#include <ranges>

namespace kovu {
namespace {

// Grows the bits only as far as the highest index set; IsSet reads whatever lies beyond as clear.
// Index 130 lands in word 2, bit 2.
void SetBit(std::vector<uint64_t>& bits, uint32_t index) {
  if (index / 64 >= bits.size()) bits.resize(index / 64 + 1);
  bits[index / 64] |= uint64_t{1} << (index % 64);
}

Stretch Ordered(Stretch stretch) {
  // NaN fails both comparisons, so it is rejected too.
  const auto is_fraction = [](double value) { return value >= 0 && value <= 1; };
  if (!is_fraction(stretch.from) || !is_fraction(stretch.to)) {
    throw HrException(E_INVALIDARG, L"A position on an edge must lie between 0 and 1.");
  }
  return {std::min(stretch.from, stretch.to), std::max(stretch.from, stretch.to)};
}

bool Touch(Stretch a, Stretch b) { return a.from <= b.to && b.from <= a.to; }

/// The part of an added cost that falls on `stretch`.
double AddedOn(Stretch stretch, Stretch where, double cost) {
  if (!Touch(stretch, where)) return 0;
  // A point has no length to spread the cost over, and the division below would be by zero. For a
  // longer one, a cost of 10 on 0.2 to 0.6 gives 2.5 to the stretch from 0.5 to 1.
  if (where.from == where.to) return cost;
  return cost * (std::min(stretch.to, where.to) - std::max(stretch.from, where.from)) / (where.to - where.from);
}

template <typename Map>
std::vector<uint32_t> KeysOf(const Map& map) {
  const auto keys = std::views::keys(map);
  return {keys.begin(), keys.end()};
}

}  // namespace

// Entry and bit are made together: a set bit without an entry would make at() throw in the
// lookups.
Barriers::JunctionEntry& Barriers::EntryOfJunction(JunctionIndex junction) {
  JunctionEntry& entry = junctions_[junction];
  SetBit(junction_bits_, junction);
  return entry;
}

Barriers::ArcEntry& Barriers::EntryOfArc(Arc arc) {
  ArcEntry& entry = arcs_[arc];
  SetBit(arc_bits_, arc);
  return entry;
}

void Barriers::Clear() { *this = {}; }

void Barriers::BlockJunction(JunctionIndex junction) { EntryOfJunction(junction).blocked = true; }

void Barriers::AdjustJunction(JunctionIndex junction, const CostAdjustment& adjustment) {
  EntryOfJunction(junction).adjustments.push_back(adjustment);
}

void Barriers::BlockArc(Arc arc, Stretch stretch) {
  // Checked before the entry is made, so a bad position leaves the arc untouched.
  stretch = Ordered(stretch);
  std::vector<Stretch>& blocked = EntryOfArc(arc).blocked;
  // The stretches are sorted and apart, so their starts and their ends both ascend and can be
  // searched. The range found holds those that touch the new one: with 0.1 to 0.2 and 0.4 to 0.5
  // blocked, adding 0.2 to 0.4 leaves the single stretch 0.1 to 0.5.
  const auto first = std::ranges::lower_bound(blocked, stretch.from, {}, &Stretch::to);
  const auto last = std::ranges::upper_bound(blocked, stretch.to, {}, &Stretch::from);
  if (first < last) stretch = {std::min(stretch.from, first->from), std::max(stretch.to, last[-1].to)};
  blocked.insert(blocked.erase(first, last), stretch);
}

void Barriers::AdjustArc(Arc arc, Stretch stretch, const CostAdjustment& adjustment) {
  stretch = Ordered(stretch);
  EntryOfArc(arc).adjustments.push_back({stretch, adjustment});
}

std::vector<JunctionIndex> Barriers::TouchedJunctions() const { return KeysOf(junctions_); }

std::vector<Arc> Barriers::TouchedArcs() const { return KeysOf(arcs_); }

bool Barriers::CoversWholeArc(Arc arc) const {
  const std::vector<Stretch>& blocked = arcs_.at(arc).blocked;
  // Touching stretches are merged, so full cover is always one stretch.
  return !blocked.empty() && blocked.front().from == 0 && blocked.front().to == 1;
}

OpenPiece Barriers::FindOpenPiece(Arc arc, double fraction) const {
  OpenPiece piece;
  for (const Stretch& barrier : arcs_.at(arc).blocked) {
    if (barrier.to < fraction) {
      piece.from = barrier.to;
      piece.includes_from = false;
    } else if (barrier.from > fraction) {
      piece.to = barrier.from;
      piece.includes_to = false;
      break;
    } else {
      return {fraction, fraction, false, false};
    }
  }
  return piece;
}

double Barriers::Adjusted(JunctionIndex junction, int32_t attribute_id, double value) const {
  if (value < 0) return value;
  // Summed apart from the factors so that the order of adjustments does not matter: 10 with 5
  // added and a factor of 2 is 25 either way.
  double added = 0;
  for (const CostAdjustment& adjustment : junctions_.at(junction).adjustments) {
    if (adjustment.attribute_id != attribute_id) continue;
    if (adjustment.kind == AdjustmentKind::kAdded) {
      added += adjustment.value;
    } else if (adjustment.value < 0) {
      return kNotTraversable;
    } else {
      value *= adjustment.value;
    }
  }
  return value + added;
}

double Barriers::AdjustedArcValue(const AttributeValues& values, int32_t attribute_id, Arc arc, Stretch stretch,
                                  When when) const {
  auto adjustments = arcs_.at(arc).adjustments |
                     std::views::filter([&](const auto& each) { return each.attribute_id == attribute_id; });

  // Scaling the length rather than the result keeps time-dependent costs first in, first out.
  double share = 0;
  // Each round takes the longest piece from `from` on which the set of factors stays the same.
  // Over the whole arc, a factor of 2 from 0.5 to 1 gives 0.5 + 2 * 0.5, a share of 1.5.
  // Adjustments that end at or before `from` are skipped, so `to` stays beyond it and the loop
  // advances.
  for (double from = stretch.from; from < stretch.to;) {
    double to = stretch.to;
    double factor = 1;
    for (const StretchAdjustment& each : adjustments) {
      if (each.kind != AdjustmentKind::kScaled || each.to <= from) continue;
      if (each.from <= from && each.value < 0) return kNotTraversable;
      if (each.from <= from) factor *= each.value;
      to = std::min(to, each.from <= from ? each.to : each.from);
    }
    share += factor * (to - from);
    from = to;
  }

  double value = values.ArcValue(attribute_id, arc, share, when);
  // Returned before costs are added, which could otherwise lift the negative mark to a valid cost.
  if (value < 0) return value;
  for (const StretchAdjustment& each : adjustments) {
    if (each.kind == AdjustmentKind::kAdded) value += AddedOn(stretch, each, each.value);
  }
  return value;
}

std::vector<Stretch> Barriers::EvenStretches(Arc arc, int32_t attribute_id) const {
  if (!TouchesArc(arc)) return {};
  std::vector<double> cuts;
  std::vector<double> points;
  for (const StretchAdjustment& each : arcs_.at(arc).adjustments) {
    const bool is_point = each.from == each.to;
    // A factor on a single point covers no length and so changes no share.
    if (each.attribute_id != attribute_id || (is_point && each.kind == AdjustmentKind::kScaled)) continue;
    cuts.insert(cuts.end(), {each.from, each.to});
    if (is_point) points.push_back(each.from);
  }
  if (cuts.empty()) return {};
  cuts.insert(cuts.end(), {0.0, 1.0});
  std::ranges::sort(cuts);
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

  std::vector<Stretch> stretches;
  // A cost added at 0.5 gives 0 to 0.5, the point 0.5, then 0.5 to 1. Points are copies of cuts,
  // so exact comparison finds them.
  for (size_t i = 0; i < cuts.size(); ++i) {
    if (std::ranges::find(points, cuts[i]) != points.end()) stretches.push_back({cuts[i], cuts[i]});
    if (i + 1 < cuts.size()) stretches.push_back({cuts[i], cuts[i + 1]});
  }
  return stretches;
}

}  // namespace kovu
