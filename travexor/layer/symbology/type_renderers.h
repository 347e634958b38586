#pragma once

// The renderers with one class for each type of barrier or of facility.

#include "platform/cartography/renderer.h"
#include "travexor/layer/class_kinds.h"

namespace kovu {

/// For one of the three barrier classes.
void SetBarrierTypeRenderer(carto::UniqueValueRenderer& renderer, ClassKind kind);
void SetFacilityTypeRenderer(carto::UniqueValueRenderer& renderer, const carto::Color& color);

}  // namespace kovu
