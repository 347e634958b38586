#pragma once

#include "travexor/base/resource_string.h"

// The texts of the tools that make a network.
namespace kovu::Message {

TRAVEXOR_MESSAGE(4007, MaximumEdges, L"Maximum Edges");
TRAVEXOR_MESSAGE(10903, MaximumEdgesNote, L"Left out: one more than the turns of the class can reference now.");
TRAVEXOR_MESSAGE(4078, ATurnTable,
                 L"a turn table: a dBASE table or shapefile with a junction, a from-edge and a to-edge field, or a "
                 L"coverage turn table (.trn) with NODE#, ARC1# and ARC2#");
TRAVEXOR_MESSAGE(4080, OutputAlreadyExists, L"Output %1 already exists.");
TRAVEXOR_MESSAGE(4093, InputTurnFeatureClass, L"Input Turn Feature Class");
TRAVEXOR_MESSAGE(4094, AValidTurnFeatureClass, L"a valid Turn Feature Class");
TRAVEXOR_MESSAGE(4255, BelowTheMaximum, L"currently already below the maximum of %d.");
TRAVEXOR_MESSAGE(4265, OutputNetworkDataset, L"Output Network Dataset");
TRAVEXOR_MESSAGE(4266, OutputTurnFeatureClass, L"Output Turn Feature Class");
TRAVEXOR_MESSAGE(4601, OutputNetworkDatasetTemplate, L"Output Network Dataset Template");
TRAVEXOR_MESSAGE(4602, NetworkDatasetTemplate, L"Network Dataset Template");
TRAVEXOR_MESSAGE(4603, OutputFeatureDataset, L"Output Feature Dataset");
TRAVEXOR_MESSAGE(4605, TemplateSourcesMissing,
                 L"The following network sources are missing in the given output feature dataset:");
TRAVEXOR_MESSAGE(4615, NetworkElementsToDraw, L"Network Elements to Draw");
// This parameter's name has no number of its own; 4636 is the insert cursor's text, so it takes one that is free.
TRAVEXOR_MESSAGE(4620, AlternateIdFieldName, L"Alternate ID Field Name");
TRAVEXOR_MESSAGE(4632, TargetFeatureDataset, L"Target Feature Dataset");
TRAVEXOR_MESSAGE(4633, NewNetworkDatasetName, L"Network Dataset Name");
TRAVEXOR_MESSAGE(4634, ElevationModelParameter, L"Elevation Model");
TRAVEXOR_MESSAGE(4635, SourceFeatureClasses, L"Source Feature Classes");
TRAVEXOR_MESSAGE(4637, OutputLocation, L"Output Location");
TRAVEXOR_MESSAGE(4638, OutputTurnFeatureClassName, L"Output Turn Feature Class Name");
TRAVEXOR_MESSAGE(4639, TemplateFeatureClass, L"Template Feature Class");
// These two have no numbers of their own; 4640 and 4641 are the scripting objects' texts, so they take free ones.
TRAVEXOR_MESSAGE(4682, SpatialReferenceParameter, L"Spatial Reference");
TRAVEXOR_MESSAGE(4668, ConfigurationKeyword, L"Configuration Keyword");
// These two have no numbers of their own; 4643 is "Invalid workspace", so they take free ones.
TRAVEXOR_MESSAGE(4717, OutputSpatialGrid2, L"Output Spatial Grid 2");
TRAVEXOR_MESSAGE(4742, OutputSpatialGrid3, L"Output Spatial Grid 3");
TRAVEXOR_MESSAGE(4645, HasZ, L"Has Z");
TRAVEXOR_MESSAGE(4647, InputTurnTable, L"Input Turn Table");
TRAVEXOR_MESSAGE(4659, OutputSpatialGrid1, L"Output Spatial Grid 1");
TRAVEXOR_MESSAGE(4660, InTheOutputLocation, L"in the Output Location");
TRAVEXOR_MESSAGE(4661, ReferenceLineFeatures, L"Reference Line Features");
TRAVEXOR_MESSAGE(4662, ReferenceNodesTable, L"Reference Nodes Table");

}  // namespace kovu::Message
