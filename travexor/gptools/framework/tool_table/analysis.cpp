/*
 * Holds the analysis toolset's rows as a constant table and hands it out as a span, with no copy
 * and no work at run time. ToolTable reads that span first of the four, so these rows lead the
 * joined list, less those whose class is not found. The order of the rows is kept on the way, and
 * FindNameRow stops at the first name that matches. A second row with the same name in other
 * letter case would therefore never be found by name.
 */
#include "travexor/gptools/framework/tool_table/toolsets.h"

#include "travexor/gptools/framework/toolbox_messages.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {
namespace {

// The class cannot be worked out from the tool's name: MakeRouteLayer is created by
// CLSID_GPRZCreatePathLayer, and MakeODCostMatrixLayer by CLSID_GPRZCreateDistanceMatrixLayer. The
// numbers do not follow the order of the rows, and they are not all here: 13010015, 13010016,
// 13010022 and 13010023 belong to rows of the network dataset toolset, so look in both tables
// before giving out a new one. The last row has no number and writes its title and summary in
// place, as toolbox_messages.h has no constants for them.
constexpr gp::GPName kTools[] = {
    {L"MakeRouteLayer", Message::MakeRouteLayerTitle, Message::MakeRouteLayerSummary, Message::AnalysisToolset,
     CLSID_GPRZCreatePathLayer, 13010004},
    {L"AddLocations", Message::AddLocationsTitle, Message::AddLocationsSummary, Message::AnalysisToolset,
     CLSID_GPRZAddLocations, 13010001},
    {L"Solve", Message::SolveTitle, Message::SolveSummary, Message::AnalysisToolset, CLSID_GPRZSolve, 13010009},
    {L"Directions", Message::DirectionsTitle, Message::DirectionsSummary, Message::AnalysisToolset,
     CLSID_GPRZDirections, 13010008},
    {L"MakeClosestFacilityLayer", Message::MakeClosestFacilityLayerTitle, Message::MakeClosestFacilityLayerSummary,
     Message::AnalysisToolset, CLSID_GPRZCreateClosestFacLayer, 13010003},
    {L"MakeServiceAreaLayer", Message::MakeServiceAreaLayerTitle, Message::MakeServiceAreaLayerSummary,
     Message::AnalysisToolset, CLSID_GPRZCreateServiceAreaLayer, 13010005},
    {L"MakeODCostMatrixLayer", Message::MakeODCostMatrixLayerTitle, Message::MakeODCostMatrixLayerSummary,
     Message::AnalysisToolset, CLSID_GPRZCreateDistanceMatrixLayer, 13010006},
    {L"CalculateLocations", Message::CalculateLocationsTitle, Message::CalculateLocationsSummary,
     Message::AnalysisToolset, CLSID_GPRZCalculateLocationFields, 13010002},
    {L"AddFieldToAnalysisLayer", Message::AddFieldToAnalysisLayerTitle, Message::AddFieldToAnalysisLayerSummary,
     Message::AnalysisToolset, CLSID_GPRZAddFieldToAnalysisLayer, 13010010},
    {L"UpdateAnalysisLayerAttributeParameter", Message::UpdateAnalysisLayerAttributeParameterTitle,
     Message::UpdateAnalysisLayerAttributeParameterSummary, Message::AnalysisToolset,
     CLSID_GPRZUpdateAnalysisLayerAttributeParameter, 13010020},
    {L"MakeVehicleRoutingProblemLayer", Message::MakeVehicleRoutingProblemLayerTitle,
     Message::MakeVehicleRoutingProblemLayerSummary, Message::AnalysisToolset,
     CLSID_GPRZCreateVehicleRoutingProblemLayer, 13010011},
    {L"MakeLocationAllocationLayer", Message::MakeLocationAllocationLayerTitle,
     Message::MakeLocationAllocationLayerSummary, Message::AnalysisToolset, CLSID_GPRZCreateLocationAllocationLayer,
     13010012},
    {L"CopyTraversedSourceFeatures", Message::CopyTraversedSourceFeaturesTitle,
     Message::CopyTraversedSourceFeaturesSummary, Message::AnalysisToolset, CLSID_GPRZCopyTraversedSourceFeatures,
     13010013},
    {L"MakeRouteAnalysisLayer", Message::MakeRouteAnalysisLayerTitle, Message::MakeRouteAnalysisLayerSummary,
     Message::AnalysisToolset, CLSID_GPRZMakeRouteAnalysisLayer, 13010014},
    {L"MakeServiceAreaAnalysisLayer", Message::MakeServiceAreaAnalysisLayerTitle,
     Message::MakeServiceAreaAnalysisLayerSummary, Message::AnalysisToolset, CLSID_GPRZMakeServiceAreaAnalysisLayer,
     13010017},
    {L"MakeClosestFacilityAnalysisLayer", Message::MakeClosestFacilityAnalysisLayerTitle,
     Message::MakeClosestFacilityAnalysisLayerSummary, Message::AnalysisToolset,
     CLSID_GPRZMakeClosestFacilityAnalysisLayer, 13010018},
    {L"MakeODCostMatrixAnalysisLayer", Message::MakeODCostMatrixAnalysisLayerTitle,
     Message::MakeODCostMatrixAnalysisLayerSummary, Message::AnalysisToolset, CLSID_GPRZMakeODCostMatrixAnalysisLayer,
     13010019},
    {L"MakeLocationAllocationAnalysisLayer", Message::MakeLocationAllocationAnalysisLayerTitle,
     Message::MakeLocationAllocationAnalysisLayerSummary, Message::AnalysisToolset,
     CLSID_GPRZMakeLocationAllocationAnalysisLayer, 13010021},
    {L"MakeVehicleRoutingProblemAnalysisLayer", Message::MakeVehicleRoutingProblemAnalysisLayerTitle,
     Message::MakeVehicleRoutingProblemAnalysisLayerSummary, Message::AnalysisToolset,
     CLSID_GPRZMakeVehicleRoutingProblemAnalysisLayer, 13010024},
    {L"MakeLastMileDeliveryAnalysisLayer", Message::MakeLastMileDeliveryAnalysisLayerTitle,
     Message::MakeLastMileDeliveryAnalysisLayerSummary, Message::AnalysisToolset,
     CLSID_GPRZMakeLastMileDeliveryAnalysisLayer, 13010025},
    // The module exports these as functions too.
    {L"DeleteNetworkAnalysisLayer", L"Delete Network Analysis Layer",
     L"Delete network analysis layers together with their data.", Message::AnalysisToolset,
     CLSID_GPRZDeleteNetworkAnalysisLayerFunction},
};

}  // namespace

// The span points into the static array, so it stays good for as long as the module is loaded, and
// callers may keep it. The internal linkage of kTools lets each toolset's source use that same
// name without a clash.
std::span<const gp::GPName> AnalysisTools() { return kTools; }

}  // namespace kovu
