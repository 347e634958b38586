#pragma once

#include "travexor/layer/symbology/color_scheme.h"
#include "travexor/layer/symbology/route_colors.h"

namespace kovu {

/// Copies of the renderers of the routes class and of the `related` classes, with one class for each route in its
/// colour. A class that lacks a table or a fitting renderer is left out; all are, when that is the routes class.
SublayerRenderers RebuildRouteRenderers(SolverKind solver, const RouteNameGroups& routes,
                                        const RouteColorAssignments& colors, const ClassKindSet& related,
                                        const SublayerRenderers& renderers, IRZContext& context);

}  // namespace kovu
