#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "travexor/vrp/general/engine_settings.h"
#include "travexor/vrp/model/route.h"

namespace VRP::General {

class Route_record;

/// Network nodes in visiting order. The first and the last are the route's ends, `no_node` where an end is open.
using Tour = std::vector<int32_t>;

/// All that the single-route sequencers know of the route and its problem. Cheap to copy; it owns nothing.
struct Sequencing_context {
  explicit Sequencing_context(const Route_record& record);
  Sequencing_context(const Route& route, const Engine_settings& settings, int32_t largest_node)
      : route(&route), settings(&settings), largest_node(largest_node) {}

  int32_t start_node() const { return route->start_depot->node; }
  int32_t end_node() const { return route->end_depot->node; }

  /// Travel from one node to another; nothing where either is `no_node`.
  Impedance leg(int32_t from, int32_t to) const { return route->impedance_calc->leg(from, to); }
  double time(int32_t from, int32_t to) const { return leg(from, to).time; }
  double tour_travel_time(std::span<const int32_t> tour) const;

  /// Travel times that differ by no more than this count as equal.
  double tie_tolerance() const { return 2 * time_tolerance; }

  /// Tables by node have `slot_count()` entries and are indexed by `slot(node)`, which gives `no_node` a place too.
  size_t slot_count() const { return slot(largest_node) + 1; }
  static size_t slot(int32_t node) { return static_cast<size_t>(node - no_node); }

  const Route* route;
  const Engine_settings* settings;
  int32_t largest_node;
  double time_tolerance = 0;
  double violation_weight = 1;
  double time_penalty_cost = 1;
};

}  // namespace VRP::General
