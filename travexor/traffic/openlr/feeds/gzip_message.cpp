#include "travexor/traffic/openlr/feeds/gzip_message.h"

#include <google/protobuf/io/gzip_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl.h>
#include <google/protobuf/message.h>
#include <zlib.h>

#include <istream>
#include <ostream>

namespace kovu::openlr {

namespace io = google::protobuf::io;

bool ReadGzipMessage(std::istream& in, google::protobuf::Message& message) {
  message.Clear();
  if (!in) return false;
  io::IstreamInputStream raw(&in);
  io::GzipInputStream gzip(&raw, io::GzipInputStream::GZIP);
  // The parser takes a stream that fails or stops early for one that ends there; only zlib knows better.
  return message.ParseFromZeroCopyStream(&gzip) && gzip.ZlibErrorCode() == Z_STREAM_END;
}

bool WriteGzipMessage(google::protobuf::Message& message, std::ostream& out, std::optional<int> level) {
  if (!out) return false;
  bool written = false;
  {
    io::OstreamOutputStream raw(&out);
    io::GzipOutputStream::Options options;
    options.format = io::GzipOutputStream::GZIP;
    if (level) options.compression_level = *level;
    io::GzipOutputStream gzip(&raw, options);
    written = message.SerializeToZeroCopyStream(&gzip) && gzip.Close();
  }
  if (written) message.Clear();
  return written && static_cast<bool>(out);
}

}  // namespace kovu::openlr
