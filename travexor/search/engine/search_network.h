#pragma once

#include <algorithm>
#include <vector>

#include "platform/network/forward_star.h"
#include "travexor/search/multi_astar_settings.h"
#include "travexor/search/search_location.h"

namespace kovu::astar {

inline constexpr EdgeDirection kSides[] = {EdgeDirection::kAlong, EdgeDirection::kAgainst};

/// The forward star, and what is worked out about it once for all runs.
struct SearchNetwork {
  struct Attribute {
    int32_t id;
    double days_per_unit;  ///< Negative unless it measures time.
    bool depends_on_time;
  };

  struct Restriction : RestrictionFactor {
    bool depends_on_time;
  };

  SearchNetwork(ForwardStar& forward_star, const MultiAStarSettings& settings);

  /// Of a costs array.
  size_t width() const { return attributes.size() + 1; }
  bool ExactSearch() const { return HierAttributeID < 0; }
  bool DependsOnTime() const;
  /// Whether avoiding or preferring makes the ordering cost of some element differ from its impedance. A way of least
  /// ordering cost may then have a greater impedance than one found later, however much later.
  bool IsSteered() const;
  /// The most that the ordering cost of an element can be for each unit of its impedance, so that a way whose ordering
  /// cost is more than that many times a limit has an impedance beyond it. `kNoCost` where avoiding a junction or turn
  /// adds to the ordering cost of one that costs nothing.
  double OrderingCostCeiling() const;

  /// Both throw for an element that the network lacks.
  JunctionIndex JunctionOf(const SearchLocation& location) const { return star->JunctionById(location.EID).index(); }
  Arc ArcOf(const SearchLocation& location, EdgeDirection side) const {
    return star->EdgeById(location.EID, side).arc();
  }

  /// At least 1, and not capped at the number of levels. A value beyond the last maximum of the network's levels counts
  /// as that maximum, on the lowest level: generated hierarchies reach 15 where the schema knows 5.
  int32_t HierarchyValue(Arc arc) const;
  /// The largest hierarchy value of the edges by which a location can be left or reached.
  int32_t GetLocationHierLevel(const SearchLocation& location) const;
  /// On the straight line between an edge's junctions.
  void ComputeLocationCoordinates(SearchLocation& location) const;
  /// In metres; 0 when the coordinate system is unknown.
  double Distance(JunctionPoint a, JunctionPoint b) const;

  const Ref<ForwardStar> star;
  const Graph& graph;
  std::vector<Attribute> attributes;
  /// Those that can apply to each kind of element.
  std::vector<Restriction> edge_restrictions;
  std::vector<Restriction> junction_restrictions;
  std::vector<Restriction> turn_restrictions;
  bool JunctionCostsZero = true;
  bool TurnCostsZero = true;
  /// Whether the ways on from a junction are the same for every arrival that plays no part in a turn feature.
  bool CanSkipImplicitTurns = false;
  int32_t HierAttributeID;
  int32_t HierLowestValue = ForwardStar::kNoHierarchyLimit;
  bool IsProjectedCoordSystem = false;
  /// Metres or radians per unit; negative when neither is known.
  double CoordUnitFactor = -1;

 private:
  void AddAttribute(int32_t id);
  void AddRestriction(RestrictionFactor restriction);
  void ReadCoordinateSystem();
  bool ComputeCanSkipImplicitTurns() const;
};

}  // namespace kovu::astar
