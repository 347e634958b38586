#pragma once

#include <map>
#include <string>
#include <utility>

#include "travexor/context/class_definition.h"
#include "travexor/interfaces/class_ids/context.h"

namespace kovu {

/// What every analysis class needs, whether it is an RZClass in memory or a table of a database. A stored table keeps
/// its definition and its route data in its extension properties.
class RZClassHelper final : public Implements<Unknown, IRZClassHelper> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClassHelper, L"RZClassHelper", ErrorSource::kNone};

  /// Throws for a table that has none. A stored definition is read once; whoever changes it puts it back.
  Ref<RZClassDefinition> DefinitionOf(Table& table);

  HRESULT PutClassDefinition(Table* table, IRZClassDefinition* definition) override;
  HRESULT GetClassDefinition(Table* table, Ref<IRZClassDefinition>* definition) override;
  HRESULT DeleteAllRows(Table* table) override;
  HRESULT SetSaveRowsOnPersist(Table* table, bool save) override;
  HRESULT GetSaveRowsOnPersist(Table* table, bool* save) override;
  HRESULT SetRouteData(Table* table, std::wstring_view path) override;
  HRESULT GetRouteData(Table* table, std::wstring_view path) override;
  HRESULT RemoveRouteData(Table* table) override;

 private:
  Ref<IRZClassDefinition> StoredDefinition(Table& table);

  /// By catalog path, which names the workspace as well as the table.
  std::map<std::wstring, Ref<IRZClassDefinition>> stored_definitions_;
};

/// The definition of an analysis class, for a caller that has no helper at hand. Throws for a table that has none.
inline Ref<RZClassDefinition> ClassDefinitionOf(Table& table) { return Make<RZClassHelper>()->DefinitionOf(table); }

}  // namespace kovu
