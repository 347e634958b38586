/*
 * Gathers the speeds of several feeds in memory, then lays them onto one regular time grid and
 * hands it row by row to an editor. Each AddSpeeds call fills one sparse row per location key, in
 * which a speed stands under the column number that ColumnOf gave its slice. Write comes after all
 * the sources: it derives the grid, checks its size, finds the columns behind each grid slice and
 * sends the rows out. Rows mean something only together with the slices that number their columns,
 * so Write empties both.
 */
#include "travexor/traffic/speed_collector.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

constexpr float kNoSpeed = -1;

// OLE dates count days as doubles, so a quarter of an hour may come out as 14.9999 minutes; adding
// 0.5 before the cast cuts it to 15 instead of 14.
int64_t RoundedMinutes(const SpeedSlice& slice) {
  return static_cast<int64_t>((slice.end.days - slice.start.days) * kMinutesPerDay + 0.5);
}

/// The speeds of a row on the grid: of each grid slice, that of the first of its columns where the row has one.
void FillGridSpeeds(const std::vector<float>& row, const std::vector<std::vector<uint32_t>>& columns,
                    std::vector<float>& speeds) {
  // A row reaches only as far as its last column with a speed, hence the size test. With the row
  // {-1, 30}, a grid slice with columns {0, 1} gets 30, and one with column {2} alone stays at -1.
  for (size_t g = 0; g < speeds.size(); ++g) {
    speeds[g] = kNoSpeed;
    for (const uint32_t column : columns[g]) {
      if (column < row.size() && row[column] != kNoSpeed) {
        speeds[g] = row[column];
        break;
      }
    }
  }
}

/// The memory of this machine in bytes, or nothing when it cannot be told.
std::optional<double> MemoryBytes() {
  // This is the physical memory installed, not what is free. sysconf gives -1 for what it cannot
  // tell, and multiplying as doubles keeps the product from overflowing a long.
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return std::nullopt;
  return static_cast<double>(pages) * static_cast<double>(page_size);
}

constexpr double kGibibyte = 1024.0 * 1024 * 1024;

}  // namespace

