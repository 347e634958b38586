#pragma once

#include "travexor/base/resource_string.h"

// The texts of the tools that make a network.
namespace kovu::Message {

TRAVEXOR_MESSAGE(4007, MaximumEdges, L"Maximum Edges");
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
TRAVEXOR_MESSAGE(4632, TargetFeatureDataset, L"Target Feature Dataset");
TRAVEXOR_MESSAGE(4633, NewNetworkDatasetName, L"Network Dataset Name");
TRAVEXOR_MESSAGE(4634, ElevationModelParameter, L"Elevation Model");
TRAVEXOR_MESSAGE(4635, SourceFeatureClasses, L"Source Feature Classes");

}  // namespace kovu::Message
