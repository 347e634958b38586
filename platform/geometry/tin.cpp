#include "platform/geometry/tin.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <stdexcept>
#include <string>

#include "platform/geometry/predicates.h"

namespace kovu {
namespace {

// How far the outer nodes lie beyond the data, in multiples of its size. Far enough that the triangles of the data
// are those of its own Delaunay triangulation, but for slivers along its hull thinner than 1 in this many.
constexpr double kOuterMargin = 4096;

// A walk that takes longer than this many steps per triangle has met a cycle; the point is then found by a scan.
constexpr int64_t kWalkStepsPerTriangle = 4;

// A crossing of two lines nearer than this share of their lengths to a node is taken to be at the node: a few ulps
// of rounding must not leave a sliver triangle.
constexpr double kSnapShare = 0x1p-36;

double LineHeightAt(const Vertex& from, const Vertex& to, double from_height, double to_height, const Vertex& at) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double t = ((at.x - from.x) * dx + (at.y - from.y) * dy) / (dx * dx + dy * dy);
  return from_height + t * (to_height - from_height);
}

double DistanceToSegment(const Vertex& point, const Vertex& from, const Vertex& to) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double t = std::clamp(((point.x - from.x) * dx + (point.y - from.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return Distance(point, {from.x + t * dx, from.y + t * dy});
}

/// Where a new line crosses an earlier one: the point, at the earlier line's height there, and how far along the new
/// line it lies, as a share of its length; and how near a node the crossing lies at it.
struct LineCrossing {
  Vertex at;
  double t;
  double snap;
};

LineCrossing CrossingOfLines(const Vertex& line_from, const Vertex& line_to, const Vertex& earlier_from,
                             const Vertex& earlier_to) {
  const double side_from = Orient2d(earlier_from, earlier_to, line_from);
  const double side_to = Orient2d(earlier_from, earlier_to, line_to);
  const double t = side_from / (side_from - side_to);
  const double side_u = Orient2d(line_from, line_to, earlier_from);
  const double side_v = Orient2d(line_from, line_to, earlier_to);
  const double s = side_u / (side_u - side_v);
  return {{line_from.x + t * (line_to.x - line_from.x), line_from.y + t * (line_to.y - line_from.y),
           earlier_from.z + s * (earlier_to.z - earlier_from.z)},
          t,
          kSnapShare * (Distance(line_from, line_to) + Distance(earlier_from, earlier_to))};
}

bool OppositeSides(double a, double b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }

/// Where a point lies on the Hilbert curve over a square of 2^16 by 2^16 cells.
uint64_t HilbertIndex(uint32_t x, uint32_t y) {
  uint64_t index = 0;
  for (uint32_t side = 1u << 15; side > 0; side >>= 1) {
    const uint32_t rx = (x & side) ? 1 : 0;
    const uint32_t ry = (y & side) ? 1 : 0;
    index += uint64_t{side} * side * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = side - 1 - (x & (side - 1));
        y = side - 1 - (y & (side - 1));
      }
      std::swap(x, y);
    }
  }
  return index;
}

}  // namespace

Tin::Tin(const Envelope& extent) {
  Envelope base = extent;
  if (base.IsEmpty()) base = {0, 0, 0, 0};
  const auto bounded = [](double value) { return std::clamp(value, -kLargestCoordinate, kLargestCoordinate); };
  base = {bounded(base.xmin), bounded(base.ymin), bounded(base.xmax), bounded(base.ymax)};
  double size = std::max(base.Width(), base.Height());
  if (!(size > 0)) size = std::max({std::abs(base.xmin), std::abs(base.ymin), 1.0}) * 0x1p-20;
  Reset(base.Expanded(size * kOuterMargin));
}

void Tin::Reset(const Envelope& outer) {
  nodes_.resize(std::max<size_t>(nodes_.size(), kOuterNodeCount));
  nodes_[0] = {outer.xmin, outer.ymin};
  nodes_[1] = {outer.xmax, outer.ymin};
  nodes_[2] = {outer.xmax, outer.ymax};
  nodes_[3] = {outer.xmin, outer.ymax};
  corners_.clear();
  twins_.clear();
  constrained_.clear();
  node_edges_.assign(nodes_.size(), kNone);
  SetTriangle(NewTriangle(), 0, 1, 2);
  SetTriangle(NewTriangle(), 0, 2, 3);
  Link(2, 3);
  last_triangle_ = 0;
}

