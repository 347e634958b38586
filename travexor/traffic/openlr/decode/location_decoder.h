#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "travexor/traffic/openlr/decode/candidate_lines.h"
#include "travexor/traffic/openlr/decode/network_coverage.h"
#include "travexor/traffic/openlr/decode/physical_format.h"

namespace kovu::openlr {

class DataAccess;
class DecodeOutput;

/// Decodes one location text after another on one worker: reads the binary form, skips what lies outside the
/// network's coverage and matches the rest, reporting each outcome to an output.
class LocationDecoder {
 public:
  /// Without coverage every location is searched for.
  LocationDecoder(std::shared_ptr<DataAccess> access, std::optional<NetworkCoverage> coverage);

  /// A text that is no line location, or that cannot be matched, is reported as failed; one outside the coverage
  /// only raises the output's `outside_extent`. Nothing here stops the caller's loop.
  void Decode(std::string_view text, DecodeOutput& output);

  const DecoderParameters& parameters() const { return parameters_; }

 private:
  std::shared_ptr<DataAccess> access_;
  std::optional<NetworkCoverage> coverage_;
  DecoderParameters parameters_;
  PhysicalFormatScratch scratch_;
};

}  // namespace kovu::openlr
