/*
 * Looks up a context's class set, helper and workspace once, then changes class layouts through
 * them. A new class has its domains settled before its table is created, and is listed under its
 * name last.
 */
#include "travexor/solvers/framework/context_classes.h"

namespace kovu {

ContextClassSet::ContextClassSet(IRZContext& context)
    : context_(Require<IRZContextEdit>(&context)), classes_(Get(context, &IRZContext::get_Classes)) {
  const auto internal = Require<IRZContextImpl>(&context);
  helper_ = Require<RZClassHelper>(Get(internal, &IRZContextImpl::get_ClassHelper));
  workspace_ = Require<Workspace>(Get(internal, &IRZContextImpl::get_Workspace));
}

bool ContextClassSet::SetUsage(Table& table, std::wstring_view field, int32_t usage) const {
  const Ref<RZClassDefinition> definition = DefinitionOf(table);
  if (definition->UsageOf(field) == usage) return false;
  Check(definition->put_FieldType(field, usage));
  return true;
}

Ref<Table> ContextClassSet::Add(RZClassDefinition& definition) const {
  // This changes the caller's own definition, not a copy.
  Check(definition.ReplaceFields(Make<Fields>(WithSharedDomains(definition.GetFields()->List()))));
  const Ref<Table> table = Get(context_, &IRZContextEdit::CreateClass, &definition);
  Check(classes_->Add(definition.Name(), table));
  return table;
}

std::vector<Field> ContextClassSet::WithSharedDomains(std::vector<Field> fields) const {
  if (!AreStored() || fields.empty()) return fields;
  // Made at the first stored class and kept for later ones; classes in memory never need it.
  if (!domains_) domains_.emplace(workspace_);
  domains_->Copy(fields);
  return fields;
}

}  // namespace kovu
