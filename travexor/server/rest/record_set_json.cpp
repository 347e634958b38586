/*
 * Turns a table into the JSON of a REST answer and rounds the coordinates of its shapes to the
 * decimals asked for. RestRecordSet has the record set written at full precision first, then
 * WithRoundedShapes rebuilds it, going down from features to geometries, parts, vertices and
 * single numbers. The helpers return new values and leave their input alone. The Z flag travels
 * the whole way down, since a vertex does not tell what its third number is.
 */
#include "travexor/server/rest/record_set_json.h"

#include <cmath>

#include "platform/geoprocessing/gp_server.h"
#include "platform/store/table.h"

namespace kovu {
namespace {

/// A value of more decimals than a double holds stays as it is.
double Rounded(double value, int32_t decimals) {
  if (decimals < 0) return value;
  const double scale = std::pow(10.0, decimals);
  // With 2 decimals, 1.239 becomes 123.9, then 124, then 1.24. A huge count of decimals makes the
  // product infinite, or NaN for zero, and the value is then returned untouched.
  const double scaled = value * scale;
  return std::isfinite(scaled) ? std::round(scaled) / scale : value;
}

/// A vertex [x, y, z?, m?], whose third number is its Z when the shape has Z values and its M otherwise.
Json RoundedVertex(const Json& vertex, const CoordinatePrecision& precision, bool has_z) {
  if (!vertex.IsArray()) return vertex;
  Json rounded = Json::Array();
  for (size_t i = 0; i < vertex.size(); ++i) {
    const Json& number = vertex[i];
    if (!number.IsNumber()) {
      rounded.Add(number);
      continue;
    }
    // With Z, [x, y, 5.27, 8.13] has 5.27 rounded by precision.z and 8.13 by precision.m; without
    // Z, the third number takes precision.m.
    const int32_t decimals = i < 2 ? precision.xy : (i == 2 && has_z) ? precision.z : precision.m;
    rounded.Add(Rounded(number.AsDouble(), decimals));
  }
  return rounded;
}

/// Paths and rings hold parts of vertices; "points" holds vertices.
Json RoundedVertices(const Json& list, const CoordinatePrecision& precision, bool has_z, bool nested) {
  Json rounded = Json::Array();
  for (const Json& item : list.items()) {
    rounded.Add(nested ? RoundedVertices(item, precision, has_z, false) : RoundedVertex(item, precision, has_z));
  }
  return rounded;
}

Json RoundedGeometry(const Json& geometry, const CoordinatePrecision& precision, bool has_z) {
  Json rounded = Json::Object();
  for (const auto& [name, value] : geometry.members()) {
    if ((name == L"x" || name == L"y") && value.IsNumber()) {
      rounded.Set(name, Rounded(value.AsDouble(), precision.xy));
    } else if (name == L"z" && value.IsNumber()) {
      rounded.Set(name, Rounded(value.AsDouble(), precision.z));
    } else if (name == L"m" && value.IsNumber()) {
      rounded.Set(name, Rounded(value.AsDouble(), precision.m));
    } else if (name == L"points" && value.IsArray()) {
      rounded.Set(name, RoundedVertices(value, precision, has_z, false));
    } else if ((name == L"paths" || name == L"rings") && value.IsArray()) {
      rounded.Set(name, RoundedVertices(value, precision, has_z, true));
    } else {
      // Other members, and those above whose value is of another type, are copied unchanged.
      rounded.Set(name, value);
    }
  }
  return rounded;
}

Json WithRoundedShapes(const Json& record_set, const CoordinatePrecision& precision, bool has_z) {
  Json rounded = Json::Object();
  for (const auto& [name, value] : record_set.members()) {
    if (name != L"features") {
      rounded.Set(name, value);
      continue;
    }
    Json features = Json::Array();
    for (const Json& feature : value.items()) {
      Json copy = Json::Object();
      for (const auto& [member, content] : feature.members()) {
        copy.Set(member, member == L"geometry" ? RoundedGeometry(content, precision, has_z) : content);
      }
      features.Add(std::move(copy));
    }
    rounded.Set(name, std::move(features));
  }
  return rounded;
}

}  // namespace

Json RestRecordSet(Table& table, const RestRecordSetOptions& options) {
  const GeometryDef* geometry = table.GetGeometryDef();
  // Tells what the JSON holds, not what the table has: when Z values are left out, a vertex with a
  // measure is [x, y, m], and the rounding must not take its third number for a Z.
  const bool with_z = geometry && geometry->has_z && options.return_z;
  Json json = gp::RecordSetToJson(table, {.fields = options.fields,
                                          .with_z = with_z,
                                          .with_m = geometry && geometry->has_m,
                                          .output_reference = options.output_reference});
  const CoordinatePrecision& precision = options.precision;
  if (precision.xy < 0 && precision.z < 0 && precision.m < 0) return json;
  return WithRoundedShapes(json, precision, with_z);
}

}  // namespace kovu
