#pragma once

#include "platform/geoprocessing/environment.h"
#include "platform/network/network_dataset.h"
#include "platform/store/cursor.h"
#include "platform/store/table.h"
#include "travexor/gptools/framework/layer_value.h"

// Opens what the values of a tool name.

namespace kovu {

/// Of a network dataset layer, a path or an analysis layer. Throws gp::ToolError when it cannot be opened (30060) or is
/// something else (30061).
Ref<NetworkDataset> OpenNetworkDataSourceFromPath(const gp::Value& value, gp::Environment& environment);

/// Gives a description without a path the one that the layer's definition records.
void FillMissingCatalogPath(NetworkDescription& network, const GPRZLayer& layer);

struct InputCursor {
  Ref<Cursor> rows;
  int32_t count = 0;
};

/// With `update` the rows are to be stored. Throws kOIDOutOfRange for more rows than 32 bits can count.
InputCursor OpenInputCursor(Table& table, const QueryFilter& filter, bool update);

struct LayerClass {
  Ref<IRZClassDefinition> definition;
  // These are false for a table.
  bool is_point = false;
  bool has_z = false;
  /// Whether a solve writes the shapes.
  bool shape_is_output = false;
};

/// The first class whose table has this name, without regard to case. Throws E_INVALIDARG for an empty name,
/// E_UNEXPECTED for a layer without members and E_FAIL when there is no such class.
LayerClass FindClassBySourceName(std::wstring_view source_name, const GPRZLayer& layer);

}  // namespace kovu
