#pragma once

#include <map>
#include <string>

#include "travexor/layer/symbology/palette.h"
#include "travexor/layer/symbology/route_names.h"

namespace kovu {

/// The colour of each route, by its key.
struct RouteColorAssignments {
  std::map<std::wstring, ColorReference> references;
  /// What new routes get.
  Colors palette;
  /// The colours that users have picked from elsewhere.
  Colors extra;
};

/// A route that has a class in the routes renderer keeps its colour there, unless that is black or grey. Each other
/// route, in order of appearance, gets the palette colour that is used least.
RouteColorAssignments AssignRouteColors(SolverKind solver, const RouteNameGroups& routes,
                                        const carto::UniqueValueRenderer& renderer);

}  // namespace kovu
