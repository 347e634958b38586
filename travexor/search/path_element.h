#pragma once

#include "platform/network/elements.h"

namespace kovu {

/// One step of a path of the classic search: a turn, a stretch of an edge and a junction, in the order of travel.
struct PathElement {
  /// The turn, implicit or not, that is completed by entering the edge; none for most steps.
  Turn turn;
  /// In the direction of travel. None only in the one-step path from a junction to itself.
  Edge edge;
  /// Fractions in the edge's direction. They are 0 and 1 except where the path begins or ends on the edge.
  double from = 0;
  double to = 1;
  /// The junction passed at the end of the step; none where the path ends on the edge. A path that begins at a junction
  /// begins at `edge.FromJunction()` of its first step.
  Junction junction;
};

}  // namespace kovu
