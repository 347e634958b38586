/*
 * Sets up the places that outputs are tried against. The constructor creates whatever must exist
 * under `held` and merely names paths under `folder`, and NoParents combines both into places that
 * are missing or of the wrong kind.
 */
#include "tests/support/solving/output_parents.h"

#include "platform/com/utf8.h"
#include "platform/store/catalog.h"
#include "platform/store/field_type.h"

namespace kovu::test {

// The initializers build on one another in the header's order of members: both temporary folders,
// then the paths in them, then the workspace at `project`.
OutputParents::OutputParents()
    : database(folder.path() / "out.gpkg"),
      nowhere(folder.path() / "nowhere"),
      project(held.path() / "project.lms"),
      costs(held.path() / "costs.dbf"),
      folder_named_database(held.path() / "folder.gpkg"),
      workspace(CreateWorkspace(PathText(project))) {
  workspace->CreateFeatureDataset(L"main", nullptr);
  workspace->CreateTable({.name = L"Streets", .fields = {{.name = L"ObjectID", .type = FieldType::kOid}}});
  CreateTable(PathText(costs), {.fields = {{.name = L"Cost", .type = FieldType::kDouble}}});
  std::filesystem::create_directory(folder_named_database);
}

// `database` itself is not listed, only a dataset "main" within it, as that file is never created
// here.
std::vector<std::filesystem::path> OutputParents::NoParents() const {
  return {nowhere / "out.gpkg",
          folder.path() / "out.loomstore",
          folder.path() / "out.lms",
          project / "other",
          database / "main",
          project / "Streets",
          costs,
          folder_named_database};
}

std::string InvalidWorkspaceText(const std::filesystem::path& place) {
  return "Invalid workspace: \"" + ToUtf8(PathText(place)) + "\"";
}

}  // namespace kovu::test
