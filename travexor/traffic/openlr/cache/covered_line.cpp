/*
 * Converts covered lines to and from packed 28-byte records. Fields are written and read byte by
 * byte, so the stored form depends on neither the machine's byte order nor struct padding. Writer
 * and reader share field order and widths: a change to one needs the same change in the other and
 * in the record size.
 */
#include "travexor/traffic/openlr/cache/covered_line.h"

#include <bit>

namespace kovu::openlr {
namespace {

// Lowest byte first: 0x0102 in 4 bytes becomes 02 01 00 00.
void AppendLittleEndian(uint64_t value, int bytes, std::vector<uint8_t>& blob) {
  for (int i = 0; i < bytes; ++i) blob.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t ReadLittleEndian(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value |= uint64_t{bytes[i]} << (8 * i);
  return value;
}

}  // namespace

void AppendCoveredLineRecords(std::span<const CoveredLine> lines, std::vector<uint8_t>& blob) {
  blob.reserve(blob.size() + lines.size() * kCoveredLineRecordBytes);
  for (const CoveredLine& line : lines) {
    AppendLittleEndian(static_cast<uint64_t>(line.line_key), 8, blob);
    AppendLittleEndian(std::bit_cast<uint64_t>(line.start_fraction), 8, blob);
    AppendLittleEndian(std::bit_cast<uint64_t>(line.end_fraction), 8, blob);
    // The cast through uint32_t keeps the bit pattern of a negative length; the reader's two casts
    // restore it.
    AppendLittleEndian(static_cast<uint32_t>(line.length_m), 4, blob);
  }
}

std::optional<std::vector<CoveredLine>> ReadCoveredLineRecords(std::span<const uint8_t> blob) {
  if (blob.size() % kCoveredLineRecordBytes != 0) return std::nullopt;
  std::vector<CoveredLine> lines;
  lines.reserve(blob.size() / kCoveredLineRecordBytes);
  for (size_t at = 0; at < blob.size(); at += kCoveredLineRecordBytes) {
    const uint8_t* record = blob.data() + at;
    lines.push_back({.line_key = static_cast<int64_t>(ReadLittleEndian(record, 8)),
                     .start_fraction = std::bit_cast<double>(ReadLittleEndian(record + 8, 8)),
                     .end_fraction = std::bit_cast<double>(ReadLittleEndian(record + 16, 8)),
                     .length_m = static_cast<int32_t>(static_cast<uint32_t>(ReadLittleEndian(record + 24, 4)))});
  }
  return lines;
}

}  // namespace kovu::openlr
