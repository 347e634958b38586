/*
 * Copies the rows of a context into a workspace, builds a new layer on the copy and writes it as a
 * package. During the last two steps the source solver is switched to the settings that a layer
 * needs, and scope objects switch it back even when a step throws.
 */
#include "travexor/layer/analysis_package.h"

#include "platform/cartography/layer_package.h"
#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/layer/layer_factory.h"
#include "travexor/solvers/framework/definition/solver_definition.h"

namespace kovu {
namespace {

// The two settings are changed together, so that the solver has exactly one form of output: lines
// without a matrix, or a full matrix without lines.
void WriteLines(IRZODCostMatrixSolver& solver, bool lines) {
  solver.put_PopulateODLines(lines);
  solver.put_MatrixResultType(lines ? ODCostMatrixType::kNone : ODCostMatrixType::kFull);
}

/// While it lives the solver is as a layer needs it: one whose inputs are marked as prepared names its network's build
/// instead, and an OD solver writes lines.
class LayerSettingsScope {
 public:
  LayerSettingsScope(IRZSolver& solver, const NetworkDataset& network)
      : definition_(Require<IRZSolverDefinition>(&solver)),
        build_hash_(Get(definition_, &IRZSolverDefinition::get_NetworkBuildHash)),
        lines_(solver) {
    // The hash read above is still the original one, which the destructor needs; this changes only
    // the solver.
    if (build_hash_ == kInputsArePrepared) definition_->put_NetworkBuildHash(static_cast<int32_t>(network.BuildHash()));
  }
  LayerSettingsScope(const LayerSettingsScope&) = delete;
  // The hash is put back whether or not it was changed. The OD settings follow when lines_ is
  // destroyed after this body.
  ~LayerSettingsScope() { definition_->put_NetworkBuildHash(build_hash_); }

 private:
  // Must be declared before build_hash_, because members are initialized in this order and the
  // hash is read through it.
  Ref<IRZSolverDefinition> definition_;
  int32_t build_hash_;
  ODLinesSettingsScope lines_;
};

}  // namespace

// The cast gives null for a solver of another kind, and both ends of the scope then do nothing.
ODLinesSettingsScope::ODLinesSettingsScope(IRZSolver& solver) : matrix_solver_(As<IRZODCostMatrixSolver>(&solver)) {
  if (matrix_solver_) WriteLines(*matrix_solver_, true);
}

ODLinesSettingsScope::~ODLinesSettingsScope() {
  if (matrix_solver_) WriteLines(*matrix_solver_, false);
}

void CopyLayerData(IRZContext& context, Workspace& data_workspace, const std::filesystem::path& file,
                   const std::function<void(IRZContext& copy)>& add_kept_rows) {
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  const Ref<NetworkDataset> network = Get(context, &IRZContext::get_NetworkDataset);
  const auto element = Get(Require<IRZContextImpl>(&context), &IRZContextImpl::get_NetworkElement);
  if (!solver || !network || !element) throw HrException(E_UNEXPECTED, L"The analysis has no solver or no network.");

  // The file name without its extension names both the copied context and the layer: "Plan.pkg"
  // gives "Plan".
  const std::wstring name = PathText(file.stem());
  const Ref<IRZContext> copy = Get(Require<IRZSolverImpl>(solver), &IRZSolverImpl::CreateContextInWorkspace, element,
                                   name, &data_workspace, &context);
  Check(Require<IRZContextImpl>(copy)->CopyClassDataFrom(&context));
  if (add_kept_rows) add_kept_rows(*copy);

  // Declared after the rows are copied and before the definition is made, so the definition sees
  // the changed settings. It lives until the package is written.
  const LayerSettingsScope settings(*solver, *network);
  const auto map = Make<carto::Map>();
  const auto definition =
      CreateAnalysisLayerDefinition(*copy, name, carto::GetDataConnectionFromDataset(*network), *map);
  carto::WriteLayerPackage({CreateAnalysisMapLayer(definition, *copy, *map)}, file);
}

}  // namespace kovu
