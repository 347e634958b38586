#pragma once

// What the definition of an analysis map layer keeps of its context, in its `properties`.

#include "platform/cartography/layer_definition.h"
#include "travexor/interfaces/context_source.h"
#include "travexor/interfaces/enums.h"

namespace kovu {

/// Writes the context's solver, locators and agents as they are now.
void StoreAnalysis(IRZContext& context, carto::LayerDefinition& definition);

/// New objects, and the names of the members' tables. Throws when the definition is damaged.
AnalysisDefinition LoadAnalysis(const carto::LayerDefinition& definition);

/// The routing service's description that the layer keeps; null for a layer on a network dataset.
Ref<NetworkDescription> LoadServiceNetwork(const carto::LayerDefinition& definition);

/// Known without loading the solver.
SolverKind StoredSolverKind(const carto::LayerDefinition& definition);

}  // namespace kovu
