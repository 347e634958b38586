#pragma once

#include <optional>
#include <string>

#include "platform/geometry/spatial_reference.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/solver.h"

namespace kovu {

/// The directions settings of a solver, in the words of a tool.
struct ToolDirectionsSettings {
  Ref<SpatialReference> spatial_reference;
  std::wstring length_units;
  std::wstring time_attribute;
  std::wstring output_type;
  std::wstring language;
  std::wstring style;
};

/// Null for a solver without directions. Throws E_UNEXPECTED for a layer without a context.
Ref<IRZSolverDirectionsDefinition> GetSolverDirectionsDefinition(IRZLayer& layer);
/// Nothing for a solver without directions.
std::optional<ToolDirectionsSettings> GetSolverDirectionsSettings(IRZLayer& layer);

}  // namespace kovu
