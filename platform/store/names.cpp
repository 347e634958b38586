/*
 * Converts names to and from catalog paths and streams, and opens what they stand for. A
 * DatasetName opens its workspace through the WorkspaceName, which goes by the path alone, and
 * then asks that workspace for the dataset.
 */
#include "platform/store/names.h"

#include "platform/framework/object_stream.h"
#include "platform/store/catalog.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;

}  // namespace

WorkspaceName::WorkspaceName(Workspace& workspace)
    : path_(workspace.Path()), in_memory_(workspace.Kind() == WorkspaceKind::kMemory ? &workspace : nullptr) {}

Ref<Workspace> WorkspaceName::Open() const { return OpenWorkspace(path_); }

void WorkspaceName::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(path_);
}

void WorkspaceName::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(path_);
  // The stream holds only the path, so a workspace held from before must be let go, or this name
  // would keep alive one that it no longer stands for.
  in_memory_.reset();
}

Ref<DatasetName> DatasetName::FromPath(std::wstring_view path, DatasetType type) {
  const CatalogPathParts parts = SplitCatalogPath(path);
  return Make<DatasetName>(Make<WorkspaceName>(parts.workspace), CatalogEntry{type, parts.name, parts.feature_dataset});
}

std::wstring DatasetName::CatalogPath() const {
  // Workspace "D:/city", feature dataset "Transit" and name "Stops" give "D:/city/Transit/Stops";
  // without a workspace the path is "Transit/Stops".
  std::wstring path = workspace_ ? workspace_->Path() + L"/" : L"";
  if (!entry_.feature_dataset.empty()) path += entry_.feature_dataset + L"/";
  return path + entry_.name;
}

Ref<Dataset> DatasetName::Open() const {
  if (!workspace_) throw HrException(store_error::kWorkspaceNotFound, Format(L"\"{}\" is in no workspace.", Name()));
  return workspace_->Open()->OpenDataset(entry_.name, entry_.type);
}

void DatasetName::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  // Load reads these in the same order, so the two lists must change together.
  stream.Write(workspace_, entry_.type, entry_.name, entry_.feature_dataset, category_);
}

void DatasetName::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(workspace_, entry_.type, entry_.name, entry_.feature_dataset, category_);
}

}  // namespace kovu
