#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "travexor/traffic/openlr/decode/decoded_location.h"
#include "travexor/traffic/openlr/decode/line_location.h"

namespace kovu::openlr {

/// The counts of one decoding, which the cache build returns to its tool.
struct DecodeStat {
  uint64_t total = 0;                ///< Distinct texts found in the selected feeds.
  uint64_t matched = 0;              ///< Decoded onto the network in this run.
  uint64_t unmatched = 0;            ///< Could not be decoded.
  uint64_t already_cached = 0;       ///< Skipped because the cache table holds them.
  uint64_t outside_extent = 0;       ///< Skipped because they lie outside the network's coverage.
  uint64_t removed = 0;              ///< Cache rows deleted because no selected feed carries their text any more.
  std::wstring log_path;             ///< The file of unmatched texts; empty when none were unmatched.
  std::deque<std::string> messages;  ///< One text for each cache row that could not be stored.
};

/// Receives the outcome of each location as it is decoded, counts it, and passes it on along a chain of further
/// outputs. Producers report through the Report functions below, which keep the counts of every output in the chain.
class DecodeOutput {
 public:
  virtual ~DecodeOutput() = default;

  virtual void LocationBegun(std::string_view /*text*/) {}
  /// `location` as read from the text; `matched` whether it was decoded onto the network.
  virtual void LocationFinished(const LineLocation& /*location*/, bool /*matched*/) {}
  virtual void LocationDecoded(const DecodedLocation& /*location*/) {}
  virtual void LocationFailed(std::string_view /*text*/) {}
  virtual void Finish() {}

  std::shared_ptr<DecodeOutput> next;
  DecodeStat stat;
};

/// Each calls the event on `output` and then on every output along `next`. Begun raises `total`, decoded `matched` and
/// failed `unmatched` of each output before its call; finished raises nothing.
void ReportBegun(DecodeOutput& output, std::string_view text);
void ReportFinished(DecodeOutput& output, const LineLocation& location, bool matched);
void ReportDecoded(DecodeOutput& output, const DecodedLocation& location);
void ReportFailed(DecodeOutput& output, std::string_view text);

/// Keeps what a decode worker matched and what it did not, to be merged into the shared results.
class DecodeOutputInMemory final : public DecodeOutput {
 public:
  void LocationDecoded(const DecodedLocation& location) override { decoded.push_back(location); }
  void LocationFailed(std::string_view text) override { failed.emplace_back(text); }

  std::vector<DecodedLocation> decoded;
  std::vector<std::string> failed;
};

}  // namespace kovu::openlr
