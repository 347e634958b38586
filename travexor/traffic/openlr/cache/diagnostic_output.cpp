/*
 * Turns the decoder's events into rows of two map layers and one table. An event's text is decoded
 * again from Base64, and its reference points go to the points class with a flag that tells
 * whether the location matched. A match also gives one polyline, cut to its offsets, and one raw
 * row for each route. The classes must be created first, since the point and match events are
 * dropped without them. Rows pass through one reused buffer per class and are sure to be stored
 * only after the final flush.
 */
#include "travexor/traffic/openlr/cache/diagnostic_output.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/geometry/geometry.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/network/openlr_cache.h"
#include "platform/store/field.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "travexor/traffic/openlr/decode/base64_text.h"
#include "travexor/traffic/openlr/decode/data_access.h"
#include "travexor/traffic/openlr/decode/physical_format.h"

namespace kovu::openlr {
namespace {

constexpr int32_t kTextLength = 1024;

// The position in the array is the code, so the order must not change. Road class names serve both
// FRC and LFCNP.
constexpr std::wstring_view kRoadClassNames[] = {L"FRC_0", L"FRC_1", L"FRC_2", L"FRC_3",
                                                 L"FRC_4", L"FRC_5", L"FRC_6", L"FRC_7"};
constexpr std::wstring_view kFormOfWayNames[] = {L"UNDEFINED",          L"MOTORWAY",   L"MULTIPLE_CARRIAGEWAY",
                                                 L"SINGLE_CARRIAGEWAY", L"ROUNDABOUT", L"TRAFFIC_SQUARE",
                                                 L"SLIPROAD",           L"OTHER"};

// A code past the end of the table gives an empty name instead of reading beyond it: with eight
// names, 7 is the last that has one.
template <size_t N>
std::wstring NameOf(const std::wstring_view (&names)[N], uint32_t code) {
  return code < N ? std::wstring(names[code]) : std::wstring();
}

Field Text(std::wstring name) { return {.name = std::move(name), .type = FieldType::kString, .length = kTextLength}; }
Field Integer(std::wstring name) { return {.name = std::move(name), .type = FieldType::kInteger}; }

std::optional<LineLocation> ReadLocation(std::string_view text) {
  PhysicalFormatScratch scratch;
  const std::string bytes = DecodeBase64(text);
  return DecodeOpenLrBinary(scratch, text, reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<uint32_t>(bytes.size()));
}

// The part of a path between two fractions of its length on the ellipsoid, for geographic coordinates where the
// length in degrees would favour north and south.
std::vector<Vertex> StretchOf(const std::vector<LonLat>& path, double from, double to) {
  // along[i] is the distance from the start of the path to vertex i, so the last entry is the
  // whole length. The path needs at least two vertices, which the caller checks.
  std::vector<double> along = {0};
  for (size_t i = 1; i < path.size(); ++i) along.push_back(along.back() + AndoyerLambertDistance(path[i - 1], path[i]));
  const double length = along.back();
  const auto point_at = [&](double distance) {
    // The search leaves out the first and last entries, so `end` stays between 1 and the last
    // index and `end - 1` is a vertex too. With along = {0, 100, 300}, a distance of 150 gives end
    // = 2 and r = 50 / 200 = 0.25.
    const size_t end = std::lower_bound(along.begin() + 1, along.end() - 1, distance) - along.begin();
    const double segment = along[end] - along[end - 1];
    // Repeated vertices make a segment of length 0; r = 0 then avoids a division by zero.
    const double r = segment > 0 ? std::clamp((distance - along[end - 1]) / segment, 0.0, 1.0) : 0.0;
    return std::pair{end, Vertex{path[end - 1].x + (path[end].x - path[end - 1].x) * r,
                                 path[end - 1].y + (path[end].y - path[end - 1].y) * r}};
  };
  const auto [first_end, first] = point_at(from * length);
  const auto [last_end, last] = point_at(to * length);
  std::vector<Vertex> stretch = {first};
  // Adds the original vertices between the two cut points. With along = {0, 100, 300} and cuts at
  // 30 and 150, first_end is 1 and last_end is 2, so vertex 1 is kept. Cuts within one segment add
  // none.
  for (size_t i = first_end; i < last_end; ++i) stretch.push_back({path[i].x, path[i].y});
  stretch.push_back(last);
  return stretch;
}

// Rounds to the nearest metre: 12.5 percent of 500 m is 62.5 and gives 63.
int32_t PercentOfDistance(int32_t distance_m, float percent) {
  return static_cast<int32_t>(std::lround(distance_m * static_cast<double>(percent) / 100));
}

}  // namespace

/// One of the three classes and the cursor that fills it.
struct DecodeOutputCacheLogging::Class {
  // Declared before the cursor so that it is destroyed after it.
  Ref<Table> table;
  std::unique_ptr<InsertCursor> rows;

