#pragma once

#include <optional>
#include <vector>

#include "platform/com/ref.h"

namespace kovu {

class ForwardStar;
class Geometry;
class SolveSession;
class Table;

/// The barrier classes that an internal solver takes from its owner. One that is null is taken from the context.
struct SharedBarriers {
  /// What one unit of the owner's time and distance fields is.
  struct FieldUnits {
    double minutes;
    double meters;
  };

  Ref<Table> points;
  Ref<Table> lines;
  Ref<Table> polygons;
  /// With these, the classes have one field for times, one for distances and one for other costs, in place of one for
  /// each attribute.
  std::optional<FieldUnits> units;
};

/// The network with the restrictions and barriers of a solve.
struct LoadedBarriers {
  Ref<ForwardStar> forward_star;
  /// Whether a barrier adds or scales a cost.
  bool changes_costs = false;
  /// Of the lines and polygons that block.
  std::vector<Ref<Geometry>> blocking_shapes;
};

/// Reads the three barrier classes. Throws for a barrier that cannot be right, and warns of one that has no effect.
LoadedBarriers LoadBarrierClasses(SolveSession& session);

}  // namespace kovu
