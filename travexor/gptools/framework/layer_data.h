#pragma once

#include <vector>

#include "platform/cartography/composite_layer.h"
#include "platform/store/feature_dataset.h"
#include "platform/store/table.h"
#include "travexor/gptools/helpers/workspace_edit_scope.h"
#include "travexor/interfaces/context.h"
#include "travexor/layer/analysis_map_layer.h"

// The stored data of an analysis layer.
namespace kovu {

/// For the feature dataset "Route1": "Route1_DirectionPoints" and "Route1_DirectionLines". They need not exist. Throws
/// E_UNEXPECTED for a layer whose classes lie in none.
DirectionsTableNames GetDirectionsTableNames(carto::CompositeLayer& layer);

/// The path of that feature dataset, or of the layer's first feature class where there is none.
std::wstring GetLayerDataCatalogPath(carto::CompositeLayer& layer);

/// Gives the field "Shape" the geometry definition of an analysis class. Throws when either has no such field.
void CopyShapeGeometryDef(std::vector<Field>& fields, Table& analysis_class);

/// What a solve writes is kept by EndEditScopes, and undone if these go without it.
using EditScopes = std::vector<WorkspaceEditScope>;

/// Adds a scope for each output class of the context.
void BeginClassEditScopes(IRZContext& context, EditScopes& scopes);
/// Adds a scope for each of the layer's two directions classes that exists.
void BeginOutputEditScopes(carto::CompositeLayer& layer, EditScopes& scopes);
void EndEditScopes(EditScopes& scopes);

}  // namespace kovu