  // An existing table of the same name is deleted first, so rows of an earlier build never mix
  // with the new ones.
  Class(Workspace& workspace, TableDefinition definition) {
    if (workspace.FindTable(definition.name)) workspace.DeleteDataset(definition.name);
    table = workspace.CreateTable(std::move(definition));
    rows = std::make_unique<InsertCursor>(*table);
  }

  // The one row that callers fill before each Store; values set here last until Store clears them.
  Row& Buffer() const { return rows->buffer(); }
  void Store() const {
    rows->Insert();
    // A buffer keeps its values from row to row; fields that only some rows fill start empty again.
    Row& buffer = rows->buffer();
    // Without this, the P_OFFSET_METERS of a location's first point would show up again on its
    // later points. The id column is left alone.
    for (int i = 0; i < buffer.GetFields().Count(); ++i) {
      if (i != buffer.GetFields().IdIndex()) buffer.Set(i, Variant());
    }
  }
};

DecodeOutputCacheLogging::DecodeOutputCacheLogging(std::shared_ptr<DataAccess> access) : access_(std::move(access)) {}

DecodeOutputCacheLogging::~DecodeOutputCacheLogging() {
  try {
    Finish();
  } catch (const std::exception&) {
    // What a failed flush kept back is lost with the output; a build reports it through Finish.
  }
}

void DecodeOutputCacheLogging::CreateFeatureClasses(Workspace& workspace, std::wstring_view network_name) {
  const Ref<SpatialReference> wgs84 = SpatialReference::Wgs84();
  const std::wstring name(network_name);
  // LocationFinished sets these columns by name, so a renamed column must be changed there as
  // well. The two offset columns stay empty except on a location's first and last points.
  points_ = std::make_unique<Class>(
      workspace,
      TableDefinition{
          .name = L"OpenlrPoints_" + name,
          .fields = {MakeShapeField({.type = GeometryType::kPoint, .spatial_reference = wgs84}, L"SHAPE"),
                     Text(L"OPENLR_STR"), Field{.name = L"BEARING", .type = FieldType::kDouble}, Integer(L"DST_TO_NXT"),
                     Text(L"FRC"), Text(L"FOW"), Text(L"LFCNP"), Integer(L"IS_LAST"), Integer(L"SEQ_NUM"),
                     Integer(L"P_OFFSET_METERS"), Integer(L"N_OFFSET_METERS"), Integer(L"DECODED")}});
  polylines_ = std::make_unique<Class>(
      workspace, TableDefinition{
                     .name = L"OpenlrPolylines_" + name,
                     .fields = {MakeShapeField({.type = GeometryType::kPolyline, .spatial_reference = wgs84}, L"SHAPE"),
                                Text(L"OPENLR_STR"), Integer(L"P_OFFSET"), Integer(L"N_OFFSET")}});
  // The text and blob columns are named as in the cache table, and the blobs are encoded by the
  // same function.
  raw_paths_ = std::make_unique<Class>(
      workspace, TableDefinition{.name = L"OpenlrRawPaths_" + name,
                                 .fields = {MakeIdField(L"OBJECTID"), Text(L"OpenLR_Str"), Integer(L"Sequence"),
                                            Field{.name = L"EIDs", .type = FieldType::kBlob}}});
}

// A text that cannot be read leaves no point rows.
void DecodeOutputCacheLogging::LocationBegun(std::string_view text) {
  if (const std::optional<LineLocation> location = ReadLocation(text)) ReportFinished(*this, *location, false);
}

void DecodeOutputCacheLogging::LocationFinished(const LineLocation& location, bool matched) {
  if (location.text.empty() || !points_) return;
  // The location is const, so a copy is sorted. The order matters below, where the last element
  // must be the last point and its neighbour the one before it.
  std::vector<LocationReferencePoint> points = location.points;
  std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
  // An offset counts as present in either unit; offset_kind decides later which of the two values
  // is written.
  const bool has_positive = location.positive_offset_m != 0 || location.positive_offset_pct != 0;
  const bool has_negative = location.negative_offset_m != 0 || location.negative_offset_pct != 0;
  const Ref<SpatialReference> wgs84 = SpatialReference::Wgs84();
  for (size_t i = 0; i < points.size(); ++i) {
    const LocationReferencePoint& point = points[i];
    Row& row = points_->Buffer();
    row.SetShape(MakePoint({point.lon, point.lat}, wgs84).get());
    row.Set(L"OPENLR_STR", std::wstring(location.text.begin(), location.text.end()));
    row.Set(L"BEARING", point.bearing);
    row.Set(L"DST_TO_NXT", point.dnp);
    row.Set(L"FRC", NameOf(kRoadClassNames, point.frc));
    row.Set(L"FOW", NameOf(kFormOfWayNames, point.fow));
    row.Set(L"LFCNP", NameOf(kRoadClassNames, point.lfrcnp));
    row.Set(L"IS_LAST", int32_t{point.is_last});
    row.Set(L"SEQ_NUM", static_cast<int32_t>(point.index));
    row.Set(L"DECODED", int32_t{matched});
    // Indexes start at 1. The positive offset runs from the first point, so a percentage refers to
    // that point's distance to the next: 10 percent with a DST_TO_NXT of 800 gives 80 m.
    if (point.index == 1 && has_positive) {
      row.Set(L"P_OFFSET_METERS", location.offset_kind == OffsetKind::kMeters
                                      ? location.positive_offset_m
                                      : PercentOfDistance(point.dnp, location.positive_offset_pct));
    }
    // The negative offset runs back from the last point, and the length of that last leg is stored
    // with the point before it. With distances 500, 300 and 0, 10 percent gives 30 m. The test of
    // i keeps a single point from reading before the array.
    if (i + 1 == points.size() && has_negative && i > 0) {
      row.Set(L"N_OFFSET_METERS", location.offset_kind == OffsetKind::kMeters
                                      ? location.negative_offset_m
                                      : PercentOfDistance(points[i - 1].dnp, location.negative_offset_pct));
    }
    points_->Store();
  }
}

void DecodeOutputCacheLogging::LocationDecoded(const DecodedLocation& decoded) {
  if (decoded.text.empty() || !polylines_) return;
  // The points written at the start of the location stay, so a matched one has two sets of point
  // rows that differ in DECODED.
  if (const std::optional<LineLocation> location = ReadLocation(decoded.text)) ReportFinished(*this, *location, true);

  std::vector<LonLat> path;
  int64_t total = 0;
  for (const CoveredLine& line : decoded.lines) {
    const LinePoints points = access_->LineGeometry(line.line_key);
    // Consecutive lines meet at a vertex, so the first vertex of every line after the first is
    // skipped to avoid doubling it. This relies on the lines being in travel order.
    for (size_t i = path.empty() ? 0 : 1; i < points.size(); ++i) path.push_back(points[i]);
    total += access_->LineLength(line.line_key);
  }
  // The stretch between the offsets, in proportion to the length of the lines.
  double from = 0;
  // Offsets become fractions because the network's line lengths and the length measured along the
  // vertices need not agree. With a total of 1000 m, a positive offset of 100 and a negative one
  // of 250, the stretch runs from 0.1 to 0.75. A total of 0 keeps the whole path.
  double to = 1;
  if (total > 0 && decoded.positive_offset_m > 0) from = static_cast<double>(decoded.positive_offset_m) / total;
  if (total > 0 && decoded.negative_offset_m > 0) to = static_cast<double>(total - decoded.negative_offset_m) / total;
  std::vector<Vertex> stretch;
  // With fewer than two vertices there is nothing to cut; the row is still written, with a shape
  // made from no vertices.
  if (path.size() >= 2) stretch = StretchOf(path, std::clamp(from, 0.0, 1.0), std::clamp(to, from, 1.0));
  const std::wstring text(decoded.text.begin(), decoded.text.end());
  Row& row = polylines_->Buffer();
  row.SetShape(MakePolyline(stretch, SpatialReference::Wgs84()).get());
  row.Set(L"OPENLR_STR", text);
  row.Set(L"P_OFFSET", decoded.positive_offset_m);
  row.Set(L"N_OFFSET", decoded.negative_offset_m);
  polylines_->Store();

  // One row per route, numbered from 1 in the order of the routes, so text and Sequence together
  // identify a leg.
  for (size_t k = 0; k < decoded.route_paths.size(); ++k) {
    std::vector<CoveredLine> lines;
    for (const Line& line : decoded.route_paths[k]) {
      lines.push_back({.line_key = line.key,
                       .start_fraction = line.start_fraction,
                       .end_fraction = line.end_fraction,
                       .length_meters = access_->LineLength(line.key)});
    }
    Bytes blob = EncodeCoveredLines(lines);
    Row& raw = raw_paths_->Buffer();
    raw.Set(L"OpenLR_Str", text);
    raw.Set(L"Sequence", static_cast<int32_t>(k + 1));
    raw.Set(L"EIDs", std::move(blob));
    raw_paths_->Store();
  }
}

// Classes that were not created are skipped. The destructor calls this again, so it has to bear a
// second run.
void DecodeOutputCacheLogging::Finish() {
  for (const auto* each : {&points_, &polylines_, &raw_paths_}) {
    if (*each) (*each)->rows->Flush();
  }
}

}  // namespace kovu::openlr
