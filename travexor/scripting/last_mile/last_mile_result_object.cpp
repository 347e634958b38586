/*
 * Adds the last-mile outputs and their preconditions on top of the shared result base, which does
 * the counting, exporting and reading. SetSolverObject records whether directions are on, and the
 * output methods consult that flag before they delegate. One table of codes and class names serves
 * both the name lookup and the list of outputs.
 */
#include "travexor/scripting/last_mile/last_mile_result_object.h"

#include "travexor/scripting/class_codes.h"

#include "travexor/scripting/messages.h"
#include "travexor/scripting/od/messages.h"

namespace kovu {
namespace {

using Output = LastMileDeliveryOutput;
constexpr std::pair<Output, const wchar_t*> kOutputs[] = {
    {Output::kOrders, L"Orders"},
    {Output::kDepots, L"Depots"},
    {Output::kDepotVisits, L"DepotVisits"},
    {Output::kRoutes, L"Routes"},
    {Output::kDirectionPoints, L"DirectionPoints"},
    {Output::kDirectionLines, L"DirectionLines"},
};

}  // namespace

bool GPRZLastMileDeliverySolverResult::IsDirectionOutput(int32_t output) {
  return output == static_cast<int32_t>(Output::kDirectionPoints) ||
         output == static_cast<int32_t>(Output::kDirectionLines);
}

HRESULT GPRZLastMileDeliverySolverResult::SetSolverObject(IGPRZSolver* solver) {
  // Reset first, so that a solver without the directions interface, or one whose setting cannot be
  // read, leaves the direction outputs off. The flag is a copy: a later change on the solver does
  // not reach it until this method runs again.
  directions_ = false;
  if (const auto directions = As<IGPRZRouteAndDirectionsSolver>(solver)) {
    bool enabled = false;
    if (Succeeded(directions->get_ReturnDirections(&enabled))) directions_ = enabled;
  }
  return GPRZSolverResultBase::SetSolverObject(solver);
}

std::wstring GPRZLastMileDeliverySolverResult::OutputClassName(int32_t output) const {
  return ClassOfCode(kOutputs, output);
}

std::vector<int32_t> GPRZLastMileDeliverySolverResult::OutputCodes() const { return CodesOf(kOutputs); }

std::pair<Units, Units> GPRZLastMileDeliverySolverResult::MeasureUnits(int32_t output) const {
  // Only the routes carry measures in the impedance's units; the other outputs get a default pair.
  return output == static_cast<int32_t>(Output::kRoutes) ? ImpedanceMeasureUnits() : std::pair<Units, Units>();
}

HRESULT GPRZLastMileDeliverySolverResult::get_Count(int32_t output, int32_t* count) {
  if (!count) return E_POINTER;
  // Counting is the lenient case: direction outputs that are off count as 0 with S_OK, whereas
  // exporting or reading them fails with a message.
  if (IsDirectionOutput(output) && !directions_) {
    *count = 0;
    return S_OK;
  }
  return Guard([&] {
    // A code outside the table has no class name and is refused here, before the base sees it.
    if (OutputClassName(output).empty()) throw HrException(E_INVALIDARG);
    Check(GPRZSolverResultBase::get_Count(output, count));
  });
}

HRESULT GPRZLastMileDeliverySolverResult::Export(int32_t output, std::wstring_view path) {
  return Guard([&] {
    if (IsDirectionOutput(output) && !directions_)
      throw HrException(E_FAIL, Message::DirectionOutputsNeedReturnDirections());
    Check(GPRZSolverResultBase::Export(output, path));
  });
}

HRESULT GPRZLastMileDeliverySolverResult::get_Extent(int32_t output, Envelope* extent) {
  return Guard([&] {
    // Tested before the directions, so after a failed solve a direction output reports the missing
    // solve rather than the setting.
    if (!Get(this, &IGPRZSolverResult::get_SolveSucceeded)) throw HrException(E_FAIL, Message::ExtentNeedsSolve());
    if (IsDirectionOutput(output) && !directions_)
      throw HrException(E_FAIL, Message::DirectionOutputsNeedReturnDirections());
    Check(GPRZSolverResultBase::get_Extent(output, extent));
  });
}

HRESULT GPRZLastMileDeliverySolverResult::get_FieldNames(int32_t output, Ref<StringArray>* names) {
  return Guard([&] {
    if (IsDirectionOutput(output) && !directions_)
      throw HrException(E_FAIL, Message::DirectionOutputsNeedReturnDirections());
    Check(GPRZSolverResultBase::get_FieldNames(output, names));
  });
}

HRESULT GPRZLastMileDeliverySolverResult::SearchCursor(int32_t output, StringArray* field_names,
                                                       std::wstring_view where,
                                                       Ref<IGPRZSolverResultSearchCursor>* cursor) {
  // The caller's pointer is cleared before the checks below, so a refused request leaves no stale
  // cursor in it.
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  return Guard([&] {
    if (IsDirectionOutput(output) && !directions_)
      throw HrException(E_FAIL, Message::DirectionOutputsNeedReturnDirections());
    Check(GPRZSolverResultBase::SearchCursor(output, field_names, where, cursor));
  });
}

HRESULT GPRZLastMileDeliverySolverResult::get_PathCosts(Ref<IGPRZPathCosts>* costs) {
  if (!costs) return E_POINTER;
  *costs = nullptr;
  if (!Get(this, &IGPRZSolverResult::get_SolveSucceeded)) {
    return Guard([] { throw HrException(E_FAIL, Message::NoPathCostsAfterFailedSolve()); });
  }
  return E_NOTIMPL;
}

HRESULT GPRZLastMileDeliverySolverResult::SaveRouteData(std::wstring_view path) {
  return Guard([&] {
    // The first failing test decides the error: an empty path gives E_INVALIDARG even when saving
    // is not allowed, and a missing permission is reported before a failed solve.
    if (path.empty()) throw HrException(E_INVALIDARG);
    if (!allow_save_route_data_) throw HrException(E_FAIL, Message::RouteDataNotAllowed());
    if (!Get(this, &IGPRZSolverResult::get_SolveSucceeded))
      throw HrException(E_FAIL, Message::RouteDataAfterFailedSolve());
    // The routes' solve along the network holds what a route analysis would: its stops and paths.
    SaveRouteDataArchive(path, {.kind = RouteDataKind::kFleet, .preserve_first_stop = true, .preserve_last_stop = true},
                         FleetRouteContext());
  });
}

}  // namespace kovu
