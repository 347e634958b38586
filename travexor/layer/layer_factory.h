#pragma once

// The way from a solver to an analysis map layer:
//
//     const Ref<IRZContext> context = CreateSolverContext(solver, *GetScratchWorkspace(...), tool_context, name);
//     const auto definition = CreateAnalysisLayerDefinition(*context, name, GetDataConnectionFromDataset(network),
//     map); map.Add(*CreateAnalysisMapLayer(definition, *context, map));

#include <string_view>

#include "platform/cartography/map.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/layer/symbology/color_scheme.h"

namespace kovu {

/// A new context of the solver with empty classes in `workspace`, for the network element of `pattern`.
Ref<IRZContext> CreateSolverContext(IRZSolver& solver, Workspace& workspace, IRZContext& pattern,
                                    std::wstring_view name);

/// Describes a context, in the default symbology of its solver kind, and registers that in the map's repository. From
/// now on the context's workspace outlives it. `network` may be empty.
carto::DefinitionPtr CreateAnalysisLayerDefinition(IRZContext& context, std::wstring_view name,
                                                   const carto::DataConnection& network, carto::Map& map);

/// The same under the context's name, without a network; the context keeps its workspace.
carto::DefinitionPtr CreateWorkspaceAnalysisLayerDefinition(IRZContext& context, carto::Map& map);

/// Gives a layer's definition a member for each class of the solver kind, and moves the colour cycle past the scheme's
/// colour. Throws E_UNEXPECTED for an unknown kind, and for a context that lacks one of the classes.
void BuildSublayerDefinitions(SolverKind solver, carto::LayerDefinition& layer, IRZContext& context,
                              const ColorScheme& scheme);

/// The layer of such a definition, holding that very context. The caller adds it to the map.
Ref<AnalysisMapLayer> CreateAnalysisMapLayer(const carto::DefinitionPtr& definition, IRZContext& context,
                                             const carto::Map& map);

}  // namespace kovu
