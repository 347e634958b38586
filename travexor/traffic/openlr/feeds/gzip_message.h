#pragma once

#include <iosfwd>
#include <optional>

namespace google::protobuf {
class Message;
}

// The envelope of TDS files: the gzip stream (not raw zlib) of one serialized message, nothing else.
namespace kovu::openlr {

/// Clears `message` and parses it from the gzip stream; false for a failed stream, no gzip or no valid message.
bool ReadGzipMessage(std::istream& in, google::protobuf::Message& message);

/// Writes the message gzip-compressed at `level` (the library's default when none) and then clears it. Nothing is
/// written to a failed stream. True when the whole message was written.
bool WriteGzipMessage(google::protobuf::Message& message, std::ostream& out, std::optional<int> level);

}  // namespace kovu::openlr
