/*
 * Serves one named group by asking its workspace anew on each call: it keeps no list of members,
 * but filters the workspace's datasets by group name, without regard to case.
 */
#include "platform/store/feature_dataset.h"

#include "platform/framework/text.h"
#include "platform/store/workspace.h"

namespace kovu {

FeatureDataset::FeatureDataset(Workspace& workspace, std::wstring name)
    : workspace_(&workspace), name_(std::move(name)) {}

Ref<Workspace> FeatureDataset::GetWorkspace() const { return workspace_; }
Ref<SpatialReference> FeatureDataset::GetSpatialReference() const { return workspace_->FeatureDatasetReference(name_); }

std::vector<CatalogEntry> FeatureDataset::Datasets(DatasetType type) const {
  std::vector<CatalogEntry> entries = workspace_->Datasets(type);
  std::erase_if(entries, [&](const CatalogEntry& entry) { return !EqualsNoCase(entry.feature_dataset, name_); });
  return entries;
}

Ref<Table> FeatureDataset::CreateTable(TableDefinition definition) const {
  // Replaces any group that the caller named, so the table lands in this one.
  definition.feature_dataset = name_;
  return workspace_->CreateTable(std::move(definition));
}

}  // namespace kovu
