#pragma once

#include <memory>

#include "travexor/traffic/openlr/decode/candidate_lines.h"
#include "travexor/traffic/openlr/decode/decoded_location.h"
#include "travexor/traffic/openlr/decode/line_location.h"

namespace kovu::openlr {

class DataAccess;

/// Matches one OpenLR line location to the network: candidate lines for each reference point, the shortest route
/// between the candidates of consecutive points within the distance to the next point, with other candidates tried
/// where that fails, and the offsets trimmed from the ends.
class LineDecoder {
 public:
  explicit LineDecoder(std::shared_ptr<DataAccess> access) : access_(std::move(access)) {}

  /// An unmatched location gives an empty result. Throws std::runtime_error for an empty text, for no data access and
  /// for a matched path that does not hang together, and DataAccessError for a failed network read.
  DecodedLocation Decode(const DecoderParameters& parameters, const LineLocation& location) const;

 private:
  std::shared_ptr<DataAccess> access_;
};

}  // namespace kovu::openlr
