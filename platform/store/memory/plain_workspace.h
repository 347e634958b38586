/*
 * Gives the shared in-memory table and workspace code concrete classes that can be created, saved
 * and loaded. The stream overrides forward to the bases, and the workspace gets its tables through
 * NewTable.
 */
#pragma once

#include "platform/store/memory/in_memory_workspace_base.h"

// The in-memory bases as objects, with nothing added.

namespace kovu {

class InMemoryTable final : public ZFClone<Object>, public InMemoryClassBase {
 public:
  static constexpr ClassInfo kClass{Guid("{5B1E7C43-93D2-4E68-A1F4-0C7D2B9E6A01}"), L"InMemoryTable"};

  InMemoryTable() = default;
  /// A table in no workspace, such as a record set.
  explicit InMemoryTable(const TableDefinition& definition) { Create(MakeTableSchema(definition)); }

  void Save(ObjectStream& stream) const override { SaveTable(stream); }
  void Load(ObjectStream& stream) override { LoadTable(stream); }
};

class InMemoryWorkspace final : public Implements<Object, IPersistStream>, public InMemoryWorkspaceBase {
 public:
  static constexpr ClassInfo kClass{Guid("{5B1E7C44-93D2-4E68-A1F4-0C7D2B9E6A01}"), L"InMemoryWorkspace"};

  void Save(ObjectStream& stream) const override { SaveWorkspace(stream); }
  void Load(ObjectStream& stream) override { LoadWorkspace(stream); }

 private:
  // The table comes without a schema, since its default constructor does not call Create; whoever
  // asks for it has to supply one.
  Ref<InMemoryClassBase> NewTable() override { return Make<InMemoryTable>(); }
};

}  // namespace kovu
