/*
 * Chooses the renderer of each sublayer and later refills its classes from the rows.
 * CreateClassRenderer gives the classes that drive the mode a renderer with a field or expression
 * but no classes, and gives the others a renderer by type or a single symbol.
 * UpdateUniqueValueClasses then works from the renderers alone: it detects the mode they show,
 * finds the driving table, and goes on to the breaks or to the routes. An empty result means that
 * there is nothing to replace.
 */
#include "travexor/layer/symbology/symbolizer_factory.h"

#include "platform/store/table.h"
#include "travexor/layer/symbology/break_classes.h"
#include "travexor/layer/symbology/class_symbols.h"
#include "travexor/layer/symbology/color_ramps.h"
#include "travexor/layer/symbology/route_renderers.h"
#include "travexor/layer/symbology/type_renderers.h"

namespace kovu {
namespace {

using carto::UniqueValueRenderer;

UniqueValueRenderer ByBreakRenderer(SolverKind solver, ClassKind kind, const ColorScheme& scheme) {
  return {.value_fields = {std::wstring(kBreakValueField)},
          .color_ramp = CreateShadeColorRamp(scheme.color),
          .default_symbol = CreateClassSymbolReference(solver, kind, scheme.mode, scheme.color)};
}

UniqueValueRenderer ByRouteRenderer(SolverKind solver, ClassKind kind, const ColorScheme& scheme) {
  UniqueValueRenderer renderer{
      .color_ramp = RouteColorRamp(scheme.ramp),
      .default_symbol = CreateClassSymbolReference(solver, kind, scheme.mode, kFirstPaletteColor)};
  // Routes identified by text are matched through an expression, other routes through the plain
  // field. UpdateRoutes makes the same distinction and builds classes only for text.
  if (const RouteFields fields = GetRouteFields(solver); fields.type == FieldType::kString) {
    renderer.value_expression = CreateRouteNameExpression(solver, fields.FieldOf(kind));
  } else {
    renderer.value_fields = {std::wstring(fields.FieldOf(kind))};
  }
  return renderer;
}

SublayerRenderers UpdateBreaks(ClassKind kind, Table& table, const UniqueValueRenderer& current) {
  UniqueValueRenderer renderer = current;
  // The comparison with the current renderer keeps an update that changes nothing from being
  // reported as a new renderer.
  if (!UpdateBreakValueClasses(kind, renderer, ReadBreakValues(table, kBreakValueField)) || renderer == current) {
    return {};
  }
  return {{kind, std::move(renderer)}};
}

SublayerRenderers UpdateRoutes(SolverKind solver, IRZContext& context, const DetectedSymbology& shown,
                               const SublayerRenderers& renderers) {
  // A route layer has no routes until it is solved, but its stops name them.
  const ClassKind naming = GetSolverKindTraits(solver).route_naming_class;
  // The names are read from the naming class where the solver kind has one, else from the driving
  // class. The colours further down are still worked out from the renderer of the driving class.
  const ClassKind source = naming != ClassKind::kNone ? naming : shown.driving;
  const Ref<Table> table = GetContextClassTable(&context, GetClassKindName(source));
  const RouteFields fields = GetRouteFields(solver);
  if (!table || fields.type != FieldType::kString) return {};

  const RouteNameGroups routes = CollectRouteNameGroups(solver, *table, fields.FieldOf(source));
  const auto colors = AssignRouteColors(solver, routes, *FindClassifiedRenderer(shown.driving, renderers));
  return RebuildRouteRenderers(solver, routes, colors, shown.related, renderers, context);
}

}  // namespace

RZSymbolizerFactory::DefaultSymbology RZSymbolizerFactory::GetDefaultSymbology(SolverKind solver) {
  const auto [mode, is_on] = GetSolverKindTraits(solver).symbology;
  return {{mode, ToColor(LayerColorCycle::Shared().Current()), CreateQualitativeColorRamp()}, is_on};
}

carto::Renderer RZSymbolizerFactory::CreateClassRenderer(SolverKind solver, ClassKind kind, const ColorScheme& scheme) {
  if (GetClassKindGeometryType(kind) == GeometryType::kNull) return {};
  // This test comes first, so a class that drives the mode follows the mode even if it could also
  // be drawn by type.
  if (GetModeDrivingClassKinds(solver, scheme.mode).contains(kind)) {
    return (scheme.mode == SymbologyMode::kByBreak ? ByBreakRenderer : ByRouteRenderer)(solver, kind, scheme);
  }
  UniqueValueRenderer by_type;
  if (IsBarrierKind(kind)) {
    // A solver kind may have kNone for its typed facilities. Without the first test, a kind of
    // kNone would then match it and be drawn as facilities.
    SetBarrierTypeRenderer(by_type, kind);
  } else if (kind != ClassKind::kNone && kind == GetSolverKindTraits(solver).typed_facilities) {
    SetFacilityTypeRenderer(by_type, scheme.color.value_or(kFirstPaletteColor));
  } else {
    return carto::SimpleRenderer{CreateClassSymbolReference(solver, kind, scheme.mode, scheme.color)};
  }
  return by_type;
}

SublayerRenderers RZSymbolizerFactory::UpdateUniqueValueClasses(SolverKind solver, IRZContext* context,
                                                                const SublayerRenderers& renderers) {
  const DetectedSymbology shown = DetectSymbologyMode(solver, renderers);
  if (shown.mode == SymbologyMode::kNone) return {};
  // The driving class needs a table even when the route names come from another class. The check
  // also covers the context, which is dereferenced only once a table has come out of it.
  const Ref<Table> table = GetContextClassTable(context, GetClassKindName(shown.driving));
  if (!table) return {};
  if (shown.mode == SymbologyMode::kByRoute) return UpdateRoutes(solver, *context, shown, renderers);
  return UpdateBreaks(shown.driving, *table, *FindClassifiedRenderer(shown.driving, renderers));
}

}  // namespace kovu
