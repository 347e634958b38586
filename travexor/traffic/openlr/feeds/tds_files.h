#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "travexor/traffic/openlr/config/cancellation.h"
#include "travexor/traffic/openlr/feeds/feed_records.h"

namespace google::protobuf {
class Arena;
}
namespace tds_proto {
class Feed_info_group;
class Speed_group;
class Road_closure_group;
}  // namespace tds_proto

// The system's own traffic files, in memory: read from a stream, added to, written to a stream. Each object holds
// its messages on an arena of its own and serves one thread at a time.
namespace kovu::openlr {

/// One feed of a feed index. The extent is in degrees; a new record holds an empty box.
struct TdsFeedInfo {
  std::wstring feed_id;
  uint32_t start_time_utc_seconds = 0;
  uint32_t slice_count = 0;
  uint32_t slice_duration_minutes = 0;
  std::wstring client_id;
  std::wstring file_name_ff;
  std::wstring file_name_nff;
  std::wstring file_name_road_closures;
  double x_max = -180;
  double x_min = 180;
  double y_max = -90;
  double y_min = 90;

  FeedHeader Header() const;
};

/// A TDS file of any kind. A cancel ends a pass over its entries silently.
class TdsFile {
 public:
  TdsFile();
  TdsFile(const TdsFile&) = delete;
  TdsFile& operator=(const TdsFile&) = delete;
  virtual ~TdsFile();

  /// Replaces the content with the file's; false for a failed stream or a file that is no such TDS file, which may
  /// leave part of the content read.
  virtual bool Read(std::istream& in) = 0;
  /// Writes the content and empties it; nothing to a failed stream. True when written.
  virtual bool Write(std::ostream& out, std::optional<int> compression_level) = 0;

  CancellationToken cancellation;

 protected:
  std::unique_ptr<google::protobuf::Arena> arena_;
};

/// The feed index "feed_info.tds" of a traffic service.
class TdsFileFeedInfo final : public TdsFile {
 public:
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out, std::optional<int> compression_level) override;

  /// The feeds in file order; none from an index of a version above 1.
  void GetFeedEntries(std::vector<TdsFeedInfo>& entries) const;
  /// Adds the entry, or replaces the one of its feed id; an entry without both speed file names adds nothing.
  void AddFeedEntry(const TdsFeedInfo& entry);

 private:
  tds_proto::Feed_info_group* group_ = nullptr;
};

/// A speed file: per location, the speed of each section at each prediction time.
class TdsFileSpeed final : public TdsFile {
 public:
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out, std::optional<int> compression_level) override;

  int64_t size() const;
  /// Calls `speed` for each location that has speeds for exactly `header.slice_count` prediction times. Speeds above
  /// 255 km/h keep their low eight bits.
  void DecodeSpeeds(const FeedHeader& header, std::function<void(const OpenLrSpeed&)> speed) const;
  /// Appends the location; the sections of its last prediction time are repeated `extra_slice_count` times, 15
  /// minutes apart.
  void AddSpeed(const OpenLrSpeed& speed);

  /// Synthetic slices that `AddSpeed` adds after the last.
  uint32_t extra_slice_count = 0;

 private:
  tds_proto::Speed_group* group_ = nullptr;
};

/// A road-closure file.
class TdsFileRoadClosure final : public TdsFile {
 public:
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out, std::optional<int> compression_level) override;

  int64_t size() const;
  /// Calls `closure` with each closure's OpenLR text and attributes, in file order.
  void DecodeRoadClosures(std::function<void(std::string_view openlr, const RoadClosureAttrs&)> closure) const;
  /// Appends a closure; an empty text adds nothing.
  void AddRoadClosure(std::string_view openlr, const RoadClosureAttrs& attributes);

 private:
  tds_proto::Road_closure_group* group_ = nullptr;
};

}  // namespace kovu::openlr
