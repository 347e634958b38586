#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/geometry/envelope.h"
#include "platform/geometry/vertex.h"

namespace kovu {

class Geometry;

/// A triangulated surface: a constrained Delaunay triangulation whose nodes carry a height.
///
/// - It starts on an envelope, whose four corners, pushed far out, are its outer nodes. Outer nodes have no height;
///   a triangle that touches one is outside the data area. A point beyond them moves them farther out.
/// - Points need coordinates within `kLargestCoordinate` of 0 either way; others are refused with
///   std::invalid_argument. An envelope that reaches farther is cut back to that square.
/// - Points become nodes at their heights. A point on a node lowers the node's height if it is lower.
/// - Lines become chains of constrained edges at their vertex heights, which every later insert keeps. A line is split
///   where it passes through a node or crosses another line. Where two heights meet at one node, the node keeps the
///   lower: on a network of travel costs, the lower cost is the one that can be had there.
/// - Every triangle runs counter-clockwise. Half-edge `3t + i` runs from corner `i` of triangle `t` to corner
///   `i + 1`; its twin runs the other way in the neighbouring triangle. Triangles are never removed, so their number
///   only grows, but their corners change with every insert.
///
/// Queries may come between inserts. One thread at a time.
class Tin {
 public:
  using NodeId = int32_t;
  using TriangleId = int32_t;
  using EdgeId = int32_t;  ///< A half-edge.
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kOuterNodeCount = 4;
  /// Farther out, the exact in-circle test of the outer nodes, of the fourth power of their distances, would overflow.
  static constexpr double kLargestCoordinate = 1e60;

  /// A closed line at one level of the surface, the area at or below the level on its left: an outer ring runs
  /// counter-clockwise and a hole clockwise. The last vertex repeats the first.
  struct Contour {
    double value = 0;  ///< The level asked for, bit for bit; also the height of every vertex.
    std::vector<Vertex> ring;
  };

  explicit Tin(const Envelope& extent);

  /// The point's z is its height. Returns its node.
  NodeId AddPoint(const Vertex& point);
  /// The same for many, inserted in an order that keeps the walks short.
  void AddPoints(std::span<const Vertex> points);
  /// A line of constrained edges through the vertices, at their heights. Repeated vertices are skipped, and a line of
  /// one position is a point.
  void AddLine(std::span<const Vertex> path);

  int32_t NodeCount() const { return static_cast<int32_t>(nodes_.size()); }
  int32_t DataNodeCount() const { return NodeCount() - kOuterNodeCount; }
  const Vertex& Node(NodeId node) const { return nodes_[node]; }
  static bool IsOuter(NodeId node) { return node < kOuterNodeCount; }

  int32_t TriangleCount() const { return static_cast<int32_t>(corners_.size() / 3); }
  NodeId Corner(TriangleId triangle, int corner) const { return corners_[3 * triangle + corner]; }
  /// No corner is an outer node.
  bool IsDataTriangle(TriangleId triangle) const;

  static TriangleId TriangleOf(EdgeId edge) { return edge / 3; }
  static EdgeId Next(EdgeId edge) { return edge % 3 == 2 ? edge - 2 : edge + 1; }
  static EdgeId Previous(EdgeId edge) { return edge % 3 == 0 ? edge + 2 : edge - 1; }
  NodeId Origin(EdgeId edge) const { return corners_[edge]; }
  NodeId Destination(EdgeId edge) const { return corners_[Next(edge)]; }
  /// `kNone` on the rim of the outer nodes.
  EdgeId Twin(EdgeId edge) const { return twins_[edge]; }
  bool IsConstrained(EdgeId edge) const { return constrained_[edge] != 0; }
  double Length(EdgeId edge) const { return Distance(Node(Origin(edge)), Node(Destination(edge))); }

  /// The data triangle that holds the point, on its edge or corner included; `kNone` outside the data area.
  TriangleId TriangleAt(const Vertex& point) const;
  /// The height of the surface at the point, linear within a triangle; NaN outside the data area, but at a node.
  double HeightAt(const Vertex& point) const;
  /// One half-edge of every edge between data nodes that meets the envelope.
  std::vector<EdgeId> EdgesIn(const Envelope& envelope) const;
  /// The rim of the data area as closed rings: outer rings counter-clockwise, holes (if constraints ever leave any)
  /// clockwise. Rings that touch at a node are kept apart.
  std::vector<std::vector<Vertex>> OutlineRings() const;
  /// The outline as a polygon, outer rings clockwise as polygons have them.
  Ref<Geometry> Outline() const;
  /// The area of the data at or below the level, as closed lines. A node exactly at the level is inside. A level that
  /// touches the area only at single nodes gives no line.
  std::vector<Contour> Contours(double level) const;
  /// The contours at a level as one polygon, outer rings clockwise.
  Ref<Geometry> ContourPolygon(double level) const;

