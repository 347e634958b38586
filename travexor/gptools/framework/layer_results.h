#pragma once

#include "travexor/interfaces/result.h"
#include "travexor/layer/analysis_map_layer.h"

// The results of solves, kept between the runs of tools. Like the data that they refer to, they belong to one thread.
// A traversal result is also kept as a document of the layer's database, so that a later command, such as Directions
// on a project that cannot be written, uses it rather than solving again.

namespace kovu {

/// What was last put for the layer, or for another object of the same layer, or else what the layer's database keeps;
/// null when there is nothing, and when the last put had nothing.
Ref<IRZResult> GetCachedLayerResult(AnalysisMapLayer& layer);
/// The context's result, or none when it has none, is the layer's from now on.
void PutCachedLayerResult(const AnalysisMapLayer& layer, IRZContext& context);
/// The same, and writes a traversal result into the layer's database, as part of its edit session.
void KeepLayerResult(AnalysisMapLayer& layer, IRZContext& context);
/// Marks what is kept for the layer as outdated, in the cache and in the database.
void InvalidateKeptResult(AnalysisMapLayer& layer);
/// Forgets what is kept for a layer whose data goes: the cache's entry, and the document, as part of the database's
/// edit session.
void DeleteKeptResult(AnalysisMapLayer& layer);

/// The result of the layer's last solve in this process becomes that of its context, unless that has a valid one.
/// Says whether it has a valid one afterwards.
bool RestoreLayerResult(AnalysisMapLayer& layer);

/// The context whose result holds the routes: for a fleet that of its internal route solve, which may be null.
Ref<IRZContext> RouteContextOf(AnalysisMapLayer& layer);

/// Whether the layer's result, or for a fleet that of its routes, has a traversed edge.
bool LayerHasTraversedEdges(AnalysisMapLayer& layer);

}  // namespace kovu
