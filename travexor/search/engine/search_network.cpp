/*
 * Works out from the forward star and the settings what all runs share: the cost attributes, the
 * restrictions that can have an effect, the units of the coordinates and the cap on hierarchy
 * values. The constructor fills the lists in a fixed order, since later steps read what earlier
 * ones stored. The remaining methods answer questions from these lists, or read the hierarchy
 * level, position and distance of places in the network.
 */
#include "travexor/search/engine/search_network.h"

#include <algorithm>
#include <cmath>

#include "platform/geometry/spatial_reference.h"
#include "platform/network/network_dataset.h"
#include "travexor/base/conversions.h"
#include "travexor/base/great_circle.h"
#include "travexor/base/messages.h"

namespace kovu::astar {

SearchNetwork::SearchNetwork(ForwardStar& forward_star, const MultiAStarSettings& settings)
    : star(&forward_star), graph(forward_star.graph()), HierAttributeID(forward_star.hierarchy_attribute()) {
  // At least one attribute is needed, as the first one is read without a test elsewhere. The hint
  // of two or more levels matters only to a search with a hierarchy attribute.
  if (settings.AttributeIDs.empty() || (!ExactSearch() && settings.HierMaxAttrValHint < 2)) {
    throw HrException(E_INVALIDARG, Message::InvalidArgument);
  }
  // Attributes go first because AddRestriction looks at the first of them; the test for implicit
  // turns comes last because it reads both lists.
  for (const int32_t id : settings.AttributeIDs) AddAttribute(id);
  for (const RestrictionFactor& restriction : settings.Restrictions) AddRestriction(restriction);
  ReadCoordinateSystem();
  const std::vector<int32_t>& maxima = star->values().schema().hierarchy_level_maxima;
  if (!maxima.empty() && maxima.back() >= 1) HierLowestValue = maxima.back();
  CanSkipImplicitTurns = ComputeCanSkipImplicitTurns();
}

void SearchNetwork::AddAttribute(int32_t id) {
  const AttributeValues& values = star->values();
  const double days = TimeUnitsToDaysFactor(values.schema().Attribute(id).units);
  attributes.push_back({id, days, days > 0 && values.DependsOnTime(id, ElementType::kEdge)});
  // One attribute that is not constantly 0 clears the flag, and no later one can set it again.
  JunctionCostsZero = JunctionCostsZero && values.IsConstant(id, ElementType::kJunction, 0);
  TurnCostsZero = TurnCostsZero && values.IsConstant(id, ElementType::kTurn, 0);
}

void SearchNetwork::AddRestriction(RestrictionFactor restriction) {
  // Left out here, a factor of 1 cannot make IsSteered true.
  if (restriction.factor == 0 || restriction.factor == 1) return;
  const AttributeValues& values = star->values();
  values.CheckAttributeId(restriction.id);
  const auto add_to = [&](std::vector<Restriction>& list, ElementType type) {
    // A restriction whose value is 0 on all elements of a kind never applies there, so it is kept
    // out of that list. The same restriction may still enter the lists of other kinds.
    if (values.IsConstant(restriction.id, type, 0)) return;
    list.push_back({restriction, attributes.front().days_per_unit > 0 && values.DependsOnTime(restriction.id, type)});
  };
  add_to(edge_restrictions, ElementType::kEdge);
  add_to(junction_restrictions, ElementType::kJunction);
  add_to(turn_restrictions, ElementType::kTurn);
}

void SearchNetwork::ReadCoordinateSystem() {
  const Ref<SpatialReference> reference = star->network()->GetSpatialReference();
  IsProjectedCoordSystem = reference->IsProjected();
  // If the system is neither projected nor geographic, the factor stays at -1 and Distance returns
  // 0.
  if (IsProjectedCoordSystem) CoordUnitFactor = reference->MetersPerUnit();
  if (reference->IsGeographic()) CoordUnitFactor = reference->RadiansPerUnit();
}

bool SearchNetwork::ComputeCanSkipImplicitTurns() const {
  // Under any other policy the ways on can depend on the edge of arrival, whatever the turns cost.
  if (star->u_turn_policy() != UTurnPolicy::kAlways) return false;
  const auto is_idle = [&](int32_t id) { return star->values().IsConstantOnImplicitTurns(id, 0); };
  return !star->values().HasImplicitTurns() || (std::ranges::all_of(star->restrictions(), is_idle) &&
                                                std::ranges::all_of(turn_restrictions, is_idle, &Restriction::id) &&
                                                std::ranges::all_of(attributes, is_idle, &Attribute::id));
}

bool SearchNetwork::DependsOnTime() const {
  return std::ranges::any_of(attributes, &Attribute::depends_on_time) ||
         std::ranges::any_of(edge_restrictions, &Restriction::depends_on_time);
}

bool SearchNetwork::IsSteered() const {
  const auto steers = [](const Restriction& restriction) { return restriction.factor > 0; };
  return std::ranges::any_of(edge_restrictions, steers) || std::ranges::any_of(junction_restrictions, steers) ||
         std::ranges::any_of(turn_restrictions, steers);
}

double SearchNetwork::OrderingCostCeiling() const {
  const auto avoids = [](const Restriction& restriction) { return restriction.factor > 1; };
  if (std::ranges::any_of(junction_restrictions, avoids) || std::ranges::any_of(turn_restrictions, avoids))
    return kNoCost;
  // Where all the avoided ones apply and none of the preferred, as the factors combine for an edge.
  double ceiling = 1;
  // Factors of 2 and 1.5 give 1 + 1 + 0.5 = 2.5. Preferred restrictions add nothing and do not
  // lower the ceiling.
  for (const Restriction& restriction : edge_restrictions) ceiling += avoids(restriction) ? restriction.factor - 1 : 0;
  return ceiling;
}

int32_t SearchNetwork::HierarchyValue(Arc arc) const {
  const double value = star->values().ArcValue(HierAttributeID, arc);
  // With a cap of 5, a value of 7 gives 5, 2.9 gives 2, and 0 or a negative value gives 1. The cap
  // is applied before the cast, so a huge value cannot overflow the integer.
  return value > 1 ? static_cast<int32_t>(std::min<double>(value, HierLowestValue)) : 1;
}

int32_t SearchNetwork::GetLocationHierLevel(const SearchLocation& location) const {
  int32_t level = 1;
  if (location.IsJunction()) {
    for (const Arc leaving : graph.ArcsFrom(JunctionOf(location))) {
      // Both directions of each edge are looked at, since the location may be left or reached by
      // it.
      for (const Arc arc : {leaving, graph.opposite[leaving]}) {
        // A negative cost closes an arc just as a restriction does. Closed arcs do not raise the
        // level, and with none open it stays 1.
        const bool is_open =
            !star->IsRestricted(Edge(graph, arc)) && star->values().ArcValue(attributes[0].id, arc) >= 0;
        if (is_open) level = std::max(level, HierarchyValue(arc));
      }
    }
    return level;
  }
  for (const EdgeDirection side : kSides) {
    if (location.Allows(side)) level = std::max(level, HierarchyValue(ArcOf(location, side)));
  }
  return level;
}

void SearchNetwork::ComputeLocationCoordinates(SearchLocation& location) const {
  const Arc arc = location.IsJunction() ? kNoIndex : ArcOf(location, EdgeDirection::kAlong);
  const JunctionPoint from = graph.junction_point[location.IsJunction() ? JunctionOf(location) : graph.Tail(arc)];
  // At a junction both ends are the same point, so the interpolation returns it for any fraction.
  const JunctionPoint to = location.IsJunction() ? from : graph.junction_point[graph.head[arc]];
  // The value is a fraction: 0.25 between x = 10 and x = 20 gives 12.5.
  location.X = std::lerp(from.x, to.x, location.PercentAlong);
  location.Y = std::lerp(from.y, to.y, location.PercentAlong);
}

double SearchNetwork::Distance(JunctionPoint a, JunctionPoint b) const {
  const double unit = CoordUnitFactor;
  if (unit < 0) return 0;
  if (IsProjectedCoordSystem) return unit * std::hypot(a.x - b.x, a.y - b.y);
  // The factor turns the coordinates into radians here, and the call takes both x values before
  // both y values.
  return GreatCircleDistance(unit * a.x, unit * b.x, unit * a.y, unit * b.y);
}

}  // namespace kovu::astar
