#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <tuple>
#include <unordered_map>

#include "platform/geometry/geometry.h"
#include "platform/geometry/predicates.h"
#include "platform/geometry/ring.h"
#include "platform/geometry/tin.h"

namespace kovu {
namespace {

bool SegmentMeetsEnvelope(const Vertex& a, const Vertex& b, const Envelope& box) {
  const Envelope bounds{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (!bounds.Intersects(box)) return false;
  if (box.Contains(a) || box.Contains(b)) return true;
  const Vertex corners[] = {{box.xmin, box.ymin}, {box.xmax, box.ymin}, {box.xmax, box.ymax}, {box.xmin, box.ymax}};
  bool left = false, right = false;
  for (const Vertex& corner : corners) {
    const double side = Orient2d(a, b, corner);
    left |= side >= 0;
    right |= side <= 0;
  }
  return left && right;
}

/// Rings with the area on their left become a polygon, whose outer rings run clockwise.
Ref<Geometry> PolygonOfLeftRings(std::vector<std::vector<Vertex>> rings) {
  auto all = Make<Geometry>(GeometryType::kPolygon);
  for (auto& ring : rings) {
    std::reverse(ring.begin(), ring.end());
    all->AddPart(ring);
  }
  auto polygon = Make<Geometry>(GeometryType::kPolygon);
  for (const RingGroup& group : GroupRings(all->Curve())) {
    polygon->AddPart(all->Part(group.outer));
    for (size_t hole : group.holes) polygon->AddPart(all->Part(hole));
  }
  return polygon;
}

/// Follows each directed segment to the next one from its end, and gives the closed loops. Where several leave one
/// end, the one that turns farthest left is taken, so that loops that touch at a point stay apart. Where rounding
/// leaves a piece with hardly a direction, two arrivals can pick one departure; each departure then goes to the
/// arrival it turns least from, so that every segment still lies on a loop.
template <class Key>
class LoopChaining {
 public:
  LoopChaining(const std::vector<std::pair<Key, Key>>& segments, const std::unordered_map<Key, Vertex>& positions)
      : segments_(segments), positions_(positions) {
    leaving_.reserve(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) leaving_.emplace(segments[i].first, i);
  }

  std::vector<std::vector<Vertex>> Loops() {
    ChooseSuccessors();
    ShareOutForks();
    return FollowLoops();
  }

 private:
  double Direction(size_t segment) const {
    const Vertex& from = positions_.at(segments_[segment].first);
    const Vertex& to = positions_.at(segments_[segment].second);
    return std::atan2(to.y - from.y, to.x - from.x);
  }

  double Turn(size_t arriving, size_t departing) const {
    const double turn = std::fmod(Direction(arriving) + std::numbers::pi - Direction(departing), 2 * std::numbers::pi);
    return turn <= 0 ? turn + 2 * std::numbers::pi : turn;
  }

  /// Each segment's successor: the only one that leaves its end, or of several the one that turns farthest left.
  void ChooseSuccessors() {
    successor_.assign(segments_.size(), SIZE_MAX);
    for (size_t i = 0; i < segments_.size(); ++i) {
      const auto [first, last] = leaving_.equal_range(segments_[i].second);
      if (first == last) continue;
      if (std::next(first) == last) {
        successor_[i] = first->second;
        continue;
      }
      arriving_at_forks_[segments_[i].second].push_back(i);
      double best_turn = 0;
      for (auto it = first; it != last; ++it) {
        const double this_turn = Turn(i, it->second);
        if (successor_[i] == SIZE_MAX || this_turn < best_turn) {
          best_turn = this_turn;
          successor_[i] = it->second;
        }
      }
    }
  }

  /// Where two arrivals at a fork chose one departure, gives each departure to the arrival that turns least to it.
  void ShareOutForks() {
    for (auto& [place, arriving] : arriving_at_forks_) {
      std::vector<size_t> chosen;
      for (size_t i : arriving) chosen.push_back(successor_[i]);
      std::sort(chosen.begin(), chosen.end());
      if (std::adjacent_find(chosen.begin(), chosen.end()) == chosen.end()) continue;
      std::vector<std::tuple<double, size_t, size_t>> pairs;
      const auto [first, last] = leaving_.equal_range(place);
      for (size_t i : arriving) {
        successor_[i] = SIZE_MAX;
        for (auto it = first; it != last; ++it) pairs.emplace_back(Turn(i, it->second), i, it->second);
      }
      std::sort(pairs.begin(), pairs.end());
      std::vector<size_t> taken;
      for (const auto& [_, arrival, departure] : pairs) {
        if (successor_[arrival] != SIZE_MAX || std::find(taken.begin(), taken.end(), departure) != taken.end()) {
          continue;
        }
        successor_[arrival] = departure;
        taken.push_back(departure);
      }
    }
  }

  /// The chains of successors that close on their start, of three segments at least.
  std::vector<std::vector<Vertex>> FollowLoops() const {
    std::vector<std::vector<Vertex>> loops;
    std::vector<bool> used(segments_.size(), false);
    for (size_t start = 0; start < segments_.size(); ++start) {
      if (used[start]) continue;
      std::vector<Vertex> loop;
      size_t segment = start;
      while (segment != SIZE_MAX && !used[segment]) {
        used[segment] = true;
        loop.push_back(positions_.at(segments_[segment].first));
        segment = successor_[segment];
      }
      if (segment != start || loop.size() < 3) continue;
      loop.push_back(loop.front());
      loops.push_back(std::move(loop));
    }
    return loops;
  }

  const std::vector<std::pair<Key, Key>>& segments_;
  const std::unordered_map<Key, Vertex>& positions_;
  std::unordered_multimap<Key, size_t> leaving_;
  std::vector<size_t> successor_;
  std::unordered_map<Key, std::vector<size_t>> arriving_at_forks_;
};

template <class Key>
std::vector<std::vector<Vertex>> ChainLoops(const std::vector<std::pair<Key, Key>>& segments,
                                            const std::unordered_map<Key, Vertex>& positions) {
  return LoopChaining<Key>(segments, positions).Loops();
}

struct PairHash {
  size_t operator()(const std::pair<uint64_t, uint64_t>& pair) const {
    return std::hash<uint64_t>()(pair.first * 0x9E3779B97F4A7C15ULL ^ pair.second);
  }
};

/// The rim of the area at or below a level, triangle by triangle. The area is, in each triangle, the triangle cut by
/// a straight line. Its rim is made of the cuts and of the triangle edges that no other data triangle shares. A place
/// on the rim is a node, or the point where the level crosses an edge from its inner node to its outer one; both
/// triangles of an edge find that point from the same two nodes, so it is the same to the bit.
class LevelRim {
 public:
  using Key = uint64_t;

  LevelRim(const Tin& tin, double level) : tin_(tin), level_(level) {
    for (Tin::NodeId node = Tin::kOuterNodeCount; node < tin.NodeCount(); ++node) {
      if (tin.Node(node).z == level) node_on_level_at_.emplace(PlaceOf(tin.Node(node).x, tin.Node(node).y), node);
    }
  }

  /// Adds the rim of the data triangle's part at or below the level.
  void AddTriangle(Tin::TriangleId triangle) {
    Key places[6];
    int count = 0;
    const auto add = [&](Key key) {
      if (count == 0 || places[count - 1] != key) places[count++] = key;
    };
    for (int i = 0; i < 3; ++i) {
      const Tin::EdgeId edge = 3 * triangle + i;
      const Tin::NodeId here = tin_.Origin(edge), next = tin_.Destination(edge);
      if (Inside(here)) {
        add(NodePlace(here));
        if (!Inside(next)) add(CrossingKey(edge, here, next));
      } else if (Inside(next)) {
        add(CrossingKey(edge, next, here));
      }
    }
    if (count > 1 && places[count - 1] == places[0]) --count;
    if (count < 3) return;
    for (int k = 0; k < count; ++k) AddPiece(places[k], places[(k + 1) % count]);
  }

  /// The pieces of the rim that no neighbour cancelled, each as often as it was added, in order.
  std::vector<std::pair<Key, Key>> Segments() const {
    std::vector<std::pair<Key, Key>> segments;
    for (const auto& [piece, times] : rim_) segments.insert(segments.end(), times, piece);
    std::sort(segments.begin(), segments.end());
    return segments;
  }

  const std::unordered_map<Key, Vertex>& Positions() const { return positions_; }

 private:
  bool Inside(Tin::NodeId node) const { return tin_.Node(node).z <= level_; }

  static Key NodeKey(Tin::NodeId node) { return Key(node); }

  Key NodePlace(Tin::NodeId node) {
    positions_.try_emplace(NodeKey(node), Vertex{tin_.Node(node).x, tin_.Node(node).y, level_});
    return NodeKey(node);
  }

  // Where a line ends within rounding of another, the triangle between them is a sliver, and the level can cross its
  // long edge at the very place of a node: such places are one, or the piece between them, with neither length nor
  // direction, would send the loops astray and lose them. Such a node is a corner of a triangle on the edge, or a
  // place where a line was cut at the level, which can lie beyond slivers; two crossings near a node can meet too.
  static std::pair<Key, Key> PlaceOf(double x, double y) {
    return std::pair{std::bit_cast<Key>(x + 0.0), std::bit_cast<Key>(y + 0.0)};
  }

  Key CrossingKey(Tin::EdgeId edge, Tin::NodeId in, Tin::NodeId out) {
    const Vertex& a = tin_.Node(in);
    const Vertex& b = tin_.Node(out);
    const double t = (level_ - a.z) / (b.z - a.z);
    if (t == 0) return NodePlace(in);
    const double x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y);
    const Tin::NodeId across = tin_.Twin(edge) == Tin::kNone ? Tin::kNone : tin_.Origin(Tin::Previous(tin_.Twin(edge)));
    for (const Tin::NodeId node : {in, out, tin_.Origin(Tin::Previous(edge)), across}) {
      if (node != Tin::kNone && tin_.Node(node).x == x && tin_.Node(node).y == y) return NodePlace(node);
    }
    const auto at = PlaceOf(x, y);
    if (const auto node = node_on_level_at_.find(at); node != node_on_level_at_.end()) return NodePlace(node->second);
    const Key key = (Key(in) + 1) << 32 | Key(out);
    const auto [found, fresh] = crossing_at_.try_emplace(at, key);
    if (fresh) positions_.emplace(key, Vertex{x, y, level_});
    return found->second;
  }

  // Each cut triangle adds its rim; a piece that a neighbour adds the other way round lies inside and cancels.
  void AddPiece(Key from, Key to) {
    if (auto reverse = rim_.find({to, from}); reverse != rim_.end()) {
      if (--reverse->second == 0) rim_.erase(reverse);
    } else {
      ++rim_[{from, to}];
    }
  }

  const Tin& tin_;
  double level_;
  std::unordered_map<Key, Vertex> positions_;
  std::unordered_map<std::pair<Key, Key>, Tin::NodeId, PairHash> node_on_level_at_;
  std::unordered_map<std::pair<Key, Key>, Key, PairHash> crossing_at_;
  std::unordered_map<std::pair<Key, Key>, int, PairHash> rim_;
};

}  // namespace

Tin::TriangleId Tin::TriangleAt(const Vertex& point) const {
  if (!StrictlyInsideOuterNodes(point)) return kNone;
  const Location where = Locate(point, StartNear(point));
  if (where.triangle == kNone) return kNone;
  if (IsDataTriangle(where.triangle)) return where.triangle;
  if (where.node != kNone) {
    const EdgeId start = EdgeOutOf(where.node);
    EdgeId edge = start;
    do {
      if (IsDataTriangle(TriangleOf(edge))) return TriangleOf(edge);
      edge = Twin(Previous(edge));
    } while (edge != kNone && edge != start);
    return kNone;
  }
  if (where.edge != kNone && Twin(where.edge) != kNone && IsDataTriangle(TriangleOf(Twin(where.edge)))) {
    return TriangleOf(Twin(where.edge));
  }
  return kNone;
}

double Tin::HeightAt(const Vertex& point) const {
  if (StrictlyInsideOuterNodes(point)) {
    // A node has its height even where no data triangle holds it.
    if (const Location where = Locate(point, StartNear(point)); where.node != kNone) {
      return IsOuter(where.node) ? kNoOrdinate : nodes_[where.node].z;
    }
  }
  const TriangleId triangle = TriangleAt(point);
  if (triangle == kNone) return kNoOrdinate;
  const Vertex& a = nodes_[Corner(triangle, 0)];
  const Vertex& b = nodes_[Corner(triangle, 1)];
  const Vertex& c = nodes_[Corner(triangle, 2)];
  for (const Vertex* corner : {&a, &b, &c}) {
    if (SameXY(*corner, point)) return corner->z;
  }
  const double wa = Orient2d(b, c, point), wb = Orient2d(c, a, point), wc = Orient2d(a, b, point);
  return (wa * a.z + wb * b.z + wc * c.z) / (wa + wb + wc);
}

std::vector<Tin::EdgeId> Tin::EdgesIn(const Envelope& envelope) const {
  std::vector<EdgeId> edges;
  for (EdgeId edge = 0; edge < static_cast<EdgeId>(corners_.size()); ++edge) {
    if (Twin(edge) != kNone && Twin(edge) < edge) continue;
    if (IsOuter(Origin(edge)) || IsOuter(Destination(edge))) continue;
    if (SegmentMeetsEnvelope(nodes_[Origin(edge)], nodes_[Destination(edge)], envelope)) edges.push_back(edge);
  }
  return edges;
}

std::vector<std::vector<Vertex>> Tin::OutlineRings() const {
  std::vector<std::pair<int64_t, int64_t>> segments;
  std::unordered_map<int64_t, Vertex> positions;
  for (EdgeId edge = 0; edge < static_cast<EdgeId>(corners_.size()); ++edge) {
    if (!IsDataTriangle(TriangleOf(edge))) continue;
    if (Twin(edge) != kNone && IsDataTriangle(TriangleOf(Twin(edge)))) continue;
    segments.emplace_back(Origin(edge), Destination(edge));
    positions.emplace(Origin(edge), nodes_[Origin(edge)]);
  }
  std::sort(segments.begin(), segments.end());
  return ChainLoops(segments, positions);
}

Ref<Geometry> Tin::Outline() const { return PolygonOfLeftRings(OutlineRings()); }

std::vector<Tin::Contour> Tin::Contours(double level) const {
  LevelRim rim(*this, level);
  for (TriangleId triangle = 0; triangle < TriangleCount(); ++triangle) {
    if (IsDataTriangle(triangle)) rim.AddTriangle(triangle);
  }
  const std::vector<std::pair<LevelRim::Key, LevelRim::Key>> segments = rim.Segments();
  std::vector<Contour> contours;
  for (auto& ring : ChainLoops(segments, rim.Positions())) contours.push_back({level, std::move(ring)});
  return contours;
}

Ref<Geometry> Tin::ContourPolygon(double level) const {
  std::vector<std::vector<Vertex>> rings;
  for (Contour& contour : Contours(level)) rings.push_back(std::move(contour.ring));
  return PolygonOfLeftRings(std::move(rings));
}

}  // namespace kovu
