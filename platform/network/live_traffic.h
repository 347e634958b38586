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
};

/// The live speeds that a solve sees: the TMC key of each arc, and the traffic tables that were in the network's
/// folder when the solve began, newest first. Immutable, so any number of threads may read it.
class LiveSpeeds {
 public:
  static constexpr uint32_t kNoKey = 0xFFFFFFFF;

  LiveSpeeds(std::shared_ptr<const std::vector<uint32_t>> arc_keys,
             std::vector<std::shared_ptr<const TrafficTable>> newest_first);

  uint32_t KeyOfArc(uint32_t arc) const { return arc < arc_keys_->size() ? (*arc_keys_)[arc] : kNoKey; }

  /// The speed of the newest table that covers the time and has a speed there for the key, and how long that holds:
  /// from `utc` to the next start, end or slice boundary of a table with the key. Going backward, the piece ends at
  /// `utc` and reaches back to the one before.
  LivePiece At(uint32_t key, double utc, bool backward) const;

 private:
  std::shared_ptr<const std::vector<uint32_t>> arc_keys_;
  std::vector<std::shared_ptr<const TrafficTable>> tables_;
};

/// The traffic tables of one folder, read as they appear there. A table that was read once is kept while its file
/// stays unchanged, so taking the current state costs a look at the folder.
class LiveTrafficFolder {
 public:
  LiveTrafficFolder(std::filesystem::path folder, std::shared_ptr<const std::vector<uint32_t>> arc_keys)
      : folder_(std::move(folder)), arc_keys_(std::move(arc_keys)) {}

  const std::filesystem::path& folder() const { return folder_; }

  /// The tables in the folder now. A damaged table is left out, since the next update replaces it.
  std::shared_ptr<const LiveSpeeds> Current();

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
