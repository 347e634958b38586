#pragma once

#include "travexor/layer/symbology/color_scheme.h"

namespace kovu {

/// Gives the sublayers of an analysis layer their renderers, and keeps their classes in step with the rows.
class RZSymbolizerFactory {
 public:
  struct DefaultSymbology {
    /// The mode that suits the solver kind, the current colour of the cycle and the qualitative ramp.
    ColorScheme scheme;
    /// Whether a new layer starts in that mode.
    bool is_on = false;
  };

  RZSymbolizerFactory() = delete;

  static DefaultSymbology GetDefaultSymbology(SolverKind solver);

  /// A table has no renderer. One that follows the mode has no classes until UpdateUniqueValueClasses gives it some.
  static carto::Renderer CreateClassRenderer(SolverKind solver, ClassKind kind, const ColorScheme& scheme);

  /// New renderers for the sublayers that are coloured by break or by route. The context may be null.
  static SublayerRenderers UpdateUniqueValueClasses(SolverKind solver, IRZContext* context,
                                                    const SublayerRenderers& renderers);
};

}  // namespace kovu
