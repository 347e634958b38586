#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"

namespace kovu {

enum class SpatialRelation { kIntersects = 1, kEnvelopeIntersects = 2 };

/// Which rows to read, and what of them. A row must meet every condition that is given.
struct QueryFilter {
  /// One expression over the table's fields; see SqlQuery.
  std::wstring where;
  /// The fields to read, parted by commas; empty or "*" for all. The others keep their positions and read as null. The
  /// object ID is always read.
  std::wstring fields;
  /// Only these rows, in this order. An ID without a row is passed over.
  std::optional<std::vector<int64_t>> ids;
  /// Only rows whose shape meets this one, which may be in any spatial reference.
  Ref<const Geometry> shape;
  SpatialRelation relation = SpatialRelation::kIntersects;
  /// Only rows whose envelope meets this one, in the table's coordinates. The quickest spatial search.
  std::optional<Envelope> envelope;
  /// "RouteName, Sequence DESC". Null sorts first, texts by code point, ties by ID. Without it rows come by ID.
  std::wstring order_by;
};

}  // namespace kovu
