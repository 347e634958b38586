/*
 * Puts a scripting object in front of the network solver that CreateSolver makes. The facility
 * count, line shape and travel direction go to that solver as soon as a script sets them, while
 * the default cutoff and the time-of-day usage are kept here until PrepareSolve writes them over.
 * The kept cutoff is in the script's units, so its conversion waits for the travel mode and units
 * in force at the solve. CreateResult then gives the result object copies of the input ID maps.
 */
#include "travexor/scripting/closest_facility/closest_facility_solver_object.h"

#include "travexor/scripting/class_codes.h"

#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/scripting/closest_facility/closest_facility_result_object.h"
#include "travexor/scripting/messages.h"

namespace kovu {
namespace {

// InputClassName looks codes up here. The class names are spelled out again in the methods below,
// so a changed name has to change there too.
constexpr std::pair<ClosestFacilityInput, const wchar_t*> kInputs[] = {
    {ClosestFacilityInput::kFacilities, L"Facilities"},
    {ClosestFacilityInput::kIncidents, L"Incidents"},
    {ClosestFacilityInput::kBarriers, L"Barriers"},
    {ClosestFacilityInput::kPolylineBarriers, L"PolylineBarriers"},
    {ClosestFacilityInput::kPolygonBarriers, L"PolygonBarriers"},
};

constexpr int32_t kIdLength = 128;

}  // namespace

std::wstring GPRZClosestFacilitySolver::InputClassName(int32_t input_class) const {
  return ClassOfCode(kInputs, input_class);
}

Ref<IRZSolver> GPRZClosestFacilitySolver::CreateSolver() const {
  return Create<IRZSolver>(CLSID_RZClosestFacilitySolver);
}

IRZClosestFacilitySolver& GPRZClosestFacilitySolver::ClosestFacility() const {
  return SolverAs<IRZClosestFacilitySolver>();
}

void GPRZClosestFacilitySolver::SetAnalysisDefaults() {
  time_of_day_usage_ = 0;
  SetRouteDefaults();
  // Scripts name their incidents and facilities by an ID of their own, which routes give back.
  for (const wchar_t* name : {L"Incidents", L"Facilities"}) {
    // A class that is not found is skipped, and one that already has an ID field keeps it, so a
    // second call adds no second field.
    const Ref<Table> table = FindAnalysisClass(name);
    if (table && table->FindField(L"ID") < 0) {
      AddInputField(*table, {.name = L"ID", .type = FieldType::kString, .length = kIdLength});
    }
  }
}

HRESULT GPRZClosestFacilitySolver::put_DefaultCutoff(const Variant& cutoff) {
  // The check comes before the assignment: a cutoff that it refuses by throwing leaves the kept
  // one in place.
  return Guard([&] { default_cutoff_ = CheckedCutoff(cutoff); });
}

HRESULT GPRZClosestFacilitySolver::get_NumberOfFacilitiesToFind(int32_t* count) {
  return Guard([&] { Check(ClosestFacility().get_DefaultTargetFacilityCount(count)); });
}

HRESULT GPRZClosestFacilitySolver::put_NumberOfFacilitiesToFind(int32_t count) {
  return Guard([&] {
    IRZClosestFacilitySolver& solver = ClosestFacility();
    // Zero passes this test; only counts below it are refused here.
    if (count < 0) throw HrException(E_FAIL, Message::ValueCannotBeNegative());
    Check(solver.put_DefaultTargetFacilityCount(count));
  });
}

HRESULT GPRZClosestFacilitySolver::get_RouteShapeType(int32_t* shape) {
  if (!shape) return E_POINTER;
  return Guard(
      [&] { *shape = static_cast<int32_t>(Get(&ClosestFacility(), &IRZClosestFacilitySolver::get_OutputLines)); });
}

HRESULT GPRZClosestFacilitySolver::put_RouteShapeType(int32_t shape) {
  // Keeps the cast below to the four values 0 to 3. A number outside them returns before the
  // solver is touched.
  if (shape < 0 || shape > 3) return E_UNEXPECTED;
  return Guard([&] { Check(ClosestFacility().put_OutputLines(static_cast<OutputLineType>(shape))); });
}

HRESULT GPRZClosestFacilitySolver::get_TravelDirection(int32_t* direction) {
  if (!direction) return E_POINTER;
  return Guard([&] {
    // Two directions are told apart: kFromFacility reads as 0, and whatever else the solver holds
    // reads as 1.
    const TravelDirection kept = Get(&ClosestFacility(), &IRZClosestFacilitySolver::get_TravelDirection);
    *direction = kept == TravelDirection::kFromFacility ? 0 : 1;
  });
}

HRESULT GPRZClosestFacilitySolver::put_TravelDirection(int32_t direction) {
  return Guard([&] {
    IRZClosestFacilitySolver& solver = ClosestFacility();
    if (direction != 0 && direction != 1) throw HrException(E_INVALIDARG);
    // The number is cast as it stands, so a script reads back the 0 it wrote only while
    // kFromFacility has the value 0.
    Check(solver.put_TravelDirection(static_cast<TravelDirection>(direction)));
  });
}

std::vector<Field> GPRZClosestFacilitySolver::GetExtraInputFields(std::wstring_view class_name,
                                                                  ExtraFieldsFor made_for) const {
  if (EqualsNoCase(class_name, L"Facilities") || EqualsNoCase(class_name, L"Incidents")) {
    // The three additions start at zero, while Cutoff declares no default. For these two classes
    // the base class is not asked, so its own extra fields do not join the list.
    std::vector<Field> fields = {{.name = L"AdditionalTime", .type = FieldType::kDouble, .default_value = 0.0},
                                 {.name = L"AdditionalDistance", .type = FieldType::kDouble, .default_value = 0.0},
                                 {.name = L"AdditionalCost", .type = FieldType::kDouble, .default_value = 0.0},
                                 {.name = L"Cutoff", .type = FieldType::kDouble}};
    if (made_for == ExtraFieldsFor::kScript) AddBearingFields(fields);
    return fields;
  }
  return GPRZSolverBase::GetExtraInputFields(class_name, made_for);
}

// The empty name for the barrier classes means that they keep no input IDs; the insert cursor then
// looks at the rows' own IDs alone.
std::wstring GPRZClosestFacilitySolver::InputIdField(std::wstring_view class_name) const {
  if (EqualsNoCase(class_name, L"Facilities")) return L"FacilityOID";
  if (EqualsNoCase(class_name, L"Incidents")) return L"IncidentOID";
  return {};
}

void GPRZClosestFacilitySolver::PrepareSolve() {
  IRZTimeAwareSolverSettings* const time = &SolverAs<IRZTimeAwareSolverSettings>();
  // Without a time of day above zero the usage stays kNotUsed, and a kept usage of, say, 5 goes
  // unnoticed. With one, 0 becomes kStartTime, 1 becomes kEndTime, and 5 stops the solve.
  TimeOfDayUsage usage = TimeOfDayUsage::kNotUsed;
  if (Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDay) > 0) {
    if (time_of_day_usage_ != 0 && time_of_day_usage_ != 1) {
      throw HrException(E_UNEXPECTED, Message::TimeOfDayUsageUnknown());
    }
    usage = time_of_day_usage_ == 0 ? TimeOfDayUsage::kStartTime : TimeOfDayUsage::kEndTime;
  }
  // Written at each solve, also as kNotUsed, so that the usage of an earlier solve does not linger
  // in the solver.
  Check(time->put_TimeOfDayUsage(usage));

  // A local copy is converted. Converting the member itself would hand scripts back another number
  // than they set, and would convert it again at the next solve. A cutoff without a value skips
  // the conversion, and with it the demand for a travel mode, but is still written to replace an
  // earlier one.
  Variant cutoff = default_cutoff_;
  if (cutoff.HasValue()) {
    cutoff = ConvertToImpedanceUnits(cutoff.ToDouble(), RequireTravelMode(), schema(), {time_units_, distance_units_});
  }
  Check(ClosestFacility().put_DefaultCutoff(cutoff));
  PrepareDirections();
}

Ref<IGPRZSolverResult> GPRZClosestFacilitySolver::CreateResult() {
  const Ref<GPRZClosestFacilitySolverResult> result = Make<GPRZClosestFacilitySolverResult>();
  // The result gets maps of its own, so later changes to the solver object's inputs do not alter
  // what it reports. A missing map is passed on as null.
  const auto copy = [](const std::shared_ptr<InputOidMap>& ids) {
    return ids ? std::make_shared<const InputOidMap>(*ids) : nullptr;
  };
  result->SetInputOids(copy(InputOidsOf(L"Incidents")), copy(InputOidsOf(L"Facilities")), allow_save_route_data());
  return result;
}

}  // namespace kovu
