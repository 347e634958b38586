#pragma once

// The codes of a network dataset. Their numbers are stored in files and shown to users.

#include <cstdint>

namespace kovu {

/// Identifies a junction, an edge or a turn. The IDs of each kind are dense from 1 and change with every build.
using ElementId = int64_t;

/// The ID of a turn that no turn feature describes.
inline constexpr ElementId kImplicitTurnId = -1;

enum class ElementType : int32_t { kJunction = 1, kEdge = 2, kTurn = 3 };

inline constexpr ElementType kElementTypes[] = {ElementType::kJunction, ElementType::kEdge, ElementType::kTurn};

/// Relative to the direction in which the source feature was digitized.
enum class EdgeDirection : int32_t { kNone = 0, kAlong = 1, kAgainst = 2 };

constexpr EdgeDirection Opposite(EdgeDirection direction) {
  if (direction == EdgeDirection::kNone) return direction;
  return direction == EdgeDirection::kAlong ? EdgeDirection::kAgainst : EdgeDirection::kAlong;
}

enum class NetworkSourceType : int32_t {
  kUnspecified = 0,
  kSystemJunction = 1,
  kJunctionFeature = 2,
  kEdgeFeature = 3,
  kTurnFeature = 4,
};

enum class AttributeUsage : int32_t { kCost = 0, kDescriptor = 1, kRestriction = 2, kHierarchy = 3 };

enum class AttributeDataType : int32_t { kInteger = 0, kFloat = 1, kDouble = 2, kBoolean = 3 };

/// Where a path may turn back onto the edge it came by. A dead end has one edge, an intersection three or more.
enum class UTurnPolicy : int32_t { kNever = 0, kAlways = 1, kAtDeadEnds = 2, kAtDeadEndsAndIntersections = 3 };

/// The part that an edge, in one direction, plays in turn features.
enum class TurnParticipation : int32_t {
  kNone = 0,
  kInterior = 1,  ///< Lies between the first and the last edge of a turn: a pending turn stays pending.
  kExterior = 2,  ///< Is the first or the last edge of a turn: a pending turn begins here.
};

/// Whether a time is that of entering an element (forward) or that of leaving it (backward).
enum class TimeDirection : int32_t { kForward = 1, kBackward = 2 };

enum class ElevationModel : int32_t { kNone = 0, kFields = 1, kZCoordinates = 2 };

enum class NetworkState : int32_t {
  kStale = 0,  ///< Built, but a source or the description has changed since.
  kBuilt = 1,
  kEmpty = 2,  ///< Never built.
};

/// How the network is stored.
enum class NetworkType : int32_t { kUnknown = 0, kDatabase = 1, kShapefile = 2, kCompressed = 3 };

inline constexpr int32_t kFirstSchemaGeneration = 1;
inline constexpr int32_t kThirdSchemaGeneration = 3;
inline constexpr int32_t kFourthSchemaGeneration = 4;

/// The value of a cost attribute on an element that cannot be traversed. Every negative cost means the same.
inline constexpr double kNotTraversable = -1;

/// The value of a restriction's usage parameter that prohibits; above 1 avoids, between 0 and 1 prefers.
inline constexpr double kProhibited = -1;

}  // namespace kovu