void Tin::Rebuild(const Vertex& beyond) {
  Envelope data;
  for (NodeId node = kOuterNodeCount; node < NodeCount(); ++node) data.Add(nodes_[node]);
  data.Add(Vertex{beyond.x, beyond.y});
  const double size =
      std::max({data.Width(), data.Height(), std::abs(beyond.x) * 0x1p-20, std::abs(beyond.y) * 0x1p-20, 0x1p-20});
  std::vector<std::pair<NodeId, NodeId>> constraints;
  for (EdgeId edge = 0; edge < static_cast<EdgeId>(corners_.size()); ++edge) {
    if (IsConstrained(edge) && (Twin(edge) == kNone || edge < Twin(edge)))
      constraints.emplace_back(Origin(edge), Destination(edge));
  }
  Reset(data.Expanded(size * kOuterMargin));
  for (NodeId node = kOuterNodeCount; node < NodeCount(); ++node) {
    Place(node, Locate(nodes_[node], StartNear(nodes_[node])));
  }
  for (const auto& [from, to] : constraints) InsertConstraint(from, to, nodes_[from].z, nodes_[to].z);
}

bool Tin::StrictlyInsideOuterNodes(const Vertex& point) const {
  return nodes_[0].x < point.x && point.x < nodes_[2].x && nodes_[0].y < point.y && point.y < nodes_[2].y;
}

bool Tin::IsDataTriangle(TriangleId triangle) const {
  return !IsOuter(Corner(triangle, 0)) && !IsOuter(Corner(triangle, 1)) && !IsOuter(Corner(triangle, 2));
}

Tin::Location Tin::Locate(const Vertex& point, TriangleId start) const {
  const auto where_in = [&](TriangleId triangle, const double(&sides)[3]) {
    Location location{triangle};
    const int zeros = (sides[0] == 0) + (sides[1] == 0) + (sides[2] == 0);
    for (int i = 0; i < 3; ++i) {
      if (sides[i] != 0) continue;
      if (zeros == 1) location.edge = 3 * triangle + i;
      if (zeros == 2 && sides[(i + 1) % 3] == 0) location.node = Corner(triangle, (i + 1) % 3);
    }
    return location;
  };
  const auto sides_of = [&](TriangleId triangle, double(&sides)[3]) {
    for (int i = 0; i < 3; ++i) {
      sides[i] = Orient2d(nodes_[Corner(triangle, i)], nodes_[Corner(triangle, (i + 1) % 3)], point);
    }
  };
  // A walk toward the point that starts its tests at a random edge of each triangle, so that it cannot cycle for
  // ever in a triangulation that constraints keep from being Delaunay.
  TriangleId triangle = start;
  const int64_t step_limit = kWalkStepsPerTriangle * TriangleCount() + 64;
  for (int64_t step = 0; step < step_limit; ++step) {
    walk_state_ = walk_state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    const int first = static_cast<int>((walk_state_ >> 33) % 3);
    double sides[3];
    sides_of(triangle, sides);
    EdgeId exit = kNone;
    for (int k = 0; k < 3 && exit == kNone; ++k) {
      const int i = (first + k) % 3;
      if (sides[i] < 0) exit = 3 * triangle + i;
    }
    if (exit == kNone) {
      last_triangle_ = triangle;
      return where_in(triangle, sides);
    }
    if (Twin(exit) == kNone) return {};
    triangle = TriangleOf(Twin(exit));
  }
  for (triangle = 0; triangle < TriangleCount(); ++triangle) {
    double sides[3];
    sides_of(triangle, sides);
    if (sides[0] >= 0 && sides[1] >= 0 && sides[2] >= 0) return where_in(triangle, sides);
  }
  return {};
}

Tin::TriangleId Tin::StartNear(const Vertex& point) const {
  // Jump, then walk: of the last triangle and a few nodes drawn at random, the walk starts from the nearest, so that
  // points in no particular order still find their triangle in a few steps.
  const int64_t nodes = NodeCount();
  const int samples = static_cast<int>(std::clamp<double>(std::cbrt(static_cast<double>(nodes)), 1, 48));
  TriangleId start = last_triangle_;
  double nearest = SquaredDistance(nodes_[Corner(start, 0)], point);
  for (int k = 0; k < samples; ++k) {
    walk_state_ = walk_state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto node = static_cast<NodeId>((walk_state_ >> 33) % static_cast<uint64_t>(nodes));
    if (node_edges_[node] == kNone) continue;
    if (const double distance = SquaredDistance(nodes_[node], point); distance < nearest) {
      nearest = distance;
      start = TriangleOf(node_edges_[node]);
    }
  }
  return start;
}

