#pragma once

#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <vector>

#include "platform/network/network_types.h"

namespace kovu {

/// The graph numbers junctions, edges and turns from 0: an index is the element's ID minus 1.
using JunctionIndex = uint32_t;
using EdgeIndex = uint32_t;
using TurnIndex = uint32_t;

/// An edge in one direction. Arcs are numbered by the junction that they leave.
using Arc = uint32_t;

/// No junction, edge, turn, arc or traffic record.
inline constexpr uint32_t kNoIndex = 0xFFFFFFFF;

/// One number per element, stored as a single constant, as bytes or as doubles, whichever is the least that will do.
struct Column {
  const double* doubles = nullptr;
  const uint8_t* bytes = nullptr;
  double constant = 0;

  bool IsConstant() const { return doubles == nullptr && bytes == nullptr; }
  double operator[](size_t index) const { return doubles ? doubles[index] : bytes ? bytes[index] : constant; }
};

/// What the build worked out for one attribute. Booleans are 0 and 1, and a descriptor without a value is NaN. Where
/// an evaluator works at solve time the column holds 0, so read values through AttributeValues.
struct AttributeColumns {
  Column junctions;
  Column arcs;
  Column turns;
};

struct JunctionPoint {
  double x;
  double y;
};

/// Finds a turn from the two arcs that meet where a search completes it, and the arc where that search began it.
struct TurnKey {
  Arc arrival;
  Arc next;
  Arc began;  ///< Equals `arrival` for a turn of two edges.
  TurnIndex turn;

  auto operator<=>(const TurnKey&) const = default;
};

/// Bits of GraphArrays::arc_flags.
enum ArcFlag : uint8_t {
  kArcInsideTurn = 1,  ///< TurnParticipation::kInterior. Never set together with the next two.
  kArcBeginsTurn = 2,
  kArcEndsTurn = 4,
};

inline constexpr int kDaysPerWeek = 7;

/// The arrays of a built network.
///
/// Every edge has both its arcs, whatever the restrictions say, so one adjacency array serves both directions: the
/// arcs that leave junction j are first_arc[j] .. first_arc[j + 1], and for each such arc a, opposite[a] enters j
/// from head[a]. Junctions follow a Hilbert curve; edges are sorted by source, object ID and position.
struct GraphArrays {
  // By junction.
  std::span<const Arc> first_arc;  ///< One more entry than there are junctions.
  std::span<const JunctionPoint> junction_point;
  std::span<const uint8_t> junction_in_turn;  ///< 1 where a turn feature passes from one edge to the next.
  std::span<const int64_t> junction_oid;
  std::span<const JunctionIndex> junctions_by_feature;  ///< All junctions, sorted by source and object ID.
  Column junction_source;
  Column junction_z;  ///< 0 unless the elevation model is Z coordinates.

  // By arc.
  std::span<const JunctionIndex> head;
  std::span<const Arc> opposite;
  std::span<const uint32_t> arc_edge;  ///< Twice the edge's index, plus 1 when the arc runs against it.
  std::span<const uint8_t> arc_flags;
  std::span<const float> start_azimuth;  ///< Degrees clockwise from north, in [0, 360).

  // By edge.
  std::span<const Arc> along_arc;
  std::span<const int64_t> edge_oid;
  Column edge_source;
  Column edge_from;  ///< Where the edge lies on its feature, as fractions of the feature's length.
  Column edge_to;

  // By turn; turns are sorted by source and object ID.
  std::span<const uint32_t> first_turn_arc;  ///< Into turn_arcs; one more entry than there are turns.
  std::span<const Arc> turn_arcs;
  std::span<const int64_t> turn_oid;
  Column turn_source;
  std::span<const TurnKey> forward_turns;   ///< Sorted: (last but one arc, last arc, first arc).
  std::span<const TurnKey> backward_turns;  ///< Sorted: (second arc, first arc, last arc).

  // Historical traffic; all empty without it.
  std::span<const uint32_t> arc_traffic;      ///< By arc: its traffic record, or kNoIndex.
  std::span<const double> free_flow_minutes;  ///< By record.
  std::span<const uint32_t> day_profiles;     ///< Seven per record, from Sunday: a profile, or kNoIndex for free flow.
  std::span<const double> speed_factors;      ///< slices_per_profile for each profile.
  uint32_t slices_per_profile = 0;

  std::vector<AttributeColumns> attributes;  ///< By attribute ID minus 1.
  uint32_t source_count = 0;
  uint32_t build_hash = 0;
};

/// A built network: immutable arrays, mapped from the graph file and shared by all readers and threads. Every index
/// in the arrays has been checked; the indexes that callers pass in are not.
class Graph : public GraphArrays {
 public:
  /// Over the contents of a graph file, which must outlive it. See GraphFile.
  explicit Graph(std::span<const std::byte> bytes);
  /// Over arrays that a build is putting together.
  explicit Graph(const GraphArrays& arrays);

