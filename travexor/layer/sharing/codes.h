/*
 * Numbers the findings, for use with IsCodeRequested and ReportMessage. The values belong to the
 * platform and must not be renumbered. They are unrelated to the numbers of the texts: kUncPath is
 * 10056, while its text SharedUncPath is 130.
 */
#pragma once

#include <cstdint>

namespace kovu::sharing {

/// The platform's numbers for what an analyzer can find.
enum Code : int32_t {
  kScriptEvaluator = 187,
  kOldDatabase = 188,
  kNotInDatabase = 189,
  kLongFieldName = 190,
  kOldNetwork = 202,
  kArrayParameter = 249,
  kInvalidNetwork = 250,
  // Gives way to kRuntimeSystemDiffers when the settings say is_runtime_by_value; one check
  // reports either.
  kMapSystemDiffers = 251,
  kNetworkService = 305,
  kPublicTransit = 306,
  kTrafficFromOtherPortal = 355,
  kLayerInWebTool = 400,
  kInvalidLayerName = 409,
  kClassNotEmpty = 10051,
  kHierarchyOff = 10052,
  kServiceAreaLines = 10053,
  kDetailedPolygons = 10054,
  kUncPath = 10056,
  kNoSpatialIndex = 10057,
  kNotDissolved = 10058,
  kVBScriptEvaluator = 10072,
  kUnknownSystem = 24014,
  kUnbuilt = 24015,
  kByCatalogPath = 24063,
  kUnsupportedEvaluator = 24066,
  kLiveTraffic = 24069,
  kNoLengthAttribute = 24070,
  kNoTimeAttribute = 24072,
  kRuntimeSystemDiffers = 24083,
  kVehicleRouting = 24122,
  kTurnDelays = 24145,
  kNoTravelModes = 24146,
};

}  // namespace kovu::sharing