Tin::NodeId Tin::NewNode(const Vertex& point) {
  nodes_.push_back({point.x, point.y, point.z});
  node_edges_.push_back(kNone);
  return NodeCount() - 1;
}

void Tin::LowerHeight(NodeId node, double height) {
  // Where two heights meet at one place, the lower holds: on a surface of travel costs, that cost can be had there.
  double& z = nodes_[node].z;
  if (!std::isnan(height) && !(z <= height)) z = height;
}

void Tin::Place(NodeId node, const Location& where) {
  if (where.edge != kNone) {
    SplitEdge(where.edge, node);
  } else {
    SplitTriangle(where.triangle, node);
  }
  Legalize();
}

Tin::NodeId Tin::PlacePoint(const Vertex& point, bool follows_last) {
  if (!(std::abs(point.x) <= kLargestCoordinate && std::abs(point.y) <= kLargestCoordinate)) {
    throw std::invalid_argument("a point of a triangulated surface needs finite coordinates within 1e60 of 0");
  }
  if (!StrictlyInsideOuterNodes(point)) Rebuild(point);
  const Location where = Locate(point, follows_last ? last_triangle_ : StartNear(point));
  if (where.node != kNone) {
    LowerHeight(where.node, point.z);
    return where.node;
  }
  const NodeId node = NewNode(point);
  if (where.edge != kNone && IsConstrained(where.edge)) {
    const Vertex& from = nodes_[Origin(where.edge)];
    const Vertex& to = nodes_[Destination(where.edge)];
    LowerHeight(node, LineHeightAt(from, to, from.z, to.z, point));
  }
  Place(node, where);
  return node;
}

Tin::NodeId Tin::AddPoint(const Vertex& point) { return PlacePoint(point); }

void Tin::AddPoints(std::span<const Vertex> points) {
  Envelope bounds;
  for (const Vertex& point : points) bounds.Add(Vertex{point.x, point.y});
  const double scale = 65535 / std::max({bounds.Width(), bounds.Height(), 1e-300});
  std::vector<std::pair<uint64_t, size_t>> order(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const auto cell = [&](double value, double low) {
      const double scaled = (value - low) * scale;
      return static_cast<uint32_t>(std::clamp(std::isfinite(scaled) ? scaled : 0.0, 0.0, 65535.0));
    };
    order[i] = {HilbertIndex(cell(points[i].x, bounds.xmin), cell(points[i].y, bounds.ymin)), i};
  }
  std::sort(order.begin(), order.end());
  for (const auto& [key, i] : order) PlacePoint(points[i], true);
}

void Tin::AddLine(std::span<const Vertex> path) {
  std::vector<std::pair<NodeId, double>> stops;
  for (const Vertex& vertex : path) {
    const NodeId node = PlacePoint(vertex);
    if (stops.empty() || stops.back().first != node) stops.emplace_back(node, vertex.z);
  }
  for (size_t i = 1; i < stops.size(); ++i) {
    InsertConstraint(stops[i - 1].first, stops[i].first, stops[i - 1].second, stops[i].second);
  }
}

Tin::TriangleId Tin::NewTriangle() {
  corners_.insert(corners_.end(), 3, kNone);
  twins_.insert(twins_.end(), 3, kNone);
  constrained_.insert(constrained_.end(), 3, 0);
  return TriangleCount() - 1;
}

void Tin::SetTriangle(TriangleId triangle, NodeId a, NodeId b, NodeId c) {
  const EdgeId first = 3 * triangle;
  corners_[first] = a;
  corners_[first + 1] = b;
  corners_[first + 2] = c;
  node_edges_[a] = first;
  node_edges_[b] = first + 1;
  node_edges_[c] = first + 2;
}

void Tin::Link(EdgeId a, EdgeId b) {
  twins_[a] = b;
  if (b != kNone) twins_[b] = a;
}

void Tin::SetConstrained(EdgeId edge, bool constrained) {
  constrained_[edge] = constrained;
  if (Twin(edge) != kNone) constrained_[Twin(edge)] = constrained;
}