  uint32_t JunctionCount() const { return static_cast<uint32_t>(junction_oid.size()); }
  uint32_t EdgeCount() const { return static_cast<uint32_t>(along_arc.size()); }
  uint32_t ArcCount() const { return static_cast<uint32_t>(head.size()); }
  uint32_t TurnCount() const { return static_cast<uint32_t>(turn_oid.size()); }

  auto ArcsFrom(JunctionIndex junction) const { return std::views::iota(first_arc[junction], first_arc[junction + 1]); }
  uint32_t Degree(JunctionIndex junction) const { return first_arc[junction + 1] - first_arc[junction]; }
  JunctionIndex Tail(Arc arc) const { return head[opposite[arc]]; }
  EdgeIndex EdgeOf(Arc arc) const { return arc_edge[arc] >> 1; }
  bool IsAgainst(Arc arc) const { return (arc_edge[arc] & 1) != 0; }
  Arc ArcOf(EdgeIndex edge, bool against) const { return against ? opposite[along_arc[edge]] : along_arc[edge]; }
  int32_t SourceOf(Arc arc) const { return static_cast<int32_t>(edge_source[EdgeOf(arc)]); }

  /// The heading on arrival at the arc's head.
  double EndAzimuth(Arc arc) const {
    const double back = start_azimuth[opposite[arc]];
    return back >= 180 ? back - 180 : back + 180;
  }

  bool AllowsUTurn(UTurnPolicy policy, JunctionIndex junction) const {
    switch (policy) {
      case UTurnPolicy::kAlways:
        return true;
      case UTurnPolicy::kAtDeadEnds:
        return Degree(junction) == 1;
      case UTurnPolicy::kAtDeadEndsAndIntersections:
        return Degree(junction) != 2;
      default:
        return false;
    }
  }

  TurnParticipation Participation(Arc arc) const {
    if (arc_flags[arc] == 0) return TurnParticipation::kNone;
    return IsInsideTurn(arc) ? TurnParticipation::kInterior : TurnParticipation::kExterior;
  }
  bool IsInsideTurn(Arc arc) const { return (arc_flags[arc] & kArcInsideTurn) != 0; }

  /// The arc on which the pending turn began once a search has entered `arc`, given what it was before. A search needs
  /// to keep it apart from the arc only on arcs inside a turn.
  Arc PendingTurnAfter(Arc arc, Arc pending) const {
    return arc_flags[arc] == 0 ? kNoIndex : IsInsideTurn(arc) ? pending : arc;
  }

  /// The turn feature that a search completes by stepping from `arrival` to `next`, or kNoIndex. Both are arcs in the
  /// direction of travel, so in a backward search `next` is travelled before `arrival`. `pending` matters only when
  /// `arrival` is inside a turn.
  TurnIndex FindTurn(bool forward, Arc pending, Arc arrival, Arc next) const {
    if ((arc_flags[next] & (forward ? kArcEndsTurn : kArcBeginsTurn)) == 0 || arc_flags[arrival] == 0) return kNoIndex;
    return LookUpTurn(forward ? forward_turns : backward_turns, IsInsideTurn(arrival) ? pending : arrival, arrival,
                      next);
  }

  /// Whether a step between two arcs that completes no turn feature is an implicit turn. Steps onto and off the
  /// inside of a turn are not, so that a path costs the same in a forward and in a backward search.
  bool IsImplicitTurn(Arc a, Arc b) const { return ((arc_flags[a] | arc_flags[b]) & kArcInsideTurn) == 0; }

  std::span<const Arc> ArcsOfTurn(TurnIndex turn) const {
    return turn_arcs.subspan(first_turn_arc[turn], first_turn_arc[turn + 1] - first_turn_arc[turn]);
  }

  /// The edges of a feature, in order along it; empty when it has none.
  std::ranges::iota_view<EdgeIndex, EdgeIndex> EdgesOfFeature(int32_t source_id, int64_t oid) const;

  /// kNoIndex when the feature has no element. Of two edges that meet at the position, the first is taken.
  EdgeIndex EdgeAt(int32_t source_id, int64_t oid, double position) const;
  JunctionIndex JunctionOfFeature(int32_t source_id, int64_t oid) const;
  TurnIndex TurnOfFeature(int32_t source_id, int64_t oid) const;

 private:
  static TurnIndex LookUpTurn(std::span<const TurnKey> keys, Arc began, Arc arrival, Arc next);
};

}  // namespace kovu
