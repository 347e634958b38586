#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/ref.h"
#include "travexor/traffic/openlr/config/cancellation.h"
#include "travexor/traffic/openlr/config/traffic_config.h"
#include "travexor/traffic/openlr/decode/decode_output.h"
#include "travexor/traffic/openlr/decode/decode_workers.h"

namespace kovu {
class NetworkDataset;
class TrackCancel;
}  // namespace kovu

namespace kovu::openlr {

struct FeedRecord;

/// Brings the OpenLR cache table of one network up to date with the feeds that the network takes: collects the
/// distinct locations of their free-flow files, removes the cached ones that no feed carries any more, decodes the
/// new ones on worker threads and stores every match. The cached rows of a feed that could not be read in full stay.
class OpenLrCacheBuilder {
 public:
  /// Throws E_POINTER for a null network.
  explicit OpenLrCacheBuilder(Ref<NetworkDataset> network);

  /// Throws `Exception`: `kNetworkConfigInvalid` for a network without usable settings, `kNoServiceOrFeedsForNetwork`
  /// when the configuration has none of its feeds, `kNoCacheBuildData` when no feed could be read, and what the
  /// cache, the services and the decoding throw. A cancel ends the collection and the decoding early; what was
  /// decoded by then is stored. A build that throws leaves no file of unmatched locations.
  DecodeStat BuildOpenLrCache(const TrafficConfig& config, TrackCancel* track_cancel);

  /// Reads the network's settings once. Throws `kNetworkConfigInvalid` when they cannot be read; false when it has
  /// none.
  bool LoadServiceConfig();

 private:
  /// The feed records of the feeds and services of `config` that the network takes.
  std::vector<FeedRecord> FeedRecords(const TrafficConfig& config, const CancellationToken& cancellation);
  DecodeResults RunOpenLrDecoding(std::deque<std::string>& texts, const CancellationToken& cancellation) const;
  void WriteDiagnostics(const DecodeResults& results) const;

  Ref<NetworkDataset> network_;
  std::optional<NetworkTrafficConfig> service_config_;
};

/// "BuildOpenLRCache_" and a random UUID in the temporary folder: where the unmatched texts of a build go.
std::filesystem::path UnmatchedLocationsPath();

/// Removes the file of a build's unmatched locations when it ends, unless it is kept: a build whose cache rows are not
/// stored leaves no file behind, for nobody is told where it is.
class UnmatchedLocationsFile {
 public:
  explicit UnmatchedLocationsFile(const DecodeStat& stat) : path_(stat.log_path) {}
  UnmatchedLocationsFile(const UnmatchedLocationsFile&) = delete;
  UnmatchedLocationsFile& operator=(const UnmatchedLocationsFile&) = delete;
  ~UnmatchedLocationsFile();

  /// The rows are stored and the user is told of the file.
  void Keep() { path_.clear(); }

 private:
  std::wstring path_;
};

}  // namespace kovu::openlr
