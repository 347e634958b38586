#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/variant.h"

// The checksum of a route solve: which stops it had, so that a client that sends it back with the next request can be
// told whether that request only repeats known stops. It is the stops' source object IDs, each 4 bytes little-endian,
// in the URL-safe Base64 alphabet with "." for padding. Clients keep these texts, so the form never changes.
namespace kovu {

class Table;

std::wstring EncodeChecksumText(const Bytes& bytes);
/// Nothing for a text that is not of that form.
std::optional<Bytes> DecodeChecksumText(std::wstring_view text);

struct StopsChecksum {
  std::wstring text;
  /// Every stop was among those of the previous checksum.
  bool all_known = false;
};

/// The checksum of the stops that are not waypoints of a dropped route and not barriers, in cursor order; empty text
/// when there are none. A previous text that does not decode counts as none. Throws E_UNEXPECTED when the class lacks
/// "SourceOID" or "LocationType".
StopsChecksum ComputeStopsChecksum(std::wstring_view previous, Table& stops);

}  // namespace kovu
