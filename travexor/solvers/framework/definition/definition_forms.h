#pragma once

#include <cstdint>

#include "travexor/solvers/framework/definition/setting.h"
#include "travexor/solvers/framework/definition/solver_definition.h"

// The stored forms of the settings that every solver has.

namespace kovu {

/// For XML and JSON. After reading them, complete the hierarchy's levels.
Settings DefinitionSettings(SolverDefinition& definition);

/// The stream form of a version, which encloses the solver kind's own properties. Loading gives those, or null.
void SaveDefinition(ObjectStream& stream, int16_t version, const SolverDefinition& definition,
                    const PropertySet* kind_properties);
Ref<PropertySet> LoadDefinition(ObjectStream& stream, int16_t version, SolverDefinition& definition);

}  // namespace kovu
