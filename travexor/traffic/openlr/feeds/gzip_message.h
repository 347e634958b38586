#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>

namespace google::protobuf {
class Message;
}

// The envelope of TDS files: the gzip stream (not raw zlib) of one serialized message, nothing else.
namespace kovu::openlr {

/// The most that a message may inflate to: as much as the largest file that a feed download keeps.
constexpr std::size_t kMaxGzipMessageBytes = std::size_t{512} << 20;

/// Clears `message` and parses it from the gzip stream; false for a failed stream, no gzip, no valid message or one
/// that inflates beyond `limit` bytes.
bool ReadGzipMessage(std::istream& in, google::protobuf::Message& message, std::size_t limit = kMaxGzipMessageBytes);

/// Writes the message gzip-compressed at `level` (the library's default when none) and then clears it. Nothing is
/// written to a failed stream. True when the whole message was written.
bool WriteGzipMessage(google::protobuf::Message& message, std::ostream& out, std::optional<int> level);

}  // namespace kovu::openlr
