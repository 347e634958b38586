#pragma once

// How a layer is coloured, and how that is read back from renderers that a user may have changed since.

#include <map>
#include <optional>

#include "platform/cartography/renderer.h"
#include "travexor/layer/class_kinds.h"
#include "travexor/schema/layer_colors.h"

namespace kovu {

using SublayerRenderers = std::map<ClassKind, carto::Renderer>;

struct ColorScheme {
  SymbologyMode mode = SymbologyMode::kNone;
  std::optional<carto::Color> color;
  /// For routes.
  carto::ColorRamp ramp;
};

struct DetectedSymbology {
  SymbologyMode mode = SymbologyMode::kNone;
  /// The class whose renderer decides the mode.
  ClassKind driving = ClassKind::kNone;
  /// The other classes that are still coloured by route.
  ClassKindSet related;
};

/// The classes whose renderers follow a mode.
ClassKindSet GetModeDrivingClassKinds(SolverKind solver, SymbologyMode mode);

DetectedSymbology DetectSymbologyMode(SolverKind solver, const SublayerRenderers& renderers);
/// A layer that is coloured by route has a ramp, and any other a colour.
ColorScheme GetLayerColorScheme(SolverKind solver, const SublayerRenderers& renderers);

/// Null when there is none.
const carto::Renderer* FindClassRenderer(ClassKind kind, const SublayerRenderers& renderers);
/// Null unless it is a unique value renderer with a default symbol, from which classes can be made.
const carto::UniqueValueRenderer* FindClassifiedRenderer(ClassKind kind, const SublayerRenderers& renderers);
/// Opaque; the first palette colour for a renderer that shows none.
carto::Color GetRendererColor(const carto::Renderer& renderer);

}  // namespace kovu
