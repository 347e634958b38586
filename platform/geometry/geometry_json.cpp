/*
 * Turns shapes and spatial references into JSON and back, and writes GeoJSON. On the way out,
 * GeometryToJson settles a Layout from the options and the shape's own flags, and that Layout
 * decides for the whole shape which ordinates follow x and y. On the way in, CoordinatesFromJson
 * picks the kind of shape by the members the value has, and for paths, rings and points rebuilds
 * the Layout from hasZ and hasM. ToGeoJson works on a projected copy and shares the Layout writing
 * with the platform's form.
 */
#include "platform/geometry/geometry_json.h"

#include <cmath>

#include "platform/com/utf8.h"
#include "platform/geometry/arc.h"
#include "platform/geometry/ring.h"
#include "platform/geometry/topology.h"

namespace kovu {
namespace {

[[noreturn]] void ThrowNotAShape(std::wstring_view why) {
  throw HrException(E_INVALIDARG, L"The JSON value is not a shape: " + std::wstring(why));
}

// JSON has no literal for NaN or infinity, so such an ordinate goes out as null, which
// OrdinateFromJson turns into kNoOrdinate.
Json OrdinateToJson(double value) { return std::isfinite(value) ? Json(value) : Json(); }

// Null and the string "NaN" both stand for a missing ordinate. An absent member counts as null,
// which lets callers look up z or m without testing for them first.
double OrdinateFromJson(const Json& json) {
  return json.IsNull() || (json.IsString() && json.AsString() == L"NaN") ? kNoOrdinate : json.AsDouble();
}

/// Which ordinates follow x and y in an array of coordinates.
struct Layout {
  bool has_z = false;
  bool has_m = false;

  Json Write(const Vertex& vertex) const {
    Json position = Json::Items{vertex.x, vertex.y};
    if (has_z) position.Add(OrdinateToJson(vertex.z));
    if (has_m) position.Add(OrdinateToJson(vertex.m));
    return position;
  }

  Json Write(std::span<const Vertex> vertices) const {
    Json positions = Json::Array();
    for (const Vertex& vertex : vertices) positions.Add(Write(vertex));
    return positions;
  }

  Json Write(CurveView curve) const {
    Json parts = Json::Array();
    for (size_t part = 0; part < curve.PartCount(); ++part) parts.Add(Write(curve.Part(part)));
    return parts;
  }

