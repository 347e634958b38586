/*
 * Reports settings and rows of an analysis that matter once it runs as a service. The traits of
 * the solver's kind steer the path: a refused kind gets one report and no more, and kinds not
 * marked kClasses stop there as well. The others have their classes and then their output or
 * hierarchy checked.
 */
#include "travexor/layer/sharing/context_checks.h"

#include "platform/store/table.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/layer/class_kinds.h"
#include "travexor/layer/sharing/codes.h"
#include "travexor/layer/sharing/messages.h"
#include "travexor/schema/class_names.h"

namespace kovu::sharing {
namespace {

// Accepts both slash styles, so \\server\share and //server/share match while C:\data does not.
bool IsUncPath(std::wstring_view path) { return path.starts_with(L"\\\\") || path.starts_with(L"//"); }

void CheckServiceAreaOutput(IRZServiceAreaSolver& solver, bool uses_hierarchy, AnalyzerMessageList& messages) {
  // Relies on the order of the enumeration: kTrueShape and whatever ranks above it are reported.
  if (Get(solver, &IRZServiceAreaSolver::get_OutputLines) >= OutputLineType::kTrueShape) {
    messages.ReportMessage(kServiceAreaLines, Message::SharedServiceAreaLines);
  }
  if (Get(solver, &IRZServiceAreaSolver::get_OutputPolygons) == OutputPolygonType::kDetailed && !uses_hierarchy) {
    messages.ReportMessage(kDetailedPolygons, Message::SharedDetailedPolygons);
  }
}

}  // namespace

void CheckContext(IRZContext& context, const NetworkDataset& network, AnalyzerMessageList& messages) {
  // Comes before the solver's kind is looked at, so it applies to refused kinds too.
  if (IsUncPath(network.CatalogPath())) messages.ReportMessage(kUncPath, Message::SharedUncPath);
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  const SolverKindTraits& traits = GetSolverKindTraits(GetSolverKind(solver));
  if (traits.sharing == SharingCheck::kRefused) {
    return messages.ReportMessage(kVehicleRouting, Message::SharedVehicleRouting);
  }
  if (traits.sharing != SharingCheck::kClasses) return;

  for (const std::wstring_view name : traits.classes_shared_empty) {
    const auto table = FindMember<Table>(Get(context, &IRZContext::get_Classes), name);
    // The table may be missing, and tables without shapes are left out even when they have rows.
    if (table && table->IsFeatureClass() && table->RowCount() > 0) {
      messages.ReportMessage(kClassNotEmpty, Message::SharedClassNotEmpty(table->AliasName()));
    }
  }
  const bool uses_hierarchy = Get(Require<IRZSolverDefinition>(solver), &IRZSolverDefinition::get_UseHierarchy);
  if (traits.shares_area_output) {
    // Solvers with area output take this branch alone, so they never get the kHierarchyOff report
    // below.
    CheckServiceAreaOutput(*Require<IRZServiceAreaSolver>(solver), uses_hierarchy, messages);
  } else if (network.schema().HierarchyAttribute() && !uses_hierarchy) {
    messages.ReportMessage(kHierarchyOff, Message::SharedHierarchyOff);
  }
}

}  // namespace kovu::sharing
