#include "platform/network/builder/source_features.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/error.h"
#include "platform/framework/text.h"
#include "platform/geometry/geodesic.h"
#include "platform/geometry/spatial_reference.h"

namespace kovu::network_builder {
namespace {

constexpr size_t kMostTurnEdges = 50;

std::wstring_view KindOf(GeometryType type) {
  switch (type) {
    case GeometryType::kPoint:
      return L"a point";
    case GeometryType::kMultipoint:
      return L"a multipoint";
    case GeometryType::kPolyline:
      return L"a line";
    default:
      return L"a polygon";
  }
}

class ShapeReader {
 public:
  ShapeReader(BuildContext& build, SourceFeatures& features)
      : build_(build),
        features_(features),
        model_(build.schema().elevation_model),
        from_field_(ElevationField(features.source.from_elevation_field)),
        to_field_(ElevationField(features.source.to_elevation_field)) {}

  /// The fields that it reads beside the shape and the attributes'.
  std::vector<int> Fields() const { return {from_field_, to_field_}; }

  void Read(const Row& row) {
    const Ref<Geometry> shape = row.Shape();
    if (!shape || shape->IsEmpty()) throw BadFeature{L"The geometry is empty."};
    // A table that GDAL made of shapes of several types, as from a file of streets and squares, takes the type of its
    // first: the outline of a square is no street, and a line no junction.
    const bool edges = features_.source.element_type() == ElementType::kEdge;
    const GeometryType type = edges ? GeometryType::kPolyline : GeometryType::kPoint;
    if (shape->Type() != type) {
      throw BadFeature{Format(L"The geometry is {}, not {}.", KindOf(shape->Type()), KindOf(type))};
    }
    vertices_.assign(shape->Vertices().begin(), shape->Vertices().end());
    if (!std::ranges::all_of(vertices_, [](const Vertex& v) { return std::isfinite(v.x) && std::isfinite(v.y); })) {
      throw BadFeature{L"The geometry has a coordinate that is not a number."};
    }
    SetElevations(row);
    if (edges) {
      SetPositions(shape->Curve());
      SetShares(shape->Curve());
    }

    const auto offset = static_cast<uint32_t>(features_.vertices.size());
    for (size_t part = 0; part < shape->PartCount(); ++part) {
      features_.parts.push_back({features_.size(), offset + static_cast<uint32_t>(shape->Curve().PartBegin(part)),
                                 offset + static_cast<uint32_t>(shape->Curve().PartEnd(part))});
    }
    features_.vertices.insert(features_.vertices.end(), vertices_.begin(), vertices_.end());
    if (edges) features_.shares.insert(features_.shares.end(), shares_.begin(), shares_.end());
    features_.oids.push_back(row.Id());
    features_.values.Add(row, shape);
  }

 private:
  int ElevationField(const std::wstring& name) const {
    return model_ == ElevationModel::kFields && !name.empty() ? build_.TableOf(features_.source).FieldIndex(name) : -1;
  }

  /// Between its ends a line has an elevation only if both ends have the same one.
  void SetElevations(const Row& row) {
    if (model_ == ElevationModel::kZCoordinates) return;
    const double from = from_field_ < 0 ? kNoOrdinate : row.Double(from_field_, kNoOrdinate);
    const double to = to_field_ < 0 ? kNoOrdinate : row.Double(to_field_, kNoOrdinate);
    for (Vertex& vertex : vertices_) vertex.z = from == to ? from : kNoOrdinate;
    vertices_.back().z = to;
    vertices_.front().z = from;
  }

  void SetPositions(CurveView curve) {
    const bool climbs = model_ == ElevationModel::kZCoordinates && !build_.spatial_reference()->IsGeographic();
    double length = 0;
    for (size_t part = 0; part < curve.PartCount(); ++part) {
      vertices_[curve.PartBegin(part)].m = length;
      for (size_t i = curve.PartBegin(part) + 1; i < curve.PartEnd(part); ++i) {
        length += climbs ? Distance3D(vertices_[i - 1], vertices_[i]) : Distance(vertices_[i - 1], vertices_[i]);
        vertices_[i].m = length;
      }
    }
    if (!std::isfinite(length)) throw BadFeature{L"The geometry is too long."};
    if (length == 0) {
      // A lift has no length, yet it joins two elevations.
      if (Rise(vertices_.front(), vertices_.back()) == 0) throw BadFeature{L"The geometry has zero length."};
      length = vertices_.back().m = 1;
    }
    for (Vertex& vertex : vertices_) vertex.m /= length;
  }

