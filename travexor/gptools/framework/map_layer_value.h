#pragma once

#include "platform/cartography/composite_layer.h"
#include "platform/geoprocessing/data_values.h"

// From the analysis layer of a map to the value by which tools know it.
namespace kovu {

/// Gives a GPRZLayer that has its name a child or a table view, and a class definition, for each member of the layer
/// that is an analysis class.
void FillGPLayerFromMapLayer(carto::CompositeLayer& layer, gp::CompositeLayerValue& value);

/// A new GPRZLayer with the layer's classes, network and settings; null for a layer of another kind. Its locators are
/// copies, so that validation does not change the layer.
Ref<gp::CompositeLayerValue> MakeAnalysisLayerValue(carto::Layer& layer);

}  // namespace kovu
