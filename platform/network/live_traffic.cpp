#include "platform/network/live_traffic.h"

#include <algorithm>
#include <cmath>

#include "platform/com/error.h"

namespace kovu {
namespace {

constexpr double kKilometersPerMile = 1.609344;
constexpr double kMinutesPerDay = 1440;

}  // namespace

LiveSpeeds::LiveSpeeds(std::shared_ptr<const std::vector<uint32_t>> arc_keys,
                       std::vector<std::shared_ptr<const TrafficTable>> newest_first)
    : arc_keys_(std::move(arc_keys)), tables_(std::move(newest_first)) {}

LivePiece LiveSpeeds::At(uint32_t key, double utc, bool backward) const {
  LivePiece piece;
  for (const std::shared_ptr<const TrafficTable>& table : tables_) {
    const std::span<const float> speeds = table->Speeds(key);
    if (speeds.empty()) continue;
    const TrafficTableHeader& header = table->header();
    const double start = header.first_slice_start.days;
    const double end = header.CoverageEnd().days;
    const double slice_days = header.slice_minutes / kMinutesPerDay;
    // Going backward the piece ends at `utc`, so the slice that counts is the one just before it.
    const bool covers = backward ? utc > start && utc <= end : utc >= start && utc < end;
    if (!covers) {
      if (!backward && utc < start) piece.end = std::min(piece.end, start);
      if (backward && utc > end) piece.begin = std::max(piece.begin, end);
      continue;
    }
    const auto boundary = [&](int64_t slice) { return start + static_cast<double>(slice) * slice_days; };
    const int64_t last = header.slice_count - 1;
    auto slice = std::clamp<int64_t>(static_cast<int64_t>((utc - start) / slice_days), 0, last);
    // The division may land a hair off a boundary; the boundaries themselves decide.
    if (!backward) {
      while (slice < last && boundary(slice + 1) <= utc) ++slice;
      while (slice > 0 && boundary(slice) > utc) --slice;
    } else {
      while (slice > 0 && boundary(slice) >= utc) --slice;
      while (slice < last && boundary(slice + 1) < utc) ++slice;
    }
    piece.begin = std::max(piece.begin, boundary(slice));
    piece.end = std::min(piece.end, slice == last ? end : boundary(slice + 1));
    if (!piece.kilometers_per_hour && speeds[slice] >= 0) {
      piece.kilometers_per_hour =
          header.unit == SpeedUnit::kMilesPerHour ? speeds[slice] * kKilometersPerMile : speeds[slice];
    }
  }
  return piece;
}

std::shared_ptr<const LiveSpeeds> LiveTrafficFolder::Current() {
  const std::vector<std::filesystem::path> paths = TrafficTablesIn(folder_);
  const std::lock_guard lock(mutex_);
  std::map<std::filesystem::path, ReadTable> kept;
  std::vector<std::shared_ptr<const TrafficTable>> tables;
  for (const std::filesystem::path& path : paths) {
    std::error_code error;
    ReadTable entry{std::filesystem::last_write_time(path, error), nullptr};
    if (error) continue;
    if (const auto known = read_.find(path); known != read_.end() && known->second.written == entry.written)
      entry.table = known->second.table;
    try {
      if (!entry.table) entry.table = std::make_shared<const TrafficTable>(TrafficTable::Read(path));
    } catch (const HrException&) {
      continue;
    }
    tables.push_back(entry.table);
    kept.emplace(path, std::move(entry));
  }
  read_ = std::move(kept);
  return std::make_shared<const LiveSpeeds>(arc_keys_, std::move(tables));
}

}  // namespace kovu
