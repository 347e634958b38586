#pragma once

#include <filesystem>
#include <functional>

#include "travexor/base/unknown.h"

namespace kovu {

class Workspace;
struct IRZContext;
struct IRZSolver;
struct IRZODCostMatrixSolver;

/// Writes a bound context as a layer package with one new layer, which is named for the file. The copy of the rows that
/// this takes stays in `data_workspace`; `add_kept_rows`, when given, writes into it what the context keeps outside its
/// classes, before it is packaged. Afterwards an OD cost matrix solver keeps a full matrix and writes no lines,
/// whatever it did before.
void CopyLayerData(IRZContext& context, Workspace& data_workspace, const std::filesystem::path& file,
                   const std::function<void(IRZContext& copy)>& add_kept_rows = {});

/// While it lives an OD cost matrix solver writes lines and keeps no matrix, as a layer saved from it says of it, so
/// that a solve of the layer opened again fills the lines that it shows. Afterwards the solver keeps a full matrix and
/// writes no lines, whatever it did before. Any other solver is left alone.
class ODLinesSettingsScope {
 public:
  explicit ODLinesSettingsScope(IRZSolver& solver);
  ODLinesSettingsScope(const ODLinesSettingsScope&) = delete;
  ODLinesSettingsScope& operator=(const ODLinesSettingsScope&) = delete;
  ~ODLinesSettingsScope();

 private:
  Ref<IRZODCostMatrixSolver> matrix_solver_;
};

}  // namespace kovu
