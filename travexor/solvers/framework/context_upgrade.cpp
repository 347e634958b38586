/*
 * Brings the classes of an existing context in line with a schema through three entry points: one
 * for classes, fields, domains and usage, one for the fields that families derive from cost
 * attributes, and one for relationships. Each wraps the context in a ContextClassSet and finds its
 * tables and definitions through that. The first two collect the helpers' answers with |= and
 * store a definition only when something changed. The last two throw when a class they need is
 * absent, so they belong after UpgradeContextClasses, which adds absent ones.
 */
#include "travexor/solvers/framework/context_upgrade.h"

#include <algorithm>

#include "platform/network/network_description.h"
#include "travexor/base/messages.h"
#include "travexor/solvers/framework/class_definitions.h"
#include "travexor/solvers/framework/context_classes.h"
#include "travexor/solvers/framework/schema_domains.h"

// The functions that change a class say whether they did.

namespace kovu {
namespace {

// Turns an absent class into an invalid-argument error, so callers can dereference the result
// without a test.
Ref<Table> RequireClass(const ContextClassSet& classes, std::wstring_view name) {
  const Ref<Table> table = classes.Find(name);
  if (!table) throw HrException(E_INVALIDARG, Message::InvalidArgument);
  return table;
}

// False unless both are coded value domains. Only the counts matter: 3 codes against 5 gives true,
// while 5 against 5 other codes gives false.
bool HasFewerCodes(const IDomain* domain, const IDomain* other) {
  const auto codes = As<ICodedValueDomain>(domain);
  const auto other_codes = As<ICodedValueDomain>(other);
  return codes && other_codes && codes->CodeCount() < other_codes->CodeCount();
}

/// A stored field follows the schema's domain; one in memory takes it only to gain codes.
bool UpgradeDomain(const ContextClassSet& classes, Table& table, Field field, IDomain* wanted) {
  if (!classes.AreStored() && !field.domain) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  // A stored field is changed on any difference, even to fewer codes: with 5 codes against the
  // schema's 4 it goes down to 4, while a field in memory keeps its 5.
  if (classes.AreStored() ? DomainsEqual(field.domain, wanted) : !HasFewerCodes(field.domain, wanted)) return false;
  field.domain = wanted;
  table.AlterField(classes.WithSharedDomains({field}).front());
  return true;
}

// Matches by name alone. A field that exists has at most its domain changed here; its other
// properties stay as they are, even where the schema differs.
bool UpgradeField(const ContextClassSet& classes, Table& table, const FieldDefinition& record, const Domains& domains) {
  Field wanted = BuildSchemaField(record, domains);
  if (const int index = table.FindField(record.name); index >= 0) {
    return !record.domain.empty() && UpgradeDomain(classes, table, (*table.GetFields())[index], wanted.domain);
  }
  // Rows that are already there have no value for the new field, so it must accept null. In an
  // empty table the schema's own setting holds.
  wanted.nullable |= table.RowCount() > 0;
  table.AddField(classes.WithSharedDomains({wanted}).front());
  return true;
}

// Also false for a name the network does not have, which is how the field of a removed attribute
// becomes stale.
bool IsCostAttribute(const NetworkDescription& element, std::wstring_view name) {
  const NetworkAttribute* attribute = element.FindAttribute(name);
  return attribute && attribute->usage == AttributeUsage::kCost;
}

// Counts every field whose name starts with the prefix as one of the family. With the prefix
// Total_ and Time as the one cost attribute, Total_Time stays and Total_Length goes.
bool DeleteStaleFields(Table& table, std::wstring_view prefix, const NetworkDescription& element) {
  const Ref<Fields> before = table.GetFields();
  for (Field field : *before) {
    if (!field.name.starts_with(prefix) || IsCostAttribute(element, field.name.substr(prefix.size()))) continue;
    // The loop variable is a copy, so the cleared flag reaches the table only through AlterField,
    // which therefore has to come before the deletion.
    field.required = false;
    table.AlterField(field);
    table.DeleteField(field.name);
  }
  // Nothing is added here, so a different count means that at least one field went. This relies on
  // `before` keeping its contents while the table loses fields.
  return table.GetFields()->Count() != before->Count();
}

/// The solver configuration cannot list a field that is named for an attribute, so it gets its match candidate here.
bool OfferForInput(const ContextClassSet& classes, Table& table, const std::wstring& field) {
  const Ref<RZClassDefinition> definition = classes.DefinitionOf(table);
  const bool has_no_candidate = Get(definition, &IRZClassDefinition::get_FieldStringArray, field).empty();
  // The field's own name becomes its single candidate; a list that already has entries is left
  // alone.
  if (has_no_candidate) Check(definition->putref_FieldStringArray(field, {field}));
  // SetUsage stands left of the || so that it runs even when the new candidate already counts as a
  // change. Only the kNotVisible bit is cleared, and the other usage bits are kept.
  return classes.SetUsage(table, field, definition->UsageOf(field) & ~FieldUsage::kNotVisible) || has_no_candidate;
}

bool SyncAttributeFields(const ContextClassSet& classes, Table& table, const FieldDefinition& family,
                         const NetworkDescription& element) {
  bool changed = DeleteStaleFields(table, family.name, element);
  for (const Field& field : BuildAttributeFields(family, element)) {
    if (table.FindField(field.name) < 0) {
      table.AddField(classes.WithSharedDomains({field}).front());
      classes.SetUsage(table, field.name, UsageInDefinition(family));
      changed = true;
    }
    // Runs for fields that were there before as well, so an input field that was hidden becomes
    // visible too.
    if (family.usage == FieldUsage::kInput) changed |= OfferForInput(classes, table, field.name);
  }
  return changed;
}

void AddClassRelationship(const ContextClassSet& classes, const RelationshipRecord& record) {
  if (record.key_field.empty() || record.reference_field.empty() || record.parent_class == record.child_class) {
    throw HrException(E_INVALIDARG, Message::InvalidArgument);
  }
  // Both classes are looked up before the body first runs, so an absent child class throws before
  // the parent's definition is touched. Each end then gets the same record.
  for (const Ref<Table>& table :
       {RequireClass(classes, record.parent_class), RequireClass(classes, record.child_class)}) {
    Check(classes.DefinitionOf(*table)->AddRelationship(record.parent_class, record.key_field, record.child_class,
                                                        record.reference_field, record.kind));
  }
}

}  // namespace

void UpgradeContextClasses(IRZContext& context, const SolverSchema& schema, const NetworkDescription& element) {
  const ContextClassSet classes(context);
  const Domains domains = BuildSchemaDomains(schema, kCurrentSchemaVersion, &element);
  for (const ClassRecord& record : schema.classes) {
    const Ref<Table> table = classes.Find(record.name);
    if (!table) {
      // The new definition is built from the whole record, so the field-by-field pass below is not
      // needed for it.
      classes.Add(*BuildClassDefinition(record, domains, {.element = &element}));
      continue;
    }
    bool changed = false;
    for (const FieldDefinition& field : record.fields) {
      changed |= UpgradeField(classes, *table, field, domains);
      // Comes after UpgradeField, which makes sure that the field exists. The |= evaluates its
      // right side every time, so usage is corrected even if the field has already changed.
      changed |= classes.SetUsage(*table, field.name, UsageInDefinition(field));
    }
    if (changed) classes.StoreDefinition(*table);
  }
}

void UpdateAttributeFields(IRZContext& context, const SolverSchema& schema, int32_t version,
                           const NetworkDescription* element) {
  if (version < schema.minimum_version) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  // Going on without cost attributes would make every family field stale and delete it; leaving
  // here keeps them.
  if (!element || std::ranges::count(element->attributes, AttributeUsage::kCost, &NetworkAttribute::usage) == 0) return;

  const ContextClassSet classes(context);
  for (const ClassRecord& record : schema.classes) {
    // A class that came after `version` may rightly be absent, so it is skipped before
    // RequireClass could throw: at version 3, a class since 4 is passed over.
    if (record.since > version || record.families.empty()) continue;
    const Ref<Table> table = RequireClass(classes, record.name);
    bool changed = false;
    for (const FieldDefinition& family : record.families) {
      if (family.since <= version) changed |= SyncAttributeFields(classes, *table, family, *element);
    }
    if (changed) classes.StoreDefinition(*table);
  }
}

void ApplyClassRelationships(IRZContext& context, std::span<const RelationshipRecord> relationships) {
  const ContextClassSet classes(context);
  // All classes are cleared before the first record is added, because a record writes to two
  // classes and a later clearing would drop it from one of them. An empty span leaves no
  // relationships.
  for (const auto& [name, table] : classes.All()) Check(classes.DefinitionOf(*table)->ClearRelationships());
  for (const RelationshipRecord& record : relationships) AddClassRelationship(classes, record);
}

}  // namespace kovu