void TrafficSpeedCollector::AddSpeeds(SpeedSource& source) {
  const OleDate stamp = source.TimeStamp();
  // The oldest stamp among the sources becomes that of the table, and a source without slices
  // still counts towards it.
  if (!time_stamp_ || stamp < *time_stamp_) time_stamp_ = stamp;
  const std::vector<SpeedSlice> slices = source.Slices();
  if (slices.empty()) return;

  std::wstring location;
  std::vector<std::optional<float>> speeds;
  while (source.Next(location, speeds)) {
    // A record without any value makes no row, so it adds nothing to the table's row count.
    if (std::ranges::none_of(speeds, [](const std::optional<float>& speed) { return speed.has_value(); })) continue;
    std::vector<float>& row = rows_[TrafficKeyOfLocation(location)];
    for (size_t i = 0; i < std::min(speeds.size(), slices.size()); ++i) {
      if (!speeds[i]) continue;
      // Only a slice with a speed gets a column, so slices that are empty for every location never
      // widen the grid. A first speed in column 3 grows an empty row to four entries, the first
      // three -1. A later speed for the same location and slice replaces the earlier one.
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
  // The column number is fixed for good while the place in the list may shift, so rows already
  // filled stay valid. If 08:00 came first as column 0, a slice at 07:45 gets column 1 but stands
  // before it. Among equal starts the newest slice goes first.
  const auto place = std::ranges::find_if(slices_, [&](const Slice& known) { return !(known.start < slice.start); });
  slices_.insert(place, {slice.start, slice.end, column});
  return column;
}

void TrafficSpeedCollector::Write(SpeedTableEditor& editor, SpeedUnit source_unit, SpeedUnit target_unit) {
  // From here on there is a first slice and a time stamp, which the steps below take without
  // asking.
  if (rows_.empty() || slices_.empty()) return;
  const Grid grid = CommonGrid();
  RefuseGridBeyondMemory(grid);
  const std::vector<std::vector<uint32_t>> columns = ColumnsOfGrid(grid);
  const std::vector<uint32_t> keys = SortedKeys();
  editor.Begin({.time_stamp = *time_stamp_,
                .row_count = static_cast<uint32_t>(keys.size()),
                .slice_count = grid.slice_count,
                .first_slice_start = {grid.start},
                .slice_minutes = static_cast<int32_t>(grid.interval),
                .unit = target_unit});
  std::vector<float> speeds(grid.slice_count);
  for (const uint32_t key : keys) {
    const auto row = rows_.find(key);
    FillGridSpeeds(row->second, columns, speeds);
    ConvertSpeedUnits(source_unit, target_unit, speeds);
    editor.WriteRow(TmcOfTrafficKey(key), key, speeds);
    // Each row is freed once the editor has it, to keep the peak of memory down. The loop runs
    // over a separate list of keys, so erasing does not disturb it.
    rows_.erase(row);
  }
  slices_.clear();
  editor.Finish();
}

TrafficSpeedCollector::Grid TrafficSpeedCollector::CommonGrid() const {
  Grid grid{.start = slices_.front().start.days};
  double grid_end = slices_.front().end.days;
  for (const Slice& slice : slices_) {
    // The interval starts at 0 and gcd(0, n) is n, so the first slice sets it. Lengths of 15 and
    // 10 minutes then give 5.
    grid.interval = std::gcd(grid.interval, RoundedMinutes({slice.start, slice.end}));
    grid.start = std::min(grid.start, slice.start.days);
    grid_end = std::max(grid_end, slice.end.days);
  }
  grid.slice_days = static_cast<double>(grid.interval) / kMinutesPerDay;
  grid.end = grid_end;
  // Adding a half before the floor absorbs the rounding of the dates: 07:00 to 08:00 in steps of 5
  // minutes gives 12 even if the quotient is 11.9999. An interval of 0 would divide by zero, so it
  // gives no slices.
  grid.slices = grid.interval > 0 ? std::floor((grid_end - grid.start) / grid.slice_days + 0.5) : 0;
  // Casting a double beyond 32 bits is undefined, so such a grid gets a count of 0 here; the
  // refusal goes by the uncut number in `slices`.
  grid.slice_count = grid.slices <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(grid.slices) : 0u;
  return grid;
}

void TrafficSpeedCollector::RefuseGridBeyondMemory(const Grid& grid) const {
  // The span of a grid is that of the feeds' own times, so a file made long before the others widens it without
  // bound: such a table is refused before any of it is laid out, naming the span that makes it so large.
  const std::wstring span = Format(L"A traffic table from {} to {} in {}-minute slices", OleDate{grid.start}.ToString(),
                                   OleDate{grid.end}.ToString(), grid.interval);
  const std::wstring cause = L"The feed files of one update span that time.";
  if (grid.slices > std::numeric_limits<uint32_t>::max()) {
    throw HrException(E_OUTOFMEMORY, Format(L"{} would have {:.0f} time slices, more than a table can hold. {}", span,
                                            grid.slices, cause));
  }
  // The slices' columns, then the rows both as the table writer keeps them and as the file's contents.
  const double rows = static_cast<double>(rows_.size());
  const double needed =
      grid.slices * (sizeof(std::vector<uint32_t>) + sizeof(uint32_t)) + 2 * rows * (grid.slices + 1) * sizeof(float);
  // Where the memory cannot be told, only the limit of 32 bits above applies.
  const std::optional<double> memory = MemoryBytes();
  if (memory && needed > *memory) {
    throw HrException(E_OUTOFMEMORY,
                      Format(L"{} for {} locations would take {:.1f} GiB, more than the {:.1f} GiB of memory here. {}",
                             span, rows_.size(), needed / kGibibyte, *memory / kGibibyte, cause));
  }
}

std::vector<std::vector<uint32_t>> TrafficSpeedCollector::ColumnsOfGrid(const Grid& grid) const {
  std::vector<std::vector<uint32_t>> columns(grid.slice_count);
  for (uint32_t g = 0; g < grid.slice_count; ++g) {
    // Testing the middle keeps rounding at the edges from choosing the wrong slice. On a 5-minute
    // grid from 07:00, slice 2 has its middle at 07:12:30 and so falls into 07:00-07:15. A grid
    // slice in a gap between feeds gets no columns, and its speeds become -1.
    const double middle = grid.start + (g + 0.5) * grid.slice_days;
    for (const Slice& slice : slices_) {
      if (slice.start.days <= middle && middle < slice.end.days) columns[g].push_back(slice.column);
    }
  }
  return columns;
}

std::vector<uint32_t> TrafficSpeedCollector::SortedKeys() const {
  std::vector<uint32_t> keys;
  keys.reserve(rows_.size());
  for (const auto& [key, row] : rows_) keys.push_back(key);
  std::ranges::sort(keys);
  return keys;
}

void ConvertSpeedUnits(SpeedUnit from, SpeedUnit to, std::span<float> speeds) {
  // Both units are checked before the shortcut for equal ones, so an unsupported unit is refused
  // even when nothing would be converted.
  for (const SpeedUnit unit : {from, to}) {
    if (unit != SpeedUnit::kMilesPerHour && unit != SpeedUnit::kKilometersPerHour) {
      throw HrException(E_FAIL,
                        Format(L"The speed unit {} is neither 30 (mph) nor 31 (km/h).", static_cast<int>(unit)));
    }
  }
  if (from == to) return;
  const float factor = from == SpeedUnit::kMilesPerHour ? 1.609344f : 0.621371f;
  for (float& speed : speeds) {
    // Scaling would turn the -1 that marks a missing speed into another number. 50 mph becomes
    // about 80.47 km/h.
    if (speed > 0) speed *= factor;
  }
}

}  // namespace kovu
