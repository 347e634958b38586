#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the feed readers hand on, one record per location or closure.
namespace kovu::openlr {

/// The speed of one section of a location at one prediction time.
struct SectionSpeed {
  uint32_t offset_meters = 0;       ///< Start of the section, from the start of the location.
  uint32_t prediction_minutes = 0;  ///< The key under which the record stands.
  uint8_t speed_kmph = 0;
};

/// One location of a speed file.
struct OpenLrSpeed {
  std::string openlr;  ///< The location's Base64 text.
  /// By prediction minutes after the feed's start, ascending; each list in file order. A reader that reuses the
  /// record may leave keys of earlier locations with empty lists.
  std::map<uint32_t, std::vector<SectionSpeed>> speeds;
};

/// The time slicing of a feed.
struct FeedHeader {
  std::wstring feed_id;
  uint32_t start_time_utc_seconds = 0;  ///< Start of the first slice, since 1970-01-01 00:00 UTC.
  uint32_t slice_count = 0;
  uint32_t slice_duration_minutes = 0;
  std::wstring client_id;
};

/// One road closure. Times are seconds since 1970-01-01 00:00 UTC, 0 when unknown.
struct RoadClosureAttrs {
  uint32_t start_seconds = 0;
  uint32_t end_seconds = 0;
  uint32_t last_updated_seconds = 0;
  std::string road_number;  ///< UTF-8, as the source gave it.
  std::string description;  ///< UTF-8.
};

}  // namespace kovu::openlr
