/*
 * Reads a solver's directions settings through a layer and puts them into the words of a tool. The
 * path runs from the layer to its context, from there to the solver, and then to the solver's
 * directions interface. Length units and output type arrive as enum values and leave as keywords,
 * while the other settings are passed on as they come.
 */
#include "travexor/gptools/framework/directions_settings.h"

#include "platform/com/calls.h"
#include "travexor/gptools/framework/directions_keywords.h"
#include "travexor/interfaces/context.h"

namespace kovu {

Ref<IRZSolverDirectionsDefinition> GetSolverDirectionsDefinition(IRZLayer& layer) {
  const Ref<IRZContext> context = Get(layer, &IRZLayer::get_Context);
  if (!context) throw HrException(E_UNEXPECTED);
  return As<IRZSolverDirectionsDefinition>(Get(context, &IRZContext::get_Solver));
}

std::optional<ToolDirectionsSettings> GetSolverDirectionsSettings(IRZLayer& layer) {
  using Definition = IRZSolverDirectionsDefinition;
  const Ref<Definition> definition = GetSolverDirectionsDefinition(layer);
  // A solver without the directions interface ends here, before any setting is asked for.
  if (!definition) return std::nullopt;

  Units units = Units::kMiles;
  Check(definition->get_DirectionsLengthUnits(&units));
  DirectionsOutputType output_type = DirectionsOutputType::kStandard;
  Check(definition->get_DirectionsOutputType(&output_type));
  return ToolDirectionsSettings{
      .spatial_reference = Get(definition, &Definition::get_DirectionsOutputSpatialReference),
      .length_units = std::wstring(LengthUnitsToKeyword(units)),
      .time_attribute = Get(definition, &Definition::get_DirectionsTimeAttributeName),
      .output_type = std::wstring(DirectionsOutputTypeToKeyword(output_type)),
      .language = Get(definition, &Definition::get_DirectionsLanguage),
      .style = Get(definition, &Definition::get_DirectionsStyle),
  };
}

}  // namespace kovu
