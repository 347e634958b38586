#pragma once

#include "platform/com/variant.h"
#include "travexor/interfaces/enums.h"
#include "travexor/search/location_record.h"

namespace kovu {

/// What the cost-matrix solver has beyond the settings of all solvers.
struct ODCostMatrixSettings {
  Variant default_target_count = Variant::Null();
  Variant default_cutoff = Variant::Null();
  OutputLineType output_lines = OutputLineType::kStraight;
  ODCostMatrixType matrix_type = ODCostMatrixType::kNone;
  bool populate_lines = true;

  // Only a solver's owner sets these, and they are not saved.
  bool allows_route_index = true;
  /// So many of the first origins and destinations are depots, which lie apart from the rest and are searched apart.
  int32_t split_count = 0;

  int32_t TargetCount() const { return default_target_count.HasValue() ? default_target_count.ToInt32() : kAllTargets; }
  double Cutoff() const { return default_cutoff.HasValue() ? default_cutoff.ToDouble() : kNoCutoff; }
};

}  // namespace kovu
