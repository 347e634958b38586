#pragma once

// The symbol that an analysis class is drawn with where nothing classifies its rows.

#include <optional>

#include "platform/cartography/symbol.h"
#include "travexor/layer/class_kinds.h"
#include "travexor/schema/layer_colors.h"

namespace kovu {

/// Barriers are red whatever the colour. A table has no symbol.
carto::Symbol CreateClassSymbol(SolverKind solver, ClassKind kind, const carto::Color& color);

/// The same as a renderer holds it: in the first palette colour where there is no colour, and grey for the depots and
/// zones of a layer that is coloured by route.
carto::Symbol CreateClassSymbolReference(SolverKind solver, ClassKind kind, SymbologyMode mode,
                                         const std::optional<carto::Color>& color);

/// Scales the strokes that come before any other layer so that the widest has this width, and colours those that
/// change.
void ScaleStrokeWidths(std::vector<carto::SymbolLayer>& layers, double width, const std::optional<carto::Color>& color);

}  // namespace kovu
