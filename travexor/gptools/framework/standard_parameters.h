#pragma once

#include "platform/geoprocessing/parameter.h"
#include "travexor/interfaces/enums.h"

// The parameters that several tools offer, so that each is the same in all of them. A tool may adjust what it gets.
// Those whose values are tables are in search_parameters.h, attribute_parameter_table.h and service_limits.h.
// The network and the layer.

namespace kovu {

gp::Parameter MakeInNetworkDatasetParameter();
gp::Parameter MakeNetworkDataSourceParameter();
/// Both are named "out_network_analysis_layer": the name of the layer to make, and the layer that was made.
gp::Parameter MakeOutNetworkAnalysisLayerNameParameter();
gp::Parameter MakeOutNetworkAnalysisLayerParameter();
gp::Parameter MakeOutputLayerParameter();
gp::Parameter MakeLayerNameParameter();

// Time.
gp::Parameter MakeTimeOfDayParameter();
gp::Parameter MakeTimeOfDayUsageParameter();
gp::Parameter MakeTimeZoneParameter();
gp::Parameter MakeTimeZoneForTimeFieldsParameter(std::wstring_view category);

// How the network is travelled. The tool fills the choices of the first five from the network.
gp::Parameter MakeTravelModeParameter();
gp::Parameter MakeImpedanceAttributeParameter();
gp::Parameter MakeAccumulateAttributeNameParameter();
gp::Parameter MakeAccumulateAttributesParameter();
gp::Parameter MakeRestrictionAttributeNameParameter();
gp::Parameter MakeUTurnPolicyParameter();
gp::Parameter MakeHierarchyParameter();
gp::Parameter MakeHierarchySettingsParameter();

/// What a solve does at first with a location that is not on the network.
enum class InvalidLocations { kHalt, kSkip };
/// Which shapes of lines a tool offers; the last is chosen at first.
enum class LineShapes { kStraight, kAlongNetwork };
/// Which units of distance a tool offers.
enum class DistanceUnitChoice { kAll, kWithoutSmallUnits };

// What is solved. The keywords are in solver_keywords.h.
gp::Parameter MakeIgnoreInvalidLocationsParameter(InvalidLocations initial);
/// With LineShapes::kAlongNetwork, "ALONG_NETWORK" is offered and chosen.
gp::Parameter MakeLineShapeParameter(LineShapes offered);
gp::Parameter MakeCutoffParameter();
gp::Parameter MakeCutoffsParameter();
gp::Parameter MakeTravelFromToParameter(TravelDirection initial);
gp::Parameter MakeTravelDirectionParameter(TravelDirection initial);

// Vehicle routing.
gp::Parameter MakeTimeUnitsParameter(gp::Usage usage);
gp::Parameter MakeDistanceUnitsParameter(gp::Usage usage, DistanceUnitChoice offered);
gp::Parameter MakeTimeWindowFactorParameter();
gp::Parameter MakeExcessTransitFactorParameter();

}  // namespace kovu
