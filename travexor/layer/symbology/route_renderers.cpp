/*
 * Rebuilds the renderers that draw each route in its own colour, on the routes class and on the
 * classes related to it. RebuildRouteRenderers picks the classes that have both a table and a
 * fitting renderer, and passes a copy of each renderer to BuildRouteValueClasses, which replaces
 * the groups and the default symbol. The same route groups and colours serve every class, so a
 * route has one colour on its own row and on the rows that name it.
 */
#include "travexor/layer/symbology/route_renderers.h"

#include "platform/store/table.h"
#include "travexor/context/class_helper.h"
#include "travexor/interfaces/context.h"
#include "travexor/layer/messages.h"
#include "travexor/layer/symbology/color_ramps.h"

namespace kovu {
namespace {

/// What a class is to the routes. Only the rows of an input class can be left without one.
enum class Role { kRoutes, kInput, kOutput };

// Takes the symbol by value, so the caller's default symbol serves as a template for one route
// after another and keeps its own colour.
carto::Symbol Colored(carto::Symbol symbol, const carto::Color& color) {
  ApplySymbolColor(symbol, color);
  return symbol;
}

// The classes follow the order of OrderRouteKeys. The key becomes the value of a class and the
// first spelling its label. A route without a colour reference, or with one that does not decode,
// gets no class and is left to the default symbol.
std::vector<carto::UniqueValueClass> RouteClasses(const carto::Symbol& symbol, const RouteNameGroups& routes,
                                                  const RouteColorAssignments& colors) {
  std::vector<carto::UniqueValueClass> classes;
  for (const std::wstring& key : OrderRouteKeys(routes)) {
    const auto reference = colors.references.find(key);
    if (reference == colors.references.end()) continue;
    if (const auto color = DecodeSymbolColor(reference->second, colors.palette, colors.extra)) {
      classes.push_back(CreateUniqueValueClass(Colored(symbol, *color), routes.at(key).first_spelling, key));
    }
  }
  return classes;
}

void BuildRouteValueClasses(SolverKind solver, Role role, const RouteNameGroups& routes,
                            const RouteColorAssignments& colors, carto::UniqueValueRenderer& renderer) {
  renderer.groups.clear();
  // No group is added when no route has a colour, so that no heading stands above an empty list.
  if (auto classes = RouteClasses(renderer.default_symbol, routes, colors); !classes.empty()) {
    renderer.groups.push_back({role == Role::kRoutes ? L"" : Message::AssignedRouteHeading(), std::move(classes)});
  }
  // The stops of a route layer need name no route at all, and then nothing is amiss with them.
  const bool expects_routes = IsFleetKind(solver) || !colors.references.empty();
  if (expects_routes && role == Role::kInput) {
    const carto::Symbol black = Colored(renderer.default_symbol, carto::kBlack);
    renderer.groups.push_back({L"", {CreateUniqueValueClass(black, Message::NotAssignedClass(), L"")}});
  }
  // Gray marks the rows that match no class. Where no routes are expected, the default symbol
  // draws the ordinary rows instead, so it takes a palette colour and an empty label.
  ApplySymbolColor(renderer.default_symbol, expects_routes ? kNeutralGray : kFirstPaletteColor);
  const ResourceString other = role == Role::kRoutes ? Message::OtherRoutes : Message::OtherRelatedRows;
  renderer.default_label = expects_routes ? other.text : L"";
  renderer.use_default_symbol = true;
}

}  // namespace

SublayerRenderers RebuildRouteRenderers(SolverKind solver, const RouteNameGroups& routes,
                                        const RouteColorAssignments& colors, const ClassKindSet& related,
                                        const SublayerRenderers& renderers, IRZContext& context) {
  const ClassKind routes_class = GetRouteFields(solver).routes_class;
  const carto::UniqueValueRenderer* routes_renderer = FindClassifiedRenderer(routes_class, renderers);
  // The ramp of the routes renderer is copied to every class, so nothing can be rebuilt without
  // it.
  if (!routes_renderer || !GetContextClassTable(&context, GetClassKindName(routes_class))) return {};

  SublayerRenderers rebuilt;
  // The renderer comes in by value: the copy is changed and then moved into the result, while
  // `renderers` stays as it was.
  const auto rebuild = [&](ClassKind kind, Role role, carto::UniqueValueRenderer renderer) {
    renderer.color_ramp = RouteColorRamp(routes_renderer->color_ramp);
    BuildRouteValueClasses(solver, role, routes, colors, renderer);
    rebuilt[kind] = std::move(renderer);
  };
  rebuild(routes_class, Role::kRoutes, *routes_renderer);
  for (const ClassKind kind : related) {
    const carto::UniqueValueRenderer* renderer = FindClassifiedRenderer(kind, renderers);
    const Ref<Table> table = GetContextClassTable(&context, GetClassKindName(kind));
    if (renderer && table)
      rebuild(kind, ClassDefinitionOf(*table)->IsInput() ? Role::kInput : Role::kOutput, *renderer);
  }
  return rebuilt;
}

}  // namespace kovu
