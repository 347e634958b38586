/*
 * Takes one text through Base64, the binary form, the coverage test and the line matching, and
 * turns each result into reports on the output. Exceptions derived from std::exception in those
 * steps become failures of that text alone. The access, its caches and the scratch buffers are
 * shared by successive calls.
 */
#include "travexor/traffic/openlr/decode/location_decoder.h"

#include <stdexcept>

#include "travexor/traffic/openlr/decode/base64_text.h"
#include "travexor/traffic/openlr/decode/data_access.h"
#include "travexor/traffic/openlr/decode/decode_output.h"
#include "travexor/traffic/openlr/decode/line_decoder.h"

namespace kovu::openlr {
namespace {

// A worker's caches are emptied once one holds more than this, so that a long batch keeps its memory bounded.
constexpr size_t kMaxCacheEntries = 10000;

}  // namespace

LocationDecoder::LocationDecoder(std::shared_ptr<DataAccess> access, std::optional<NetworkCoverage> coverage)
    : access_(std::move(access)), coverage_(std::move(coverage)) {}

void LocationDecoder::Decode(std::string_view text, DecodeOutput& output) {
  if (text.empty() || !access_) return;
  ReportBegun(output, text);

  std::optional<LineLocation> location;
  // A failure in this block comes before matching begins, so it is reported without
  // ReportFinished.
  try {
    const std::string bytes = DecodeBase64(text);
    location = DecodeOpenLrBinary(scratch_, text, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  static_cast<uint32_t>(bytes.size()));
    if (!location) {
      ReportFailed(output, text);
      return;
    }
    // Counted apart from failures, and left before the caches or the matcher are touched.
    if (coverage_ && !IsCovered(*coverage_, *location)) {
      ++output.stat.outside_extent;
      return;
    }
    // Emptying happens between locations, so one location can still push a cache past the limit.
    access_->EmptyCachesAbove(kMaxCacheEntries);
  } catch (const std::exception&) {
    ReportFailed(output, text);
    return;
  }

  try {
    if (location->text.empty()) throw std::runtime_error("Input location is invalid.");
    const DecodedLocation decoded = LineDecoder(access_).Decode(parameters_, *location);
    ReportFinished(output, *location, decoded.IsMatched());
    if (decoded.IsMatched()) {
      ReportDecoded(output, decoded);
    } else {
      ReportFailed(output, text);
    }
  } catch (const std::exception&) {
    ReportFinished(output, *location, false);
    ReportFailed(output, text);
  }
}

}  // namespace kovu::openlr
