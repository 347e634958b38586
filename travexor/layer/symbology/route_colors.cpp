/*
 * Gives each route a colour reference, first from the classes of the existing renderer and then
 * from the palette. The order matters: the colours that were kept are counted before new ones are
 * handed out, so new routes fill the gaps.
 */
#include "travexor/layer/symbology/route_colors.h"

#include <algorithm>

#include "travexor/layer/symbology/color_ramps.h"

namespace kovu {
namespace {

using Kind = ColorReference::Kind;

Colors GetRampPaletteColors(const carto::ColorRamp& ramp) {
  const int count = AnalyzeColorRamp(ramp).color_count;
  // A ramp with fewer than two fixed colours could not tell routes apart, so the qualitative
  // palette takes its place.
  return count > 1 ? GetSPXColorsFromSPXColorRamp(ramp, count) : CreateQualitativeColorRamp().colors;
}

void ReadExistingRouteColors(SolverKind solver, const RouteNameGroups& routes, const carto::UniqueValueGroup& group,
                             RouteColorAssignments& colors) {
  for (const carto::UniqueValueClass& route : group.classes) {
    if (route.values.empty() || route.values.front().empty()) continue;
    const std::wstring key = RouteKey(solver, route.values.front().front());
    // Classes of routes that no longer occur are passed over, and the first of two classes with
    // one key wins.
    if (!routes.contains(key) || colors.references.contains(key)) continue;
    const ColorReference color = EncodeSymbolColor(route.symbol, colors.palette, colors.extra);
    if (color.kind == Kind::kPalette || color.kind == Kind::kExtra) colors.references[key] = color;
  }
}

}  // namespace

RouteColorAssignments AssignRouteColors(SolverKind solver, const RouteNameGroups& routes,
                                        const carto::UniqueValueRenderer& renderer) {
  RouteColorAssignments colors{.palette = GetRampPaletteColors(renderer.color_ramp)};
  if (!renderer.groups.empty()) ReadExistingRouteColors(solver, routes, renderer.groups.front(), colors);

  std::vector<int> uses(colors.palette.size());
  for (const auto& [key, color] : colors.references) {
    if (color.kind == Kind::kPalette) ++uses[color.index];
  }
  for (const std::wstring& key : OrderRouteKeys(routes)) {
    // Without this test an empty palette would lead to dereferencing the end iterator below; the
    // routes then get no reference.
    if (uses.empty() || colors.references.contains(key)) continue;
    // On a tie the lowest position wins. With uses of 1, 0 and 0, the next three routes get
    // positions 1, 2 and 0.
    const auto least = std::ranges::min_element(uses);
    ++*least;
    colors.references[key] = {Kind::kPalette, static_cast<int>(least - uses.begin())};
  }
  return colors;
}

}  // namespace kovu
