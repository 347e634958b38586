#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/com/ref.h"
#include "platform/geometry/vertex.h"
#include "travexor/traffic/openlr/decode/andoyer_lambert.h"
#include "travexor/traffic/openlr/decode/network_line.h"

namespace kovu {
class Geometry;
class NetworkDataset;
class RandomAccessCursor;
class Row;
class SpatialReference;
class Table;
}  // namespace kovu

namespace kovu::openlr {

struct NetworkTrafficConfig;

/// What every failed network read of the decoder throws. The location being decoded fails; the reader stays usable.
class DataAccessError : public std::exception {
 public:
  const char* what() const noexcept override { return "OpenLR Data Access is failed."; }
};

/// A junction feature found near a point.
struct NodeSource {
  int32_t source_id = 0;
  int64_t object_id = 0;
  LonLat point;
};

/// A line's points in WGS 84, in travel direction, over points that the DataAccess keeps.
class LinePoints {
 public:
  LinePoints() = default;
  LinePoints(std::span<const LonLat> digitized, bool reversed) : points_(digitized), reversed_(reversed) {}

  size_t size() const { return points_.size(); }
  bool empty() const { return points_.empty(); }
  LonLat operator[](size_t i) const { return reversed_ ? points_[points_.size() - 1 - i] : points_[i]; }

 private:
  std::span<const LonLat> points_;
  bool reversed_ = false;
};

/// The nearest point of a polyline: the segment, numbered by the 1-based position of its end point, the ratio along
/// it, and the distance in whole metres.
struct PolylineProjection {
  static constexpr uint32_t kNoSegment = 0xFFFFFFFF;

  uint32_t segment = kNoSegment;
  double ratio = 0;
  int32_t distance_m = 2147483647;
};

/// The decoder's one view of a network: junctions and directed lines near a point, and the points, lengths, road
/// classes and shapes of lines, all in WGS 84 and whole metres whatever the network's own coordinates and units. Every
/// answer is cached, since decoding asks the same questions many times. One thread uses it.
class DataAccess : public std::enable_shared_from_this<DataAccess> {
 public:
  /// Reads the attributes that `config` maps: form of way, road class, whether traffic may pass, and distance. Throws
  /// DataAccessError for a network that was never built or lacks a spatial reference.
  DataAccess(Ref<NetworkDataset> network, const NetworkTrafficConfig& config);
  ~DataAccess();

  /// Every traversable line of every edge feature whose envelope meets the square of half-side `radius_m` around
  /// `at`, appended to `lines`. Nothing is filtered by distance or de-duplicated.
  void FindClosestLines(LonLat at, int32_t radius_m, std::vector<Line>& lines);
  /// Every junction feature in the same square, in place of what `nodes` held.
  void FindClosestNodes(LonLat at, int32_t radius_m, std::vector<NodeSource>& nodes);

  /// The junction EID of a junction feature, or 0.
  int64_t NodeOf(const NodeSource& node);
  /// The traversable lines of every edge at the junction, whichever way they point: each edge its digitized direction
  /// first. The reference stays good until the caches are emptied.
  const std::vector<Line>& LinesAtNode(int64_t node);
  /// The number of edges at the junction; a loop counts twice.
  int32_t NodeDegree(int64_t node);
  LonLat NodePoint(int64_t node);

  int32_t LineLength(int64_t key);
  /// Functional road class, 0 to 7.
  int32_t LineFrc(int64_t key);
  /// Form of way, 0 to 7: 10 counts as 6, other values above 7 as 7 and negative ones as 0.
  int32_t LineFormOfWay(int64_t key);
  /// Valid until the caches are emptied.
  LinePoints LineGeometry(int64_t key);

  /// Empties every cache that holds more than `entries` entries.
  void EmptyCachesAbove(size_t entries);

  const NetworkDataset& network() const { return *network_; }

 private:
  struct Source;
  enum class FeatureKind { kJunction, kEdge };

  void SearchFeatures(LonLat at, int32_t radius_m, FeatureKind kind,
                      const std::function<void(const Source&, const Row&)>& visit);
  void AddEdgeLines(int64_t edge_id, std::vector<Line>& lines);
  const std::vector<Vertex>& FeatureShape(int32_t source_id, int64_t object_id);
  double ArcValue(int32_t attribute_id, int64_t key) const;
  LonLat ToWgs84(Vertex vertex) const;

  Ref<NetworkDataset> network_;
  Ref<SpatialReference> network_reference_;
  Ref<SpatialReference> wgs84_;
  bool projects_ = false;
  std::map<int32_t, std::unique_ptr<Source>> sources_;
  int32_t traffic_allowed_id_ = 0;
  int32_t road_class_id_ = 0;
  int32_t form_of_way_id_ = 0;
  int32_t distance_id_ = 0;
  double meters_per_distance_unit_ = 1;

  std::unordered_map<int64_t, LonLat> node_points_;
  std::unordered_map<int64_t, std::vector<LonLat>> edge_points_;
  std::map<int32_t, std::unordered_map<int64_t, std::vector<Vertex>>> feature_shapes_;
  std::map<int32_t, std::unordered_map<int64_t, int64_t>> feature_nodes_;
  std::unordered_map<int64_t, int32_t> node_degrees_;
  std::unordered_map<int64_t, std::vector<Line>> node_lines_;
  std::unordered_map<int64_t, int32_t> line_lengths_;
  std::unordered_map<int64_t, int32_t> line_road_classes_;
};

/// The point `distance_m` along the line from its start: the start junction for a negative distance, the end junction
/// at or beyond its length. Nothing without a DataAccess.
std::optional<LonLat> PointAlongLine(const Line& line, int32_t distance_m, const std::shared_ptr<DataAccess>& access);

/// The segment nearest to `at`, measured in degrees, with its distance in metres truncated. The first of equally near
/// segments wins.
PolylineProjection ProjectOnPolyline(const LinePoints& points, LonLat at);

}  // namespace kovu::openlr
