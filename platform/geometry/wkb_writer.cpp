/*
 * Appends a Geometry to a byte vector as little-endian well-known binary. The type of the shape
 * picks the layout, and each nested shape gets a header of its own before its counts and vertices.
 * Polygon parts are first grouped into outer rings with their holes, because the format nests
 * holes inside their polygon.
 */
#include <cstring>

#include "platform/geometry/ring.h"
#include "platform/geometry/wkb.h"
#include "platform/geometry/wkb_type.h"

namespace kovu {
namespace {

using enum wkb::Type;

class WkbWriter {
 public:
  WkbWriter(const Geometry& shape, std::vector<uint8_t>& bytes, WkbForm form)
      : shape_(shape), bytes_(bytes), form_(form) {}

  void Write() {
    switch (shape_.Type()) {
      case GeometryType::kPoint:
        // A point has no count that could be zero, so an empty one is still written with
        // ordinates.
        return WritePoint(shape_.IsEmpty() ? Vertex{kNoOrdinate, kNoOrdinate} : shape_.Position());
      case GeometryType::kMultipoint:
        WriteHeader(kMultiPoint, shape_.VertexCount());
        for (const Vertex& point : shape_.Vertices()) WritePoint(point);
        return;
      case GeometryType::kPolyline:
        return WritePolyline();
      case GeometryType::kPolygon:
      case GeometryType::kEnvelope:
        return WritePolygon();
      case GeometryType::kNull:
        return WriteHeader(kCollection, 0);
    }
  }

 private:
  // Returns the start of the added bytes. The pointer holds only until the vector grows again.
  uint8_t* Extend(size_t size) {
    bytes_.resize(bytes_.size() + size);
    return bytes_.data() + bytes_.size() - size;
  }

  void WriteNumber(size_t value) {
    const auto number = static_cast<uint32_t>(value);
    std::memcpy(Extend(sizeof number), &number, sizeof number);
  }

  void WriteType(wkb::Type type) {
    bytes_.push_back(wkb::kLittleEndian);
    // A polygon with Z and M becomes 3 + 1000 + 2000 = 3003. The high-bit flags that the reader
    // also takes are not written.
    WriteNumber(static_cast<uint32_t>(type) + (shape_.HasZ() ? wkb::kWithZ : 0) + (shape_.HasM() ? wkb::kWithM : 0));
  }

  void WriteHeader(wkb::Type type, size_t count) {
    WriteType(type);
    WriteNumber(count);
  }

  void WriteVertices(std::span<const Vertex> vertices) {
    const bool has_z = shape_.HasZ();
    const size_t size = sizeof(double) * (2 + has_z + shape_.HasM());
    uint8_t* out = Extend(size * vertices.size());
    for (const Vertex& vertex : vertices) {
      // The copy takes the first 16, 24 or 32 bytes. With M but no Z, the third slot already holds
      // M, so x, y, m come out without a gap; with both, the slots are x, y, z, m.
      const double ordinates[] = {vertex.x, vertex.y, has_z ? vertex.z : vertex.m, vertex.m};
      std::memcpy(out, ordinates, size);
      out += size;
    }
  }

  void WritePoint(const Vertex& point) {
    WriteType(kPoint);
    WriteVertices({&point, 1});
  }

  void WritePart(size_t part) {
    WriteNumber(shape_.Part(part).size());
    WriteVertices(shape_.Part(part));
  }

  /// Writes what has to precede `count` pieces of the type `single`.
  void WriteEnclosure(wkb::Type single, wkb::Type multi, size_t count) {
    // A single piece gets nothing in front, as its own header is enough, unless the multi form is
    // asked for. No pieces at all give an empty single shape, or an empty multi shape in that
    // form, so there is some output either way.
    if (count > 1 || form_ == WkbForm::kMulti) {
      WriteHeader(multi, count);
    } else if (count == 0) {
      WriteHeader(single, 0);
    }
  }

  void WritePolyline() {
    WriteEnclosure(kLineString, kMultiLineString, shape_.PartCount());
    for (size_t part = 0; part < shape_.PartCount(); ++part) {
      // Only the type is written here, since WritePart adds the vertex count itself.
      WriteType(kLineString);
      WritePart(part);
    }
  }

  void WritePolygon() {
    const std::vector<RingGroup> groups = GroupRings(shape_.Curve());
    WriteEnclosure(kPolygon, kMultiPolygon, groups.size());
    for (const RingGroup& group : groups) {
      // Two holes give a count of 3. Rings inside a polygon carry no header, just their vertex
      // count.
      WriteHeader(kPolygon, 1 + group.holes.size());
      WritePart(group.outer);
      for (const size_t hole : group.holes) WritePart(hole);
    }
  }

  const Geometry& shape_;
  std::vector<uint8_t>& bytes_;
  WkbForm form_;
};

}  // namespace

// What the vector already holds stays in front of the new bytes.
void AppendWkb(const Geometry& shape, std::vector<uint8_t>& wkb, WkbForm form) { WkbWriter(shape, wkb, form).Write(); }

std::vector<uint8_t> ToWkb(const Geometry& shape, WkbForm form) {
  std::vector<uint8_t> wkb;
  AppendWkb(shape, wkb, form);
  return wkb;
}

}  // namespace kovu
