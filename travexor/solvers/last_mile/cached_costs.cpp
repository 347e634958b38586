/*
 * Stores travel costs between numbered places, in one flat array or in a hash table per origin,
 * for routes to read with their own delay added. MakeDense or MakeSparse comes first, as it sets
 * the count that bounds the indexes and drops earlier costs. RouteImpedance only refers to the
 * costs, so they must outlive it.
 */
#include "travexor/solvers/last_mile/cached_costs.h"

#include <cmath>
#include <stdexcept>

namespace kovu::lmd {
namespace {

constexpr VRP::Impedance kNoWay{VRP::kInfinity, VRP::kInfinity};

}  // namespace

void CachedCosts::MakeDense(int32_t count) {
  dense_ = true;
  count_ = count;
  rows_.clear();
  // Widened before multiplying, because an int32_t product would overflow from 46341 places on.
  cells_.assign(static_cast<size_t>(count) * static_cast<size_t>(count), kNoWay);
}

void CachedCosts::MakeSparse(int32_t count, double hash_factor) {
  dense_ = false;
  count_ = count;
  cells_.clear();
  // A factor from the settings may be 0 or less, which would leave a row without buckets.
  hash_factor_ = hash_factor > 0 && std::isfinite(hash_factor) ? hash_factor : 1.5;
  rows_.assign(static_cast<size_t>(count), {});
}

size_t CachedCosts::BucketsFor(size_t reachable) const {
  // With a factor of 1.5, 3 reachable columns give ceil(4.5) = 5 buckets; none still give 1.
  return std::max<size_t>(1, static_cast<size_t>(std::ceil(static_cast<double>(reachable) * hash_factor_)));
}

void CachedCosts::SetRow(int32_t from, const std::vector<int32_t>& columns, const std::vector<VRP::Impedance>& values) {
  if (from < 0 || from >= count_) throw std::out_of_range("cost row");
  if (dense_) {
    for (size_t k = 0; k < columns.size(); ++k) Set(from, columns[k], values[k]);
    return;
  }
  auto& row = rows_[static_cast<size_t>(from)];
  // A sparse row is replaced as a whole, whereas the dense branch overwrites only the listed
  // columns.
  row.clear();
  row.reserve(BucketsFor(columns.size()));
  for (size_t k = 0; k < columns.size(); ++k) row[columns[k]] = values[k];
}

void CachedCosts::Set(int32_t from, int32_t to, VRP::Impedance value) {
  if (from < 0 || from >= count_ || to < 0 || to >= count_) throw std::out_of_range("cost cell");
  if (dense_) {
    cells_[static_cast<size_t>(from) * static_cast<size_t>(count_) + static_cast<size_t>(to)] = value;
  } else {
    rows_[static_cast<size_t>(from)][to] = value;
  }
}

VRP::Impedance CachedCosts::Get(int32_t from, int32_t to) const {
  // Tested before the range and the store, so a value set for a place to itself is never returned.
  if (from == to) return {};
  if (from < 0 || from >= count_ || to < 0 || to >= count_) return kNoWay;
  if (dense_) return cells_[static_cast<size_t>(from) * static_cast<size_t>(count_) + static_cast<size_t>(to)];
  const auto& row = rows_[static_cast<size_t>(from)];
  const auto found = row.find(to);
  return found == row.end() ? kNoWay : found->second;
}

bool RouteImpedance::is_same(const VRP::Impedance_calc& other) const {
  const auto* route = dynamic_cast<const RouteImpedance*>(&other);
  // The costs are compared by address, so equal contents in two objects do not count as the same.
  return route && &route->costs_ == &costs_ && route->leg_delay_ == leg_delay_;
}

VRP::Impedance RouteImpedance::get_impedance(int32_t from, int32_t to) const {
  VRP::Impedance way = costs_.Get(from, to);
  if (from != to && way.is_drivable()) way.time += leg_delay_;
  return way;
}

}  // namespace kovu::lmd
