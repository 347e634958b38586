#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/store/workspace.h"
#include "travexor/context/class_helper.h"
#include "travexor/context/field_domains.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/context.h"

namespace kovu {

/// The classes of a context and their definitions, for whoever changes their layout.
class ContextClassSet {
 public:
  explicit ContextClassSet(IRZContext& context);

  /// Null when there is none.
  Ref<Table> Find(std::wstring_view name) const { return FindMember<Table>(classes_, name); }
  std::vector<NamedMember<Table>> All() const { return MembersOf<Table>(classes_); }
  bool AreStored() const { return workspace_->Kind() != WorkspaceKind::kMemory; }

  /// With the class's present fields. Whoever changes it stores it again.
  Ref<RZClassDefinition> DefinitionOf(Table& table) const { return helper_->DefinitionOf(table); }
  void StoreDefinition(Table& table) const { Check(helper_->PutClassDefinition(&table, DefinitionOf(table))); }
  /// Says whether that changed the definition.
  bool SetUsage(Table& table, std::wstring_view field, int32_t usage) const;

  Ref<Table> Add(RZClassDefinition& definition) const;
  /// In a database, gives each field a domain that is there already, or one whose name is free.
  std::vector<Field> WithSharedDomains(std::vector<Field> fields) const;

 private:
  Ref<IRZContextEdit> context_;
  Ref<INamedSet> classes_;
  Ref<RZClassHelper> helper_;
  Ref<Workspace> workspace_;
  mutable std::optional<FieldDomainCopier> domains_;
};

}  // namespace kovu
