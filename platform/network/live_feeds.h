#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/network/live_traffic.h"
#include "platform/network/openlr_cache.h"

namespace kovu {

class Graph;
class NetworkDataset;
class TrackCancel;

/// The speed from some metres after the start of a location on, up to the next section.
struct FeedSection {
  uint32_t offset_meters = 0;
  double kilometers_per_hour = 0;  ///< 0 while traffic stands still.
};

/// What a feed says of one location over one stretch of time, in UTC OLE dates.
struct FeedSlice {
  double begin = 0;
  double end = 0;
  /// As the feed lists them; the one of the smallest offset applies from the start of the location.
  std::vector<FeedSection> sections;
};

struct FeedLocationSpeeds {
  std::string openlr;  ///< The location's Base64 text, the key of the OpenLR cache.
  std::vector<FeedSlice> slices;
};

/// A location that nobody may drive through from `begin` to `end`, in UTC OLE dates; unknown ends are infinite.
struct FeedClosure {
  std::string openlr;
  double begin = -std::numeric_limits<double>::infinity();
  double end = std::numeric_limits<double>::infinity();
};

struct LiveFeedContent {
  std::vector<FeedLocationSpeeds> speeds;
  std::vector<FeedClosure> closures;
};

/// Reads what the live traffic feeds of a network carry at the moment. The module serves it, under this class ID, since
/// the feeds' formats and downloads are its own. A feed that cannot be had is left out, as a damaged traffic table is.
struct ILiveFeedReader : virtual IUnknown {
  static constexpr Iid<ILiveFeedReader> kIid{};
  /// A cancel of `cancel`, which may be null, ends the wait for a download, and no feed is read after it.
  virtual LiveFeedContent ReadLiveFeeds(const NetworkDataset& network, TrackCancel* cancel) = 0;
};

inline constexpr Guid kLiveFeedReaderClassId{"{5C2E8B71-0D4A-4F6E-9A13-7B8E2C64D105}"};

/// The cost in units of length that "distanceCost" of the settings names, or empty.
std::wstring LiveFeedDistanceAttribute(std::wstring_view settings);

/// Gives the lines of each location that the OpenLR cache knows the feed's speeds and closures. A line takes the speed
/// of the section that holds its middle, and only when the location covers at least half of it; any stretch of a
/// closed location closes its line.
std::shared_ptr<const FeedArcs> MapFeedsToArcs(const Graph& graph, const LiveFeedContent& content,
                                               const std::unordered_map<std::string, std::vector<CoveredLine>>& cache);

}  // namespace kovu
