#pragma once

#include <string_view>
#include <vector>

#include "platform/store/field.h"

namespace kovu {

/// Checks, before anything is written, that an output of a result can go to `path` as a tool's output could: its
/// parent, the feature dataset that the path names or else its workspace, must be there, or be a GeoPackage that is
/// made for the output in a folder that is there; else E_FAIL with "Invalid workspace" (4643) and the parent's path. A
/// parent that is a table, or a file that holds no datasets, is not one. Then its name must be one that the tools take;
/// else E_FAIL with "Invalid dataset name" (4802). A table of a folder is named without ".shp" or ".dbf", and a
/// folder that is there is no table at all.
void RequireOutputPlace(std::wstring_view path);

/// The fields of an output at `path`, in their order, under the names that its workspace takes: a shapefile's or
/// dBASE table's are cut to ten bytes, each with its own name as its alias (FieldsForWorkspace). A GeoPackage that is
/// made for the output, and is not there yet, keeps every name as any database does.
std::vector<Field> OutputFieldsAt(std::wstring_view path, std::vector<Field> fields);

}  // namespace kovu
