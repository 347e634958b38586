/*
 * Builds a zip archive in memory field by field, with zlib supplying the deflate stream and the
 * CRC. One pass over the entries fills two strings, the local headers with their data and the
 * central directory, and the end record follows once the sizes of both are final.
 */
#include "tests/support/basics/zip_by_hand.h"

#include <zlib.h>

#include <cstdint>

namespace kovu::test {
namespace {

/// `value` in its low `bytes` bytes, least significant first.
std::string Raw(uint32_t value, int bytes) {
  std::string text;
  // Raw(20, 2) gives the bytes 0x14 and 0x00.
  for (int i = 0; i < bytes; ++i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
  return text;
}

std::string Deflated(const std::string& data) {
  z_stream stream{};
  // Negative window bits select raw deflate; a zlib header and checksum would make the entry
  // unreadable.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound covers the worst case, so one Z_FINISH call completes the stream, and total_out
  // then trims the string.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string ZipByHand(const std::vector<ZipEntry>& entries) {
  constexpr uint32_t kStored = 0, kDeflated = 8;
  std::string locals, central;
  for (const auto& [name, content, deflated] : entries) {
    const std::string data = deflated ? Deflated(content) : content;
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
    const std::string common = Raw(20, 2) + Raw(0, 2) + Raw(deflated ? kDeflated : kStored, 2) + Raw(0, 4) +
                               Raw(crc, 4) + Raw(static_cast<uint32_t>(data.size()), 4) +
                               Raw(static_cast<uint32_t>(content.size()), 4) +
                               Raw(static_cast<uint32_t>(name.size()), 2) + Raw(0, 2);
    // This must precede the append to locals, whose size is still the offset of this entry's local
    // header: 0 for the first, and 30 + 1 + 2 = 33 after a stored entry "a" holding "hi".
    central += Raw(0x02014b50, 4) + Raw(20, 2) + common + Raw(0, 2) + Raw(0, 2) + Raw(0, 2) + Raw(0, 4) +
               Raw(static_cast<uint32_t>(locals.size()), 4) + name;
    locals += Raw(0x04034b50, 4) + common + name + data;
  }
  const auto count = static_cast<uint32_t>(entries.size());
  return locals + central + Raw(0x06054b50, 4) + Raw(0, 4) + Raw(count, 2) + Raw(count, 2) +
         Raw(static_cast<uint32_t>(central.size()), 4) + Raw(static_cast<uint32_t>(locals.size()), 4) + Raw(0, 2);
}

}  // namespace kovu::test
