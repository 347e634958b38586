#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/network/traffic_table.h"

namespace kovu {

/// A stretch of time over which what the live tables say of one location stays the same, in UTC.
struct LivePiece {
  double begin = -std::numeric_limits<double>::infinity();  ///< OLE dates.
  double end = std::numeric_limits<double>::infinity();
  std::optional<double> kilometers_per_hour;  ///< Nothing when no table knows; 0 while traffic stands still.
  bool closed = false;                        ///< A live feed closes the way; no speed counts meanwhile.
};

/// The stretches of time that the live feeds give each arc, from their OpenLR locations: speeds and closures.
struct FeedArcs {
  struct Piece {
    double begin = 0;  ///< UTC OLE dates; a closure's may be infinite.
    double end = 0;
    double kilometers_per_hour = 0;
    bool closed = false;
  };
  /// The pieces of arc a are pieces[first_piece[a]] up to pieces[first_piece[a + 1]], by begin.
  std::vector<uint32_t> first_piece;
  std::vector<Piece> pieces;

  bool Knows(uint32_t arc) const { return arc + 1 < first_piece.size() && first_piece[arc] < first_piece[arc + 1]; }
  /// Narrows `piece` to the time around `utc` in which the arc's pieces say the same, and gives it their word: a
  /// closure over any speed, else the speed of the first piece that holds the time.
  void Narrow(uint32_t arc, double utc, bool backward, LivePiece& piece) const;
};

/// The live speeds that a solve sees: the TMC key of each arc, and the traffic tables that were in the network's
/// folder when the solve began, newest first. Immutable, so any number of threads may read it.
class LiveSpeeds {
 public:
  static constexpr uint32_t kNoKey = 0xFFFFFFFF;

  /// Either part may be empty: a network may take TMC tables, OpenLR feeds, or both.
  LiveSpeeds(std::shared_ptr<const std::vector<uint32_t>> arc_keys,
             std::vector<std::shared_ptr<const TrafficTable>> newest_first,
             std::shared_ptr<const FeedArcs> feeds = nullptr);

  uint32_t KeyOfArc(uint32_t arc) const { return arc_keys_ && arc < arc_keys_->size() ? (*arc_keys_)[arc] : kNoKey; }
  /// Whether a table code or a feed reaches the arc.
  bool Knows(uint32_t arc) const { return KeyOfArc(arc) != kNoKey || (feeds_ && feeds_->Knows(arc)); }

  /// What the feeds say of the arc, and where they say nothing the tables, as At does for its key.
  LivePiece OfArc(uint32_t arc, double utc, bool backward) const;

  /// The speed of the newest table that covers the time and has a speed there for the key, and how long that holds:
  /// from `utc` to the next start, end or slice boundary of a table with the key. Going backward, the piece ends at
  /// `utc` and reaches back to the one before.
  LivePiece At(uint32_t key, double utc, bool backward) const;

 private:
  void NarrowByTables(uint32_t key, double utc, bool backward, LivePiece& piece) const;

  std::shared_ptr<const std::vector<uint32_t>> arc_keys_;
  std::vector<std::shared_ptr<const TrafficTable>> tables_;
  std::shared_ptr<const FeedArcs> feeds_;
};

/// The traffic tables of one folder, read as they appear there. A table that was read once is kept while its file
/// stays unchanged, so taking the current state costs a look at the folder.
class LiveTrafficFolder {
 public:
  LiveTrafficFolder(std::filesystem::path folder, std::shared_ptr<const std::vector<uint32_t>> arc_keys)
      : folder_(std::move(folder)), arc_keys_(std::move(arc_keys)) {}

  const std::filesystem::path& folder() const { return folder_; }

  /// The tables in the folder now, beside what the feeds say. A damaged table is left out, since the next update
  /// replaces it.
  std::shared_ptr<const LiveSpeeds> Current(std::shared_ptr<const FeedArcs> feeds = nullptr);

 private:
  std::filesystem::path folder_;
  std::shared_ptr<const std::vector<uint32_t>> arc_keys_;
  std::mutex mutex_;
  struct ReadTable {
    std::filesystem::file_time_type written;
    std::shared_ptr<const TrafficTable> table;
  };
  std::map<std::filesystem::path, ReadTable> read_;
};

}  // namespace kovu
