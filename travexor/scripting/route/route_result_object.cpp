#include "travexor/scripting/route/route_result_object.h"

#include "travexor/scripting/class_codes.h"

#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver_kinds/route.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/scripting/messages.h"

namespace kovu {
namespace {

// The direction tables are the result's own, written when its solve was described.
constexpr std::pair<RouteOutput, const wchar_t*> kOutputs[] = {
    {RouteOutput::kRoutes, L"Routes"},
    {RouteOutput::kDirections, L"Directions"},
    {RouteOutput::kStops, L"Stops"},
    {RouteOutput::kPointBarriers, L"Barriers"},
    {RouteOutput::kPolylineBarriers, L"PolylineBarriers"},
    {RouteOutput::kPolygonBarriers, L"PolygonBarriers"},
    {RouteOutput::kDirectionPoints, L"DirectionPoints"},
    {RouteOutput::kDirectionLines, L"DirectionLines"},
};

}  // namespace

void GPRZRouteSolverResult::SetRouteItems(std::shared_ptr<const InputOidMap> stop_ids, bool allow_save_route_data) {
  stop_ids_ = MakeOidIdMap(stop_ids.get());
  allow_save_route_data_ = allow_save_route_data;
}

std::wstring GPRZRouteSolverResult::OutputClassName(int32_t output) const { return ClassOfCode(kOutputs, output); }

std::pair<Units, Units> GPRZRouteSolverResult::MeasureUnits(int32_t output) const {
  return output == static_cast<int32_t>(RouteOutput::kRoutes) ? ImpedanceMeasureUnits() : std::pair<Units, Units>();
}

std::vector<int32_t> GPRZRouteSolverResult::OutputCodes() const {
  std::vector<int32_t> codes = CodesOf(kOutputs);
  std::ranges::sort(codes);
  return codes;
}

std::vector<std::wstring> GPRZRouteSolverResult::HiddenFields(std::wstring_view) const { return {L"StopOID"}; }

void GPRZRouteSolverResult::AddClassOutputFields(int32_t, std::wstring_view class_name,
                                                 std::vector<OutputField>& fields) const {
  const std::wstring time = time_attribute(), distance = distance_attribute(), impedance = impedance_attribute();
  const Units tu = output_time_units(), du = output_distance_units();
  const Units ta = time_attribute_units(), da = distance_attribute_units();
  const std::wstring tu_name(UnitName(tu)), du_name(UnitName(du));
  if (EqualsNoCase(class_name, L"Stops")) {
    AddOutputField(fields, L"AdditionalDistance", Prefixed(kAttrPrefix, distance), da, du);
    AddOutputField(fields, L"AdditionalTime", Prefixed(kAttrPrefix, time), ta, tu);
    AddOutputField(fields, L"Cumul_Miles", Prefixed(kCumulPrefix, distance), da, Units::kMiles);
    AddOutputField(fields, L"Cumul_Kilometers", Prefixed(kCumulPrefix, distance), da, Units::kKilometers);
    for (const wchar_t* prefix : {L"Cumul_", L"Wait_", L"CumulWait_", L"Violation_", L"CumulViolation_"}) {
      AddOutputField(fields, std::wstring(prefix) + L"Minutes", prefix + time, ta, Units::kMinutes);
    }
    if (tu != Units::kMinutes) {
      for (const wchar_t* prefix : {L"Cumul_", L"Wait_", L"CumulWait_", L"Violation_", L"CumulViolation_"}) {
        AddOutputField(fields, prefix + tu_name, prefix + time, ta, tu);
      }
    }
    if (du != Units::kMiles && du != Units::kKilometers) {
      AddOutputField(fields, Prefixed(kCumulPrefix, du_name), Prefixed(kCumulPrefix, distance), da, du);
    }
    if (impedance_units() == Units::kUnknown) {
      AddOutputField(fields, L"AdditionalCost", Prefixed(kAttrPrefix, impedance));
      for (const wchar_t* prefix : {L"Cumul_", L"Wait_", L"CumulWait_", L"Violation_", L"CumulViolation_"}) {
        AddOutputField(fields, std::wstring(prefix) + L"Other", prefix + impedance);
      }
    }
    AddOutputField(fields, L"ORIG_FID", L"ObjectID", Units::kUnknown, Units::kUnknown, FieldType::kInteger).ids =
        stop_ids_;
    for (const wchar_t* prefix : {L"Cumul_", L"Wait_", L"CumulWait_", L"Violation_", L"CumulViolation_"}) {
      AddAccumulatedAttributeFields(prefix, fields);
    }
  } else if (EqualsNoCase(class_name, L"Routes")) {
    AddOutputField(fields, L"Total_Miles", L"Total_" + distance, da, Units::kMiles);
    AddOutputField(fields, L"Total_Kilometers", L"Total_" + distance, da, Units::kKilometers);
    for (const wchar_t* prefix : {L"Total_", L"TotalWait_", L"TotalViolation_"}) {
      AddOutputField(fields, std::wstring(prefix) + L"Minutes", prefix + time, ta, Units::kMinutes);
    }
    if (tu != Units::kMinutes) {
      for (const wchar_t* prefix : {L"Total_", L"TotalWait_", L"TotalViolation_"}) {
        AddOutputField(fields, prefix + tu_name, prefix + time, ta, tu);
      }
    }
    if (du != Units::kMiles && du != Units::kKilometers) {
      AddOutputField(fields, L"Total_" + du_name, L"Total_" + distance, da, du);
    }
    if (impedance_units() == Units::kUnknown) {
      for (const wchar_t* prefix : {L"Total_", L"TotalWait_", L"TotalViolation_"}) {
        AddOutputField(fields, std::wstring(prefix) + L"Other", prefix + impedance);
      }
    }
    for (const wchar_t* prefix : {L"Total_", L"TotalWait_", L"TotalViolation_"}) {
      AddAccumulatedAttributeFields(prefix, fields);
    }
    AddOutputField(fields, L"FirstStopOID", L"FirstStopID", Units::kUnknown, Units::kUnknown, FieldType::kInteger).ids =
        stop_ids_;
    AddOutputField(fields, L"LastStopOID", L"LastStopID", Units::kUnknown, Units::kUnknown, FieldType::kInteger).ids =
        stop_ids_;
  }
}

HRESULT GPRZRouteSolverResult::SaveRouteData(std::wstring_view path) {
  return Guard([&] {
    if (path.empty()) throw HrException(E_INVALIDARG);
    if (!allow_save_route_data_) throw HrException(E_FAIL, Message::RouteDataNotAllowed());
    if (!Get(this, &IGPRZSolverResult::get_SolveSucceeded))
      throw HrException(E_FAIL, Message::RouteDataAfterFailedSolve());
    RouteDataSource source{.kind = RouteDataKind::kRoute};
    if (const auto route = context() ? As<IRZRouteSolver>(Get(context(), &IRZContext::get_Solver)) : nullptr) {
      source.find_best_sequence = Get(route, &IRZRouteSolver::get_FindBestSequence);
      source.preserve_first_stop = Get(route, &IRZRouteSolver::get_PreserveFirstStop);
      source.preserve_last_stop = Get(route, &IRZRouteSolver::get_PreserveLastStop);
    }
    SaveRouteDataArchive(path, std::move(source));
  });
}

}  // namespace kovu
