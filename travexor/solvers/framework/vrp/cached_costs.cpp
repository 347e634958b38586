#include "travexor/solvers/framework/vrp/cached_costs.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kovu {
namespace {

constexpr VRP::Impedance kNoWay = VRP::Impedance::unreachable();
constexpr double kDefaultHashFactor = 1.5;

bool IsStored(const std::vector<uint32_t>& bits, int32_t column) {
  return (bits[static_cast<size_t>(column) / 32] >> (static_cast<uint32_t>(column) % 32)) & 1;
}

}  // namespace

void CachedCosts::MakeDense(int32_t count) {
  dense_ = true;
  count_ = count;
  rows_.clear();
  cells_.assign(static_cast<size_t>(count) * static_cast<size_t>(count), kNoWay);
}

void CachedCosts::MakeSparse(int32_t count, double hash_factor) {
  dense_ = false;
  count_ = count;
  cells_.clear();
  // A factor from the settings may be 0 or less, which would leave a row without buckets.
  hash_factor_ = hash_factor > 0 && std::isfinite(hash_factor) ? hash_factor : kDefaultHashFactor;
  rows_.assign(static_cast<size_t>(count), {});
  for (Row& row : rows_) row.stored.assign((static_cast<size_t>(count) + 31) / 32, 0);
}

size_t CachedCosts::BucketsFor(size_t stored) const {
  return static_cast<size_t>(std::ceil(static_cast<double>(stored) * hash_factor_));
}

void CachedCosts::CheckRow(int32_t from) const {
  if (from < 0 || from >= count_) throw std::out_of_range("cost row");
}

void CachedCosts::SetRow(int32_t from, const std::vector<int32_t>& columns, const std::vector<VRP::Impedance>& values) {
  CheckRow(from);
  if (dense_) {
    std::fill_n(cells_.begin() + static_cast<ptrdiff_t>(from) * count_, count_, kNoWay);
    AddToRow(from, columns, values);
    return;
  }
  Row& row = rows_[static_cast<size_t>(from)];
  row = Row{.stored = std::vector<uint32_t>(row.stored.size(), 0)};
  std::vector<std::pair<int32_t, VRP::Impedance>> pairs;
  pairs.reserve(columns.size());
  for (size_t k = 0; k < columns.size(); ++k) pairs.emplace_back(columns[k], values[k]);
  StoreSparse(row, std::move(pairs));
}

void CachedCosts::SetWholeRow(int32_t from, const std::vector<int32_t>& columns,
                              const std::vector<VRP::Impedance>& values) {
  CheckRow(from);
  if (dense_) return SetRow(from, columns, values);
  rows_[static_cast<size_t>(from)] =
      Row{.whole = true, .values = std::vector<VRP::Impedance>(static_cast<size_t>(count_), kNoWay)};
  AddToRow(from, columns, values);
}

void CachedCosts::AddToRow(int32_t from, const std::vector<int32_t>& columns,
                           const std::vector<VRP::Impedance>& values) {
  CheckRow(from);
  for (const int32_t to : columns) {
    if (to < 0 || to >= count_) throw std::out_of_range("cost cell");
  }
  if (dense_) {
    VRP::Impedance* cells = cells_.data() + static_cast<size_t>(from) * static_cast<size_t>(count_);
    for (size_t k = 0; k < columns.size(); ++k) cells[columns[k]] = values[k];
    return;
  }
  Row& row = rows_[static_cast<size_t>(from)];
  if (row.whole) {
    for (size_t k = 0; k < columns.size(); ++k) row.values[static_cast<size_t>(columns[k])] = values[k];
    return;
  }
  std::vector<std::pair<int32_t, VRP::Impedance>> pairs;
  pairs.reserve(row.keys.size() + columns.size());
  for (size_t k = 0; k < row.keys.size(); ++k) pairs.emplace_back(row.keys[k], row.values[k]);
  for (size_t k = 0; k < columns.size(); ++k) pairs.emplace_back(columns[k], values[k]);
  StoreSparse(row, std::move(pairs));
}

void CachedCosts::StoreSparse(Row& row, std::vector<std::pair<int32_t, VRP::Impedance>> pairs) const {
  // Stable, so that of a column named twice the last value is kept.
  std::ranges::stable_sort(pairs, {}, &std::pair<int32_t, VRP::Impedance>::first);
  std::vector<std::pair<int32_t, VRP::Impedance>> kept;
  kept.reserve(pairs.size());
  for (size_t k = 0; k < pairs.size(); ++k) {
    if (k + 1 < pairs.size() && pairs[k + 1].first == pairs[k].first) continue;
    if (pairs[k].second.is_drivable()) kept.push_back(pairs[k]);
  }
  std::ranges::fill(row.stored, 0);
  for (const auto& [column, value] : kept) {
    row.stored[static_cast<size_t>(column) / 32] |= 1u << (static_cast<uint32_t>(column) % 32);
  }
  const size_t buckets = BucketsFor(kept.size());
  row.starts.assign(buckets + 1, 0);
  for (const auto& pair : kept) ++row.starts[static_cast<size_t>(pair.first) % buckets + 1];
  for (size_t b = 0; b < buckets; ++b) row.starts[b + 1] += row.starts[b];
  row.keys.assign(kept.size(), 0);
  row.values.assign(kept.size(), kNoWay);
  std::vector<uint32_t> next(row.starts.begin(), row.starts.end() - 1);
  // The columns come ascending, so each bucket's keys do too.
  for (const auto& [column, value] : kept) {
    const uint32_t at = next[static_cast<size_t>(column) % buckets]++;
    row.keys[at] = column;
    row.values[at] = value;
  }
}

VRP::Impedance CachedCosts::Find(const Row& row, int32_t to) {
  if (row.whole) return row.values[static_cast<size_t>(to)];
  if (!IsStored(row.stored, to)) return kNoWay;
  const size_t bucket = static_cast<size_t>(to) % (row.starts.size() - 1);
  for (uint32_t at = row.starts[bucket]; at < row.starts[bucket + 1]; ++at) {
    if (row.keys[at] == to) return row.values[at];
  }
  return kNoWay;
}

VRP::Impedance CachedCosts::Get(int32_t from, int32_t to) const {
  if (from == to) return {};
  if (from < 0 || from >= count_ || to < 0 || to >= count_) return kNoWay;
  if (dense_) return cells_[static_cast<size_t>(from) * static_cast<size_t>(count_) + static_cast<size_t>(to)];
  return Find(rows_[static_cast<size_t>(from)], to);
}

bool CachedImpedanceCalc::is_same(const VRP::Impedance_calc& other) const {
  const auto* route = dynamic_cast<const CachedImpedanceCalc*>(&other);
  return route && &route->costs_ == &costs_ && route->leg_delay_ == leg_delay_;
}

VRP::Impedance CachedImpedanceCalc::get_impedance(int32_t from, int32_t to) const {
  VRP::Impedance way = costs_.Get(from, to);
  if (from != to && way.is_drivable()) way.time += leg_delay_.value;
  return way;
}

}  // namespace kovu
