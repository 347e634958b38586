/*
 * Turns the vertices at which features may connect into ports, groups the ports that meet, and
 * derives junctions and edges from the groups. Run fixes the order: ports first, as the sets are
 * sized by them, then the joining, then the junctions, which give ports their junction numbers,
 * and last the edges, which read those numbers. Ports hold pointers into the sources' vertices, so
 * these must stay in place until Run is done. Meeting is transitive: a chain of ports, each within
 * the tolerance of the next, makes one junction even if its ends lie farther apart.
 */
#include "platform/network/builder/connectivity.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <ranges>
#include <tuple>

namespace kovu::network_builder {
namespace {

// The order counts: MakeJunctions takes a role above kEnd as a vertex that makes no junction by
// itself.
enum class Role : uint8_t {
  kJunction,        // a junction feature
  kEnd,             // the end of a line
  kInterior,        // a vertex of a line that connects at any vertex
  kOverriddenOnly,  // a vertex that connects only to a junction feature that overrides
};

/// A vertex at which a feature may connect. Those of one part of a line are listed in a row.
struct Port {
  const Vertex* vertex;
  FeatureRef feature;
  Role role;
};

// A union-find in which the lower root becomes the parent, so that a set's root is its least
// member. Find shortens the path as it climbs, by pointing items at their grandparents.
class DisjointSets {
 public:
  explicit DisjointSets(size_t size) : parent_(size) { std::iota(parent_.begin(), parent_.end(), 0); }

  /// The least member of the set.
  uint32_t Find(uint32_t item) {
    while (parent_[item] != item) item = parent_[item] = parent_[parent_[item]];
    return item;
  }

  void Join(uint32_t a, uint32_t b) {
    const auto [low, high] = std::minmax({Find(a), Find(b)});
    parent_[high] = low;
  }

 private:
  std::vector<uint32_t> parent_;
};

class Connector {
 public:
  Connector(BuildContext& build, std::span<const SourceFeatures> sources)
      : build_(build),
        schema_(build.schema()),
        sources_(sources),
        tolerance_(build.spatial_reference()->XYTolerance()),
        z_tolerance_(schema_.elevation_model == ElevationModel::kZCoordinates ? build.spatial_reference()->ZTolerance()
                                                                              : 0) {}

  Topology Run() {
    for (const SourceFeatures& features : sources_) AddPorts(features);
    DisjointSets meetings(ports_.size());
    JoinNeighbours(meetings);
    MakeJunctions(meetings);
    MakeEdges();
    return std::move(topology_);
  }

 private:
  const NetworkSource& SourceOf(const Port& port) const { return schema_.sources[port.feature.source_id - 1]; }

  static bool ShareGroup(const NetworkSource& a, const NetworkSource& b) {
    return std::ranges::find_first_of(a.groups, b.groups) != a.groups.end();
  }

  static bool Overrides(const NetworkSource& source) {
    return source.type == NetworkSourceType::kJunctionFeature &&
           source.junction_connectivity == JunctionConnectivity::kOverride;
  }

  // Two missing heights count as level, but one missing height does not, since a comparison with
  // NaN is false. Without z coordinates the z tolerance is 0, so levels must be equal.
  bool Coincide(const Vertex& a, const Vertex& b) const {
    const bool level = std::abs(a.z - b.z) <= z_tolerance_ || (std::isnan(a.z) && std::isnan(b.z));
    return level && SquaredDistance(a, b) <= tolerance_ * tolerance_;
  }

