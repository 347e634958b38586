#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "travexor/traffic/openlr/config/cancellation.h"
#include "travexor/traffic/openlr/config/traffic_config.h"
#include "travexor/traffic/openlr/decode/decoded_location.h"
#include "travexor/traffic/openlr/decode/network_coverage.h"

namespace kovu::openlr {

/// How the cache build wants its locations decoded.
struct DecodeSettings {
  /// Stop once this many are matched; below 1 means no limit. A limit decodes on one thread.
  int32_t limit = 0;
  /// The largest batch that one worker decodes at a time.
  uint64_t chunk_size = 10000;
  /// Workers, unless BUILD_OPENLR_CACHE_THREAD_COUNT says otherwise; without either, all hardware threads when
  /// `use_all_cores`, else 4. A count below 1 is taken as 1.
  std::optional<uint32_t> thread_count;
  bool use_all_cores = false;
  /// Catalog path of the network dataset; each worker opens its own.
  std::wstring network_path;
  /// The network's traffic settings, whose attribute mapping names what decoding reads.
  NetworkTrafficConfig service_config;
  /// The network's extent in WGS 84; locations outside it are not searched for.
  Wgs84Extent extent;
  /// The network's stored coverage bitmap, if it has one.
  std::vector<uint8_t> stored_coverage;
  /// Polled before each batch and each location.
  CancellationToken cancellation;
};

struct DecodeResults {
  std::vector<DecodedLocation> decoded;
  std::vector<std::string> failed;  ///< Texts that could not be matched.
  uint64_t outside_extent = 0;
};

/// Decodes the distinct texts on a pool of workers, each over its own opening of the network. Batches are merged in
/// the order in which they finish. A cancel posts no further batch and returns what finished. An error of a worker
/// other than the cancel is thrown here once every worker has stopped.
DecodeResults RunDecodeWorkers(const DecodeSettings& settings, const std::deque<std::string>& texts);

/// The number of workers for `text_count` texts, and the size of their batches.
struct DecodePlan {
  uint32_t workers = 1;
  size_t batch_size = 0;
};
DecodePlan PlanDecodeWorkers(const DecodeSettings& settings, size_t text_count);

/// A setting's text read as a decimal int by the rules of std::stoi. It fails with std::invalid_argument "invalid stoi
/// argument" or std::out_of_range "stoi argument out of range", which say what went wrong where the library's own
/// texts ("stoi") would not.
int ReadDecimalInt(const char* text);

}  // namespace kovu::openlr
