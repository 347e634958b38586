#pragma once

// The analysis layer that an editing tool takes and hands on, and its sublayers.

#include "platform/geoprocessing/tool.h"
#include "travexor/gptools/framework/layer_results.h"
#include "travexor/gptools/framework/layer_value.h"
#include "travexor/layer/analysis_map_layer.h"

namespace kovu {

/// The names of the parameters that these make, by which a tool reaches them.
inline constexpr std::wstring_view kEditedLayerName = L"in_network_analysis_layer";
inline constexpr std::wstring_view kModifiedLayerName = L"output_layer";
inline constexpr std::wstring_view kSubLayerName = L"sub_layer";

gp::Parameter MakeEditedLayerParameter();
gp::Parameter MakeModifiedLayerParameter();
gp::Parameter MakeSubLayerParameter();

/// The layer that a parameter names. Null, with an error on the parameter, when it names none.
Ref<AnalysisMapLayer> ValidateLayerParameter(gp::Parameters& parameters, size_t index, gp::Environment& environment);

/// False, with an error on the parameter, for the network of a routing service.
bool CheckNetworkIsLocal(const NetworkDescription& network, gp::Parameter& parameter);

/// Whether the user's value is seen for the first time, so that what depends on it is to be reset.
inline bool TakeChanged(gp::Parameter& parameter, bool update_values) {
  return parameter.TakeAltered() && !parameter.validated && update_values;
}

/// The member of a layer value that the parameter names; throws E_UNEXPECTED when there is none.
GPRZLayer::Member FindSublayerClass(const GPRZLayer& layer, std::wstring_view sublayer_name);

/// Offers the layer's sublayers, or only those of input classes, and takes the first when none is given. False, with an
/// error on the parameter, unless it names one of them afterwards.
bool ValidateSubLayerParameter(gp::Parameter& sub_layer, const GPRZLayer& layer, bool inputs_only);

/// The table of the class in the layer's context. Throws E_UNEXPECTED when there is none.
Ref<Table> RequireClassTable(AnalysisMapLayer& layer, std::wstring_view class_name);

/// Outdates the result of the layer, and the one that is kept for it.
void MarkLayerChanged(AnalysisMapLayer& layer);

}  // namespace kovu
