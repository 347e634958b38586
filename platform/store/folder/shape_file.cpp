/*
 * Converts between shapelib records and Geometry, one record at a time. The reading constructor
 * derives def_ from the file's type code, while the creating one turns a GeometryDef into such a
 * code. Read and Append then consult def_ for which ordinates count. shapelib reaches the file
 * through the hooks, which are kept by reference and must outlive the object.
 */
#include "platform/store/folder/shape_file.h"

#include <cmath>

namespace kovu::folder {
namespace {

using ShapeObject = std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)>;

// A type code is the plain type's, plus one of these.
constexpr int kWithZ = 10;
constexpr int kWithM = 20;
/// A measure below -1e38 stands for none.
constexpr double kNoMeasure = -1e39;

constexpr std::pair<GeometryType, int> kTypes[] = {{GeometryType::kPoint, SHPT_POINT},
                                                   {GeometryType::kMultipoint, SHPT_MULTIPOINT},
                                                   {GeometryType::kPolyline, SHPT_ARC},
                                                   {GeometryType::kPolygon, SHPT_POLYGON}};

// A polygon, 5, becomes 15 with Z and 25 with M alone; Z wins where both are set. The type must be
// one of kTypes.
int TypeCode(const GeometryDef& def) {
  const int plain = std::ranges::find(kTypes, def.type, &std::pair<GeometryType, int>::first)->second;
  return plain + (def.has_z ? kWithZ : def.has_m ? kWithM : 0);
}

Vertex VertexAt(const SHPObject& object, int at, const GeometryDef& def) {
  // The limit is a tenth of kNoMeasure, so the -1e39 that Append writes for a missing measure
  // reads back as kNoOrdinate.
  const bool has_m = def.has_m && object.bMeasureIsUsed && object.padfM[at] > kNoMeasure / 10;
  return {object.padfX[at], object.padfY[at], def.has_z ? object.padfZ[at] : kNoOrdinate,
          has_m ? object.padfM[at] : kNoOrdinate};
}

}  // namespace

ShapeFile::ShapeFile(const std::filesystem::path& file, FileHooks& hooks, Ref<SpatialReference> reference)
    : hooks_(hooks), handle_(SHPOpenLL(file.c_str(), "rb", hooks.get()), SHPClose) {
  hooks.Require(handle_ != nullptr);
  const int code = handle_->nShapeType;
  // The last digit is the plain type and the tens tell Z or M: 15 is a polygon with Z, 25 one with
  // M. A multipatch, 31, would pass as a point by its last digit, so it is excluded by name.
  const auto* type = std::ranges::find(kTypes, code % kWithZ, &std::pair<GeometryType, int>::second);
  hooks.Require(type != std::end(kTypes) && code != SHPT_MULTIPATCH);
  def_ = {type->first, std::move(reference), code / kWithZ == 1, code > kWithM};
  // Null shapes have no vertices and tell nothing of measures, so the search goes on to the first
  // record that has some.
  for (int record = 0; def_.has_z && record < Count(); ++record) {
    const ShapeObject first(SHPReadObject(handle_.get(), record), SHPDestroyObject);
    def_.has_m = first && first->bMeasureIsUsed;
    if (!first || first->nVertices > 0) break;
  }
}

// def_ is declared before handle_, so it is already filled when TypeCode reads it.
ShapeFile::ShapeFile(const std::filesystem::path& file, FileHooks& hooks, GeometryDef def)
    : hooks_(hooks), def_(std::move(def)), handle_(SHPCreateLL(file.c_str(), TypeCode(def_), hooks.get()), SHPClose) {
  hooks.Require(handle_ != nullptr);
}

Ref<Geometry> ShapeFile::Read(int record) const {
  const ShapeObject object(SHPReadObject(handle_.get(), record), SHPDestroyObject);
  hooks_.Require(object != nullptr);
  if (object->nVertices == 0) return nullptr;
  auto shape = Make<Geometry>(def_.type, def_.spatial_reference);
  shape->Reset(def_.type, def_.has_z, def_.has_m);
  std::vector<Vertex> vertices;
  // Part starts 0 and 5 with 9 vertices give vertices 0 to 4 and 5 to 8. Points and multipoints
  // list no parts, so one pass takes all their vertices.
  for (int part = 0, at = 0; at < object->nVertices; ++part) {
    const int end =
        part + 1 < object->nParts ? std::min(object->panPartStart[part + 1], object->nVertices) : object->nVertices;
    for (vertices.clear(); at < end; ++at) vertices.push_back(VertexAt(*object, at, def_));
    shape->AddPart(vertices);
  }
  return shape;
}

void ShapeFile::Append(const Geometry* shape) {
  std::vector<int> starts;
  std::vector<double> x, y, z, m;
  for (size_t part = 0; shape && part < shape->PartCount(); ++part) {
    // A part starts at the count of vertices before it.
    starts.push_back(static_cast<int>(x.size()));
    for (const Vertex& vertex : shape->Part(part)) {
      x.push_back(vertex.x);
      y.push_back(vertex.y);
      z.push_back(std::isnan(vertex.z) ? 0 : vertex.z);
      m.push_back(std::isnan(vertex.m) ? kNoMeasure : vertex.m);
    }
  }
  // A null shape still takes up a record, which keeps shapes and table rows in step.
  const ShapeObject object(
      SHPCreateObject(x.empty() ? SHPT_NULL : handle_->nShapeType, -1, static_cast<int>(starts.size()), starts.data(),
                      nullptr, static_cast<int>(x.size()), x.data(), y.data(), z.data(),
                      def_.has_m ? m.data() : nullptr),
      SHPDestroyObject);
  hooks_.Require(SHPWriteObject(handle_.get(), -1, object.get()) >= 0);
}

}  // namespace kovu::folder
