#pragma once

#include <string>

#include "platform/store/memory/in_memory_workspace_base.h"
#include "travexor/base/connection_point_container.h"
#include "travexor/interfaces/class_ids/context.h"

namespace kovu {

/// The in-memory workspace of a context or of a traversal result. Every table in it is an RZClass, and it tells its
/// sinks of datasets and of edit sessions.
class NetworkAnalysisWorkspace final
    : public Implements<ConnectionPointContainer<>, IPersistStream, IDocumentVersionSupport>,
      public InMemoryWorkspaceBase {
 public:
  static constexpr ClassInfo kClass{CLSID_NetworkAnalysisWorkspace, L"NetworkAnalysisWorkspace"};

  explicit NetworkAnalysisWorkspace(std::wstring_view name = {});

  Guid FactoryClassId() const override { return CLSID_NetworkAnalysisWorkspaceFactory; }
  std::wstring Category() const;

  void StartEditing(bool with_undo_redo = false) override;
  void StopEditing(bool save) override;
  void StartEditOperation() override;
  void StopEditOperation() override;
  void AbortEditOperation() override;
  void UndoEditOperation() override;
  void RedoEditOperation() override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  bool IsDirty() const override { return IsChanged(); }
  void ClearDirty() override { ClearChanged(); }
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 1; }

 private:
  Ref<InMemoryClassBase> NewTable() override;
  void OnDatasetCreated(Dataset& dataset) override;
  void OnDatasetDeleted(const std::wstring& name) override;
};

/// Makes analysis workspaces for callers that know it only by its class ID. Each thread has one.
class NetworkAnalysisWorkspaceFactory final : public Unknown, public InMemoryWorkspaceFactoryBase {
 public:
  static constexpr ClassInfo kClass{CLSID_NetworkAnalysisWorkspaceFactory, L"NetworkAnalysisWorkspaceFactory",
                                    ErrorSource::kNone};

  std::wstring get_WorkspaceDescription(bool plural) const;

 private:
  Ref<InMemoryWorkspaceBase> NewWorkspace() override { return Make<NetworkAnalysisWorkspace>(); }
};

}  // namespace kovu
