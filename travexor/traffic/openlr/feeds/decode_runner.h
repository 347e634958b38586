#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "travexor/traffic/openlr/config/traffic_config.h"
#include "travexor/traffic/openlr/download/downloader.h"
#include "travexor/traffic/openlr/feeds/data_source.h"
#include "travexor/traffic/openlr/feeds/feed_records.h"
#include "travexor/traffic/openlr/feeds/tds_files.h"

namespace google::protobuf {
class Arena;
}
namespace trafficFlow {
class TrafficFlowGroup;
}

namespace kovu::openlr {

/// The feed source of one traffic speed file: `Init` fetches and reads it, then the runner tells the feed's time
/// slicing, its speeds per OpenLR location and the points of each location. One thread at a time.
class DecodeRunner : public DataSource {
 public:
  using Points = std::vector<std::pair<double, double>>;  ///< Longitude and latitude, degrees.

  virtual void GetFeedHeader(std::function<void(const FeedHeader&)> header) const = 0;
  /// Once per location, in file order.
  virtual void DecodeSpeeds(std::function<void(const OpenLrSpeed&)> speed) const = 0;
  /// The location reference points of each location that decodes.
  virtual void DecodePoints(std::function<void(const Points&)> points) const = 0;

  /// Set by the traffic manager for the system's own feeds, whose files do not carry it.
  FeedHeader feed_header;
};

/// The vendor's flow file: plain protobuf, one flow per location with speeds per prediction time and section.
class DecodeRunnerTomTom final : public DecodeRunner {
 public:
  DecodeRunnerTomTom();
  ~DecodeRunnerTomTom() override;

  /// Slices from the first flow's speed vectors; none is handed when the file has no flow or that flow no vector.
  /// One vector gives a slice duration of 0.
  void GetFeedHeader(std::function<void(const FeedHeader&)> header) const override;
  /// Speeds above 255 km/h become 255. A location whose handling fails is left out.
  void DecodeSpeeds(std::function<void(const OpenLrSpeed&)> speed) const override;
  void DecodePoints(std::function<void(const Points&)> points) const override;

  /// E_FAIL for anything but a whole flow message.
  long Read(std::istream& content) override;

 private:
  std::unique_ptr<google::protobuf::Arena> arena_;
  trafficFlow::TrafficFlowGroup* flow_ = nullptr;
};

/// The system's own TDS speed file; its header comes from the feed index.
class DecodeRunnerTds final : public DecodeRunner {
 public:
  void GetFeedHeader(std::function<void(const FeedHeader&)> header) const override;
  /// Only locations with speeds at exactly `feed_header.slice_count` prediction times.
  void DecodeSpeeds(std::function<void(const OpenLrSpeed&)> speed) const override;
  /// Throws `Exception` with `kNotImplemented`: TDS files carry no points of their own.
  void DecodePoints(std::function<void(const Points&)> points) const override;

  /// E_UNEXPECTED for a file that is no TDS speed file.
  long Read(std::istream& content) override;

 private:
  TdsFileSpeed file_;
};

/// The runner of a feed type; null for a type without one.
std::shared_ptr<DecodeRunner> MakeDecodeRunner(FeedType type);

/// Opens the file and hands it to `parse`, logging the outcome; returns what `parse` returned. A file that cannot be
/// opened reaches `parse` as a failed stream.
long ParseLocalTrafficFile(std::wstring_view path, const ParseFunction& parse);

}  // namespace kovu::openlr
