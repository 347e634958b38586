/*
 * Tracks the free room of a vehicle along one route and finds where a single renewal would cure an
 * overload. `compute_load_profile` fills `free_` one dimension at a time; the insertion, removal
 * and span checks read these cells first and walk the stops only when that test fails. The cells
 * are indexed by position, so a changed stop list needs a new computation before the next query.
 * An overload shows as negative free capacity.
 */
#include "travexor/vrp/general/load_profile.h"

#include <algorithm>

namespace VRP::General {
namespace {

/// Sums of fractional quantities depend on the order in which they are added. A hair of slack keeps a vehicle that is
/// exactly full feasible in every sequence.
double with_slack(double capacity) { return capacity * (1 + kRelativeTolerance); }

/// Over the stops from `begin` up to but without `end`.
double sum_pickups(std::span<const Stop> stops, int begin, int end, int dimension) {
  double sum = 0;
  for (int i = begin; i < end; ++i) sum += stops[i].depot_pickups()[dimension];
  return sum;
}

double sum_deliveries(std::span<const Stop> stops, int begin, int end, int dimension) {
  double sum = 0;
  for (int i = begin; i < end; ++i) sum += stops[i].depot_deliveries()[dimension];
  return sum;
}

// Limits from several dimensions can cross; then no single renewal serves them all.
Capacity_check renewal_range(int low, int high) {
  return low <= high ? Capacity_check{Capacity_check::kNeedsRenewal, low, high}
                     : Capacity_check{Capacity_check::kOverloaded};
}

}  // namespace

double Load_profile::usable_capacity(int dimension) const { return with_slack(route_->capacities[dimension]); }

Violation_flags Load_profile::compute_load_profile(std::span<const Stop> stops, std::span<const int> partners) {
  free_.resize(stops.size() * dimensions_);
  bool fits = true;
  // `&=` does not short-circuit, so later dimensions are filled in even when an earlier one is
  // overloaded.
  for (int d = 0; d < dimensions_; ++d) fits &= compute_dimension(stops, partners, d);
  return fits ? 0 : Violation::kCapacities;
}

bool Load_profile::compute_dimension(std::span<const Stop> stops, std::span<const int> partners, int dimension) {
  const int count = static_cast<int>(stops.size());
  const auto cell = [&](int position) -> Free_capacity& { return free_[position * dimensions_ + dimension]; };
  double remaining = usable_capacity(dimension);
  double least = remaining;
  double paired_load = 0;  // Stays on board through a renewal.
  bool fits = true;
  for (int i = 0; i < count; ++i) {
    cell(i).remaining_capacity = remaining;
    cell(i).min_capacity_before = least;
    if (stops[i].is_at_depot()) {
      const double reloaded =
          i + 1 < count ? sum_deliveries(stops, i + 1, next_depot_visit(stops, i + 1), dimension) : 0;
      // The deliveries due before the next visit are all loaded here. With capacity 10 and
      // deliveries of 4 and 5 ahead, 1 is free on arrival at the first stop, 5 at the second and
      // 10 at the depot after them.
      least = remaining = usable_capacity(dimension) - paired_load - reloaded;
    } else if (const Order_record* record = stops[i].order) {
      const Order& order = *record->definition;
      // Half a pair changes no load, so a sequence can be evaluated before the partner is put in.
      if (order.pair && partners[i] == kNone) continue;
      const double taken_on = order.pickup[dimension] - order.dropoff[dimension];
      if (order.pair) paired_load += taken_on;
      remaining -= taken_on;
      least = std::min(least, remaining);
    }
    fits &= remaining >= 0;
  }
  for (int i = count - 1; i >= 0; --i) {
    // Depot pickups ride until the arrival at the next visit, so that arrival closes the span and
    // the minimum restarts there.
    least = stops[i].is_at_depot() ? cell(i).remaining_capacity : std::min(least, cell(i).remaining_capacity);
    cell(i).min_capacity_after = least;
  }
  return fits;
}

Capacity_check Load_profile::check_insertion_capacity(std::span<const Stop> stops, const Stop& stop,
                                                      int position) const {
  const Quantities& pickups = stop.depot_pickups();
  const Quantities& deliveries = stop.depot_deliveries();
  bool fits = true;
  int low = 0;
  int high = static_cast<int>(stops.size());
  for (int d = 0; d < dimensions_; ++d) {
    const Free_capacity& here = at(position, d);
    // Pickups ride from here to the next depot visit and deliveries from the last visit to here,
    // so one minimum covers each ride.
    if (pickups[d] <= here.min_capacity_after && deliveries[d] <= here.min_capacity_before) continue;
    if (route_->renewals.empty()) return {Capacity_check::kOverloaded};
    fits = false;
    low = std::max(low, lowest_renewal_before(stops, stop, position, d));
    high = std::min(high, highest_renewal_after(stops, stop, position, d));
  }
  return fits ? Capacity_check{} : renewal_range(low, high);
}

// A renewal before the new stop relieves it of what was picked up before that renewal.
int Load_profile::lowest_renewal_before(std::span<const Stop> stops, const Stop& stop, int position,
                                        int dimension) const {
  const int first = previous_depot_visit(stops, position - 1) + 1;
  double relief = sum_pickups(stops, first, position, dimension);
  double least = kInfinity;
  int q = position;
  for (; q > first; --q) {
    least = std::min(least, at(q, dimension).remaining_capacity);
    // `relief` is what a renewal before stop `q` would unload. With capacity 10, pickups of 4 and
    // 3 at stops 1 and 2 and a new pickup of 5 at position 3, 3 is free there; relief is 7 at `q`
    // 3 and 4 at `q` 2, so both pass and the result is 2.
    if (stop.depot_pickups()[dimension] > at(position, dimension).min_capacity_after + relief ||
        stop.depot_deliveries()[dimension] > least + relief) {
      break;
    }
    relief -= stops[q - 1].depot_pickups()[dimension];
  }
  // A failure at `position` itself gives `position + 1`, the place right behind the new stop.
  return q + 1;
}

// A renewal after the new stop relieves it of what is delivered after that renewal.
int Load_profile::highest_renewal_after(std::span<const Stop> stops, const Stop& stop, int position,
                                        int dimension) const {
  const int end = next_depot_visit(stops, position);
  double relief = sum_deliveries(stops, position, end, dimension);
  double least = kInfinity;
  int q = position;
  for (; q < end; ++q) {
    least = std::min(least, at(q, dimension).remaining_capacity);
    if (stop.depot_deliveries()[dimension] > at(position, dimension).min_capacity_before + relief ||
        stop.depot_pickups()[dimension] > least + relief) {
      break;
    }
    relief -= stops[q].depot_deliveries()[dimension];
  }
  // The new stop shifts the later ones by one, so the last place that passed, before old stop `q -
  // 1`, is `q` in the numbering of the range.
  return q;
}

Capacity_check Load_profile::check_removal_capacity(std::span<const Stop> stops, int from, int to) const {
  bool fits = true;
  int high = to - 1;
  for (int d = 0; d < dimensions_; ++d) {
    if (at(from + 1, d).min_capacity_after >= 0) continue;
    fits = false;
    double relief = sum_deliveries(stops, high, to, d);
    // An earlier renewal takes more deliveries off the first part. Four deliveries of 4 with
    // capacity 10 start at -6: a renewal before the fourth leaves -2, one before the third leaves
    // 2, so `high` stops at the third.
    while (high > from + 1 && at(high, d).min_capacity_before + relief < 0) {
      relief += stops[--high].depot_deliveries()[d];
    }
  }
  if (fits) return {};
  return route_->renewals.empty() ? Capacity_check{Capacity_check::kOverloaded} : renewal_range(from + 2, high);
}

Capacity_check Load_profile::check_span_capacity(std::span<const Stop> stops, int from, int to) const {
  const Capacity_check first_part = check_removal_capacity(stops, from, to);
  if (first_part.verdict != Capacity_check::kNeedsRenewal) return first_part;
  int low = first_part.low;
  for (int d = 0; d < dimensions_; ++d) {
    double relief = sum_pickups(stops, from + 1, low, d);
    // A later renewal unloads more pickups ahead of the second part. Once `low` passes `high`, the
    // range is empty and the verdict is overloaded.
    while (low <= first_part.high && at(low, d).min_capacity_after + relief < 0) {
      relief += stops[low++].depot_pickups()[d];
    }
  }
  return renewal_range(low, first_part.high);
}

int Load_profile::lowest_pickup_position(const Quantities& load, int position) const {
  int lowest = 1;
  for (int d = 0; d < dimensions_; ++d) {
    int k = position;
    while (k >= lowest && load[d] <= at(k, d).remaining_capacity) --k;
    // The load must come on board after the last arrival that lacks room for it. If that is
    // `position` itself, `lowest` becomes `position + 1` and stays there for the remaining
    // dimensions.
    lowest = k + 1;
  }
  return lowest <= position ? lowest : kNone;
}

bool Load_profile::fits_within(const Quantities& capacities) const {
  for (size_t i = 0; i < free_.size(); ++i) {
    const int d = static_cast<int>(i % dimensions_);
    // The difference on the left is the load on arrival.
    if (usable_capacity(d) - free_[i].remaining_capacity > with_slack(capacities[d])) return false;
  }
  return true;
}

}  // namespace VRP::General
