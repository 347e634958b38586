/*
 * Works out from a layer's renderers whether it is still coloured by break or by route, and which
 * colour or ramp it shows. The solver kind's own symbology mode picks the one test that is run,
 * and a renderer that no longer has the expected field or expression makes the result kNone.
 * GetLayerColorScheme builds on that result: by route it takes the ramp of the driving renderer,
 * otherwise the leading colour of the first class in the default order. The renderer pointers
 * passed around here point into the caller's map, so they last only as long as its entries.
 */
#include "travexor/layer/symbology/color_scheme.h"

#include "platform/framework/text.h"
#include "travexor/layer/symbology/break_classes.h"
#include "travexor/layer/symbology/color_ramps.h"
#include "travexor/layer/symbology/palette.h"
#include "travexor/layer/symbology/route_names.h"

namespace kovu {
namespace {

using carto::UniqueValueRenderer;

bool HasSingleValueField(const UniqueValueRenderer& renderer, std::wstring_view field) {
  return renderer.value_fields.size() == 1 && EqualsNoCase(renderer.value_fields.front(), field);
}

// Name and title are ignored, so only the expression text and the return type decide. An
// unspecified return type on either side matches any other.
bool ExpressionInfosEquivalent(const carto::ExpressionInfo& a, const carto::ExpressionInfo& b) {
  constexpr auto kAny = carto::ExpressionReturnType::kUnspecified;
  return a.expression == b.expression &&
         (a.return_type == b.return_type || a.return_type == kAny || b.return_type == kAny);
}

// Text route fields are matched through the expression that normalizes names, because rows may
// spell one route in several ways. For any other field type the renderer must use the field itself
// as its single value field.
bool IsColoredByRoute(SolverKind solver, ClassKind kind, const SublayerRenderers& renderers) {
  const UniqueValueRenderer* renderer = FindClassifiedRenderer(kind, renderers);
  if (!renderer) return false;
  const RouteFields fields = GetRouteFields(solver);
  if (fields.type != FieldType::kString) return HasSingleValueField(*renderer, fields.FieldOf(kind));
  return renderer->value_expression &&
         ExpressionInfosEquivalent(*renderer->value_expression,
                                   CreateRouteNameExpression(solver, fields.FieldOf(kind)));
}

DetectedSymbology DetectByBreak(SolverKind solver, const SublayerRenderers& renderers) {
  const ClassKind breaks = GetSolverKindTraits(solver).break_class;
  const UniqueValueRenderer* renderer = FindClassifiedRenderer(breaks, renderers);
  if (!renderer || !HasSingleValueField(*renderer, kBreakValueField)) return {};
  return {SymbologyMode::kByBreak, breaks};
}

DetectedSymbology DetectByRoute(SolverKind solver, const SublayerRenderers& renderers) {
  const ClassKind routes = GetRouteFields(solver).routes_class;
  if (!IsColoredByRoute(solver, routes, renderers)) return {};
  ClassKindSet related = GetRouteRelatedClassKinds(solver);
  // The routes class alone decides the mode. A related class whose renderer was changed is only
  // dropped from the set, and the layer still counts as coloured by route.
  std::erase_if(related, [&](ClassKind kind) { return !IsColoredByRoute(solver, kind, renderers); });
  return {SymbologyMode::kByRoute, routes, std::move(related)};
}

// A default symbol goes before the symbols of classes; without one, the first class of the first
// group stands for the renderer. The result points into the renderer, and is null when there is no
// symbol to show.
const carto::Symbol* LeadingSymbol(const carto::Renderer& renderer) {
  if (const auto* simple = std::get_if<carto::SimpleRenderer>(&renderer)) return &simple->symbol;
  const auto* classified = std::get_if<UniqueValueRenderer>(&renderer);
  if (!classified) return nullptr;
  if (classified->default_symbol) return &classified->default_symbol;
  if (classified->groups.empty() || classified->groups.front().classes.empty()) return nullptr;
  return &classified->groups.front().classes.front().symbol;
}

}  // namespace

// For routes this joins the routes class to its related classes, whereas DetectedSymbology keeps
// the two apart. A mode that the solver kind does not support gives an empty set.
ClassKindSet GetModeDrivingClassKinds(SolverKind solver, SymbologyMode mode) {
  const ClassKind breaks = GetSolverKindTraits(solver).break_class;
  if (mode == SymbologyMode::kByBreak && breaks != ClassKind::kNone) return {breaks};
  if (mode != SymbologyMode::kByRoute || !GetRouteColoringSolverKinds().contains(solver)) return {};
  ClassKindSet kinds = GetRouteRelatedClassKinds(solver);
  kinds.insert(GetRouteFields(solver).routes_class);
  return kinds;
}

DetectedSymbology DetectSymbologyMode(SolverKind solver, const SublayerRenderers& renderers) {
  switch (GetSolverKindTraits(solver).symbology.mode) {
    case SymbologyMode::kByBreak:
      return DetectByBreak(solver, renderers);
    case SymbologyMode::kByRoute:
      return DetectByRoute(solver, renderers);
    default:
      return {};
  }
}

ColorScheme GetLayerColorScheme(SolverKind solver, const SublayerRenderers& renderers) {
  const DetectedSymbology detected = DetectSymbologyMode(solver, renderers);
  ColorScheme scheme{detected.mode};
  if (detected.mode == SymbologyMode::kByRoute) {
    // The pointer cannot be null here, since DetectByRoute reports kByRoute only after finding
    // this same renderer.
    scheme.ramp = RouteColorRamp(FindClassifiedRenderer(detected.driving, renderers)->color_ramp);
  } else if (const ClassKindList kinds = GetDefaultClassOrder(solver); !kinds.empty()) {
    // If the first class has no renderer, the colour stays unset; later classes are not tried.
    if (const carto::Renderer* primary = FindClassRenderer(kinds.front(), renderers)) {
      scheme.color = GetRendererColor(*primary);
    }
  }
  return scheme;
}

const carto::Renderer* FindClassRenderer(ClassKind kind, const SublayerRenderers& renderers) {
  const auto found = renderers.find(kind);
  return found == renderers.end() || !HasRenderer(found->second) ? nullptr : &found->second;
}

const UniqueValueRenderer* FindClassifiedRenderer(ClassKind kind, const SublayerRenderers& renderers) {
  // get_if accepts a null pointer and returns null for it, so a missing class needs no test of its
  // own.
  const auto* renderer = std::get_if<UniqueValueRenderer>(FindClassRenderer(kind, renderers));
  return renderer && renderer->default_symbol ? renderer : nullptr;
}

carto::Color GetRendererColor(const carto::Renderer& renderer) {
  const carto::Symbol* symbol = LeadingSymbol(renderer);
  return MakeOpaqueColor(symbol ? GetSymbolColor(*symbol) : std::nullopt).value_or(kFirstPaletteColor);
}

}  // namespace kovu
