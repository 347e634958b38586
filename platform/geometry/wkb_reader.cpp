/*
 * Turns well-known binary into a Geometry in one pass over the bytes. Each header sets the byte
 * order and the Z and M flags for the reads that follow it, so a body has to be read straight
 * after its own header. Points and line strings go directly into the Geometry, while curves and
 * rings are first gathered in a scratch path. Members of multi-shapes and collections return to
 * the same body reader one level deeper, and all end up in one shape.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/com/error.h"
#include "platform/geometry/arc.h"
#include "platform/geometry/ring.h"
#include "platform/geometry/wkb.h"
#include "platform/geometry/wkb_type.h"

namespace kovu {
namespace {

using enum wkb::Type;

// ReadHeader takes Z and M either as these high bits or as 1000 and 2000 added to the code.
constexpr uint32_t kExtendedZ = 0x80000000;
constexpr uint32_t kExtendedM = 0x40000000;
constexpr uint32_t kExtendedSrid = 0x20000000;
// Bounds the recursion between ReadBody and ReadMembers, whose depth the input decides.
constexpr int kDeepestNesting = 16;

[[noreturn]] void ThrowDamaged() { throw HrException(E_INVALIDARG, L"The well-known binary of a shape is damaged."); }

GeometryType ShapeTypeOf(wkb::Type type) {
  switch (type) {
    case kPoint:
      return GeometryType::kPoint;
    case kMultiPoint:
      return GeometryType::kMultipoint;
    case kLineString:
    case kMultiLineString:
    case kCircularString:
    case kCompoundCurve:
    case kMultiCurve:
      return GeometryType::kPolyline;
    case kPolygon:
    case kMultiPolygon:
    case kCurvePolygon:
    case kMultiSurface:
      return GeometryType::kPolygon;
    case kCollection:
      return GeometryType::kNull;
  }
  throw HrException(E_INVALIDARG, L"The well-known binary holds a type of shape that is not supported.");
}

class WkbReader {
 public:
  WkbReader(std::span<const uint8_t> bytes, Geometry& shape) : rest_(bytes), shape_(shape) {}

  void Read() {
    const wkb::Type type = ReadHeader();
    shape_.Reset(ShapeTypeOf(type), has_z_, has_m_);
    ReadBody(type, 0);
  }

 private:
  // The caller must have checked that the bytes are there. They are copied out because a number
  // can lie at an unaligned offset, and reversed for big-endian input because the host is
  // little-endian.
  template <typename T>
  T TakeUnchecked() {
    std::array<uint8_t, sizeof(T)> bytes;
    std::memcpy(bytes.data(), rest_.data(), sizeof(T));
    rest_ = rest_.subspan(sizeof(T));
    if (big_endian_) [[unlikely]] {
      std::ranges::reverse(bytes);
    }
    return std::bit_cast<T>(bytes);
  }

  template <typename T>
  T Take() {
    if (rest_.size() < sizeof(T)) ThrowDamaged();
    return TakeUnchecked<T>();
  }

  size_t VertexSize() const { return sizeof(double) * (2 + has_z_ + has_m_); }

  /// A count of vertices, all of which are there to be read.
  size_t TakeVertexCount() {
    const size_t count = Take<uint32_t>();
    // Three vertices with Z need 3 * 24 = 72 bytes. This one check covers the unchecked reads of
    // the loops that follow, and stops a huge count before room is made for it.
    if (count * VertexSize() > rest_.size()) ThrowDamaged();
    return count;
  }

  Vertex TakeVertex() {
    Vertex vertex;
    vertex.x = TakeUnchecked<double>();
    vertex.y = TakeUnchecked<double>();
    if (has_z_) vertex.z = TakeUnchecked<double>();
    if (has_m_) vertex.m = TakeUnchecked<double>();
    return vertex;
  }

  // Codes 1003, 2003 and 3003 are all polygons (3): the first has Z, the second M, since 2003 %
  // 2000 is only 3, and the last both. Codes from 4000 up are refused. A spatial reference id is
  // read past and dropped.
  wkb::Type ReadHeader() {
    const uint8_t order = Take<uint8_t>();
    if (order > wkb::kLittleEndian) ThrowDamaged();
    big_endian_ = order != wkb::kLittleEndian;
    const uint32_t code = Take<uint32_t>();
    if (code & kExtendedSrid) Take<uint32_t>();
    const uint32_t iso = code & ~(kExtendedZ | kExtendedM | kExtendedSrid);
    if (iso >= 2 * wkb::kWithM) ThrowDamaged();
    has_z_ = (code & kExtendedZ) || iso % wkb::kWithM >= wkb::kWithZ;
    has_m_ = (code & kExtendedM) || iso >= wkb::kWithM;
    return static_cast<wkb::Type>(iso % wkb::kWithZ);
  }

  void ReadBody(wkb::Type type, int depth) {
    switch (type) {
      case kPoint:
        return ReadPoint();
      case kLineString:
        return ReadLineString();
      case kCircularString:
      case kCompoundCurve:
        path_.clear();
        ReadCurve(type);
        return shape_.AddPart(path_);
      case kPolygon:
      case kCurvePolygon:
        return ReadRings(type == kCurvePolygon);
      default:
        return ReadMembers(depth + 1);
    }
  }

  void ReadPoint() {
    if (rest_.size() < VertexSize()) ThrowDamaged();
    const Vertex point = TakeVertex();
    // A point with NaN for x or y is empty and adds no vertex. Its bytes are consumed all the
    // same, so that a next member starts in the right place.
    if (!std::isnan(point.x) && !std::isnan(point.y)) shape_.AddVertex(point);
  }

  void ReadLineString() {
    const size_t count = TakeVertexCount();
    if (count == 0) return;
    for (Vertex& vertex : shape_.NewPart(count)) vertex = TakeVertex();
  }

  /// Appends to `path_`. Each piece of a compound curve starts with the vertex that ended the one before.
  void ReadCurve(wkb::Type type, bool is_piece = false) {
    // A compound curve inside another arrives as a piece and fails the type check below, so this
    // recursion is one level deep.
    if (type == kCompoundCurve && !is_piece) {
      for (uint32_t pieces = Take<uint32_t>(); pieces > 0; --pieces) ReadCurve(ReadHeader(), true);
      return;
    }
    if (type != kLineString && type != kCircularString) ThrowDamaged();
    const size_t count = TakeVertexCount();
    for (size_t i = 0; i < count; ++i) {
      const Vertex vertex = TakeVertex();
      // After the start, vertices are used in pairs: of five, 1 and 2 make the first arc, 3 and 4
      // the second. With four, the last arc has no end, which counts as damage. The middle vertex
      // is taken in a statement of its own because the order in which arguments are evaluated is
      // not fixed.
      if (type == kCircularString && i > 0) {
        if (++i == count) ThrowDamaged();
        AppendArcThrough(vertex, TakeVertex(), path_);
      } else if (i > 0 || path_.empty()) {
        path_.push_back(vertex);
      }
    }
  }

  void ReadRings(bool curved) {
    const uint32_t count = Take<uint32_t>();
    for (uint32_t ring = 0; ring < count; ++ring) {
      path_.clear();
      ReadCurve(curved ? ReadHeader() : kLineString);
      // Leaves the first ring with an area of zero or more and turns the others negative: an outer
      // ring of -12 becomes 12, a hole of 2 becomes -2. AddPart is not told which ring is a hole,
      // so the direction has to say it.
      if ((SignedArea(path_) < 0) == (ring == 0)) std::ranges::reverse(path_);
      shape_.AddPart(path_);
    }
  }

  void ReadMembers(int depth) {
    if (depth > kDeepestNesting) ThrowDamaged();
    for (uint32_t count = Take<uint32_t>(); count > 0; --count) {
      const wkb::Type type = ReadHeader();
      // A nested collection has no type of its own to compare; its members are admitted one by one
      // when it is read. Points count as a multipoint, since several may follow.
      if (type != kCollection) Admit(type == kPoint ? GeometryType::kMultipoint : ShapeTypeOf(type));
      ReadBody(type, depth);
    }
  }

  /// A collection takes the type of its first member.
  void Admit(GeometryType member) {
    if (shape_.Type() == GeometryType::kNull) shape_.Reset(member, has_z_, has_m_);
    if (shape_.Type() != member) {
      throw HrException(E_INVALIDARG, L"A collection of shapes of different types is not supported.");
    }
  }

  std::span<const uint8_t> rest_;
  Geometry& shape_;
  bool big_endian_ = false;
  bool has_z_ = false;
  bool has_m_ = false;
  // Shared by the readers of a thread and never released between shapes, so it has to be cleared
  // before each curve or ring.
  static inline thread_local std::vector<Vertex> path_;
};

}  // namespace

// The shape is reset once the first header is read, so a throw after that leaves it partly filled.
void ReadWkb(std::span<const uint8_t> wkb, Geometry& shape) { WkbReader(wkb, shape).Read(); }

Ref<Geometry> FromWkb(std::span<const uint8_t> wkb, Ref<SpatialReference> reference) {
  auto shape = Make<Geometry>(GeometryType::kNull, std::move(reference));
  ReadWkb(wkb, *shape);
  return shape;
}

}  // namespace kovu