  void AddPorts(const SourceFeatures& features) {
    const NetworkSource& source = features.source;
    const bool any_vertex = source.edge_connectivity == EdgeConnectivity::kAnyVertex;
    // If no junction source can override this one, the inner vertices of a line that connects at
    // its ends only are left out, and later steps have fewer ports to compare.
    const bool overridden = std::ranges::any_of(
        schema_.sources, [&](const NetworkSource& other) { return Overrides(other) && ShareGroup(source, other); });
    for (const SourceFeatures::Part& part : features.parts) {
      const FeatureRef feature{source.id, part.feature};
      const Vertex* first = &features.vertices[part.begin];
      const Vertex* last = &features.vertices[part.end - 1];
      if (source.element_type() == ElementType::kJunction) {
        ports_.push_back({first, feature, Role::kJunction});
        continue;
      }
      if (first->m == last->m) continue;
      ports_.push_back({first, feature, Role::kEnd});
      for (const Vertex* vertex = first + 1; (any_vertex || overridden) && vertex < last; ++vertex) {
        const Vertex* previous = ports_.back().vertex;
        // A vertex at the same measure as the last port or the end would cut off an edge of no
        // length. Coincidence counts between direct neighbours only, so a line that comes back to
        // an earlier place keeps its vertex there.
        const bool repeats = vertex->m == previous->m || vertex->m == last->m ||
                             (vertex - previous == 1 && Coincide(*vertex, *previous)) ||
                             (last - vertex == 1 && Coincide(*vertex, *last));
        if (!repeats) ports_.push_back({vertex, feature, any_vertex ? Role::kInterior : Role::kOverriddenOnly});
      }
      ports_.push_back({last, feature, Role::kEnd});
    }
  }

  bool Connects(const Port& a, const Port& b) const {
    if (!ShareGroup(SourceOf(a), SourceOf(b))) return false;
    // Tested both ways round, because either port may be the one of the junction feature.
    if ((a.role == Role::kOverriddenOnly && !Overrides(SourceOf(b))) ||
        (b.role == Role::kOverriddenOnly && !Overrides(SourceOf(a)))) {
      return false;
    }
    // Elevation fields give levels to the ends of a line only, so a junction feature that overrides connectivity
    // joins a line's inner vertex by its place alone; its own level still keeps apart the ends that it meets.
    const bool inner = a.role == Role::kOverriddenOnly || b.role == Role::kOverriddenOnly;
    if (inner && schema_.elevation_model == ElevationModel::kFields) {
      return SquaredDistance(*a.vertex, *b.vertex) <= tolerance_ * tolerance_;
    }
    return Coincide(*a.vertex, *b.vertex);
  }

  /// Sorts the ports into upright strips as wide as the tolerance; neighbours lie in the same strip or the next.
  void JoinNeighbours(DisjointSets& meetings) {
    struct Place {
      double strip;
      double y;
      uint32_t port;

      bool operator<(const Place& other) const { return std::tie(strip, y) < std::tie(other.strip, other.y); }
    };
    std::vector<Place> places;
    for (const Port& port : ports_) {
      // With a tolerance of 0.5, x = 1.2 falls in strip 2 and x = 1.6 in strip 3, so this pair,
      // 0.4 apart in x, is found through the next strip. At tolerance 0 the x itself serves as the
      // strip, which avoids a division by zero.
      const double strip = tolerance_ > 0 ? std::floor(port.vertex->x / tolerance_) : port.vertex->x;
      places.push_back({strip, port.vertex->y, static_cast<uint32_t>(places.size())});
    }
    std::sort(places.begin(), places.end());

    auto next_strip = places.begin();
    for (auto place = places.begin(); place != places.end(); ++place) {
      build_.Poll();
      // Looks only forward in the sorted order, so a pair is tried once: first the rest of the
      // place's own strip, then the next strip from y less the tolerance. Both walks stop at y
      // plus the tolerance.
      const auto join_from = [&](auto other, double strip) {
        for (; other != places.end() && other->strip == strip && other->y <= place->y + tolerance_; ++other) {
          if (Connects(ports_[place->port], ports_[other->port])) meetings.Join(place->port, other->port);
        }
      };
      join_from(place + 1, place->strip);
      // Places come in rising order and so do their starts, so next_strip never has to move back.
      const Place start{place->strip + 1, place->y - tolerance_, 0};
      while (next_strip != places.end() && *next_strip < start) ++next_strip;
      join_from(next_strip, start.strip);
    }
  }

