#pragma once

#include <span>
#include <vector>

#include "travexor/vrp/general/stop.h"

namespace VRP::General {

/// Whether a load fits a vehicle, and otherwise where one renewal would make it fit.
struct Capacity_check {
  enum Verdict { kFits, kNeedsRenewal, kOverloaded };

  Verdict verdict = kFits;
  int low = kNone;  ///< With `kNeedsRenewal`: the renewal goes before one of the stops `low` to `high`.
  int high = kNone;
};

/// The free capacity along one route, with running minima that answer most capacity questions without a walk.
/// Every query takes the stop list that the profile was last computed for.
class Load_profile {
 public:
  /// With no dimensions everything fits.
  Load_profile(const Route& route, int dimension_count) : route_(&route), dimensions_(dimension_count) {}

  /// `partners` holds, per stop, the position of the other order of its pair.
  Violation_flags compute_load_profile(std::span<const Stop> stops, std::span<const int> partners);

  /// For the depot goods of `stop` going in before `position`. The range counts the new stop as inserted.
  Capacity_check check_insertion_capacity(std::span<const Stop> stops, const Stop& stop, int position) const;
  /// For the stops between two consecutive depot visits: the range ends at the last renewal that leaves the first
  /// part feasible.
  Capacity_check check_removal_capacity(std::span<const Stop> stops, int from, int to) const;
  /// As above, but the renewal must leave both parts feasible.
  Capacity_check check_span_capacity(std::span<const Stop> stops, int from, int to) const;

  /// The first position from which `load` can be carried up to the arrival at `position`; `kNone` when there is none.
  int lowest_pickup_position(const Quantities& load, int position) const;
  /// Whether the largest load anywhere on the route is within `capacities`.
  bool fits_within(const Quantities& capacities) const;

 private:
  struct Free_capacity {
    double remaining_capacity;   ///< On arrival.
    double min_capacity_before;  ///< The least since the last depot visit, up to this arrival.
    double min_capacity_after;   ///< The least from this arrival to the next depot visit.
  };

  const Free_capacity& at(int position, int dimension) const { return free_[position * dimensions_ + dimension]; }
  double usable_capacity(int dimension) const;
  bool compute_dimension(std::span<const Stop> stops, std::span<const int> partners, int dimension);
  int lowest_renewal_before(std::span<const Stop> stops, const Stop& stop, int position, int dimension) const;
  int highest_renewal_after(std::span<const Stop> stops, const Stop& stop, int position, int dimension) const;

  const Route* route_;
  int dimensions_;
  std::vector<Free_capacity> free_;
};

}  // namespace VRP::General
