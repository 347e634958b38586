#pragma once

#include "platform/network/live_feeds.h"
#include "travexor/base/unknown.h"
#include "travexor/traffic/openlr/feeds/feed_records.h"

namespace kovu::openlr {

class DecodeRunner;
class Incidents;

/// What the feeds that a network names carry now, for its live traffic: the speeds of each feed's non-free-flow
/// data, or of its free-flow data when it has none, and its road closures. A feed that cannot be fetched or read is
/// left out, as a damaged traffic table is; a solve goes on with the others.
class LiveFeedReader final : public Implements<Unknown, ILiveFeedReader> {
 public:
  static constexpr ClassInfo kClass{kLiveFeedReaderClassId, L"LiveFeedReader"};

  LiveFeedContent ReadLiveFeeds(const NetworkDataset& network, TrackCancel* cancel) override;
};

/// The slices of one location of a feed that starts at `header`'s time: each prediction time holds until the next,
/// and the last for the feed's slice length.
FeedLocationSpeeds SlicesOf(const OpenLrSpeed& speed, const FeedHeader& header);

/// A closure's times as OLE dates; an unknown start or end (0) is open.
FeedClosure ClosureOf(std::string_view openlr, const RoadClosureAttrs& attributes);

}  // namespace kovu::openlr