  /// Checks that the triangles are valid, their twins agree and every unconstrained edge is Delaunay; for tests.
  /// Returns what is wrong, or an empty text.
  std::string Verify() const;

 private:
  struct Location {
    TriangleId triangle = kNone;
    EdgeId edge = kNone;  ///< The point lies on this edge.
    NodeId node = kNone;  ///< The point is this node.
  };

  void Reset(const Envelope& outer);
  void Rebuild(const Vertex& beyond);
  bool StrictlyInsideOuterNodes(const Vertex& point) const;
  Location Locate(const Vertex& point, TriangleId start) const;
  TriangleId StartNear(const Vertex& point) const;
  NodeId NewNode(const Vertex& point);
  void Place(NodeId node, const Location& where);
  /// `follows_last`: the point lies near the one before, as in a batch in spatial order.
  NodeId PlacePoint(const Vertex& point, bool follows_last = false);
  void LowerHeight(NodeId node, double height);

  TriangleId NewTriangle();
  void SetTriangle(TriangleId triangle, NodeId a, NodeId b, NodeId c);
  void Link(EdgeId a, EdgeId b);
  void SplitTriangle(TriangleId triangle, NodeId node);
  bool CanSplitEdge(EdgeId edge, const Vertex& point) const;
  void SplitEdge(EdgeId edge, NodeId node);
  /// The half of a split over the edge a -> b, of its own triangle; gives the new triangle's edge from a to `node`.
  EdgeId SplitTriangleOverEdge(EdgeId e, NodeId node, NodeId a, NodeId b, uint8_t fixed);
  /// The half of a split over the twin b -> a; gives the new triangle's edge from b to `node`.
  EdgeId SplitTwinTriangle(EdgeId f, NodeId node, NodeId a, NodeId b);
  void Flip(EdgeId edge);
  bool IsDelaunay(EdgeId edge) const;
  void Legalize();

  EdgeId EdgeOutOf(NodeId node) const { return node_edges_[node]; }
  EdgeId FindEdge(NodeId from, NodeId to) const;
  void SetConstrained(EdgeId edge, bool constrained);
  void InsertConstraint(NodeId from, NodeId to, double from_height, double to_height);
  /// A stretch of a constraint still to be laid, and the line's heights at its ends.
  struct ConstraintPiece {
    NodeId from, to;
    double from_height, to_height;
  };
  /// The straight line of a piece, and how near it a node lies on it.
  struct ConstraintLine;
  /// The far edge, its origin right of the line, of the triangle round the piece's first node that the line leaves
  /// through; `kNone` where a node of that fan lies on the line, and the piece is split there.
  EdgeId LeavingEdge(const ConstraintLine& line, std::vector<ConstraintPiece>& pieces);
  /// Walks the line across the triangles from `crossing` on, until it meets its end, a node on it or another line.
  void CrossTriangles(const ConstraintLine& line, EdgeId crossing, std::vector<ConstraintPiece>& pieces);
  /// The piece becomes two that meet at `node`, at `height` there.
  void SplitPieceAt(const ConstraintPiece& piece, NodeId node, double height, std::vector<ConstraintPiece>& pieces);
  void SplitPieceThrough(const ConstraintLine& line, NodeId node, std::vector<ConstraintPiece>& pieces);
  /// Of `first` and the data nodes of `others`, the first nearest to the point.
  NodeId NearestDataNode(const Vertex& point, NodeId first, std::initializer_list<NodeId> others) const;
  /// Takes the line off the edge and legalizes the triangles round it.
  void ReleaseConstraint(EdgeId edge);
  NodeId SplitConstraintAtCrossing(EdgeId crossed, NodeId from, NodeId to, double from_height, double to_height,
                                   double& line_height);
  void FlipInConstraint(NodeId from, NodeId to, const std::vector<EdgeId>& crossed);

  std::vector<Vertex> nodes_;
  std::vector<NodeId> corners_;  ///< Three per triangle.
  std::vector<EdgeId> twins_;    ///< One per half-edge.
  std::vector<uint8_t> constrained_;
  std::vector<EdgeId> node_edges_;  ///< For each node, one half-edge that leaves it; `kNone` before it is placed.
  std::vector<EdgeId> to_legalize_;
  mutable TriangleId last_triangle_ = 0;
  mutable uint64_t walk_state_ = 0x9E3779B97F4A7C15;
};

}  // namespace kovu
