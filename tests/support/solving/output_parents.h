#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/files.h"
#include "platform/store/workspace.h"

namespace kovu::test {

/// The parents that an output may be given, good and bad, in two folders: `folder`, which stays empty while every
/// output is refused, and `held`, with a project that holds the feature dataset "main" and the table "Streets", and
/// the dBASE table "costs.dbf", and the folder "folder.gpkg", which is named as a GeoPackage is.
struct OutputParents {
  OutputParents();

  /// The parents that can hold no output, each refused before the output's name is looked at: a workspace or a
  /// feature dataset that is not there (a GeoPackage too, where its folder is not there), a table, a file that holds
  /// no datasets, and a folder named as a GeoPackage.
  std::vector<std::filesystem::path> NoParents() const;

  TemporaryFolder folder, held;
  std::filesystem::path database, nowhere, project, costs, folder_named_database;
  Ref<Workspace> workspace;
};

/// The text of "Invalid workspace" that names `place`.
std::string InvalidWorkspaceText(const std::filesystem::path& place);

}  // namespace kovu::test
