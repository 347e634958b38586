/*
 * Builds the symbols of barriers and facilities from stacked layers, listed from the top down.
 * CreateBarrierTypeSymbol goes by geometry first and then by type, and polygon barriers reuse the
 * line symbols as their outline. CreateFacilityTypeSymbol maps three of its types to a disc with a
 * centre and the chosen one to a star in a ring.
 */
#include "travexor/layer/symbology/type_symbols.h"

#include "travexor/layer/symbology/class_symbols.h"
#include "travexor/layer/symbology/markers.h"
#include "travexor/layer/symbology/palette.h"

namespace kovu {
namespace {

using carto::Color;
using carto::Symbol;
using carto::SymbolKind;

constexpr Color kBarrierFill = kBarrierRed.WithAlpha(20);

// Puts the layers of `top` before those of `bottom` and sets the kind of the result. The kind has
// to be passed in because a line symbol can end up as the outline of a polygon.
Symbol Stacked(SymbolKind kind, Symbol top, const Symbol& bottom) {
  top.kind = kind;
  top.layers.insert(top.layers.end(), bottom.layers.begin(), bottom.layers.end());
  return top;
}

Symbol DiscWithCentre(const Color& disc, const Color& centre) {
  // The dot is smaller than the disc and listed first; in the other order the disc would cover it.
  const MarkerStyle dot{.fill = centre, .size = 6, .outline = std::nullopt, .outline_width = 0, .color_locked = true};
  return {SymbolKind::kPoint,
          {CreateShapeMarker(MakeCircleGeometry, dot), CreateShapeMarker(MakeCircleGeometry, {.fill = disc})}};
}

Symbol CreateRestrictionPointBarrierSymbol() {
  return {SymbolKind::kPoint, {CreateShapeMarker(MakeSquareGeometry, {.fill = kBarrierRed})}};
}

Symbol CreateAddedCostPointBarrierSymbol() { return DiscWithCentre(kBarrierRed, carto::kWhite); }

Symbol CreateRestrictionLineBarrierSymbol() {
  return CreateClassSymbol(SolverKind::kNone, ClassKind::kPolylineBarriers, kBarrierRed);
}

Symbol CreateScaledCostLineBarrierSymbol() {
  // White dashes over the solid red line make it alternate between white and red every 5 units.
  // Butt caps keep the lengths equal: round caps would add half the width, 1.125, to each end of a
  // dash and shrink the red gaps from 5 to 2.75.
  const carto::SolidStroke dashes{
      .color = carto::kWhite, .width = 2.25, .cap = carto::LineCap::kButt, .dashes = {5, 5}};
  return Stacked(SymbolKind::kLine, {.layers = {{dashes, true}}}, CreateRestrictionLineBarrierSymbol());
}

Symbol CreatePointBarrierSymbol(BarrierType type) {
  if (type == BarrierType::kRestriction) return CreateRestrictionPointBarrierSymbol();
  if (type == BarrierType::kAddedCost) return CreateAddedCostPointBarrierSymbol();
  throw HrException(E_UNEXPECTED, L"Invalid barrier type for point barrier symbol.");
}

// Serves lines and polygon outlines alike, so the caller supplies the text for a type that neither
// can have, such as an added cost.
Symbol CreateBarrierLine(BarrierType type, std::wstring_view complaint) {
  if (type == BarrierType::kRestriction) return CreateRestrictionLineBarrierSymbol();
  if (type == BarrierType::kScaledCost) return CreateScaledCostLineBarrierSymbol();
  throw HrException(E_UNEXPECTED, complaint);
}

// From the top down, a scaled cost polygon has the white dashes, the red line and then the
// translucent fill.
Symbol CreatePolygonBarrierSymbol(BarrierType type) {
  return Stacked(SymbolKind::kPolygon, CreateBarrierLine(type, L"Invalid barrier type for polygon barrier symbol."),
                 CreateGenericPolygonSymbol(kBarrierFill));
}

Symbol CreateChosenFacilitySymbol(const Color& color) {
  const MarkerStyle star{.fill = color, .size = 9, .outline = std::nullopt, .outline_width = 0};
  const MarkerStyle ring{.fill = carto::kWhite, .outline = color, .color_locked = true};
  return {SymbolKind::kPoint, {CreateShapeMarker(MakeStarGeometry, star), CreateShapeMarker(MakeCircleGeometry, ring)}};
}

}  // namespace

Symbol CreateBarrierTypeSymbol(GeometryType geometry, BarrierType type) {
  switch (geometry) {
    case GeometryType::kPoint:
      return CreatePointBarrierSymbol(type);
    case GeometryType::kPolyline:
      return CreateBarrierLine(type, L"Invalid barrier type for line barrier symbol.");
    case GeometryType::kPolygon:
      return CreatePolygonBarrierSymbol(type);
    // The type is not looked at here, so even an invalid one gives an empty symbol and no
    // exception.
    default:
      return {};
  }
}

Symbol CreateFacilitySymbol(const Color& color, bool required) {
  return DiscWithCentre(color, required ? carto::kBlack : carto::kWhite);
}

Symbol CreateFacilityTypeSymbol(FacilityType type, const Color& color) {
  switch (type) {
    case FacilityType::kCandidate:
      return CreateFacilitySymbol(color, false);
    case FacilityType::kRequired:
      return CreateFacilitySymbol(color, true);
    case FacilityType::kCompetitor:
      // A competitor ignores the colour of the layer: it is gray, with the black centre of a
      // required facility.
      return CreateFacilitySymbol(kNeutralGray, true);
    case FacilityType::kChosen:
      return CreateChosenFacilitySymbol(color);
  }
  // Reached only by a number that is none of the four types, for instance one cast from a stored
  // value.
  throw HrException(E_UNEXPECTED, L"Invalid facility type for facility point symbol.");
}

}  // namespace kovu
