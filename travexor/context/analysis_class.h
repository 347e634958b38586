/*
 * Joins the COM-style interfaces of an analysis class to an in-memory table. The property methods
 * wrap table or member state in result codes, while the private On... overrides turn the table's
 * own notices into events for connected sinks. Row notices pass through one function that can be
 * silenced; schema notices go straight to the sinks.
 */
#pragma once

#include "platform/store/memory/in_memory_class_base.h"
#include "travexor/base/connection_point_container.h"
#include "travexor/context/class_definition.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/store_events.h"

namespace kovu {

/// An analysis class in memory: a whole table that also knows its definition and sends row and schema events.
class RZClass final : public Implements<ConnectionPointContainer<>, IRZClass, IRZClass2, IRZClassImpl, IPersistStream,
                                        IDocumentVersionSupport>,
                      public InMemoryClassBase {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClass, L"RZClass"};

  RZClass();
  ~RZClass() override;

  HRESULT get_ClassDefinition(Ref<IRZClassDefinition>* definition) override { return Give(definition, definition_); }
  HRESULT putref_ClassDefinition(IRZClassDefinition* definition) override;
  // Guard turns an exception from the table into a result code, as callers of the interface
  // expect.
  HRESULT DeleteAllRows() override {
    return Guard([&] { Table::DeleteAllRows(); });
  }
  // The flag lives in the table's storage and not in this class, so it is not among the things
  // that Save writes here itself.
  HRESULT put_SaveRowsOnPersist(bool save) override { return Keep(GetStorage().save_rows_on_persist, save); }
  HRESULT get_SaveRowsOnPersist(bool* save) override { return Give(save, GetStorage().save_rows_on_persist); }
  HRESULT put_SuppressEvents(bool suppress) override { return Keep(suppress_events_, suppress); }
  HRESULT get_SuppressEvents(bool* suppress) override { return Give(suppress, suppress_events_); }

  std::wstring Category() const override { return L"Memory Feature Class"; }
  Ref<DatasetName> FullName() const override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  bool IsDirty() const override { return IsChanged(); }
  void ClearDirty() override { ClearChanged(); }
  bool IsSupportedAtVersion(DocumentVersion version) const override;

 private:
  void OnRowCreated(Row& row) override { FireRowEvent(&IObjectClassEvents::OnCreate, row); }
  // Gets an ID where the other row hooks get a row, so the row must be fetched before a sink can
  // be told.
  void OnRowAppended(int64_t id) override;
  void OnRowChanged(Row& row) override { FireRowEvent(&IObjectClassEvents::OnChange, row); }
  void OnRowDeleted(Row& row) override { FireRowEvent(&IObjectClassEvents::OnDelete, row); }
  // Field events are sent even while suppress_events_ is set.
  void OnFieldAdded(const std::wstring& name) override { Fire(&IClassSchemaEvents::OnAddField, name); }
  void OnFieldDeleted(const std::wstring& name) override { Fire(&IClassSchemaEvents::OnDeleteField, name); }

  void FireRowEvent(HRESULT (IObjectClassEvents::*event)(Row*), Row& row);
  void SetDefinition(Ref<RZClassDefinition> definition);

  // Assign it through SetDefinition, or the old definition stays attached and the new one gets no
  // owner.
  Ref<RZClassDefinition> definition_;
  // Save does not write this flag and Load leaves it as it is.
  bool suppress_events_ = false;
};

}  // namespace kovu