void Tin::SplitTriangle(TriangleId triangle, NodeId node) {
  const EdgeId e = 3 * triangle;
  const NodeId a = corners_[e], b = corners_[e + 1], c = corners_[e + 2];
  const EdgeId bc_twin = twins_[e + 1], ca_twin = twins_[e + 2];
  const uint8_t bc_fixed = constrained_[e + 1], ca_fixed = constrained_[e + 2];
  const TriangleId second = NewTriangle(), third = NewTriangle();
  const EdgeId s = 3 * second, t = 3 * third;
  SetTriangle(triangle, a, b, node);
  SetTriangle(second, b, c, node);
  SetTriangle(third, c, a, node);
  Link(s, bc_twin);
  Link(t, ca_twin);
  constrained_[e + 1] = constrained_[e + 2] = 0;
  constrained_[s] = bc_fixed;
  constrained_[t] = ca_fixed;
  Link(e + 1, s + 2);
  Link(s + 1, t + 2);
  Link(t + 1, e + 2);
  to_legalize_.insert(to_legalize_.end(), {e, s, t});
}

bool Tin::CanSplitEdge(EdgeId edge, const Vertex& point) const {
  const EdgeId twin = Twin(edge);
  if (twin == kNone) return false;
  const Vertex& a = nodes_[Origin(edge)];
  const Vertex& b = nodes_[Destination(edge)];
  const Vertex& c = nodes_[corners_[Previous(edge)]];
  const Vertex& d = nodes_[corners_[Previous(twin)]];
  return Orient2d(point, b, c) > 0 && Orient2d(a, point, c) > 0 && Orient2d(point, a, d) > 0 &&
         Orient2d(b, point, d) > 0;
}

void Tin::SplitEdge(EdgeId edge, NodeId node) {
  // Triangle (a, b, c) over the edge a -> b becomes (node, b, c) and (a, node, c); its twin's (b, a, d) becomes
  // (node, a, d) and (b, node, d). Both halves of a constrained edge stay constrained.
  const EdgeId e = edge;
  const NodeId a = corners_[e], b = corners_[Next(e)];
  const uint8_t fixed = constrained_[e];
  const EdgeId f = twins_[e];
  const EdgeId l = SplitTriangleOverEdge(e, node, a, b, fixed);
  if (f == kNone) {
    twins_[e] = twins_[l] = kNone;
    return;
  }
  const EdgeId r = SplitTwinTriangle(f, node, a, b);
  Link(e, r);
  Link(l, f);
  constrained_[f] = constrained_[r] = fixed;
  to_legalize_.insert(to_legalize_.end(), {Next(f), Previous(f), r + 1, r + 2});
}

Tin::EdgeId Tin::SplitTriangleOverEdge(EdgeId e, NodeId node, NodeId a, NodeId b, uint8_t fixed) {
  const EdgeId e1 = Next(e), e2 = Previous(e);
  const NodeId c = corners_[e2];
  const EdgeId ca_twin = twins_[e2];
  const uint8_t ca_fixed = constrained_[e2];
  const TriangleId left = NewTriangle();
  const EdgeId l = 3 * left;
  corners_[e] = node;
  corners_[e1] = b;
  corners_[e2] = c;
  SetTriangle(left, a, node, c);
  node_edges_[node] = e;
  node_edges_[b] = e1;
  node_edges_[c] = e2;
  Link(l + 2, ca_twin);
  constrained_[l + 2] = ca_fixed;
  constrained_[e2] = 0;
  Link(e2, l + 1);
  constrained_[e] = constrained_[l] = fixed;
  // A crossing of two lines is rounded off both, so the edges at the new node are checked too, not only those
  // across from it.
  to_legalize_.insert(to_legalize_.end(), {e1, e2, l + 1, l + 2});
  return l;
}

Tin::EdgeId Tin::SplitTwinTriangle(EdgeId f, NodeId node, NodeId a, NodeId b) {
  const EdgeId f1 = Next(f), f2 = Previous(f);
  const NodeId d = corners_[f2];
  const EdgeId db_twin = twins_[f2];
  const uint8_t db_fixed = constrained_[f2];
  const TriangleId right = NewTriangle();
  const EdgeId r = 3 * right;
  corners_[f] = node;
  corners_[f1] = a;
  corners_[f2] = d;
  node_edges_[a] = f1;
  node_edges_[d] = f2;
  SetTriangle(right, b, node, d);
  Link(r + 2, db_twin);
  constrained_[r + 2] = db_fixed;
  constrained_[f2] = 0;
  Link(f2, r + 1);
  return r;
}

