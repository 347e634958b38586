/*
 * Encodes shapes as GeoPackage blobs and decodes them. HeaderSize checks the header and finds
 * where the WKB begins, and the functions that take a blob rely on it. Bounds are copied from the
 * header where its flags allow that, and otherwise come from the decoded shape.
 */
#include "platform/store/geopackage/shape_blob.h"

#include <bit>
#include <cstring>

#include "platform/store/errors.h"

namespace kovu::geopackage {
namespace {

constexpr size_t kFixedHeaderSize = 8;
constexpr uint8_t kLittleEndian = 0x01;
constexpr uint8_t kPlanarEnvelope = 0x02;
constexpr uint8_t kEnvelopeKind = 0x0E;
constexpr uint8_t kEmpty = 0x10;
constexpr size_t kEnvelopeSizes[] = {0, 32, 48, 48, 64};

// Numbers are copied to and from blobs as they lie in memory, while the header written here
// declares them little-endian.
static_assert(std::endian::native == std::endian::little);

template <class T>
void Append(Bytes& blob, const T& value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  blob.insert(blob.end(), bytes, bytes + sizeof value);
}

// Flags of 0x03 give kind 1, so 8 + 32 = 40 bytes; kinds 5 to 7 are refused.
size_t HeaderSize(std::string_view blob) {
  if (blob.size() >= kFixedHeaderSize && blob.starts_with("GP")) {
    const size_t kind = (blob[3] & kEnvelopeKind) >> 1;
    if (kind < std::size(kEnvelopeSizes) && blob.size() >= kFixedHeaderSize + kEnvelopeSizes[kind]) {
      return kFixedHeaderSize + kEnvelopeSizes[kind];
    }
  }
  throw HrException(store_error::kStorage, L"A stored shape is damaged.");
}

}  // namespace

void WriteShapeBlob(const Geometry& shape, int32_t srs_id, WkbForm form, Bytes& blob) {
  const uint8_t kind = shape.IsEmpty() ? kEmpty : shape.IsPoint() ? 0 : kPlanarEnvelope;
  blob = {'G', 'P', 0, static_cast<uint8_t>(kLittleEndian | kind)};
  Append(blob, srs_id);
  if (kind == kPlanarEnvelope) {
    const Envelope bounds = shape.Bounds();
    Append(blob, std::array{bounds.xmin, bounds.xmax, bounds.ymin, bounds.ymax});
  }
  AppendWkb(shape, blob, form);
}

Ref<Geometry> ReadShapeBlob(std::string_view blob, const Ref<SpatialReference>& reference) {
  blob.remove_prefix(HeaderSize(blob));
  return FromWkb({reinterpret_cast<const uint8_t*>(blob.data()), blob.size()}, reference);
}

bool IsMultipartBlob(std::string_view blob) {
  constexpr uint32_t kMultiPoint = 4;
  uint32_t type = 0;
  // The type follows the one byte that tells the WKB's byte order. A type of 1006 leaves 6, which
  // is multipart; 3 is not.
  std::memcpy(&type, blob.data() + HeaderSize(blob) + 1, sizeof type);
  // The thousands tell of Z and M.
  return type % 1000 >= kMultiPoint;
}

Envelope ShapeBlobBounds(std::string_view blob) {
  // Flags of 0x03 go on to the copy below; 0x13 (empty) and 0x02 (big-endian) decode the shape.
  if (HeaderSize(blob) == kFixedHeaderSize || (blob[3] & (kLittleEndian | kEmpty)) != kLittleEndian) {
    return ReadShapeBlob(blob, nullptr)->Bounds();
  }
  double edges[4];
  std::memcpy(edges, blob.data() + kFixedHeaderSize, sizeof edges);
  // The blob holds both x edges before the y edges, whereas Envelope takes both minima first.
  return {edges[0], edges[2], edges[1], edges[3]};
}

}  // namespace kovu::geopackage
