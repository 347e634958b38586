#include "platform/framework/gzip.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#define ZLIB_CONST
#include <zlib.h>

#include "platform/com/error.h"

namespace kovu {
namespace {

constexpr int kGzipWindow = MAX_WBITS + 16;
constexpr int kMemoryLevel = 8;
constexpr size_t kChunk = 1 << 16;

/// Feeds all of `input` through an initialised stream, and ends that. Refuses to give more than `most_bytes`, and
/// never makes room for more: the output grows by doubling, and growing it past the bound could take twice that.
std::string Pump(z_stream& stream, std::string_view input, int (*step)(z_stream*, int), int (*end)(z_stream*),
                 uint64_t most_bytes) {
  const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&stream, end);
  std::string output;
  // Where the output is at its bound, a byte more is one too many.
  Bytef beyond = 0;
  for (int status = Z_OK; status != Z_STREAM_END;) {
    const auto offered = static_cast<uInt>(std::min<size_t>(input.size(), std::numeric_limits<uInt>::max()));
    stream.next_in = reinterpret_cast<const Bytef*>(input.data());
    stream.avail_in = offered;
    const auto room = static_cast<uInt>(std::min<uint64_t>(kChunk, most_bytes - stream.total_out));
    if (room > 0) {
      output.resize(stream.total_out + room);
      stream.next_out = reinterpret_cast<Bytef*>(output.data() + stream.total_out);
      stream.avail_out = room;
    } else {
      stream.next_out = &beyond;
      stream.avail_out = 1;
    }
    status = step(&stream, offered == input.size() ? Z_FINISH : Z_NO_FLUSH);
    const bool wants_room = status == Z_BUF_ERROR && stream.avail_out == 0;
    if (status != Z_OK && status != Z_STREAM_END && !wants_room) {
      throw HrException(E_INVALIDARG, L"The compressed data is damaged.");
    }
    input.remove_prefix(offered - stream.avail_in);
    if (stream.total_out > most_bytes) {
      throw HrException(E_INVALIDARG,
                        L"The compressed data unpacks to more than " + std::to_wstring(most_bytes) + L" bytes.");
    }
  }
  output.resize(stream.total_out);
  return output;
}

}  // namespace

std::string Gzip(std::string_view data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();
  }
  return Pump(stream, data, deflate, deflateEnd, std::numeric_limits<uint64_t>::max());
}

std::string Gunzip(std::string_view compressed, uint64_t most_bytes) {
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindow) != Z_OK) throw std::bad_alloc();
  return Pump(stream, compressed, inflate, inflateEnd, most_bytes);
}

}  // namespace kovu