void Tin::Flip(EdgeId edge) {
  // The edge a -> b between (a, b, c) and (b, a, d) becomes d -> c between (d, c, a) and (c, d, b).
  const EdgeId e = edge, e1 = Next(e), e2 = Previous(e);
  const EdgeId f = twins_[e], f1 = Next(f), f2 = Previous(f);
  const NodeId a = corners_[e], b = corners_[e1], c = corners_[e2], d = corners_[f2];
  const EdgeId bc = twins_[e1], ca = twins_[e2], ad = twins_[f1], db = twins_[f2];
  const uint8_t bc_fixed = constrained_[e1], ca_fixed = constrained_[e2], ad_fixed = constrained_[f1],
                db_fixed = constrained_[f2];
  corners_[e] = d;
  corners_[e1] = c;
  corners_[e2] = a;
  corners_[f] = c;
  corners_[f1] = d;
  corners_[f2] = b;
  Link(e1, ca);
  Link(e2, ad);
  Link(f1, db);
  Link(f2, bc);
  constrained_[e] = constrained_[f] = 0;
  constrained_[e1] = ca_fixed;
  constrained_[e2] = ad_fixed;
  constrained_[f1] = db_fixed;
  constrained_[f2] = bc_fixed;
  node_edges_[d] = e;
  node_edges_[c] = f;
  node_edges_[a] = e2;
  node_edges_[b] = f2;
}

bool Tin::IsDelaunay(EdgeId edge) const {
  const EdgeId twin = Twin(edge);
  if (twin == kNone || IsConstrained(edge)) return true;
  return InCircle(nodes_[Origin(edge)], nodes_[Destination(edge)], nodes_[corners_[Previous(edge)]],
                  nodes_[corners_[Previous(twin)]]) <= 0;
}

void Tin::Legalize() {
  while (!to_legalize_.empty()) {
    const EdgeId edge = to_legalize_.back();
    to_legalize_.pop_back();
    if (IsDelaunay(edge)) continue;
    const EdgeId twin = Twin(edge);
    Flip(edge);
    to_legalize_.insert(to_legalize_.end(), {Next(edge), Previous(edge), Next(twin), Previous(twin)});
  }
}

Tin::EdgeId Tin::FindEdge(NodeId from, NodeId to) const {
  const EdgeId start = EdgeOutOf(from);
  EdgeId edge = start;
  do {
    if (Destination(edge) == to) return edge;
    edge = Twin(Previous(edge));
  } while (edge != kNone && edge != start);
  if (edge == kNone) {
    for (edge = start; Twin(edge) != kNone;) {
      edge = Next(Twin(edge));
      if (Destination(edge) == to) return edge;
    }
  }
  return kNone;
}

struct Tin::ConstraintLine {
  ConstraintLine(const ConstraintPiece& piece, const Vertex& pa, const Vertex& pb)
      : piece(piece), pa(pa), pb(pb), length(Distance(pa, pb)), snap(kSnapShare * length) {}

  bool OnLine(double side) const { return std::abs(side) <= snap * length; }

  const ConstraintPiece& piece;
  const Vertex& pa;
  const Vertex& pb;
  const double length;
  const double snap;
};

void Tin::InsertConstraint(NodeId from, NodeId to, double from_height, double to_height) {
  std::vector<ConstraintPiece> pieces{{from, to, from_height, to_height}};
  while (!pieces.empty()) {
    const ConstraintPiece piece = pieces.back();
    pieces.pop_back();
    const NodeId a = piece.from, b = piece.to;
    if (a == b) continue;
    if (const EdgeId edge = FindEdge(a, b); edge != kNone) {
      SetConstrained(edge, true);
      continue;
    }
    // A node this near the line lies on it: the line may end at a crossing that was rounded off another line, which
    // ran through the node exactly.
    const ConstraintLine line(piece, nodes_[a], nodes_[b]);
    const EdgeId crossing = LeavingEdge(line, pieces);
    if (crossing != kNone) CrossTriangles(line, crossing, pieces);
  }
}

void Tin::SplitPieceAt(const ConstraintPiece& piece, NodeId node, double height, std::vector<ConstraintPiece>& pieces) {
  LowerHeight(node, height);
  pieces.push_back({node, piece.to, height, piece.to_height});
  pieces.push_back({piece.from, node, piece.from_height, height});
}