  Vertex Read(const Json& position) const {
    if (!position.IsArray() || position.size() < 2) ThrowNotAShape(L"a position needs an x and a y.");
    const Json::Items& numbers = position.items();
    const auto optional = [&](size_t i) { return i < numbers.size() ? OrdinateFromJson(numbers[i]) : kNoOrdinate; };
    // has_z counts as 0 or 1 in the index of m: with both flags m is the fourth number, with hasM
    // alone the third. So [1, 2, 7] gives m = 7 under hasM alone, but z = 7 and no m under both.
    return {numbers[0].AsDouble(), numbers[1].AsDouble(), has_z ? optional(2) : kNoOrdinate,
            has_m ? optional(2 + has_z) : kNoOrdinate};
  }
};

Json PointToJson(const Geometry& point, Layout layout) {
  Json json;
  // An empty point keeps its x and y members as nulls, a form that CoordinatesFromJson recognises
  // as a point without a position.
  if (point.IsEmpty()) return json.Set(L"x", nullptr).Set(L"y", nullptr);
  json.Set(L"x", point.Position().x).Set(L"y", point.Position().y);
  if (layout.has_z) json.Set(L"z", OrdinateToJson(point.Position().z));
  if (layout.has_m) json.Set(L"m", OrdinateToJson(point.Position().m));
  return json;
}

Json EnvelopeToJson(const Envelope& box, Layout layout) {
  Json json;
  json.Set(L"xmin", OrdinateToJson(box.xmin)).Set(L"ymin", OrdinateToJson(box.ymin));
  json.Set(L"xmax", OrdinateToJson(box.xmax)).Set(L"ymax", OrdinateToJson(box.ymax));
  if (layout.has_z && !box.z.IsEmpty()) json.Set(L"zmin", box.z.min).Set(L"zmax", box.z.max);
  if (layout.has_m && !box.m.IsEmpty()) json.Set(L"mmin", box.m.min).Set(L"mmax", box.m.max);
  return json;
}

Json CoordinatesToJson(const Geometry& shape, Layout layout) {
  if (shape.IsPoint()) return PointToJson(shape, layout);
  if (shape.Type() == GeometryType::kEnvelope) return EnvelopeToJson(shape.Bounds(), layout);
  Json json;
  if (layout.has_z) json.Set(L"hasZ", true);
  if (layout.has_m) json.Set(L"hasM", true);
  if (shape.Type() == GeometryType::kMultipoint) return json.Set(L"points", layout.Write(shape.Vertices()));
  return json.Set(shape.IsPolyline() ? L"paths" : L"rings", layout.Write(shape.Curve()));
}

Ref<Geometry> PointFromJson(const Json& json) {
  auto point = Make<Geometry>();
  // The members alone decide whether the point has z and m, so "z": null still makes a point with
  // z, whose height is missing.
  point->Reset(GeometryType::kPoint, json.Has(L"z"), json.Has(L"m"));
  const Vertex position{OrdinateFromJson(json[L"x"]), OrdinateFromJson(json[L"y"]), OrdinateFromJson(json[L"z"]),
                        OrdinateFromJson(json[L"m"])};
  // The sum is NaN as soon as one of the two is, so a point lacking x or y stays empty.
  if (!std::isnan(position.x + position.y)) point->AddVertex(position);
  return point;
}

Ref<Geometry> EnvelopeFromJson(const Json& json) {
  const auto bound = [&](const wchar_t* name) { return OrdinateFromJson(json[name]); };
  Envelope box;
  box.Add(Vertex{bound(L"xmin"), bound(L"ymin"), bound(L"zmin"), bound(L"mmin")});
  box.Add(Vertex{bound(L"xmax"), bound(L"ymax"), bound(L"zmax"), bound(L"mmax")});
  return MakeEnvelope(box);
}

/// An arc is {"c": [end, a point on it]} or {"a": [end, centre, is minor, is clockwise]}.
void AppendCurveSegment(const Json& segment, Layout layout, std::vector<Vertex>& path) {
  constexpr size_t kEnd = 0, kOther = 1, kClockwise = 3;
  if (path.empty()) ThrowNotAShape(L"a path starts with a curve.");
  if (const Json::Items& arc = segment[L"c"].items(); arc.size() == 2) {
    return AppendArcThrough(layout.Read(arc[kOther]), layout.Read(arc[kEnd]), path);
  }
  // The third element is not consulted: the start, the centre, the end and the direction already
  // determine the arc.
  const Json::Items& arc = segment[L"a"].items();
  if (arc.size() != 4) ThrowNotAShape(L"the only curves that are supported are circular arcs.");
  const bool clockwise = arc[kClockwise].AsDouble() != 0;
  AppendArc(CircularArc::About(layout.Read(arc[kOther]), path.back(), layout.Read(arc[kEnd]), clockwise), path);
}

std::vector<Vertex> PathFromJson(const Json& positions, Layout layout) {
  std::vector<Vertex> path;
  for (const Json& item : positions.items()) {
    // Items have to be taken in order, because a curve object names no start and continues from
    // the last vertex already in the path.
    if (item.IsObject()) {
      AppendCurveSegment(item, layout, path);
    } else {
      path.push_back(layout.Read(item));
    }
  }
  return path;
}

Ref<Geometry> CoordinatesFromJson(const Json& json) {
  using enum GeometryType;
  // The first member found decides the type, so the order matters when a value has several:
  // "paths" wins over "curvePaths".
  constexpr std::pair<std::wstring_view, GeometryType> kMembers[] = {
      {L"paths", kPolyline},     {L"rings", kPolygon},     {L"curvePaths", kPolyline},
      {L"curveRings", kPolygon}, {L"points", kMultipoint},
  };
  if (json.Has(L"x") && (json.Has(L"y") || json[L"x"].IsNull())) return PointFromJson(json);
  if (json.Has(L"xmin")) return EnvelopeFromJson(json);
  for (const auto& [name, type] : kMembers) {
    if (!json.Has(name)) continue;
    const Layout layout{json.Get<bool>(L"hasZ"), json.Get<bool>(L"hasM")};
    auto shape = Make<Geometry>();
    shape->Reset(type, layout.has_z, layout.has_m);
    if (type == kMultipoint) {
      shape->AddPart(PathFromJson(json[name], layout));
    } else {
      for (const Json& part : json[name].items()) shape->AddPart(PathFromJson(part, layout));
    }
    return shape;
  }
  ThrowNotAShape(L"it has no coordinates.");
}

/// GeoJSON wants its outer rings counter-clockwise.
Json GeoJsonPolygons(const Geometry& shape, Layout layout) {
  // Holes run the other way from outer rings, so each ring is reoriented for its role, whichever
  // way the shape stores it.
  const auto ring = [&](size_t part, bool clockwise) {
    std::vector<Vertex> oriented;
    AppendOrientedRing(shape.Part(part), clockwise, oriented);
    return layout.Write(std::span<const Vertex>(oriented));
  };
  Json polygons = Json::Array();
  for (const RingGroup& group : GroupRings(shape.Curve())) {
    Json& rings = polygons.Add(Json::Array());
    rings.Add(ring(group.outer, false));
    for (const size_t hole : group.holes) rings.Add(ring(hole, true));
  }
  return polygons;
}

// A single piece is unwrapped and takes the plain type name; otherwise the array stays and the
// name gets the Multi prefix. For "Point", [[3, 4]] becomes a Point at [3, 4], and [[3, 4], [5,
// 6]] becomes a MultiPoint. No pieces at all give a Multi type with an empty array.
Json GeoJsonOf(const std::wstring& type, Json pieces) {
  Json json;
  if (pieces.size() == 1) return json.Set(L"type", type).Set(L"coordinates", pieces.items().front());
  return json.Set(L"type", L"Multi" + type).Set(L"coordinates", std::move(pieces));
}

}  // namespace

Json SpatialReferenceToJson(const SpatialReference& reference) {
  Json json = Json::Object();
  const CoordinateSystem* vertical = reference.Vertical();
  // Codes are used only if they cover both systems. A reference with code 4326 whose vertical
  // system has no code goes out as WKT, since a bare wkid would drop the vertical system.
  if (reference.FactoryCode() > 0 && (!vertical || vertical->code > 0)) {
    json.Set(L"wkid", reference.FactoryCode());
    if (vertical) json.Set(L"vcsWkid", vertical->code);
  } else if (const std::string wkt = reference.Wkt(); !wkt.empty()) {
    json.Set(L"wkt", FromUtf8(wkt));
  }
  return json;
}

Ref<SpatialReference> SpatialReferenceFromJson(const Json& json) {
  if (json.IsNull()) return nullptr;
  // The latest code wins over the older one: wkid 102100 with latestWkid 3857 reads as 3857.
  const int32_t code = json.Get(L"latestWkid", json.Get<int32_t>(L"wkid"));
  const Ref<SpatialReference> reference = SpatialReference::FromWkt(ToUtf8(json.Get<std::wstring>(L"wkt")), code);
  const int32_t vertical = json.Get(L"latestVcsWkid", json.Get<int32_t>(L"vcsWkid"));
  return vertical > 0 ? reference->WithVertical(vertical) : reference;
}

Json GeometryToJson(const Geometry& shape, GeometryJsonOptions options) {
  Json json = CoordinatesToJson(shape, {options.with_z && shape.HasZ(), options.with_m && shape.HasM()});
  if (options.with_spatial_reference && shape.GetSpatialReference()) {
    json.Set(L"spatialReference", SpatialReferenceToJson(*shape.GetSpatialReference()));
  }
  return json;
}

Ref<Geometry> GeometryFromJson(const Json& json, Ref<SpatialReference> reference) {
  Ref<Geometry> shape = CoordinatesFromJson(json);
  const Ref<SpatialReference> own = SpatialReferenceFromJson(json[L"spatialReference"]);
  shape->SetSpatialReference(own ? own : reference);
  return shape;
}

Json ToGeoJson(const Geometry& source) {
  if (source.IsEmpty()) return {};
  // Project works in place, so it is given a copy and the caller's shape keeps its coordinates.
  Ref<Geometry> shape = source.Copy();
  shape->Project(SpatialReference::Wgs84());
  // A ring that passes a hair beside one of its own vertices in the shape's system may cross it in degrees.
  if (shape->IsArea()) shape = Simplified(*shape);
  const auto has_height = [](const Vertex& vertex) { return std::isfinite(vertex.z); };
  // Heights are all or nothing: one vertex without a finite z leaves z out everywhere, because a
  // GeoJSON position takes numbers only and cannot mark a missing one.
  const Layout layout{.has_z = shape->HasZ() && std::ranges::all_of(shape->Vertices(), has_height)};
  if (shape->IsArea()) return GeoJsonOf(L"Polygon", GeoJsonPolygons(*shape, layout));
  if (shape->IsPolyline()) return GeoJsonOf(L"LineString", layout.Write(shape->Curve()));
  return GeoJsonOf(L"Point", layout.Write(shape->Vertices()));
}

}  // namespace kovu
