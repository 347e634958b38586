#pragma once

#include <string_view>

#include "platform/geoprocessing/parameter.h"

// The parameters of the tools that complete a common table with domains of their own.
namespace kovu {

gp::Parameters UpdateTrafficIncidentsParameters();
gp::Parameters UpdateTrafficDataParameters();
gp::Parameters CopyTraversedSourceFeaturesParameters();

/// The names of the parameters of CopyTraversedSourceFeatures, in their order.
namespace copy_traversed {
inline constexpr std::wstring_view kLayer = L"input_network_analysis_layer";
inline constexpr std::wstring_view kLocation = L"output_location";
inline constexpr std::wstring_view kEdgeName = L"edge_feature_class_name";
inline constexpr std::wstring_view kJunctionName = L"junction_feature_class_name";
inline constexpr std::wstring_view kTurnName = L"turn_table_name";
inline constexpr std::wstring_view kEdges = L"edge_features";
inline constexpr std::wstring_view kJunctions = L"junction_features";
inline constexpr std::wstring_view kTurns = L"turn_table";
inline constexpr std::wstring_view kOutputLayer = L"modified_input_network_analysis_layer";
}  // namespace copy_traversed

}  // namespace kovu
