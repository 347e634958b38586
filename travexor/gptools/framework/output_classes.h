#pragma once

#include <functional>

#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/parameter.h"
#include "platform/store/table.h"

// Where the outputs of a tool go, and how they are created.
namespace kovu {

/// The setting "outputCoordinateSystem"; null when it is not set.
Ref<SpatialReference> GetOutputCoordinateSystem(const gp::Environment& environment);

/// The setting "workspace", else "scratchWorkspace", else the project's database, so that an output outlives the
/// command that made it. Without any of these, "in_memory".
std::wstring GetDefaultOutputWorkspace(gp::Environment& environment);

/// The place of a table that is yet to be created.
struct OutputLocation {
  Ref<Workspace> workspace;
  /// Empty for the workspace itself.
  std::wstring feature_dataset;
  std::wstring name;
};

/// Creates the feature class at a path. The fields must have "Shape" (E_UNEXPECTED), which takes `spatial_reference`
/// unless that is null. A name that the workspace does not allow throws E_INVALIDARG.
Ref<Table> CreateOutputFeatureClass(std::wstring_view path, std::vector<Field> fields,
                                    SpatialReference* spatial_reference);

/// The same for a table, which always lies in the workspace itself.
Ref<Table> CreateOutputTable(std::wstring_view path, std::vector<Field> fields);
/// Checks the path, and lets `create` make the table.
void CreateOutputTable(std::wstring_view path, const std::function<void(const OutputLocation&)>& create);

/// Throws what DeleteExistingOutput would for the dataset at a catalog path, and leaves it, so that a tool with several
/// outputs can refuse before it writes any of them. Says whether a dataset is there to be replaced.
bool RequireReplaceableOutput(std::wstring_view path, bool overwrite);

/// Removes a dataset that exists at a catalog path. Throws gp::ToolError (258) when it may not be overwritten, or
/// cannot be removed, and the error of RequireReplaceableTable for what no output replaces.
void DeleteExistingOutput(std::wstring_view path, bool overwrite);

/// Why message 30101 refuses the name of an output.
inline constexpr std::wstring_view kOutputNameRules =
    L"the name is not valid in its workspace. Start with a letter and use only letters, digits and underscores, at "
    L"most 160 of them; SQL's words, such as Order, and names that begin with gpkg_, rtree_, sqlite_ or travexor_ are "
    L"reserved.";

/// Sets message 30101 on a parameter whose path ends in a name that is not allowed. Says whether the name is valid.
bool CheckOutputName(gp::Parameter& parameter);

}  // namespace kovu
