/*
 * Gives the cartography tests shared colours, a small feature class and builders of simple
 * symbols, so that an expected symbol can be written in a line.
 */
#pragma once

#include "platform/cartography/feature_layer.h"
#include "platform/store/catalog.h"

namespace kovu::carto {

inline constexpr Color kRed{227, 26, 28};
inline constexpr Color kBlue{31, 120, 180};

/// A feature class with the fields Name and Sequence.
inline Ref<Table> CreateFeatures(Workspace& workspace, std::wstring name, GeometryType type,
                                 Ref<SpatialReference> reference = SpatialReference::Wgs84()) {
  Field shape{L"Shape", FieldType::kGeometry};
  shape.geometry = {type, std::move(reference)};
  return workspace.CreateTable(
      {std::move(name), {shape, {L"Name", FieldType::kString}, {L"Sequence", FieldType::kInteger}}});
}

// The size is a diameter, so the circle gets half of it as its radius. The outline is black and 1
// wide whatever the fill.
inline SymbolLayer Dot(const Color& fill, double size, bool locked = false) {
  const Symbol disc = CreateGenericPolygonSymbol(fill, kBlack, 1);
  return {CreateSingleGraphicMarker(MakeCircle({0, 0}, size / 2), disc, size), locked};
}

inline Symbol Line(const Color& color, double width) { return {SymbolKind::kLine, {{SolidStroke{color, width}}}}; }

}  // namespace kovu::carto
