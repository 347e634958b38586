#include "travexor/gptools/framework/tool_table.h"

#include "platform/com/class_registry.h"
#include "travexor/gptools/framework/toolbox_messages.h"
#include "travexor/interfaces/class_ids.h"

namespace kovu {
namespace {

constexpr gp::GPName kToolTable[] = {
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
    {L"IncreaseMaximumEdges", Message::IncreaseMaximumEdgesTitle, Message::IncreaseMaximumEdgesSummary,
     Message::TurnFeatureClassToolset, CLSID_GPRZIncreaseMaximumEdges, 13030001},
    {L"CreateTurnFeatureClass", Message::CreateTurnFeatureClassTitle, Message::CreateTurnFeatureClassSummary,
     Message::TurnFeatureClassToolset, CLSID_GPRZCreateTurnFeatureClass, 13030002},
    {L"PopulateAlternateIDFields", Message::PopulateAlternateIDFieldsTitle, Message::PopulateAlternateIDFieldsSummary,
     Message::TurnFeatureClassToolset, CLSID_GPRZPopulateAlternateIDFields, 13030003},
    {L"TurnTableToTurnFeatureClass", Message::TurnTableToTurnFeatureClassTitle,
     Message::TurnTableToTurnFeatureClassSummary, Message::TurnFeatureClassToolset,
     CLSID_GPRZTurnTableToTurnFeatureClass, 13030004},
    {L"UpdateByAlternateIDFields", Message::UpdateByAlternateIDFieldsTitle, Message::UpdateByAlternateIDFieldsSummary,
     Message::TurnFeatureClassToolset, CLSID_GPRZUpdateByAlternateIDFields, 13030005},
    {L"UpdateByGeometry", Message::UpdateByGeometryTitle, Message::UpdateByGeometrySummary,
     Message::TurnFeatureClassToolset, CLSID_GPRZUpdateByGeometry, 13030006},
    {L"BuildNetwork", Message::BuildNetworkTitle, Message::BuildNetworkSummary, Message::NetworkDatasetToolset,
     CLSID_GPRZBuildNetwork, 13020001},
    {L"UpdateAnalysisLayerAttributeParameter", Message::UpdateAnalysisLayerAttributeParameterTitle,
     Message::UpdateAnalysisLayerAttributeParameterSummary, Message::AnalysisToolset,
     CLSID_GPRZUpdateAnalysisLayerAttributeParameter, 13010020},
    {L"MakeVehicleRoutingProblemLayer", Message::MakeVehicleRoutingProblemLayerTitle,
     Message::MakeVehicleRoutingProblemLayerSummary, Message::AnalysisToolset,
     CLSID_GPRZCreateVehicleRoutingProblemLayer, 13010011},
    {L"MakeLocationAllocationLayer", Message::MakeLocationAllocationLayerTitle,
     Message::MakeLocationAllocationLayerSummary, Message::AnalysisToolset, CLSID_GPRZCreateLocationAllocationLayer,
     13010012},
    {L"DissolveNetwork", Message::DissolveNetworkTitle, Message::DissolveNetworkSummary, Message::NetworkDatasetToolset,
     Guid("{C0ED9330-E42B-4B09-BC48-1F483635468B}"), 13020002},
    {L"UpgradeNetwork", Message::UpgradeNetworkTitle, Message::UpgradeNetworkSummary, Message::NetworkDatasetToolset,
     CLSID_GPRZUpgradeNetwork, 13020003},
    {L"SolveVehicleRoutingProblem", Message::SolveVehicleRoutingProblemTitle,
     Message::SolveVehicleRoutingProblemSummary, Message::ServerToolset, CLSID_GPRZVehicleRoutingProblem, 13040001},
    {L"UpdateTrafficData", Message::UpdateTrafficDataTitle, Message::UpdateTrafficDataSummary, Message::ServerToolset,
     CLSID_GPRZUpdateTrafficData, 13040003},
    {L"UpdateTrafficIncidents", Message::UpdateTrafficIncidentsTitle, Message::UpdateTrafficIncidentsSummary,
     Message::ServerToolset, CLSID_GPRZUpdateTrafficIncidents, 13040004},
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
    {L"CreateNetworkDatasetFromTemplate", Message::CreateNetworkDatasetFromTemplateTitle,
     Message::CreateNetworkDatasetFromTemplateSummary, Message::NetworkDatasetToolset,
     CLSID_GPRZCreateNetworkDatasetFromTemplate, 13010015},
    {L"CreateTemplateFromNetworkDataset", Message::CreateTemplateFromNetworkDatasetTitle,
     Message::CreateTemplateFromNetworkDatasetSummary, Message::NetworkDatasetToolset,
     CLSID_GPRZCreateTemplateFromNetworkDataset, 13010016},
    {L"MakeNetworkDatasetLayer", Message::MakeNetworkDatasetLayerTitle, Message::MakeNetworkDatasetLayerSummary,
     Message::NetworkDatasetToolset, CLSID_GPRZMakeNetworkDatasetLayer, 13010022},
    {L"CreateNetworkDataset", Message::CreateNetworkDatasetTitle, Message::CreateNetworkDatasetSummary,
     Message::NetworkDatasetToolset, CLSID_GPRZCreateNetworkDataset, 13010023},
    {L"MakeVehicleRoutingProblemAnalysisLayer", Message::MakeVehicleRoutingProblemAnalysisLayerTitle,
     Message::MakeVehicleRoutingProblemAnalysisLayerSummary, Message::AnalysisToolset,
     CLSID_GPRZMakeVehicleRoutingProblemAnalysisLayer, 13010024},
    // The module exports these as functions too.
    {L"DeleteNetworkAnalysisLayer", L"Delete Network Analysis Layer",
     L"Delete network analysis layers together with their data.", Message::AnalysisToolset,
     CLSID_GPRZDeleteNetworkAnalysisLayerFunction},
};

}  // namespace

std::vector<gp::GPName> ToolTable() {
  std::vector<gp::GPName> rows;
  std::ranges::copy_if(kToolTable, std::back_inserter(rows),
                       [](const gp::GPName& row) { return FindClass(row.class_id) != nullptr; });
  return rows;
}

}  // namespace kovu
