#pragma once

#include <string>
#include <string_view>

#include "platform/geoprocessing/parameter.h"
#include "platform/network/network_description.h"
#include "travexor/interfaces/network_dataset_utilities.h"

// What the turn feature class tools share.
namespace kovu {

inline constexpr int32_t kFewestTurnEdges = 2;
inline constexpr int32_t kMostTurnEdges = 50;
inline constexpr int32_t kDefaultTurnEdges = 5;

/// An error on the parameter when it holds a count outside 2 to 50.
void CheckMaximumEdges(gp::Parameter& maximum_edges);
/// 5 when it is empty.
int32_t MaximumEdgesOf(const gp::Parameter& maximum_edges);

/// The path of a class of that name in a workspace or a feature dataset; in a folder, that of a shapefile.
std::wstring TurnClassPath(std::wstring_view container, std::wstring_view name);

/// Whether the container is a folder, whose feature classes are shapefiles.
bool HoldsShapefiles(std::wstring_view container);

/// An error on the parameter when its text cannot name a dataset, as a path such as "../other.lms/Turns" cannot: the
/// class goes where the output location says, or nowhere. A name that is not a valid table name, as one with blanks
/// or ";", is refused as the other tools refuse it; a ".shp" at its end is left out of that only where the class
/// `may_be_shapefile`. Says whether the name is one.
bool CheckTurnClassName(gp::Parameter& name, bool may_be_shapefile);

/// Whether something is at the path.
bool DatasetExists(std::wstring_view path);

/// Warns that the output is there and will be replaced, or, when outputs may not be overwritten, says it as an error.
void MarkExistingOutput(gp::Parameter& parameter, std::wstring_view path, const gp::Environment& environment);

/// Deletes what is at the path, when outputs may be overwritten. A refusal names `name`, the parameter of the output.
void DeleteExistingOutput(std::wstring_view path, const gp::Parameter& name, const gp::Environment& environment);

/// The failure of a run that was cancelled: "Cancelled function".
gp::ToolError CancelledRun();

/// The object that creates turn feature classes and converts turn tables.
Ref<IGPNetworkDatasetUtilities2> CreateNetworkDatasetUtilities();

}  // namespace kovu