void Tin::SplitPieceThrough(const ConstraintLine& line, NodeId node, std::vector<ConstraintPiece>& pieces) {
  SplitPieceAt(line.piece, node,
               LineHeightAt(line.pa, line.pb, line.piece.from_height, line.piece.to_height, nodes_[node]), pieces);
}

Tin::EdgeId Tin::LeavingEdge(const ConstraintLine& line, std::vector<ConstraintPiece>& pieces) {
  const Vertex &pa = line.pa, &pb = line.pb;
  const double length = line.length;
  const EdgeId start = EdgeOutOf(line.piece.from);
  EdgeId around = start;
  do {
    const NodeId u = Destination(around), v = corners_[Previous(around)];
    const double side_u = Orient2d(pa, pb, nodes_[u]);
    const Vertex& pu = nodes_[u];
    const double ahead = (pu.x - pa.x) * (pb.x - pa.x) + (pu.y - pa.y) * (pb.y - pa.y);
    if (line.OnLine(side_u) && ahead > 0 && ahead < length * length) {
      SplitPieceThrough(line, u, pieces);
      return kNone;
    }
    if (side_u < 0 && Orient2d(pa, pb, nodes_[v]) > 0) return Next(around);
    around = Twin(Previous(around));
  } while (around != kNone && around != start);
  throw std::logic_error("a constraint leaves its node through no triangle");
}

void Tin::CrossTriangles(const ConstraintLine& line, EdgeId crossing, std::vector<ConstraintPiece>& pieces) {
  const ConstraintPiece& piece = line.piece;
  const NodeId a = piece.from, b = piece.to;
  std::vector<EdgeId> crossed;
  while (true) {
    if (IsConstrained(crossing)) {
      double height = 0;
      const NodeId node = SplitConstraintAtCrossing(crossing, a, b, piece.from_height, piece.to_height, height);
      SplitPieceAt(piece, node, height, pieces);
      break;
    }
    crossed.push_back(crossing);
    const EdgeId twin = Twin(crossing);
    const NodeId w = corners_[Previous(twin)];
    if (w == b) {
      FlipInConstraint(a, b, crossed);
      break;
    }
    const double side_w = Orient2d(line.pa, line.pb, nodes_[w]);
    if (line.OnLine(side_w)) {
      SplitPieceThrough(line, w, pieces);
      break;
    }
    crossing = side_w > 0 ? Next(twin) : Previous(twin);
  }
}

Tin::NodeId Tin::SplitConstraintAtCrossing(EdgeId crossed, NodeId from, NodeId to, double from_height, double to_height,
                                           double& line_height) {
  const NodeId u = Origin(crossed), v = Destination(crossed);
  const Vertex line_from = nodes_[from], line_to = nodes_[to], earlier_from = nodes_[u], earlier_to = nodes_[v];
  const auto [crossing, t, snap] = CrossingOfLines(line_from, line_to, earlier_from, earlier_to);
  line_height = from_height + t * (to_height - from_height);

  // The earlier line is taken off its edge and laid again through `node`, which ends up on both lines.
  const auto reroute_through = [&](NodeId node) {
    ReleaseConstraint(crossed);
    LowerHeight(node, crossing.z);
    InsertConstraint(u, node, earlier_from.z, crossing.z);
    InsertConstraint(node, v, crossing.z, earlier_to.z);
  };
  const NodeId c = corners_[Previous(crossed)], d = corners_[Previous(Twin(crossed))];
  const NodeId nearest = NearestDataNode(crossing, u, {v, c, d, from, to});
  // A crossing within rounding of a node is at the node: a few ulps must not leave a sliver triangle.
  if (Distance(nodes_[nearest], crossing) <= snap) {
    if (nearest == u || nearest == v) {
      LowerHeight(nearest, crossing.z);
    } else {
      reroute_through(nearest);
    }
    return nearest;
  }
  if (CanSplitEdge(crossed, crossing)) {
    const NodeId node = NewNode(crossing);
    SplitEdge(crossed, node);
    Legalize();
    return node;
  }
  // A node of the two triangles on the earlier line, but for rounding: the earlier line goes through it, and the
  // new line tries again.
  for (NodeId node : {c, d}) {
    if (!IsOuter(node) && DistanceToSegment(nodes_[node], earlier_from, earlier_to) <= snap) {
      reroute_through(node);
      line_height = from_height;
      return from;
    }
  }
  // The rounded crossing lies beside the edge, in a sliver: it becomes a node where it is, and the earlier line
  // goes through it.
  ReleaseConstraint(crossed);
  const NodeId node = PlacePoint(crossing);
  InsertConstraint(u, node, earlier_from.z, crossing.z);
  InsertConstraint(node, v, crossing.z, earlier_to.z);
  return node;
}

