/*
 * Turns WGS 84 positions into junctions and directed lines of a network dataset, and answers
 * questions about them from caches. A search projects a square into the network's coordinates,
 * reads the feature tables and maps object IDs to graph elements. The IDs handed out are 1-based,
 * while the graph's arrays count from 0. A line key carries an edge ID and a direction, which
 * ArcValue resolves to the arc whose attribute is read. Shapes are cut from whole features,
 * projected and kept once per edge. Two free functions then place a distance along a line and a
 * point beside it.
 */
#include "travexor/traffic/openlr/decode/data_access.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "platform/geometry/curve.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/projection.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/network/network_dataset.h"
#include "platform/store/cursor.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/traffic/openlr/config/traffic_config.h"

namespace kovu::openlr {
namespace {

// Degrees of latitude in a metre, near enough everywhere for a search square.
constexpr double kDegreesPerMeter = 8.98312e-06;
constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// Both the top of the accepted range and the class that LineFrc gives for a value outside it.
constexpr int32_t kLowestRoadClass = 7;
constexpr int32_t kLowestFormOfWay = 7;
// The code that some vendors give a slip road outside the standard's range.
constexpr int32_t kVendorSlipRoad = 10;
constexpr int32_t kSlipRoad = 6;

// Stored lengths were converted with these factors; miles in particular stay at 1609.34. Other units count as metres.
constexpr std::pair<Units, double> kMetersPerDistanceUnit[] = {
    {Units::kInches, 0.0254},    {Units::kFeet, 0.3048},        {Units::kYards, 0.9144},
    {Units::kMiles, 1609.34},    {Units::kNauticalMiles, 1852}, {Units::kMillimeters, 0.001},
    {Units::kCentimeters, 0.01}, {Units::kKilometers, 1000},    {Units::kDecimalDegrees, 111319.9},
    {Units::kDecimeters, 0.1},
};

double MetersPerDistanceUnit(Units units) {
  for (const auto& [unit, factor] : kMetersPerDistanceUnit) {
    if (unit == units) return factor;
  }
  return 1;
}

// Drops the whole map rather than single entries, which ends every reference and span into it. A
// map of exactly `entries` entries is kept.
template <class Map>
void EmptyIfAbove(Map& map, size_t entries) {
  if (map.size() > entries) map.clear();
}

}  // namespace

/// A network source's feature class, and the cursor that fetches its shapes by object ID.
struct DataAccess::Source {
  int32_t id = 0;
  ElementType type = ElementType::kEdge;
  Ref<Table> table;
  std::wstring fields;  ///< Object ID and shape.
  // Serves FeatureShape's lookups of single objects; the searches by envelope go through `table`
  // instead.
  std::unique_ptr<RandomAccessCursor> shapes;
};

// An attribute that the configuration does not map is no error here: its ID stays 0, and the
// method that needs it throws when it is first asked.
DataAccess::DataAccess(Ref<NetworkDataset> network, const NetworkTrafficConfig& config)
    : network_(std::move(network)), wgs84_(SpatialReference::Wgs84()) {
  // Tested before the first use of the schema, and outside the try block because it already throws
  // the right type.
  if (!network_ || network_->ElementCount(ElementType::kEdge) == 0) throw DataAccessError();
  try {
    network_reference_ = network_->GetSpatialReference();
    projects_ = NeedsProjection(network_reference_.get(), wgs84_.get());
    for (const NetworkSource& source : network_->schema().sources) {
      // Turns are neither junctions nor edges, so no search or shape lookup could use them.
      if (source.element_type() == ElementType::kTurn) continue;
      Ref<Table> table = network_->SourceTable(source.id);
      if (!table || !table->IsFeatureClass()) continue;
      auto& kept = sources_[source.id];
      // Should two sources share an ID, the first one keeps its place.
      if (kept) continue;
      kept = std::make_unique<Source>(Source{.id = source.id,
                                             .type = source.element_type(),
                                             .table = table,
                                             .fields = table->IdFieldName() + L"," + table->ShapeFieldName()});
      kept->shapes = std::make_unique<RandomAccessCursor>(*table, kept->fields);
    }
    const NetworkSchema& schema = network_->schema();
    // Gives 0 for an unmapped or unknown name. The readers test for an ID below 1, so 0 means that
    // there is nothing to read.
    const auto id_of = [&](const std::wstring& name) {
      const NetworkAttribute* attribute = name.empty() ? nullptr : schema.FindAttribute(name);
      return attribute ? attribute->id : 0;
    };
    traffic_allowed_id_ = id_of(config.traffic_allowed);
    road_class_id_ = id_of(config.frc);
    form_of_way_id_ = id_of(config.fow);
    distance_id_ = id_of(config.distance_cost);
    if (distance_id_ > 0) meters_per_distance_unit_ = MetersPerDistanceUnit(schema.Attribute(distance_id_).units);
    network_->values();  // reads the graph now, so that a network that cannot be read fails here
  } catch (const DataAccessError&) {
    throw;
  } catch (const std::exception&) {
    throw DataAccessError();
  }
}

// Defined here because the header only declares Source, and the unique_ptr in `sources_` needs the
// complete type to delete it.
DataAccess::~DataAccess() = default;

// Without a need for projection the network's x and y are already longitude and latitude and pass
// through unchanged.
LonLat DataAccess::ToWgs84(Vertex vertex) const {
  if (projects_) vertex = Projected(vertex, network_reference_.get(), wgs84_.get());
  return {vertex.x, vertex.y};
}

// Calls `visit` while the tables are being read, so an exception from it ends the search and
// reaches the caller, which translates it.
void DataAccess::SearchFeatures(LonLat at, int32_t radius_m, FeatureKind kind,
                                const std::function<void(const Source&, const Row&)>& visit) {
  // A degree of longitude shrinks with the cosine of the latitude, so the square's east-west half widens by it.
  const double north_south = radius_m * kDegreesPerMeter;
  const double cosine = std::cos(at.y * kRadiansPerDegree);
  // At 60 degrees the cosine is 0.5, so 100 m gives about 0.000898 degrees north-south and
  // 0.001797 east-west. Right at a pole the quotient would grow without bound, so the half width
  // becomes 180 degrees and takes in every longitude.
  const double east_west = cosine > 1e-9 ? north_south / cosine : 180.0;
  Envelope square{
      .xmin = at.x - east_west, .ymin = at.y - north_south, .xmax = at.x + east_west, .ymax = at.y + north_south};
  // The square is complete in degrees before it is projected, since the metre conversion above
  // holds only for degrees, while the tables are searched in the network's coordinates.
  if (projects_) square = Projected(square, wgs84_.get(), network_reference_.get());
  const ElementType type = kind == FeatureKind::kEdge ? ElementType::kEdge : ElementType::kJunction;
  for (const auto& [id, source] : sources_) {
    if (source->type != type) continue;
    for (const Row& row : source->table->Search({.fields = source->fields, .envelope = square})) visit(*source, row);
  }
}

// When a read fails part way, `nodes` may already hold some of the junctions found.
void DataAccess::FindClosestNodes(LonLat at, int32_t radius_m, std::vector<NodeSource>& nodes) {
  nodes.clear();
  try {
    SearchFeatures(at, radius_m, FeatureKind::kJunction, [&](const Source& source, const Row& row) {
      const Ref<Geometry> shape = row.Shape();
      // A junction without a usable point is passed over rather than failing the whole search.
      if (!shape || shape->Vertices().empty()) return;
      nodes.push_back({.source_id = source.id, .object_id = row.Id(), .point = ToWgs84(shape->Vertices().front())});
    });
  } catch (const std::exception&) {
    throw DataAccessError();
  }
}

void DataAccess::FindClosestLines(LonLat at, int32_t radius_m, std::vector<Line>& lines) {
  try {
    SearchFeatures(at, radius_m, FeatureKind::kEdge, [&](const Source& source, const Row& row) {
      // One feature may be split into several edges, and all of them are added, even those whose
      // own stretch lies outside the square. The graph's index becomes a 1-based edge ID here.
      for (const EdgeIndex edge : network_->graph().EdgesOfFeature(source.id, row.Id())) AddEdgeLines(edge + 1, lines);
    });
  } catch (const DataAccessError&) {
    throw;
  } catch (const std::exception&) {
    throw DataAccessError();
  }
}

// Each direction of an edge has its own arc and may have its own value. The key is unpacked and
// its edge checked against the graph first, so a key from elsewhere throws instead of reading past
// the arrays.
double DataAccess::ArcValue(int32_t attribute_id, int64_t key) const {
  const Graph& graph = network_->graph();
  const int64_t edge = EdgeOfLineKey(key) - 1;
  if (edge < 0 || edge >= graph.EdgeCount()) throw DataAccessError();
  return network_->values().ArcValue(attribute_id, graph.ArcOf(static_cast<EdgeIndex>(edge), IsAgainstLineKey(key)));
}

// Appends no line, one or two, depending on the directions open to traffic. Without the traffic
// attribute this cannot be told, so it throws rather than treating the edge as open.
void DataAccess::AddEdgeLines(int64_t edge_id, std::vector<Line>& lines) {
  if (traffic_allowed_id_ < 1) throw DataAccessError();
  const auto allowed = [&](bool against) {
    const double value = ArcValue(traffic_allowed_id_, LineKeyOf(edge_id, against));
    return value == value && value != 0;  // NaN, a descriptor without value, allows nothing
  };
  const bool along = allowed(false);
  const bool against = allowed(true);
  if (!along && !against) return;
  const Graph& graph = network_->graph();
  // The arc along the digitized direction gives both junctions: with tail index 4 and head index
  // 9, the line along runs from node 5 to node 10 and the line against from 10 to 5.
  const Arc arc = graph.along_arc[edge_id - 1];
  const int64_t from = int64_t{graph.Tail(arc)} + 1;
  const int64_t to = int64_t{graph.head[arc]} + 1;
  if (along) lines.push_back({.key = LineKeyOf(edge_id, false), .start_node = from, .end_node = to});
  if (against) lines.push_back({.key = LineKeyOf(edge_id, true), .start_node = to, .end_node = from});
}

int64_t DataAccess::NodeOf(const NodeSource& node) {
  // Kept per source, because object IDs are unique only within one feature class.
  auto& nodes = feature_nodes_[node.source_id];
  if (const auto found = nodes.find(node.object_id); found != nodes.end()) return found->second;
  const JunctionIndex junction = network_->graph().JunctionOfFeature(node.source_id, node.object_id);
  // A feature without a junction in the graph is remembered as 0, so the lookup is not repeated. A
  // real junction never gets 0, as index 0 becomes ID 1.
  const int64_t id = junction == kNoIndex ? 0 : int64_t{junction} + 1;
  nodes.emplace(node.object_id, id);
  return id;
}

int32_t DataAccess::NodeDegree(int64_t node) {
  if (const auto found = node_degrees_.find(node); found != node_degrees_.end()) return found->second;
  const Graph& graph = network_->graph();
  if (node < 1 || node > graph.JunctionCount()) throw DataAccessError();
  const auto degree = static_cast<int32_t>(graph.Degree(static_cast<JunctionIndex>(node - 1)));
  node_degrees_.emplace(node, degree);
  return degree;
}

const std::vector<Line>& DataAccess::LinesAtNode(int64_t node) {
  if (const auto found = node_lines_.find(node); found != node_lines_.end()) return found->second;
  // Comes before the array access below because NodeDegree throws for a node outside the graph;
  // `first_arc` is indexed without a check of its own.
  const int32_t degree = NodeDegree(node);
  const Graph& graph = network_->graph();
  std::vector<Line> lines;
  const Arc first = graph.first_arc[node - 1];
  // A junction's arcs lie next to each other from `first` on, so the degree is also the number of
  // arcs to walk.
  for (int32_t i = 0; i < degree; ++i) AddEdgeLines(int64_t{graph.EdgeOf(first + i)} + 1, lines);
  // Stored only once every edge was read, so an exception above leaves no partial list in the
  // cache.
  return node_lines_.emplace(node, std::move(lines)).first->second;
}

LonLat DataAccess::NodePoint(int64_t node) {
  if (const auto found = node_points_.find(node); found != node_points_.end()) return found->second;
  const Graph& graph = network_->graph();
  if (node < 1 || node > graph.JunctionCount()) throw DataAccessError();
  const JunctionPoint& point = graph.junction_point[node - 1];
  LonLat wgs84;
  try {
    wgs84 = ToWgs84({point.x, point.y});
  } catch (const std::exception&) {
    throw DataAccessError();
  }
  node_points_.emplace(node, wgs84);
  return wgs84;
}

// Cached by key and not by edge, since the distance attribute may differ between the two
// directions.
int32_t DataAccess::LineLength(int64_t key) {
  if (const auto found = line_lengths_.find(key); found != line_lengths_.end()) return found->second;
  if (distance_id_ < 1) throw DataAccessError();
  const double value = ArcValue(distance_id_, key);
  if (!std::isfinite(value)) throw DataAccessError();
  // Rounds to the nearest metre: 0.25 miles is 402.335 m and becomes 402. The finite check above
  // has to come first, because lround gives no defined result for NaN or infinity.
  const auto length = static_cast<int32_t>(std::lround(value * meters_per_distance_unit_));
  line_lengths_.emplace(key, length);
  return length;
}

int32_t DataAccess::LineFrc(int64_t key) {
  if (const auto found = line_road_classes_.find(key); found != line_road_classes_.end()) return found->second;
  if (road_class_id_ < 1) throw DataAccessError();
  const double value = ArcValue(road_class_id_, key);
  // Taken as unsigned, so that a negative class is as low as any class beyond 7.
  int32_t frc = kLowestRoadClass;
  // The fraction is cut off, so 2.7 is class 2, while 7.5, -1 and NaN all keep class 7.
  if (std::isfinite(value) && value >= 0 && value <= kLowestRoadClass) frc = static_cast<int32_t>(value);
  line_road_classes_.emplace(key, frc);
  return frc;
}

int32_t DataAccess::LineFormOfWay(int64_t key) {
  if (form_of_way_id_ < 1) throw DataAccessError();
  const double value = ArcValue(form_of_way_id_, key);
  if (!std::isfinite(value)) throw DataAccessError();
  // Converting a double beyond the range of int32_t is undefined, so the value is limited before
  // the cast.
  const auto fow = static_cast<int32_t>(std::clamp(value, -1e9, 1e9));
  // Has to precede the clamp, which would turn 10 into 7.
  if (fow == kVendorSlipRoad) return kSlipRoad;
  return std::clamp(fow, 0, kLowestFormOfWay);
}

// Gives the first part of the feature's curve in the network's coordinates. The reference outlives
// later insertions, as an unordered_map does not move its elements, but not the emptying of the
// cache.
const std::vector<Vertex>& DataAccess::FeatureShape(int32_t source_id, int64_t object_id) {
  auto& shapes = feature_shapes_[source_id];
  if (const auto found = shapes.find(object_id); found != shapes.end()) return found->second;
  const auto source = sources_.find(source_id);
  if (source == sources_.end()) throw DataAccessError();
  const Ref<Row> row = source->second->shapes->Find(object_id);
  const Ref<Geometry> shape = row ? row->Shape() : nullptr;
  if (!shape) throw DataAccessError();
  const std::span<const Vertex> part = shape->Curve().Part(0);
  return shapes.emplace(object_id, std::vector<Vertex>(part.begin(), part.end())).first->second;
}

// Both directions of an edge share one stored list of points. The result views that list and reads
// it backwards for a key against the digitized direction.
LinePoints DataAccess::LineGeometry(int64_t key) {
  const int64_t edge_id = EdgeOfLineKey(key);
  auto found = edge_points_.find(edge_id);
  if (found == edge_points_.end()) {
    const Graph& graph = network_->graph();
    if (edge_id < 1 || edge_id > graph.EdgeCount()) throw DataAccessError();
    const auto edge = static_cast<EdgeIndex>(edge_id - 1);
    std::vector<Vertex> vertices;
    try {
      const std::vector<Vertex>& feature =
          FeatureShape(static_cast<int32_t>(graph.edge_source[edge]), graph.edge_oid[edge]);
      // The edge's stretch of its feature is cut in the network's own coordinates, where its positions were measured.
      const double from = graph.edge_from[edge];
      const double to = graph.edge_to[edge];
      if (feature.empty()) throw DataAccessError();
      if (from == to) {
        // An edge of no extent still gets two equal points, so that it has a segment to walk or
        // project on.
        vertices.assign(2, PointAt(feature, from));
      } else {
        AppendSubCurve(feature, std::min(from, to), std::max(from, to), vertices);
      }
      // Projected only after the cut, since the edge's positions refer to the unprojected feature.
      if (projects_) Project(vertices, network_reference_.get(), wgs84_.get());
    } catch (const DataAccessError&) {
      throw;
    } catch (const std::exception&) {
      throw DataAccessError();
    }
    std::vector<LonLat> points;
    points.reserve(vertices.size());
    for (const Vertex& vertex : vertices) points.push_back({vertex.x, vertex.y});
    found = edge_points_.emplace(edge_id, std::move(points)).first;
  }
  return {found->second, IsAgainstLineKey(key)};
}

// Call it only when no LinePoints and no reference from LinesAtNode is in use. Each map is
// measured alone, and shapes and feature nodes per source: with a limit of 1000, two sources of
// 900 shapes each keep all 1800.
void DataAccess::EmptyCachesAbove(size_t entries) {
  EmptyIfAbove(node_points_, entries);
  EmptyIfAbove(edge_points_, entries);
  for (auto& [source, shapes] : feature_shapes_) EmptyIfAbove(shapes, entries);
  for (auto& [source, nodes] : feature_nodes_) EmptyIfAbove(nodes, entries);
  EmptyIfAbove(node_degrees_, entries);
  EmptyIfAbove(node_lines_, entries);
  EmptyIfAbove(line_lengths_, entries);
  EmptyIfAbove(line_road_classes_, entries);
}

// The length comes from the distance attribute, but the walk measures the geometry itself, so the
// two may disagree.
std::optional<LonLat> PointAlongLine(const Line& line, int32_t distance_m, const std::shared_ptr<DataAccess>& access) {
  if (!access) return std::nullopt;
  if (distance_m < 0) return access->NodePoint(line.start_node);
  if (distance_m >= access->LineLength(line.key)) return access->NodePoint(line.end_node);
  const LinePoints points = access->LineGeometry(line.key);
  double remaining = distance_m;
  for (size_t i = 1; i < points.size(); ++i) {
    const LonLat a = points[i - 1];
    const LonLat b = points[i];
    const double length = AndoyerLambertDistance(a, b);
    // For 70 m over segments of 50 m and 40 m, the first is used up and leaves 20, and the second
    // is entered at ratio 0.5. Segments of no length are skipped, which keeps the division below
    // away from zero.
    if (length <= 0 || length < remaining) {
      remaining -= length;
      continue;
    }
    const double ratio = remaining / length;
    if (ratio <= 0) return a;
    if (ratio >= 1) return b;
    return LonLat{a.x + (b.x - a.x) * ratio, a.y + (b.y - a.y) * ratio};
  }
  if (points.empty()) return std::nullopt;
  // Reached when the geometry measures shorter than the attribute's length; the last point then
  // stands for the place asked for.
  return points[points.size() - 1];
}

// With fewer than two points there is no segment, and the result keeps kNoSegment and the largest
// distance.
PolylineProjection ProjectOnPolyline(const LinePoints& points, LonLat at) {
  PolylineProjection best;
  for (size_t i = 1; i < points.size(); ++i) {
    const LonLat a = points[i - 1];
    const LonLat b = points[i];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    double t = ((at.x - a.x) * dx + (at.y - a.y) * dy) / (dx * dx + dy * dy);
    // A segment whose ends coincide divides zero by zero; its start point is then the foot.
    if (std::isnan(t)) t = 0;
    t = std::clamp(t, 0.0, 1.0);
    const LonLat foot = t == 0 ? a : t == 1 ? b : LonLat{a.x + t * dx, a.y + t * dy};
    const auto distance = static_cast<int32_t>(AndoyerLambertDistance(foot, at));
    // Whole metres are compared, so of segments 12.9 m and 12.1 m away, both 12, the earlier one
    // stays.
    if (distance < best.distance_m)
      best = {.segment = static_cast<uint32_t>(i + 1), .ratio = t, .distance_m = distance};
  }
  return best;
}

}  // namespace kovu::openlr
