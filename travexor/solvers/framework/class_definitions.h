#pragma once

// Turns a solver's schema into the definitions of its classes.

#include <string>
#include <vector>

#include "travexor/context/class_definition.h"
#include "travexor/context/field_domains.h"
#include "travexor/context/named_set.h"
#include "travexor/schema/solver_schema.h"

namespace kovu {

class NetworkDescription;

struct DefinitionRequest {
  int32_t version = kCurrentSchemaVersion;
  /// Without a network there are no fields for cost attributes, and the shapes are in the unknown system.
  const NetworkDescription* element = nullptr;
  /// Classes by name whose added fields, defaults and match candidates are taken over; may be null.
  INamedSet* existing_classes = nullptr;
};

/// The definitions of the classes that the version has, by class name.
Ref<NamedSet> InitializeDefinition(const SolverSchema& schema, const DefinitionRequest& request = {});

/// `domains` are those of BuildSchemaDomains.
Ref<RZClassDefinition> BuildClassDefinition(const ClassRecord& record, const Domains& domains,
                                            const DefinitionRequest& request);
Field BuildSchemaField(const FieldDefinition& record, const Domains& domains);
/// The fields of a family: one for each cost attribute of the network that it covers.
std::vector<Field> BuildAttributeFields(const FieldDefinition& family, const NetworkDescription& element);

/// What a definition notes for a field: one that is not input cannot be edited.
constexpr int32_t UsageInDefinition(const FieldDefinition& record) {
  return record.usage & FieldUsage::kInput ? record.usage : record.usage | FieldUsage::kNotEditable;
}

}  // namespace kovu
