/*
 * Holds the texts that the sharing analyzers pass to ReportMessage, each together with a code from
 * codes.h. A text with placeholders is called with its values, and one without is passed as it
 * stands. The code kInvalidNetwork has no text here, because its report carries the description of
 * the error that was caught.
 */
#pragma once

#include "travexor/base/resource_string.h"

// What the analyzers report.

namespace kovu::Message {

// The argument is the alias of the table, not its class name.
TRAVEXOR_MESSAGE(124, SharedClassNotEmpty, L"The class [%1] is not empty.");
// Reported only when the network has a hierarchy attribute that the analysis leaves unused.
TRAVEXOR_MESSAGE(125, SharedHierarchyOff, L"Hierarchy is not enabled.");
TRAVEXOR_MESSAGE(126, SharedServiceAreaLines, L"Outputting service area lines may slow service time.");
// Reported only when the analysis does not use the hierarchy.
TRAVEXOR_MESSAGE(127, SharedDetailedPolygons, L"Generating detailed service area polygons will slow service time.");
TRAVEXOR_MESSAGE(129, SharedUnknownSystem, L"The network dataset has an unknown coordinate system.");
TRAVEXOR_MESSAGE(130, SharedUncPath, L"UNC path used in network dataset data element.");
TRAVEXOR_MESSAGE(131, SharedNoSpatialIndex, L"The feature class [%1] is missing a spatial index.");
// Also given when the state of the network cannot be read.
TRAVEXOR_MESSAGE(132, SharedUnbuilt, L"The network dataset is unbuilt.");
TRAVEXOR_MESSAGE(133, SharedNotDissolved, L"The network dataset has not been dissolved.");
TRAVEXOR_MESSAGE(152, SharedVBScript, L"The network attribute [%1] on the network dataset uses VBScript evaluator.");
TRAVEXOR_MESSAGE(153, SharedByCatalogPath, L"The network dataset [%1] is referenced with a catalog path.");
// An attribute can get this text together with the more specific ones for script or Public Transit
// evaluators.
TRAVEXOR_MESSAGE(154, SharedUnsupportedEvaluator,
                 L"The network attribute [%1] on the network dataset uses an unsupported evaluator.");
TRAVEXOR_MESSAGE(161, SharedScript, L"The network attribute [%1] on the network dataset uses a script evaluator.");
// When this is reported, the other checks of the network are not run.
TRAVEXOR_MESSAGE(162, SharedNotInDatabase, L"The network dataset must be in a loomstore.");
// Concerns the kind of workspace, while SharedOldNetwork concerns the generation of the network's
// schema.
TRAVEXOR_MESSAGE(163, SharedOldDatabase, L"The network dataset must be in a loomstore of version 10.0 or greater.");
TRAVEXOR_MESSAGE(
    165, SharedNoLengthAttribute,
    L"The network should have a length attribute in order to be able to successfully generate directions.");
TRAVEXOR_MESSAGE(167, SharedNoTimeAttribute,
                 L"The network should have a time attribute in order to be able to successfully generate directions.");
// The field comes first and the table second; swapping the arguments would still compile, as both
// are strings.
TRAVEXOR_MESSAGE(168, SharedLongFieldName,
                 L"The field  [%1] on the table [%2] is greater than 31 characters in length.");
TRAVEXOR_MESSAGE(
    199, SharedTurnDelays,
    L"The network attribute [%1] has a global turn delay evaluator which is only supported in newer Lumarq clients.");
TRAVEXOR_MESSAGE(201, SharedOldNetwork, L"The network dataset must be version 10.0 or greater.");
// Goes with the same codes as SharedMapSystemDiffers; a basemap target selects this wording.
TRAVEXOR_MESSAGE(204, SharedBasemapSystemDiffers,
                 L"The basemap package and network dataset have different spatial references. This may result in "
                 L"incorrect network dataset connectivity.");
TRAVEXOR_MESSAGE(228, SharedArrayParameter,
                 L"The network attribute [%1] has a parameter [%2] that is not supported because it is an array.");
TRAVEXOR_MESSAGE(229, SharedMapSystemDiffers, L"The map must have the same coordinate system as the network dataset.");
TRAVEXOR_MESSAGE(230, SharedNoTravelModes, L"The network dataset does not have any travel modes defined.");
// The argument is the name of the tool parameter if there is one, otherwise the address of the
// service.
TRAVEXOR_MESSAGE(235, SharedNetworkService, L"The network analysis layer is referencing a network service [%1].");
TRAVEXOR_MESSAGE(236, SharedPublicTransit,
                 L"The network attribute [%1] on the network dataset uses a Public Transit evaluator.");
TRAVEXOR_MESSAGE(248, SharedVehicleRouting,
                 L"The Vehicle Routing Problem analysis layer won't be used for network analysis.");
TRAVEXOR_MESSAGE(254, SharedLayerInWebTool, L"A network analysis layer is not a supported data type for a web tool.");
TRAVEXOR_MESSAGE(257, SharedInvalidLayerName, L"The layer name has invalid characters.");

}  // namespace kovu::Message
