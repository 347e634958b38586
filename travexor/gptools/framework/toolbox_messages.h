/*
 * Gives each text a number and a constant name through one macro, so that other code refers to the
 * text by name. The tool tables put these constants in their rows as a tool's title, its summary
 * and the toolset that it is filed under. As those tables are constexpr, the constants must stay
 * usable in constant expressions. No rule ties the number of a summary to that of its title, so go
 * by the constant's name and do not count on from a neighbour.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The titles and summaries of the tools, their toolsets and the data types.
namespace kovu::Message {

// A data type has three texts: title, summary and category. This one has them in a row at 14 to
// 16, but the layer type has 4663, 4683 and 4684, and the hierarchy settings type 4665, 4688 and
// 4689.
TRAVEXOR_MESSAGE(14, FieldMapTypeTitle, L"Travexor Class FieldMap");
TRAVEXOR_MESSAGE(15, FieldMapTypeSummary, L"Travexor Class Field Map");
// This category reads differently from the "Travexor Data Type" of the other two types, which have
// a constant each for that same text. A change of wording there has to be made twice.
TRAVEXOR_MESSAGE(16, FieldMapTypeCategory, L"Data Type");
// The summary of this tool is far off, at 4718.
TRAVEXOR_MESSAGE(4126, CalculateLocationsTitle, L"Calculate Locations");
TRAVEXOR_MESSAGE(4663, LayerTypeTitle, L"Travexor Layer");
TRAVEXOR_MESSAGE(4664, AddLocationsTitle, L"Add Locations");
TRAVEXOR_MESSAGE(4665, HierarchySettingsTypeTitle, L"Travexor Hierarchy Settings");
TRAVEXOR_MESSAGE(4666, SolveTitle, L"Solve");
TRAVEXOR_MESSAGE(4679, MakeRouteLayerTitle, L"Make Route Layer");
TRAVEXOR_MESSAGE(4680, MakeRouteLayerSummary, L"Make a network analysis layer that is designed to find best routes.");
TRAVEXOR_MESSAGE(4681, ToolboxName, L"Travexor Tools");
TRAVEXOR_MESSAGE(4683, LayerTypeSummary, L"Travexor Layer");
TRAVEXOR_MESSAGE(4684, LayerTypeCategory, L"Travexor Data Type");
TRAVEXOR_MESSAGE(4686, AddLocationsSummary, L"Load network analysis objects into a network analysis layer.");
TRAVEXOR_MESSAGE(4688, HierarchySettingsTypeSummary, L"Travexor Hierarchy Settings");
TRAVEXOR_MESSAGE(4689, HierarchySettingsTypeCategory, L"Travexor Data Type");
TRAVEXOR_MESSAGE(4691, SolveSummary, L"Solve the network analysis problem described in the network analysis layer.");
TRAVEXOR_MESSAGE(4692, DirectionsTitle, L"Directions");
// This summary also tells the user a rule: what one run sets for the report stays with the layer
// until it is named again. Keep the text in step with the tool if that changes.
TRAVEXOR_MESSAGE(4693, DirectionsSummary,
                 L"Generate text directions for a route. The report units, time attribute, language and style of a run "
                 L"stay with the layer, for its later runs and solves; name them again to change them.");
TRAVEXOR_MESSAGE(4694, MakeClosestFacilityLayerTitle, L"Make Closest Facility Layer");
TRAVEXOR_MESSAGE(
    4695, MakeClosestFacilityLayerSummary,
    L"Make a network analysis layer that is designed to find the closest facilities to one or more incidents.");
TRAVEXOR_MESSAGE(4696, MakeServiceAreaLayerTitle, L"Make Service Area Layer");
TRAVEXOR_MESSAGE(4697, MakeServiceAreaLayerSummary,
                 L"Make a network analysis layer that is designed to calculate service areas.");
// The 21 analysis rows all name this one constant, so a change of the text here changes the
// toolset of all of them together. A row that spelled out its own text would not follow.
TRAVEXOR_MESSAGE(4698, AnalysisToolset, L"Analysis");
TRAVEXOR_MESSAGE(4699, TurnFeatureClassToolset, L"Turn Feature Class");
TRAVEXOR_MESSAGE(4700, NetworkDatasetToolset, L"Network Dataset");
// The order of the texts here has no effect on the order of the tools. This title comes first of
// the turn feature class tools, yet its row is the fourth of that toolset.
TRAVEXOR_MESSAGE(4701, TurnTableToTurnFeatureClassTitle, L"Turn Table To Turn Feature Class");
TRAVEXOR_MESSAGE(4702, TurnTableToTurnFeatureClassSummary,
                 L"Convert a turn table of an older format to a turn feature class.");
TRAVEXOR_MESSAGE(4703, CreateTurnFeatureClassTitle, L"Create Turn Feature Class");
TRAVEXOR_MESSAGE(4704, CreateTurnFeatureClassSummary, L"Create a new turn feature class.");
TRAVEXOR_MESSAGE(4705, IncreaseMaximumEdgesTitle, L"Increase Maximum Edges");
TRAVEXOR_MESSAGE(4706, IncreaseMaximumEdgesSummary,
                 L"Increase the maximum number of edges allowed for a turn feature class.");
TRAVEXOR_MESSAGE(4707, PopulateAlternateIDFieldsTitle, L"Populate Alternate ID Fields");
TRAVEXOR_MESSAGE(4708, PopulateAlternateIDFieldsSummary,
                 L"Create and populate additional fields on a turn feature class.");
TRAVEXOR_MESSAGE(4709, UpdateByAlternateIDFieldsTitle, L"Update by Alternate ID Fields");
TRAVEXOR_MESSAGE(
    4710, UpdateByAlternateIDFieldsSummary,
    L"Update all the edge references in each turn feature class in the network dataset using an alternate ID field.");
TRAVEXOR_MESSAGE(4711, UpdateByGeometryTitle, L"Update by Geometry");
TRAVEXOR_MESSAGE(
    4712, UpdateByGeometrySummary,
    L"Update all the edge references in a turn feature class by using the current geometry of the features.");
TRAVEXOR_MESSAGE(4713, MakeODCostMatrixLayerTitle, L"Make OD Cost Matrix Layer");
TRAVEXOR_MESSAGE(4714, MakeODCostMatrixLayerSummary,
                 L"Make a network analysis layer that is designed to calculate an origin-destination cost matrix.");
// The words "Analysis Layer" set this tool apart from the one above, and its summary adds "using
// local data or services". They are two tools with a class each, so take care to pair a row with
// the right constants.
TRAVEXOR_MESSAGE(4715, MakeODCostMatrixAnalysisLayerTitle, L"Make OD Cost Matrix Analysis Layer");
TRAVEXOR_MESSAGE(4716, MakeODCostMatrixAnalysisLayerSummary,
                 L"Make a network analysis layer that is designed to calculate an origin-destination cost matrix using "
                 L"local data or services.");
TRAVEXOR_MESSAGE(4718, CalculateLocationsSummary, L"Calculate network location fields for a feature class.");
TRAVEXOR_MESSAGE(4719, BuildNetworkTitle, L"Build Network");
TRAVEXOR_MESSAGE(4720, BuildNetworkSummary,
                 L"Reconstruct the network attribute and connectivity information of a network dataset.");
TRAVEXOR_MESSAGE(4721, AddFieldToAnalysisLayerTitle, L"Add Field to Analysis Layer");
TRAVEXOR_MESSAGE(4722, AddFieldToAnalysisLayerSummary, L"Add a field to a network analysis layer.");
TRAVEXOR_MESSAGE(4723, UpgradeNetworkTitle, L"Upgrade Network");
// Adjacent literals are joined with nothing between them, so a piece that breaks between words has
// to end with the space itself, as after "Lumarq" here.
TRAVEXOR_MESSAGE(4724, UpgradeNetworkSummary,
                 L"Upgrade the schema of a network dataset to enable functionality available with your current Lumarq "
                 L"software release.");
TRAVEXOR_MESSAGE(4725, UpdateAnalysisLayerAttributeParameterTitle, L"Update Analysis Layer Attribute Parameter");
TRAVEXOR_MESSAGE(4726, UpdateAnalysisLayerAttributeParameterSummary,
                 L"Updates a network attribute parameter value for a network analysis layer.");
TRAVEXOR_MESSAGE(4727, MakeVehicleRoutingProblemLayerTitle, L"Make Vehicle Routing Problem Layer");
TRAVEXOR_MESSAGE(4728, MakeVehicleRoutingProblemLayerSummary,
                 L"Make a network analysis layer that is designed to solve a vehicle routing problem.");
// The title has a hyphen and spaces, while the row's name is MakeLocationAllocationLayer.
// FindNameRow compares names only, so a search for the title finds nothing.
TRAVEXOR_MESSAGE(4729, MakeLocationAllocationLayerTitle, L"Make Location-Allocation Layer");
TRAVEXOR_MESSAGE(4730, MakeLocationAllocationLayerSummary,
                 L"Make a network analysis layer that is designed to solve a location-allocation problem.");
// The number is out of the run around it, which goes on at 4731 below.
TRAVEXOR_MESSAGE(4768, BuildOpenLRCacheTitle, L"Build OpenLR Cache");
// 4769 is a scripting object's text, so this one takes a free number.
TRAVEXOR_MESSAGE(4690, BuildOpenLRCacheSummary,
                 L"Places the OpenLR locations of the network's live traffic feeds on its edges, and keeps them in its "
                 L"OpenLR cache table for the solves that take the feeds.");
TRAVEXOR_MESSAGE(4731, DissolveNetworkTitle, L"Dissolve Network");
TRAVEXOR_MESSAGE(4732, DissolveNetworkSummary, L"Create a new network dataset with a reduced number of edges.");
// Three tools deal with vehicle routing. This one is in the server toolset; the two that make a
// layer, at 4727 and 4760, are in the analysis toolset.
TRAVEXOR_MESSAGE(4733, SolveVehicleRoutingProblemTitle, L"Solve Vehicle Routing Problem");
TRAVEXOR_MESSAGE(4734, SolveVehicleRoutingProblemSummary, L"Create and solve a vehicle routing problem.");
// This toolset's text stands among its own tools, away from the other three at 4698 to 4700.
TRAVEXOR_MESSAGE(4735, ServerToolset, L"Server");
TRAVEXOR_MESSAGE(4736, UpdateTrafficDataTitle, L"Update Traffic Data");
TRAVEXOR_MESSAGE(
    4737, UpdateTrafficDataSummary,
    L"The function performs the core logic of authenticating the user credentials, downloading the traffic data from "
    L"the vendor data URLs and converting the traffic data into the format that can be used by the network dataset.");
// Like the traffic data tool above, this one downloads from the vendor, but its result is features
// in a feature class and not data in the network dataset's own format.
TRAVEXOR_MESSAGE(4738, UpdateTrafficIncidentsTitle, L"Update Traffic Incidents");
TRAVEXOR_MESSAGE(
    4739, UpdateTrafficIncidentsSummary,
    L"The function performs the core logic of authenticating the user credentials, downloading the traffic incident "
    L"data from the vendor data URLs and converting the traffic incidents as features in a Loomstore feature class.");
TRAVEXOR_MESSAGE(4740, CopyTraversedSourceFeaturesTitle, L"Copy Traversed Source Features");
TRAVEXOR_MESSAGE(4741, CopyTraversedSourceFeaturesSummary,
                 L"Exports the traversed edge, junction and turn features used to generate routes to feature classes ");
// Title and summary are 4743 and 4745 here, so taking the title's number plus one would miss the
// summary.
TRAVEXOR_MESSAGE(4743, MakeRouteAnalysisLayerTitle, L"Make Route Analysis Layer");
TRAVEXOR_MESSAGE(4745, MakeRouteAnalysisLayerSummary,
                 L"Make a network analysis layer that is designed to find best routes using local data or services.");
TRAVEXOR_MESSAGE(4746, CreateNetworkDatasetFromTemplateTitle, L"Create Network Dataset From Template");
TRAVEXOR_MESSAGE(4747, CreateNetworkDatasetFromTemplateSummary,
                 L"Create a new network dataset using a XML file template");
TRAVEXOR_MESSAGE(4748, CreateTemplateFromNetworkDatasetTitle, L"Create Template From Network Dataset");
TRAVEXOR_MESSAGE(4749, CreateTemplateFromNetworkDatasetSummary,
                 L"Create a XML file template of an existing network dataset");
TRAVEXOR_MESSAGE(4750, MakeServiceAreaAnalysisLayerTitle, L"Make Service Area Analysis Layer");
TRAVEXOR_MESSAGE(4751, MakeServiceAreaAnalysisLayerSummary,
                 L"Make a network analysis layer that is designed to find service areas using local data or services.");
TRAVEXOR_MESSAGE(4752, MakeLocationAllocationAnalysisLayerTitle, L"Make Location-Allocation Analysis Layer");
TRAVEXOR_MESSAGE(4753, MakeLocationAllocationAnalysisLayerSummary,
                 L"Make a network analysis layer that is designed to solve a location-allocation problem using local "
                 L"data or services.");
TRAVEXOR_MESSAGE(4754, MakeClosestFacilityAnalysisLayerTitle, L"Make Closest Facility Analysis Layer");
TRAVEXOR_MESSAGE(4755, MakeClosestFacilityAnalysisLayerSummary,
                 L"Make a network analysis layer that is designed to find the closest facilities to one or more "
                 L"incidents using local data or services.");
// Despite a title much like those of the analysis layers, this tool's row names
// NetworkDatasetToolset. The row decides the toolset, not the wording or the number.
TRAVEXOR_MESSAGE(4756, MakeNetworkDatasetLayerTitle, L"Make Network Dataset Layer");
TRAVEXOR_MESSAGE(4757, MakeNetworkDatasetLayerSummary,
                 L"Make a network dataset layer for map display or tools that use network datasets.");
TRAVEXOR_MESSAGE(4758, CreateNetworkDatasetTitle, L"Create Network Dataset");
TRAVEXOR_MESSAGE(4759, CreateNetworkDatasetSummary, L"Create a new network dataset in an existing feature dataset.");
TRAVEXOR_MESSAGE(4760, MakeVehicleRoutingProblemAnalysisLayerTitle, L"Make Vehicle Routing Problem Analysis Layer");
TRAVEXOR_MESSAGE(4761, MakeVehicleRoutingProblemAnalysisLayerSummary,
                 L"Make a network analysis layer that is designed to assign orders to multiple routes using local data "
                 L"or services.");
// The numbers jump from 4761 to 4804 here. A gap does not prove that a number is free: 4769 is
// missing from this list and yet taken, as noted above.
TRAVEXOR_MESSAGE(4804, MakeLastMileDeliveryAnalysisLayerTitle, L"Make Last Mile Delivery Analysis Layer");
TRAVEXOR_MESSAGE(4805, MakeLastMileDeliveryAnalysisLayerSummary,
                 L"Make a network analysis layer that is designed to deliver orders from depots along routes using "
                 L"local data or services.");

}  // namespace kovu::Message
