#pragma once

#include <algorithm>

#include "engines/vrp/instance.h"

namespace VRP::Medium_density {

/// The schedule of a stretch of stops, in the form of Vidal et al. (2013): the least duration, the unavoidable lateness
/// ("time warp") and the window in which service at the first stop may start to achieve both. Two such summaries join
/// in constant time, so a move is priced from the cached summaries of the pieces of the routes it keeps.
struct Schedule_summary {
  double duration = 0;
  double warp = 0;
  double earliest = -kInfinity;
  double latest = kInfinity;

  /// `travel` from the end of this stretch to the start of `next`.
  Schedule_summary then(const Schedule_summary& next, double travel) const {
    const double shift = duration - warp + travel;
    const double wait = std::max(next.earliest - shift - latest, 0.0);
    const double late = std::max(earliest + shift - next.latest, 0.0);
    return {duration + next.duration + travel + wait, warp + next.warp + late,
            std::max(next.earliest - shift, earliest) - wait, std::min(next.latest - shift, latest) + late};
  }
};

/// Everything about a stretch of stops that the cost of a route depends on, joinable in constant time.
struct Segment {
  int first = -1;  ///< Places of the first and the last stop; -1 for the empty segment.
  int last = -1;
  int count = 0;           ///< Orders.
  int anchored_first = 0;  ///< Orders that must be the first of their route.
  int anchored_last = 0;
  int misplaced = 0;  ///< Anchored orders with another order before (or after) them.
  double travel = 0;
  double distance = 0;
  double service = 0;
  bool unreachable = false;
  Schedule_summary schedule;
  Schedule_summary soft;  ///< With soft windows closed at their soft end: its warp is the lateness.
  double inbound = -kInfinity;
  double outbound = kInfinity;
  // Only the problem's dimensions are kept; the rest is left as it comes, since joining is the search's inner loop.
  Quantities delivery;  ///< Loaded at the depot for the orders of the segment.
  Quantities pickup;    ///< Brought back to the depot.
  Quantities peak;      ///< Greatest load on board inside the segment, from its own orders.

  bool empty() const { return first < 0; }
};

/// What a segment's travel and service alone cost, which no waiting or penalty can lower: a floor under the price of a
/// move, found without joining whole segments.
struct Outline {
  int first = -1;
  int last = -1;
  int count = 0;
  double travel = 0;
  double distance = 0;
  double service = 0;

  Outline() = default;
  Outline(const Segment& s)  // NOLINT: an outline stands for its segment.
      : first(s.first), last(s.last), count(s.count), travel(s.travel), distance(s.distance), service(s.service) {}
};

/// Builds and joins segments for one route's matrix.
class Segment_builder {
 public:
  Segment_builder(const Instance& instance, int matrix)
      : matrix_(&instance.matrices[matrix]), dimensions_(instance.dimensions), soft_(instance.has_soft_windows) {}

  static Segment of_client(const Client& client) {
    Segment s{};
    s.first = s.last = client.place;
    s.count = 1;
    s.anchored_first = client.anchor == Anchor_rule::kFirst;
    s.anchored_last = client.anchor == Anchor_rule::kLast;
    s.service = client.service;
    s.schedule = {client.service, 0, client.earliest, client.hard_latest};
    s.soft = {client.service, 0, client.earliest, client.latest};
    s.inbound = client.inbound;
    s.outbound = client.outbound;
    s.delivery = client.delivery;
    s.pickup = client.pickup;
    for (int d = 0; d < kMaxDimensions; ++d) s.peak[d] = std::max(client.delivery[d], client.pickup[d]);
    return s;
  }

  /// A depot stop, which carries no goods.
  static Segment of_depot(int place, double service, double earliest, double latest) {
    Segment s{};
    s.first = s.last = place;
    s.service = service;
    s.schedule = s.soft = {service, 0, earliest, latest};
    return s;
  }

  Segment join(const Segment& a, const Segment& b) const {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const Impedance leg = matrix_->leg(a.last, b.first);
    Segment s;
    s.first = a.first;
    s.last = b.last;
    s.count = a.count + b.count;
    s.anchored_first = a.anchored_first + b.anchored_first;
    s.anchored_last = a.anchored_last + b.anchored_last;
    s.misplaced =
        a.misplaced + b.misplaced + (a.count > 0 ? b.anchored_first : 0) + (b.count > 0 ? a.anchored_last : 0);
    s.travel = a.travel + b.travel + leg.time;
    s.distance = a.distance + b.distance + leg.distance;
    s.service = a.service + b.service;
    s.unreachable = a.unreachable || b.unreachable || leg.time >= kUnreachable || leg.distance >= kUnreachable;
    s.schedule = a.schedule.then(b.schedule, leg.time);
    s.soft = soft_ ? a.soft.then(b.soft, leg.time) : s.schedule;
    s.inbound = std::max(a.inbound, b.inbound);
    s.outbound = std::min(a.outbound, b.outbound);
    for (int d = 0; d < dimensions_; ++d) {
      s.delivery[d] = a.delivery[d] + b.delivery[d];
      s.pickup[d] = a.pickup[d] + b.pickup[d];
      s.peak[d] = std::max(a.peak[d] + b.delivery[d], b.peak[d] + a.pickup[d]);
    }
    return s;
  }

  Segment join(const Segment& a, const Segment& b, const Segment& c) const { return join(join(a, b), c); }

  Outline join(const Outline& a, const Outline& b) const {
    if (a.first < 0) return b;
    if (b.first < 0) return a;
    const Impedance leg = matrix_->leg(a.last, b.first);
    Outline s = a;
    s.last = b.last;
    s.count += b.count;
    s.travel += b.travel + leg.time;
    s.distance += b.distance + leg.distance;
    s.service += b.service;
    return s;
  }
  Outline outline(const Outline& a, const Outline& b, const Outline& c) const { return join(join(a, b), c); }

 private:
  const Travel_matrix* matrix_;
  int dimensions_;
  bool soft_;
};

}  // namespace VRP::Medium_density
