/*
 * Turns the IDs of a solve's stops into a text and back, and tells whether an earlier text already
 * held them. ComputeStopsChecksum decodes the previous text into IDs, walks the stops once,
 * testing and collecting their IDs, and encodes what it collected. Encoding turns three bytes into
 * four characters, and decoding refuses a text that does not fit that shape.
 */
#include "travexor/server/stops_checksum.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/com/error.h"
#include "platform/store/cursor.h"
#include "platform/store/table.h"

namespace kovu {
namespace {

constexpr std::wstring_view kAlphabet = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr wchar_t kPadding = L'.';
constexpr std::wstring_view kChecksumStops = L"Name not like 'DWWP_%' and LocationType <> 1";

/// -1 for a character outside the alphabet.
int SextetOf(wchar_t character) {
  const size_t place = kAlphabet.find(character);
  return place == std::wstring_view::npos ? -1 : static_cast<int>(place);
}

// The division drops an incomplete tail: 10 bytes give two IDs, and the last two bytes are
// ignored.
std::vector<int32_t> IdsOf(const Bytes& bytes) {
  std::vector<int32_t> ids(bytes.size() / sizeof(int32_t));
  std::memcpy(ids.data(), bytes.data(), ids.size() * sizeof(int32_t));
  return ids;
}

}  // namespace

std::wstring EncodeChecksumText(const Bytes& bytes) {
  std::wstring text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t start = 0; start < bytes.size(); start += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - start);
    uint32_t group = 0;
    for (size_t i = 0; i < 3; ++i) group = group << 8 | (i < count ? bytes[start + i] : 0);
    // A group of n bytes fills n + 1 characters and dots fill the rest. The ID 1, with the bytes
    // 01 00 00 00, becomes "AQAA" and then "AA..".
    for (size_t i = 0; i < 4; ++i) {
      text += i <= count ? kAlphabet[group >> (18 - 6 * i) & 0x3F] : kPadding;
    }
  }
  return text;
}

std::optional<Bytes> DecodeChecksumText(std::wstring_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  Bytes bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (size_t start = 0; start < text.size(); start += 4) {
    const std::wstring_view quad = text.substr(start, 4);
    // Counts from the first dot to the end of the quad, so "AA.." gives 2 and yields one byte. At
    // most two are allowed, and only in the last quad.
    const size_t padding = quad.size() - std::min(quad.find(kPadding), quad.size());
    const bool last = start + 4 == text.size();
    if (padding > 2 || (padding > 0 && !last)) return std::nullopt;
    // Nothing but dots may follow the first dot, which turns away "AA.B".
    if (quad.find_first_not_of(kPadding, 4 - padding) != std::wstring_view::npos) return std::nullopt;
    uint32_t group = 0;
    for (size_t i = 0; i < 4; ++i) {
      const int sextet = i < 4 - padding ? SextetOf(quad[i]) : 0;
      if (sextet < 0) return std::nullopt;
      group = group << 6 | static_cast<uint32_t>(sextet);
    }
    for (size_t i = 0; i < 3 - padding; ++i) bytes.push_back(static_cast<uint8_t>(group >> (16 - 8 * i)));
  }
  return bytes;
}

StopsChecksum ComputeStopsChecksum(std::wstring_view previous, Table& stops) {
  if (stops.FindField(L"SourceOID") < 0 || stops.FindField(L"LocationType") < 0) {
    throw HrException(E_UNEXPECTED, L"The stops have no \"SourceOID\" or \"LocationType\" field.");
  }
  std::vector<int32_t> known;
  if (!previous.empty()) {
    if (std::optional<Bytes> bytes = DecodeChecksumText(previous)) known = IdsOf(*bytes);
  }
  // Stays true until a stop proves unknown. Without previous IDs the first stop makes it false,
  // while a solve with no stops to count leaves it true.
  StopsChecksum checksum{.all_known = true};
  Bytes bytes;
  const Ref<Cursor> cursor = stops.Search({.where = std::wstring(kChecksumStops), .fields = L"SourceOID"});
  const int source_field = stops.FieldIndex(L"SourceOID");
  for (Ref<Row> row = cursor->Next(); row; row = cursor->Next()) {
    const int32_t id = row->Value(source_field).ToInt32();
    checksum.all_known = checksum.all_known && std::ranges::find(known, id) != known.end();
    const auto* raw = reinterpret_cast<const uint8_t*>(&id);
    bytes.insert(bytes.end(), raw, raw + sizeof id);
  }
  if (!bytes.empty()) checksum.text = EncodeChecksumText(bytes);
  return checksum;
}

}  // namespace kovu
