#pragma once

#include <filesystem>

namespace kovu {

class Workspace;
struct IRZContext;

/// Writes a bound context as a layer package with one new layer, which is named for the file. The copy of the rows that
/// this takes stays in `data_workspace`. Afterwards an OD cost matrix solver keeps a full matrix and writes no lines,
/// whatever it did before.
void CopyLayerData(IRZContext& context, Workspace& data_workspace, const std::filesystem::path& file);

}  // namespace kovu
