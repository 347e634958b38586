#pragma once

// The classes of service-area polygons: one for each break value, from the largest down.

#include <string_view>
#include <vector>

#include "platform/cartography/renderer.h"
#include "travexor/layer/class_kinds.h"

namespace kovu {

inline constexpr std::wstring_view kBreakValueField = L"ToBreak";

/// The distinct values above -1, ascending; none when there is no such field.
std::vector<double> ReadBreakValues(Table& table, std::wstring_view field);

/// Replaces the renderer's classes, colouring them from its ramp. False, with nothing changed, when it has no ramp or
/// no default symbol.
bool UpdateBreakValueClasses(ClassKind kind, carto::UniqueValueRenderer& renderer, std::vector<double> breaks);

}  // namespace kovu
