/*
 * Answers what speed or closure holds on an arc at a moment, together with the stretch of time
 * over which that answer stays the same. Feed pieces and traffic tables each narrow a shared
 * LivePiece, cutting its ends at every change they know of. Feeds are asked first and tables fill
 * in a speed the feeds leave open. LiveTrafficFolder builds the immutable LiveSpeeds, reusing
 * tables whose files have not changed.
 */
#include "platform/network/live_traffic.h"

#include <algorithm>
#include <cmath>

#include "platform/com/error.h"
#include "platform/com/ole_date.h"

namespace kovu {
namespace {

constexpr double kKilometersPerMile = 1.609344;

}  // namespace

// Only moves the ends of `piece` inwards, so results from several sources can be intersected.
// Pieces that do not hold at `utc` still bound it: going forward from 9 with pieces 8 to 12 and 10
// to 11, the end becomes 10.
void FeedArcs::Narrow(uint32_t arc, double utc, bool backward, LivePiece& piece) const {
  if (!Knows(arc)) return;
  const Piece* speed = nullptr;
  for (uint32_t i = first_piece[arc]; i < first_piece[arc + 1]; ++i) {
    const Piece& each = pieces[i];
    // Going backward the piece ends at `utc`, so what counts is what holds just before it.
    const bool holds = backward ? utc > each.begin && utc <= each.end : utc >= each.begin && utc < each.end;
    if (!holds) {
      if (!backward && utc < each.begin) piece.end = std::min(piece.end, each.begin);
      if (backward && utc > each.end) piece.begin = std::max(piece.begin, each.end);
      continue;
    }
    piece.begin = std::max(piece.begin, each.begin);
    piece.end = std::min(piece.end, each.end);
    if (each.closed) piece.closed = true;
    // Pieces lie in order of their begin, so of overlapping speeds the earliest to begin wins.
    if (!each.closed && !speed) speed = &each;
  }
  if (!piece.closed && speed) piece.kilometers_per_hour = speed->kilometers_per_hour;
}

LiveSpeeds::LiveSpeeds(std::shared_ptr<const std::vector<uint32_t>> arc_keys,
                       std::vector<std::shared_ptr<const TrafficTable>> newest_first,
                       std::shared_ptr<const FeedArcs> feeds)
    : arc_keys_(std::move(arc_keys)), tables_(std::move(newest_first)), feeds_(std::move(feeds)) {}

LivePiece LiveSpeeds::At(uint32_t key, double utc, bool backward) const {
  LivePiece piece;
  NarrowByTables(key, utc, backward, piece);
  return piece;
}

// The tables narrow the stretch even where a feed's speed or closure prevails, so it may be
// shorter than needed but never spans a change.
LivePiece LiveSpeeds::OfArc(uint32_t arc, double utc, bool backward) const {
  LivePiece piece;
  if (feeds_) feeds_->Narrow(arc, utc, backward, piece);
  if (const uint32_t key = KeyOfArc(arc); key != kNoKey) {
    LivePiece tables;
    NarrowByTables(key, utc, backward, tables);
    piece.begin = std::max(piece.begin, tables.begin);
    piece.end = std::min(piece.end, tables.end);
    if (!piece.closed && !piece.kilometers_per_hour) piece.kilometers_per_hour = tables.kilometers_per_hour;
  }
  return piece;
}

// The tables run from newest to oldest: the first with a speed for the moment gives it, and older
// ones then only narrow the stretch.
void LiveSpeeds::NarrowByTables(uint32_t key, double utc, bool backward, LivePiece& piece) const {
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
    // Going backward from exactly boundary 3, the division gives 3 and the loop steps down to
    // slice 2, which ends there. At the very end of coverage the clamp keeps the index inside the
    // table.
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
    // The last slice takes the same end that `covers` was tested against, since the computed
    // boundary may round differently.
    piece.end = std::min(piece.end, slice == last ? end : boundary(slice + 1));
    // A negative speed counts as none, which leaves the choice to an older table.
    if (!piece.kilometers_per_hour && speeds[slice] >= 0) {
      piece.kilometers_per_hour =
          header.unit == SpeedUnit::kMilesPerHour ? speeds[slice] * kKilometersPerMile : speeds[slice];
    }
  }
}

std::shared_ptr<const LiveSpeeds> LiveTrafficFolder::Current(std::shared_ptr<const FeedArcs> feeds) {
  const std::vector<std::filesystem::path> paths = TrafficTablesIn(folder_);
  const std::lock_guard lock(mutex_);
  std::map<std::filesystem::path, ReadTable> kept;
  std::vector<std::shared_ptr<const TrafficTable>> tables;
  for (const std::filesystem::path& path : paths) {
    std::error_code error;
    // Taken before the table is read, so a file rewritten meanwhile shows a newer time at the next
    // call and is read again.
    ReadTable entry{std::filesystem::last_write_time(path, error), nullptr};
    if (error) continue;
    if (const auto known = read_.find(path); known != read_.end() && known->second.written == entry.written)
      entry.table = known->second.table;
    try {
      if (!entry.table) entry.table = std::make_shared<const TrafficTable>(TrafficTable::Read(path));
    } catch (const HrException&) {
      // Left out of `kept` too, so the next call tries the file again.
      continue;
    }
    tables.push_back(entry.table);
    kept.emplace(path, std::move(entry));
  }
  // Tables of vanished files drop out here, while any LiveSpeeds given out earlier still shares
  // ownership of its own.
  read_ = std::move(kept);
  return std::make_shared<const LiveSpeeds>(arc_keys_, std::move(tables), std::move(feeds));
}

}  // namespace kovu
