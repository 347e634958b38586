#include "travexor/layer/sharing/context_checks.h"

#include "platform/store/table.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/layer/sharing/codes.h"
#include "travexor/layer/sharing/messages.h"
#include "travexor/schema/class_names.h"

namespace kovu::sharing {
namespace {

/// The classes that each request fills anew.
std::vector<std::wstring_view> ClassesToBeEmpty(SolverKind kind) {
  switch (kind) {
    case SolverKind::kRoute:
      return {kStopsClass, kRoutesClass};
    case SolverKind::kClosestFacility:
      return {kIncidentsClass, kFacilitiesClass, kCFRoutesClass};
    case SolverKind::kServiceArea:
      return {kFacilitiesClass, kSALinesClass, kSAPolygonsClass};
    case SolverKind::kLocationAllocation:
      return {kFacilitiesClass, kDemandPointsClass, kLALinesClass};
    case SolverKind::kODCostMatrix:
      return {kOriginsClass, kDestinationsClass, kODLinesClass};
    default:
      return {};
  }
}

bool IsUncPath(std::wstring_view path) { return path.starts_with(L"\\\\") || path.starts_with(L"//"); }

void CheckServiceAreaOutput(IRZServiceAreaSolver& solver, bool uses_hierarchy, AnalyzerMessageList& messages) {
  if (Get(solver, &IRZServiceAreaSolver::get_OutputLines) >= OutputLineType::kTrueShape) {
    messages.ReportMessage(kServiceAreaLines, Message::SharedServiceAreaLines);
  }
  if (Get(solver, &IRZServiceAreaSolver::get_OutputPolygons) == OutputPolygonType::kDetailed && !uses_hierarchy) {
    messages.ReportMessage(kDetailedPolygons, Message::SharedDetailedPolygons);
  }
}

}  // namespace

void CheckContext(IRZContext& context, const NetworkDataset& network, AnalyzerMessageList& messages) {
  if (IsUncPath(network.CatalogPath())) messages.ReportMessage(kUncPath, Message::SharedUncPath);
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  if (Is<IRZVRPSolver>(solver)) return messages.ReportMessage(kVehicleRouting, Message::SharedVehicleRouting);
  const std::vector<std::wstring_view> class_names = ClassesToBeEmpty(GetSolverKind(solver));
  if (class_names.empty()) return;

  for (const std::wstring_view name : class_names) {
    const auto table = FindMember<Table>(Get(context, &IRZContext::get_Classes), name);
    if (table && table->IsFeatureClass() && table->RowCount() > 0) {
      messages.ReportMessage(kClassNotEmpty, Message::SharedClassNotEmpty(table->AliasName()));
    }
  }
  const bool uses_hierarchy = Get(Require<IRZSolverDefinition>(solver), &IRZSolverDefinition::get_UseHierarchy);
  if (const auto service_area = As<IRZServiceAreaSolver>(solver)) {
    CheckServiceAreaOutput(*service_area, uses_hierarchy, messages);
  } else if (network.schema().HierarchyAttribute() && !uses_hierarchy) {
    messages.ReportMessage(kHierarchyOff, Message::SharedHierarchyOff);
  }
}

}  // namespace kovu::sharing
