#pragma once

/// A recognizer looks at the route around one junction and, where it knows what happens there, appends the items.

#include <initializer_list>

#include "travexor/directions/core/access/data_access.h"
#include "travexor/directions/core/model/generation_settings.h"

namespace kovu::travexor::directions {

struct recognition_context {
  const generation_settings& settings;
  data_access& data;
  directions_route& route;
  item_list& items;
};

struct recognizer {
  /// Whether the network and the settings give it anything to work with. Asked once for a route.
  bool (*is_enabled)(const recognition_context& context);

  /// Whether it describes the junction `at`. `resume` comes in as the next junction, and is moved on past whatever else
  /// the recognizer has dealt with.
  bool (*recognize)(position at, position& resume, recognition_context& context);
};

/// Runs one recognizer over one route. Junctions that its last answer has dealt with get that answer again.
class recognizer_runner {
 public:
  recognizer_runner(const recognizer& owner, recognition_context& context)
      : owner_(owner),
        context_(context),
        enabled_(owner.is_enabled(context)),
        resume_(context.route.first_junction()) {}

  bool Test(position at);
  /// On a match, also moves `at` to where the walk goes on.
  bool Advance(position& at);

 private:
  const recognizer& owner_;
  recognition_context& context_;
  bool enabled_;
  bool last_result_ = false;
  position resume_;
};

/// Advances the runners in turn until one matches.
bool AdvanceFirstMatch(std::initializer_list<recognizer_runner*> runners, position& at);

/// Conditions that several recognizers share.
bool AlwaysEnabled(const recognition_context& context);
bool HasRoadClasses(const recognition_context& context);
bool HasManeuverClasses(const recognition_context& context);

/// The edges at a junction, which must exist.
inline edge_element& EdgeBefore(position at) { return at.previous_edge().edge(); }
inline edge_element& EdgeAfter(position at) { return at.next_edge().edge(); }
inline float TurnAngleAt(position at) { return TurnAngle(EdgeBefore(at), EdgeAfter(at)); }

inline bool HasMark(position junction, junction_flag flag) { return junction.junction().flags.has(flag); }
inline void Mark(position junction, junction_flag flag) { junction.junction().flags.set(flag); }

/// A junction of the network, as against a stop of any kind.
bool IsNetworkJunction(position at);
/// Whether less than `meters` of the route lie between the ends of the two elements.
bool IsWithin(double meters, position from, position to);
/// Whether more than `meters` do.
bool IsBeyond(double meters, position from, position to);

/// The junction at which the run of edges of these types after `start` ends, which a stop on it does too. The end
/// position when the edge after `start` is of another type.
position FindEndOfTypeRun(position start, std::initializer_list<element_type> types);

/// At least 5 degrees off straight ahead.
inline bool IsRealTurnAngle(float angle) { return angle >= 5 && angle <= 355; }
/// Within 30 degrees of turning back.
inline bool IsTurnBackAngle(float angle) { return angle >= 150 && angle <= 210; }
inline bool IsHighwayOrMajorRoad(const edge_element& edge) {
  return edge.type == element_type::highway_road || edge.type == element_type::major_road;
}

/// An item at a junction, with the time of arrival there.
DirectionItem MakeJunctionItem(position at, maneuver_code code);
/// An item at a position along an edge's source feature, with the time of passing it.
DirectionItem MakeEdgeItem(position edge, double source_position, maneuver_code code);

/// Adds an item that was found late at its place in travel order: at a junction, after what is told there already.
void InsertInRouteOrder(DirectionItem item, item_list& items);

}  // namespace kovu::travexor::directions
