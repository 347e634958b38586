#pragma once

// Barriers and location-allocation facilities are drawn by their type. A type that a shape cannot have throws
// E_UNEXPECTED.

#include "platform/cartography/symbol.h"
#include "travexor/interfaces/enums.h"

namespace kovu {

/// No symbol for a geometry that no barrier has.
carto::Symbol CreateBarrierTypeSymbol(GeometryType geometry, BarrierType type);

/// A disc in the colour with a centre that is black if the facility is required, else white.
carto::Symbol CreateFacilitySymbol(const carto::Color& color, bool required);
carto::Symbol CreateFacilityTypeSymbol(FacilityType type, const carto::Color& color);

}  // namespace kovu
