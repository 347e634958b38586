#pragma once

#include <string>

#include "platform/framework/clone.h"
#include "platform/store/dataset.h"

// Name objects stand for a workspace or a dataset that need not be open. They can be stored, and open it again.

namespace kovu {

class WorkspaceName final : public ZFClone<Object> {
 public:
  static constexpr ClassInfo kClass{Guid("{5B1E7C42-93D2-4E68-A1F4-0C7D2B9E6A01}"), L"WorkspaceName"};

  explicit WorkspaceName(std::wstring path = {}) : path_(std::move(path)) {}
  /// The name of a workspace in memory keeps it alive. A workspace that is loaded from a stream is a new one, with a
  /// path of its own: give the names of its datasets its FullName.
  explicit WorkspaceName(Workspace& workspace);

  const std::wstring& Path() const { return path_; }
  Ref<Workspace> Open() const;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;

 private:
  std::wstring path_;
  Ref<Workspace> in_memory_;
};

/// The name of a table, feature class, feature dataset or network.
class DatasetName final : public ZFClone<Object> {
 public:
  static constexpr ClassInfo kClass{Guid("{198846D0-CA42-11D1-AA7C-00C04FA33A15}"), L"DatasetName"};

  explicit DatasetName(Ref<WorkspaceName> workspace = {}, CatalogEntry entry = {}, std::wstring category = {})
      : workspace_(std::move(workspace)), entry_(std::move(entry)), category_(std::move(category)) {}
  /// From the text of a catalog path alone.
  static Ref<DatasetName> FromPath(std::wstring_view path, DatasetType type = DatasetType::kAny);

  const CatalogEntry& Entry() const { return entry_; }
  const std::wstring& Name() const { return entry_.name; }
  DatasetType Type() const { return entry_.type; }
  const std::wstring& Category() const { return category_; }
  /// May be null.
  const Ref<WorkspaceName>& GetWorkspaceName() const { return workspace_; }
  void SetWorkspaceName(Ref<WorkspaceName> workspace) { workspace_ = std::move(workspace); }
  std::wstring CatalogPath() const;

  Ref<Dataset> Open() const;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;

 private:
  Ref<WorkspaceName> workspace_;
  CatalogEntry entry_;
  std::wstring category_;
};

}  // namespace kovu
