#include "travexor/solvers/service_area/classic/first_reached.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace kovu::sa {
namespace {

/// Where two costs of a range cross within equal positions, they are the same.
constexpr double kSameCost = 1e-12;
/// Positions along a feature this close are one place.
constexpr double kSamePlace = 1e-12;

/// The cost of a range at a position along its feature, its costs growing evenly between its ends.
double CostAt(const CostRange& range, double position) {
  if (range.to_position == range.from_position) return range.low;
  const double t = (position - range.from_position) / (range.to_position - range.from_position);
  return range.low + t * (range.high - range.low);
}

CostRange RangeOf(const ServiceAreaLineRecord& record) {
  return {record.from_source_position, record.to_source_position, record.from_cost, record.to_cost};
}

double LowEnd(const CostRange& r) { return std::min(r.from_position, r.to_position); }
double HighEnd(const CostRange& r) { return std::max(r.from_position, r.to_position); }

/// The places, in order, between which no range begins or ends and no two ranges' costs cross.
std::vector<double> CutsOfRanges(std::span<const CostRange> ranges) {
  std::vector<double> ends;
  for (const CostRange& r : ranges) ends.insert(ends.end(), {r.from_position, r.to_position});
  std::vector<double> cuts = ends;
  for (const CostRange& r : ranges) {
    for (const CostRange& q : ranges) {
      const double a = r.from_position == r.to_position ? 0 : (r.high - r.low) / (r.to_position - r.from_position);
      const double b = q.from_position == q.to_position ? 0 : (q.high - q.low) / (q.to_position - q.from_position);
      // Where the two lines of cost meet; parallel ones never do. Where they meet at the end of a range, as the two
      // ranges that leave a facility inside an edge do, rounding must not leave a cut a hair beside that end, or the
      // stretch between would be priced beyond the range's end.
      if (a == b) continue;
      double cut = (q.low - q.from_position * b - r.low + r.from_position * a) / (a - b);
      for (const double end : ends) {
        if (std::abs(cut - end) <= kSamePlace) cut = end;
      }
      cuts.push_back(cut);
    }
  }
  std::ranges::sort(cuts);
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

/// The index of the range that reaches `position` at the least cost, the earlier of equals; the count of ranges
/// where none reaches it.
size_t CheapestAt(std::span<const CostRange> ranges, double position) {
  size_t best = ranges.size();
  for (size_t k = 0; k < ranges.size(); ++k) {
    if (position < LowEnd(ranges[k]) || position > HighEnd(ranges[k])) continue;
    if (best == ranges.size() || CostAt(ranges[k], position) < CostAt(ranges[best], position) - kSameCost) best = k;
  }
  return best;
}

/// Adds the stretch from `a` to `b` to the pieces that `range` keeps, lengthening the last where it `goes_on` from
/// the stretch before.
void KeepStretch(const CostRange& range, double a, double b, bool goes_on, std::vector<CostRange>& pieces) {
  const bool ascending = range.from_position <= range.to_position;
  // The ends of ranges that meet at one place can lie a hair apart, as those of the two ranges that leave a
  // facility do: a stretch between them keeps within the range that takes it.
  const double low = std::max(a, LowEnd(range)), high = std::min(b, HighEnd(range));
  const double near = ascending ? low : high, far = ascending ? high : low;
  if (goes_on) {
    (ascending ? pieces.back().to_position : pieces.back().from_position) = ascending ? far : near;
    (ascending ? pieces.back().high : pieces.back().low) = CostAt(range, ascending ? far : near);
  } else {
    pieces.push_back({near, far, CostAt(range, near), CostAt(range, far)});
  }
}

}  // namespace

std::vector<std::vector<CostRange>> LeastCostStretches(std::span<const CostRange> ranges) {
  const std::vector<double> cuts = CutsOfRanges(ranges);
  std::vector<std::vector<CostRange>> kept(ranges.size());
  size_t last = ranges.size();
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    const double a = cuts[i], b = cuts[i + 1];
    const size_t best = CheapestAt(ranges, (a + b) / 2);
    if (best == ranges.size()) {
      last = best;
      continue;
    }
    KeepStretch(ranges[best], a, b, best == last, kept[best]);
    last = best;
  }
  return kept;
}

namespace {

/// The record cut down to a stretch of it.
ServiceAreaLineRecord Stretch(const ServiceAreaLineRecord& record, const CostRange& stretch) {
  const double span = record.to_source_position - record.from_source_position;
  const auto at = [&](double position, double from, double to) {
    return from + (to - from) * (position - record.from_source_position) / span;
  };
  ServiceAreaLineRecord part = record;
  part.from_source_position = stretch.from_position;
  part.to_source_position = stretch.to_position;
  part.from_cost = stretch.low;
  part.to_cost = stretch.high;
  part.from_x = at(stretch.from_position, record.from_x, record.to_x);
  part.from_y = at(stretch.from_position, record.from_y, record.to_y);
  part.to_x = at(stretch.to_position, record.from_x, record.to_x);
  part.to_y = at(stretch.to_position, record.from_y, record.to_y);
  part.length = record.length * std::abs(stretch.to_position - stretch.from_position) / std::abs(span);
  return part;
}

}  // namespace

std::vector<ServiceAreaLineRecord> FirstReached(std::span<const ServiceAreaLineRecord> all,
                                                std::span<const double> cutoffs) {
  std::vector<ServiceAreaLineRecord> records;
  for (const ServiceAreaLineRecord& record : all) {
    const double cutoff = cutoffs[record.facility_id];
    if (record.from_cost >= cutoff && record.to_cost > record.from_cost) continue;
    if (record.to_cost <= cutoff || record.from_source_position == record.to_source_position) {
      records.push_back(record);
      continue;
    }
    const double kept = (cutoff - record.from_cost) / (record.to_cost - record.from_cost);
    const double position =
        record.from_source_position + kept * (record.to_source_position - record.from_source_position);
    records.push_back(Stretch(record, {record.from_source_position, position, record.from_cost, cutoff}));
  }
  std::map<std::pair<uint32_t, uint32_t>, std::vector<size_t>> by_feature;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].from_source_position == records[i].to_source_position) continue;
    by_feature[{records[i].source_id, records[i].source_oid}].push_back(i);
  }
  // Each record keeps its place in the list, by the stretches it keeps.
  std::vector<std::vector<CostRange>> kept(records.size());
  std::vector<bool> shared(records.size(), false);
  for (const auto& [feature, on] : by_feature) {
    if (on.size() < 2) continue;
    std::vector<CostRange> ranges;
    for (const size_t i : on) ranges.push_back(RangeOf(records[i]));
    std::vector<std::vector<CostRange>> stretches = LeastCostStretches(ranges);
    for (size_t k = 0; k < on.size(); ++k) {
      kept[on[k]] = std::move(stretches[k]);
      shared[on[k]] = true;
    }
  }
  std::vector<ServiceAreaLineRecord> first;
  first.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    if (!shared[i]) {
      first.push_back(records[i]);
      continue;
    }
    for (const CostRange& stretch : kept[i]) first.push_back(Stretch(records[i], stretch));
  }
  return first;
}

}  // namespace kovu::sa
