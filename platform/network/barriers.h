#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/network/attribute_values.h"
#include "platform/network/graph.h"

namespace kovu {

/// The part of an edge around a fraction that no barrier interrupts. An end that lies at a barrier is not included. At
/// a fraction that a barrier covers, the piece is that single point with neither end included.
struct OpenPiece {
  double from = 0;
  double to = 1;
  bool includes_from = true;
  bool includes_to = true;

  bool IsBlocked() const { return from == to && !includes_from && !includes_to; }

  /// Whether the piece reaches the junction at the edge's start, or at its end.
  bool ReachesStart() const { return includes_from; }
  bool ReachesEnd() const { return includes_to; }

  bool Contains(double fraction) const {
    return (includes_from ? fraction >= from : fraction > from) && (includes_to ? fraction <= to : fraction < to);
  }
};

/// A stretch of an edge, as fractions in its direction.
struct Stretch {
  double from = 0;
  double to = 1;
};

enum class AdjustmentKind : int32_t { kAdded = 0, kScaled = 1 };

/// A change to one cost attribute. Factors multiply each other and the network's own value; added costs sum up and are
/// not scaled. An element that is not traversable stays so.
struct CostAdjustment {
  int32_t attribute_id;
  AdjustmentKind kind;
  double value;
};

/// The barriers and cost adjustments of one analysis. The forward star and the search engine both read them from here.
///
/// Stretches are closed, may have length zero, and apply to one arc, that is, to one direction. A cost added at a
/// point counts on every stretch that touches the point; a cost added to a longer stretch is spread over it.
class Barriers {
 public:
  void Clear();
  bool empty() const { return junctions_.empty() && arcs_.empty(); }

  void BlockJunction(JunctionIndex junction);
  void AdjustJunction(JunctionIndex junction, const CostAdjustment& adjustment);

  /// The ends of a stretch may come in either order; both must lie in [0, 1].
  void BlockArc(Arc arc, Stretch stretch = {});
  void AdjustArc(Arc arc, Stretch stretch, const CostAdjustment& adjustment);

  /// Whether there is any barrier or adjustment on the element: one bit test, for inner loops.
  bool TouchesJunction(JunctionIndex junction) const { return IsSet(junction_bits_, junction); }
  bool TouchesArc(Arc arc) const { return IsSet(arc_bits_, arc); }

  /// All elements for which the above hold, in no particular order.
  std::vector<JunctionIndex> TouchedJunctions() const;
  std::vector<Arc> TouchedArcs() const;

  bool IsJunctionBlocked(JunctionIndex junction) const {
    return TouchesJunction(junction) && junctions_.at(junction).blocked;
  }

  /// Whether barriers cover the arc from end to end.
  bool IsArcBlocked(Arc arc) const { return TouchesArc(arc) && CoversWholeArc(arc); }

  /// The stretches of an arc that barriers block, in order and apart from each other; empty when none is.
  std::span<const Stretch> BlockedStretches(Arc arc) const {
    if (!TouchesArc(arc)) return {};
    const auto found = arcs_.find(arc);
    return found == arcs_.end() ? std::span<const Stretch>() : std::span<const Stretch>(found->second.blocked);
  }

  OpenPiece OpenPieceAt(Arc arc, double fraction) const {
    return TouchesArc(arc) ? FindOpenPiece(arc, fraction) : OpenPiece{};
  }

  /// The value of an attribute with the adjustments applied. Barriers that block play no part in it.
  double JunctionValue(const AttributeValues& values, int32_t attribute_id, JunctionIndex junction) const {
    const double value = values.JunctionValue(attribute_id, junction);
    return TouchesJunction(junction) ? Adjusted(junction, attribute_id, value) : value;
  }
  double ArcValue(const AttributeValues& values, int32_t attribute_id, Arc arc, Stretch stretch, When when = {}) const {
    if (TouchesArc(arc)) return AdjustedArcValue(values, attribute_id, arc, stretch, when);
    return values.ArcValue(attribute_id, arc, stretch.to - stretch.from, when);
  }

  /// The arc cut, in order, into the stretches over which the attribute grows evenly, with a stretch of length zero
  /// for each point where a cost is added. Empty when the attribute is not adjusted on this arc.
  std::vector<Stretch> EvenStretches(Arc arc, int32_t attribute_id) const;

 private:
  struct JunctionEntry {
    bool blocked = false;
    std::vector<CostAdjustment> adjustments;
  };
  struct StretchAdjustment : Stretch, CostAdjustment {};
  struct ArcEntry {
    std::vector<Stretch> blocked;  // sorted, and apart from each other
    std::vector<StretchAdjustment> adjustments;
  };

  static bool IsSet(const std::vector<uint64_t>& bits, uint32_t index) {
    return index / 64 < bits.size() && (bits[index / 64] >> (index % 64) & 1) != 0;
  }

  JunctionEntry& EntryOfJunction(JunctionIndex junction);
  ArcEntry& EntryOfArc(Arc arc);
  bool CoversWholeArc(Arc arc) const;
  OpenPiece FindOpenPiece(Arc arc, double fraction) const;
  double Adjusted(JunctionIndex junction, int32_t attribute_id, double value) const;
  double AdjustedArcValue(const AttributeValues& values, int32_t attribute_id, Arc arc, Stretch stretch,
                          When when) const;

  std::unordered_map<JunctionIndex, JunctionEntry> junctions_;
  std::unordered_map<Arc, ArcEntry> arcs_;
  std::vector<uint64_t> junction_bits_;
  std::vector<uint64_t> arc_bits_;
};

}  // namespace kovu