Tin::NodeId Tin::NearestDataNode(const Vertex& point, NodeId first, std::initializer_list<NodeId> others) const {
  NodeId nearest = first;
  for (NodeId node : others) {
    if (!IsOuter(node) && Distance(nodes_[node], point) < Distance(nodes_[nearest], point)) nearest = node;
  }
  return nearest;
}

void Tin::ReleaseConstraint(EdgeId edge) {
  SetConstrained(edge, false);
  to_legalize_.push_back(edge);
  Legalize();
}

void Tin::FlipInConstraint(NodeId from, NodeId to, const std::vector<EdgeId>& crossed) {
  // A flip moves edges between the half-edges of its two triangles, so the edges are kept by their nodes.
  using NodePair = std::pair<NodeId, NodeId>;
  const Vertex &pa = nodes_[from], &pb = nodes_[to];
  std::deque<NodePair> queue;
  for (EdgeId edge : crossed) queue.emplace_back(Origin(edge), Destination(edge));
  std::vector<NodePair> fresh;
  // Flipping a crossed edge whose quadrilateral is convex never adds a crossing; with no node on the line, some edge
  // is always flippable, so the queue empties.
  int64_t patience = 64 + 16 * static_cast<int64_t>(queue.size()) * static_cast<int64_t>(queue.size());
  while (!queue.empty()) {
    if (--patience < 0) throw std::logic_error("a constraint could not be flipped into the triangulation");
    const EdgeId edge = FindEdge(queue.front().first, queue.front().second);
    queue.pop_front();
    const Vertex& p = nodes_[Origin(edge)];
    const Vertex& q = nodes_[Destination(edge)];
    const Vertex& c = nodes_[corners_[Previous(edge)]];
    const Vertex& d = nodes_[corners_[Previous(Twin(edge))]];
    if (!OppositeSides(Orient2d(c, d, p), Orient2d(c, d, q))) {
      queue.emplace_back(Origin(edge), Destination(edge));
      continue;
    }
    Flip(edge);
    const NodeId n1 = Origin(edge), n2 = Destination(edge);
    const bool shares_end = n1 == from || n1 == to || n2 == from || n2 == to;
    if (!shares_end && OppositeSides(Orient2d(pa, pb, nodes_[n1]), Orient2d(pa, pb, nodes_[n2]))) {
      queue.emplace_back(n1, n2);
    } else {
      fresh.emplace_back(n1, n2);
    }
  }
  const EdgeId line = FindEdge(from, to);
  if (line == kNone) throw std::logic_error("a constraint is missing after its flips");
  SetConstrained(line, true);
  for (const auto& [n1, n2] : fresh) to_legalize_.push_back(FindEdge(n1, n2));
  Legalize();
}

std::string Tin::Verify() const {
  for (TriangleId triangle = 0; triangle < TriangleCount(); ++triangle) {
    if (!(Orient2d(nodes_[Corner(triangle, 0)], nodes_[Corner(triangle, 1)], nodes_[Corner(triangle, 2)]) > 0)) {
      return "triangle " + std::to_string(triangle) + " does not run counter-clockwise";
    }
  }
  for (EdgeId edge = 0; edge < static_cast<EdgeId>(corners_.size()); ++edge) {
    const EdgeId twin = Twin(edge);
    if (twin == kNone) {
      if (!IsOuter(Origin(edge)) || !IsOuter(Destination(edge))) return "an inner edge has no twin";
      continue;
    }
    if (Twin(twin) != edge || Origin(twin) != Destination(edge) || Destination(twin) != Origin(edge)) {
      return "the twins of half-edge " + std::to_string(edge) + " disagree";
    }
    if (IsConstrained(edge) != IsConstrained(twin)) return "only one half of an edge is constrained";
    if (!IsDelaunay(edge)) return "edge " + std::to_string(edge) + " is not Delaunay";
  }
  for (NodeId node = 0; node < NodeCount(); ++node) {
    if (EdgeOutOf(node) == kNone || Origin(EdgeOutOf(node)) != node) {
      return "node " + std::to_string(node) + " has a wrong half-edge";
    }
  }
  return {};
}

}  // namespace kovu