  /// The shares by which a line's costs go to its edges follow its positions, but on a geographic system its geodesic
  /// length: in degrees a metre that runs east counts for more than one that runs north.
  void SetShares(CurveView curve) {
    shares_.clear();
    for (const Vertex& vertex : vertices_) shares_.push_back(vertex.m);
    const SpatialReference& reference = *build_.spatial_reference();
    // A single stretch is one edge whatever the system, with the whole cost.
    if (!reference.IsGeographic() || vertices_.size() == 2) return;
    std::vector<double> lengths(vertices_.size());
    double length = 0;
    try {
      for (size_t part = 0; part < curve.PartCount(); ++part) {
        lengths[curve.PartBegin(part)] = length;
        for (size_t i = curve.PartBegin(part) + 1; i < curve.PartEnd(part); ++i) {
          length += LengthInMeters(CurveView(std::span(vertices_).subspan(i - 1, 2)), reference);
          lengths[i] = length;
        }
      }
    } catch (const HrException& error) {
      throw BadFeature{error.GetErrorDescription()};
    }
    // A lift has no length, and keeps its positions.
    if (!(length > 0)) return;
    for (size_t i = 0; i < lengths.size(); ++i) shares_[i] = lengths[i] / length;
  }

  BuildContext& build_;
  SourceFeatures& features_;
  ElevationModel model_;
  int from_field_;
  int to_field_;
  std::vector<Vertex> vertices_;
  std::vector<double> shares_;
};

class TurnReader {
 public:
  TurnReader(const Table& table, SourceFeatures& features)
      : features_(features), end_field_(table.FieldIndex(L"Edge1End")) {
    for (int n = 1; n <= 2 || table.FindField(Format(L"Edge{}FID", n)) >= 0; ++n) {
      const auto field = [&](std::wstring_view suffix) { return table.FieldIndex(Format(L"Edge{}{}", n, suffix)); };
      edge_fields_.push_back({field(L"FCID"), field(L"FID"), field(L"Pos")});
    }
  }

  /// The fields that it reads beside the shape and the attributes'.
  std::vector<int> Fields() const {
    std::vector<int> fields{end_field_};
    for (const EdgeFields& edge : edge_fields_) fields.insert(fields.end(), {edge.class_id, edge.oid, edge.position});
    return fields;
  }

  void Read(const Row& row) {
    const std::wstring end = ToUpper(row.Text(end_field_));
    if (end != L"Y" && end != L"N") throw BadFeature{L"Edge1End is neither Y nor N."};
    TurnFeature turn{end == L"Y", {}};
    for (const EdgeFields& fields : edge_fields_) {
      const int32_t class_id = row.Int(fields.class_id);
      if (class_id <= 0) {
        // Turns made beside a shapefile's streets carry its class ID, -1, which no class of a database has: say so
        // rather than count the turn's edges short.
        if (class_id < 0 && turn.steps.size() < 2) {
          throw BadFeature{
              Format(L"Edge{}FCID holds {}, which is the class ID of no source.", turn.steps.size() + 1, class_id)};
        }
        break;
      }
      const double position = row.Double(fields.position, 0.5);
      // Outside the feature the position picks no edge, and the feature itself would be blamed.
      if (!(position >= 0 && position <= 1)) {
        throw BadFeature{Format(L"Edge{}Pos is not between 0 and 1.", turn.steps.size() + 1)};
      }
      turn.steps.push_back({class_id, row.Int64(fields.oid, -1), position});
    }
    if (turn.steps.size() < 2 || turn.steps.size() > kMostTurnEdges) throw BadFeature{L"A turn has 2 to 50 edges."};
    const Ref<Geometry> shape = row.Shape();
    if (shape) turn.line.assign(shape->Vertices().begin(), shape->Vertices().end());
    features_.turns.push_back(std::move(turn));
    features_.oids.push_back(row.Id());
    features_.values.Add(row, shape);
  }

 private:
  struct EdgeFields {
    int class_id;
    int oid;
    int position;
  };

  SourceFeatures& features_;
  int end_field_;
  std::vector<EdgeFields> edge_fields_;
};

/// Only the fields that the build reads, so that a value that cannot be read in any other keeps no feature out.
QueryFilter Reading(const Table& table, std::vector<int> fields, const FeatureValues& values) {
  std::ranges::copy(values.FieldsRead(), std::back_inserter(fields));
  std::wstring names = table.IdFieldName();
  if (!table.ShapeFieldName().empty()) names += L"," + table.ShapeFieldName();
  for (const int field : fields) {
    if (field >= 0) names += L"," + (*table.GetFields())[field].name;
  }
  return {.fields = std::move(names)};
}

}  // namespace

SourceFeatures::SourceFeatures(BuildContext& build, const NetworkSource& source)
    : source(source), values(build, source) {
  Table& table = build.TableOf(source);
  if (source.type == NetworkSourceType::kTurnFeature) {
    TurnReader reader(table, *this);
    ForEachRow(
        build, table, [&](const Row& row) { reader.Read(row); }, Reading(table, reader.Fields(), values));
  } else if (source.type != NetworkSourceType::kSystemJunction) {
    ShapeReader reader(build, *this);
    ForEachRow(
        build, table, [&](const Row& row) { reader.Read(row); }, Reading(table, reader.Fields(), values));
  }
}

}  // namespace kovu::network_builder
