#pragma once

#include <vector>

#include "platform/store/table.h"

namespace kovu {

/// A named group of feature classes and networks in a workspace. Its members' names are unique in the whole workspace.
class FeatureDataset final : public Object, public Dataset {
 public:
  FeatureDataset(Workspace& workspace, std::wstring name);

  CatalogEntry Entry() const override { return {DatasetType::kFeatureDataset, name_}; }
  Ref<Workspace> GetWorkspace() const override;

  /// May be null.
  Ref<SpatialReference> GetSpatialReference() const;
  std::vector<CatalogEntry> Datasets(DatasetType type = DatasetType::kAny) const;
  /// A shape field without a spatial reference gets that of the feature dataset.
  Ref<Table> CreateTable(TableDefinition definition) const;

 private:
  Ref<Workspace> workspace_;
  std::wstring name_;
};

}  // namespace kovu
