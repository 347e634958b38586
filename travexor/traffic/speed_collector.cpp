#include "travexor/traffic/speed_collector.h"

#include <algorithm>
#include <numeric>

#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

constexpr float kNoSpeed = -1;

int64_t RoundedMinutes(const SpeedSlice& slice) {
  return static_cast<int64_t>((slice.end.days - slice.start.days) * kMinutesPerDay + 0.5);
}

}  // namespace

void TrafficSpeedCollector::AddSpeeds(SpeedSource& source) {
  const OleDate stamp = source.TimeStamp();
  if (!time_stamp_ || stamp < *time_stamp_) time_stamp_ = stamp;
  const std::vector<SpeedSlice> slices = source.Slices();
  if (slices.empty()) return;

  std::wstring location;
  std::vector<std::optional<float>> speeds;
  while (source.Next(location, speeds)) {
    if (std::ranges::none_of(speeds, [](const std::optional<float>& speed) { return speed.has_value(); })) continue;
    std::vector<float>& row = rows_[TrafficKeyOfLocation(location)];
    for (size_t i = 0; i < std::min(speeds.size(), slices.size()); ++i) {
      if (!speeds[i]) continue;
      const uint32_t column = ColumnOf(slices[i]);
      if (column >= row.size()) row.resize(column + 1, kNoSpeed);
      row[column] = *speeds[i];
    }
  }
}

uint32_t TrafficSpeedCollector::ColumnOf(const SpeedSlice& slice) {
  const auto same = std::ranges::find_if(
      slices_, [&](const Slice& known) { return known.start == slice.start && known.end == slice.end; });
  if (same != slices_.end()) return same->column;
  const auto column = static_cast<uint32_t>(slices_.size());
  const auto place = std::ranges::find_if(slices_, [&](const Slice& known) { return !(known.start < slice.start); });
  slices_.insert(place, {slice.start, slice.end, column});
  return column;
}

void TrafficSpeedCollector::Write(SpeedTableEditor& editor, SpeedUnit source_unit, SpeedUnit target_unit) {
  if (rows_.empty() || slices_.empty()) return;
  int64_t interval = 0;
  double grid_start = slices_.front().start.days;
  double grid_end = slices_.front().end.days;
  for (const Slice& slice : slices_) {
    interval = std::gcd(interval, RoundedMinutes({slice.start, slice.end}));
    grid_start = std::min(grid_start, slice.start.days);
    grid_end = std::max(grid_end, slice.end.days);
  }
  const double slice_days = static_cast<double>(interval) / kMinutesPerDay;
  const auto slice_count = interval > 0 ? static_cast<uint32_t>((grid_end - grid_start) / slice_days + 0.5) : 0u;

  // For each grid slice, the columns whose slices hold its middle, earliest start first.
  std::vector<std::vector<uint32_t>> columns(slice_count);
  for (uint32_t g = 0; g < slice_count; ++g) {
    const double middle = grid_start + (g + 0.5) * slice_days;
    for (const Slice& slice : slices_) {
      if (slice.start.days <= middle && middle < slice.end.days) columns[g].push_back(slice.column);
    }
  }

  std::vector<uint32_t> keys;
  keys.reserve(rows_.size());
  for (const auto& [key, row] : rows_) keys.push_back(key);
  std::ranges::sort(keys);

  editor.Begin({.time_stamp = *time_stamp_,
                .row_count = static_cast<uint32_t>(keys.size()),
                .slice_count = slice_count,
                .first_slice_start = {grid_start},
                .slice_minutes = static_cast<int32_t>(interval),
                .unit = target_unit});
  std::vector<float> speeds(slice_count);
  for (const uint32_t key : keys) {
    const auto row = rows_.find(key);
    for (uint32_t g = 0; g < slice_count; ++g) {
      speeds[g] = kNoSpeed;
      for (const uint32_t column : columns[g]) {
        if (column < row->second.size() && row->second[column] != kNoSpeed) {
          speeds[g] = row->second[column];
          break;
        }
      }
    }
    ConvertSpeedUnits(source_unit, target_unit, speeds);
    editor.WriteRow(TmcOfTrafficKey(key), key, speeds);
    rows_.erase(row);
  }
  slices_.clear();
  editor.Finish();
}

void ConvertSpeedUnits(SpeedUnit from, SpeedUnit to, std::span<float> speeds) {
  for (const SpeedUnit unit : {from, to}) {
    if (unit != SpeedUnit::kMilesPerHour && unit != SpeedUnit::kKilometersPerHour) {
      throw HrException(E_FAIL,
                        Format(L"The speed unit {} is neither 30 (mph) nor 31 (km/h).", static_cast<int>(unit)));
    }
  }
  if (from == to) return;
  const float factor = from == SpeedUnit::kMilesPerHour ? 1.609344f : 0.621371f;
  for (float& speed : speeds) {
    if (speed > 0) speed *= factor;
  }
}

}  // namespace kovu
