#pragma once

// Keeps the classes of an existing context in step with the current schema and with its network. Rows are kept, and a
// class that needs no change is not written to. All of these throw.

#include <span>

#include "travexor/interfaces/context.h"
#include "travexor/schema/solver_schema.h"

namespace kovu {

/// Adds the classes, fields and domain codes that came after the context was made, and corrects the fields' usage.
void UpgradeContextClasses(IRZContext& context, const SolverSchema& schema, const NetworkDescription& element);

/// Gives each family a field for every cost attribute of the network and for no other, and makes the input ones
/// visible. Does nothing without a network, or when that has no cost attribute.
void UpdateAttributeFields(IRZContext& context, const SolverSchema& schema, int32_t version,
                           const NetworkDescription* element);

/// Replaces the relationships that the definitions of the context's classes know.
void ApplyClassRelationships(IRZContext& context, std::span<const RelationshipRecord> relationships);

}  // namespace kovu
