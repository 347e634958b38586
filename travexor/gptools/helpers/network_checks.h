#pragma once

#include "platform/geoprocessing/parameter.h"
#include "platform/network/network_dataset.h"
#include "travexor/base/result.h"

// Whether a network suits a tool.
namespace kovu {

inline constexpr HRESULT kToolNeedsBuiltNetwork = MakeHResult(0x80045017);

/// Fails for null (30033) and for an unknown coordinate system (30153).
RZResultT CheckNetworkDataElement(const NetworkDescription* network);

/// Sets a warning on the parameter when the network is stale. When it cannot be used at all, sets an error and returns
/// kToolNeedsBuiltNetwork.
HRESULT CheckNetworkBuiltForValidate(const NetworkDataset& network, gp::Parameter& parameter);
/// Throws that error.
void CheckNetworkBuiltForExecute(const NetworkDataset& network);

/// Adds an error for each cost attribute whose name cannot be part of a field name, and says whether there was one.
bool ReportAttributeNamesWithInvalidCharacters(const NetworkSchema& network, Messages& messages);

/// Whether the name, without the blanks around it, is empty, begins with one of `not_first` or goes on with one of
/// `not_later`.
bool IsInvalidName(std::wstring_view name, std::wstring_view not_first, std::wstring_view not_later);

/// Warns where the input features, the network and the class that takes them disagree about Z. `target` may be null.
void ReportElevationMismatch(const Table& input, const NetworkSchema& network, const Table* target, Messages& messages);

/// Warns (30380) of input features without a coordinate system, which are taken to be in the network's: that is right
/// only by chance.
void WarnOfUnknownCoordinateSystem(const Table& input, const SpatialReference* network, Messages& messages);

/// Warns (30386) of input features whose coordinates reach beyond the longitudes and latitudes of their geographic
/// system, as meters do in a GeoJSON file that lost its "crs" member: they are in another system and locate nothing.
void WarnOfCoordinatesBeyondTheirSystem(Table& input, Messages& messages);

/// Whether the mode's impedance, time or distance attribute has a public transit evaluator.
bool TravelModeUsesFlaggedEvaluator(const NetworkSchema& network, const TravelModeSettings& mode);

/// The number of the message that says why no travel mode serves a vehicle routing problem; 0 when one does.
int32_t CheckVRPTravelModes(const NetworkSchema& network);

/// The same for last-mile delivery, which also needs plain names for the cost attributes.
RZResultT CheckLastMileNetworkNaming(const NetworkDescription* network);

/// E_INVALIDARG, with the reason, for a mode that does not suit the network.
HRESULT CheckTravelModeForDataElement(const TravelModeSettings* mode, const NetworkSchema* network,
                                      std::wstring* reason);

/// Whether its impedance is its time attribute.
bool IsTimeBased(const TravelModeSettings& mode);

}  // namespace kovu