  /// A junction lies wherever ports meet, and at every end and junction feature even if it meets nothing.
  void MakeJunctions(DisjointSets& meetings) {
    const int32_t system_id = schema_.SystemJunctionSource()->id;
    junction_of_port_.assign(ports_.size(), kNoIndex);
    for (uint32_t i = 0; i < ports_.size(); ++i) {
      const Port& port = ports_[i];
      const uint32_t first = meetings.Find(i);
      // A lone inner vertex stays at kNoIndex and cuts nothing. If it is the least member of a
      // larger set, the next member makes the junction and stores it under this index, so the
      // vertex gets its junction after all.
      if (first == i && port.role > Role::kEnd) continue;
      if (junction_of_port_[first] == kNoIndex) {
        junction_of_port_[first] = static_cast<JunctionIndex>(topology_.junctions.size());
        topology_.junctions.push_back({*port.vertex, {system_id}});
      }
      junction_of_port_[i] = junction_of_port_[first];
      if (port.role != Role::kJunction) continue;

      JunctionDraft& junction = topology_.junctions[junction_of_port_[i]];
      if (junction.feature.source_id == system_id) {
        // The junction feature takes over from the system junction, point included. Of several at
        // one place the first in port order wins; the others are reported, though their ports
        // still lead to this junction.
        junction = {*port.vertex, port.feature};
      } else {
        build_.ReportError(SourceOf(port).name, sources_[port.feature.source_id - 1].oids[port.feature.feature],
                           L"Another junction feature lies at the same place.");
      }
    }
  }

  // Walks the ports in order, with start at the last one of the current part that has a junction.
  // The ports end, inner without a junction, inner with a junction, end give two edges: first to
  // third, and third to fourth. The closing end clears start, so the next part is not linked to
  // this one.
  void MakeEdges() {
    uint32_t start = kNoIndex;
    for (uint32_t i = 0; i < ports_.size(); ++i) {
      const Port& port = ports_[i];
      if (port.role == Role::kJunction || junction_of_port_[i] == kNoIndex) continue;
      if (start != kNoIndex) {
        const Vertex* from = ports_[start].vertex;
        const SourceFeatures& features = sources_[port.feature.source_id - 1];
        // The shares run parallel to the vertices, so the offset of a vertex in its array is also
        // the index of its share.
        const auto share_at = [&](const Vertex* vertex) { return features.shares[vertex - features.vertices.data()]; };
        topology_.edges.push_back({port.feature, from->m, port.vertex->m, share_at(port.vertex) - share_at(from),
                                   junction_of_port_[start], junction_of_port_[i], Azimuth(from, port.vertex),
                                   Azimuth(port.vertex, from)});
      }
      start = start != kNoIndex && port.role == Role::kEnd ? kNoIndex : i;
    }
  }

  /// The heading of the first stretch, on the way from one vertex of a line to another, that is longer than the
  /// tolerance.
  float Azimuth(const Vertex* from, const Vertex* to) const {
    const int step = to > from ? 1 : -1;
    const Vertex* next = from + step;
    while (next != to && Distance(*from, *next) <= tolerance_) next += step;
    // Where y is a latitude, the cosine narrows the east-west difference, as degrees of longitude
    // shrink towards the poles.
    const double east = (next->x - from->x) * std::cos(from->y * build_.spatial_reference()->RadiansPerUnit());
    const double degrees = std::atan2(east, next->y - from->y) * 180 / std::numbers::pi;
    // Due west gives -90 and so 270. The remainder is taken after the cast to float, which can
    // round a value just under 360 up to 360; that then becomes 0.
    return std::fmod(static_cast<float>(degrees + 360), 360.0f);
  }

  BuildContext& build_;
  const NetworkSchema& schema_;
  std::span<const SourceFeatures> sources_;
  double tolerance_;
  double z_tolerance_;
  std::vector<Port> ports_;
  std::vector<JunctionIndex> junction_of_port_;
  Topology topology_;
};

}  // namespace

Topology Connect(BuildContext& build, std::span<const SourceFeatures> sources) {
  return Connector(build, sources).Run();
}

}  // namespace kovu::network_builder
