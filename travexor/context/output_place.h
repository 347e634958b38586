#pragma once

#include <string_view>

namespace kovu {

/// Checks, before anything is written, that an output of a result can go to `path` as a tool's output could: its
/// parent, the feature dataset that the path names or else its workspace, must be there, or be a GeoPackage that is
/// made for the output in a folder that is there; else E_FAIL with "Invalid workspace" (4643) and the parent's path. A
/// parent that is a table, or a file that holds no datasets, is not one. Then its name must be one that the tools take;
/// else E_FAIL with "Invalid dataset name" (4802). A table of a folder is named without its extension.
void RequireOutputPlace(std::wstring_view path);

}  // namespace kovu
