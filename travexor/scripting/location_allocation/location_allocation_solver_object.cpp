/*
 * Lets a script set up and run a location-allocation analysis on an RZ solver. Most property calls
 * go straight through to that solver, with codes checked or translated on the way and exceptions
 * caught by Guard. The default cutoff is the exception: it waits in this object until PrepareSolve
 * converts it to the impedance's units and hands it on. The input methods say which fields the
 * classes take from a script and how the two cutoff fields feed "Cutoff". CreateResult gives the
 * result its own copies of the input IDs.
 */
#include "travexor/scripting/location_allocation/location_allocation_solver_object.h"

#include <cmath>

#include "travexor/scripting/class_codes.h"

#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/scripting/location_allocation/location_allocation_result_object.h"
#include "travexor/scripting/messages.h"

namespace kovu {
namespace {

constexpr std::pair<LocationAllocationInput, const wchar_t*> kInputs[] = {
    {LocationAllocationInput::kFacilities, L"Facilities"},
    {LocationAllocationInput::kDemandPoints, L"DemandPoints"},
    {LocationAllocationInput::kBarriers, L"Barriers"},
    {LocationAllocationInput::kPolylineBarriers, L"PolylineBarriers"},
    {LocationAllocationInput::kPolygonBarriers, L"PolygonBarriers"},
};

using Problem = LocationAllocationProblemType;
// The scripts' codes follow the services' words in alphabetical order.
constexpr Problem kProblems[] = {
    Problem::kMaximizeAttendance,  Problem::kMaximizeCapacitatedCoverage,        Problem::kMaximizeCoverage,
    Problem::kMaximizeMarketShare, Problem::kMaximizeCoverageMinimizeFacilities, Problem::kMinimizeWeightedImpedance,
    Problem::kTargetMarketShare,
};

}  // namespace

std::wstring GPRZLocationAllocationSolver::InputClassName(int32_t input_class) const {
  return ClassOfCode(kInputs, input_class);
}

Ref<IRZSolver> GPRZLocationAllocationSolver::CreateSolver() const {
  return Create<IRZSolver>(CLSID_RZLocationAllocationSolver);
}

IRZLocationAllocationSolver& GPRZLocationAllocationSolver::LocationAllocation() const {
  return SolverAs<IRZLocationAllocationSolver>();
}

void GPRZLocationAllocationSolver::SetAnalysisDefaults() {
  Check(LocationAllocation().put_ImpedanceTransformation(ImpedanceTransformation::kLinear));
  Check(LocationAllocation().put_ProblemType(Problem::kMinimizeWeightedImpedance));
}

HRESULT GPRZLocationAllocationSolver::get_MeasurementTransformationFactor(double* factor) {
  return Guard([&] { Check(LocationAllocation().get_TransformationParameter(factor)); });
}
HRESULT GPRZLocationAllocationSolver::put_MeasurementTransformationFactor(double factor) {
  return Guard([&] {
    // Fetched before the value is checked, so an error from getting the solver comes ahead of a
    // complaint about the argument. The other setters that check their value keep this order.
    IRZLocationAllocationSolver& solver = LocationAllocation();
    // An infinite factor makes every transformed cost too large, or none, which the solve could only report then.
    if (!std::isfinite(factor)) throw HrException(E_FAIL, Message::ValueNotFinite());
    Check(solver.put_TransformationParameter(factor));
  });
}

HRESULT GPRZLocationAllocationSolver::get_MeasurementTransformationModel(int32_t* model) {
  if (!model) return E_POINTER;
  return Guard([&] {
    const auto kept = Get(&LocationAllocation(), &IRZLocationAllocationSolver::get_ImpedanceTransformation);
    *model = static_cast<int32_t>(kept);
    // The model's code is the enum's own number, so both getter and setter hold it to 0 through 2.
    // A new transformation needs both limits raised.
    if (*model < 0 || *model > 2) throw HrException(E_UNEXPECTED);
  });
}

HRESULT GPRZLocationAllocationSolver::put_MeasurementTransformationModel(int32_t model) {
  return Guard([&] {
    IRZLocationAllocationSolver& solver = LocationAllocation();
    if (model < 0 || model > 2) throw HrException(E_UNEXPECTED);
    Check(solver.put_ImpedanceTransformation(static_cast<ImpedanceTransformation>(model)));
  });
}

HRESULT GPRZLocationAllocationSolver::get_DefaultCapacity(double* capacity) {
  return Guard([&] { Check(LocationAllocation().get_DefaultCapacity(capacity)); });
}
HRESULT GPRZLocationAllocationSolver::put_DefaultCapacity(double capacity) {
  return Guard([&] { Check(LocationAllocation().put_DefaultCapacity(capacity)); });
}

// Only kept here, since the conversion needs the travel mode, which is asked for at the solve. If
// CheckedCutoff throws, the earlier cutoff stays.
HRESULT GPRZLocationAllocationSolver::put_DefaultMeasurementCutoff(const Variant& cutoff) {
  return Guard([&] { default_cutoff_ = CheckedCutoff(cutoff); });
}

HRESULT GPRZLocationAllocationSolver::get_NumberOfFacilitiesToFind(int32_t* count) {
  return Guard([&] { Check(LocationAllocation().get_NumberFacilitiesToLocate(count)); });
}

HRESULT GPRZLocationAllocationSolver::put_NumberOfFacilitiesToFind(int32_t count) {
  return Guard([&] {
    IRZLocationAllocationSolver& solver = LocationAllocation();
    // Zero passes; only counts below it are refused.
    if (count < 0) throw HrException(E_FAIL, Message::ValueCannotBeNegative());
    Check(solver.put_NumberFacilitiesToLocate(count));
  });
}

HRESULT GPRZLocationAllocationSolver::get_AllocationLineShape(int32_t* shape) {
  if (!shape) return E_POINTER;
  return Guard([&] {
    *shape = static_cast<int32_t>(Get(&LocationAllocation(), &IRZLocationAllocationSolver::get_OutputLines));
    if (*shape != 0 && *shape != 1) throw HrException(E_UNEXPECTED);
  });
}

HRESULT GPRZLocationAllocationSolver::put_AllocationLineShape(int32_t shape) {
  return Guard([&] {
    IRZLocationAllocationSolver& solver = LocationAllocation();
    if (shape != 0 && shape != 1) throw HrException(E_UNEXPECTED);
    Check(solver.put_OutputLines(static_cast<OutputLineType>(shape)));
  });
}

HRESULT GPRZLocationAllocationSolver::get_ProblemType(int32_t* type) {
  if (!type) return E_POINTER;
  return Guard([&] {
    const Problem kept = Get(&LocationAllocation(), &IRZLocationAllocationSolver::get_ProblemType);
    // The script's code is the position in kProblems, not the enum's number:
    // kMinimizeWeightedImpedance, the default, reads as 5. Reordering the table would change the
    // meaning of codes in existing scripts. A type that is absent from the table is an error.
    const auto found = std::ranges::find(kProblems, kept);
    if (found == std::end(kProblems)) throw HrException(E_UNEXPECTED);
    *type = static_cast<int32_t>(found - std::begin(kProblems));
  });
}

HRESULT GPRZLocationAllocationSolver::put_ProblemType(int32_t type) {
  return Guard([&] {
    IRZLocationAllocationSolver& solver = LocationAllocation();
    // With seven entries, 0 to 6 are accepted. The check must come before the table is indexed.
    if (type < 0 || type >= static_cast<int32_t>(std::size(kProblems))) throw HrException(E_UNEXPECTED);
    Check(solver.put_ProblemType(kProblems[type]));
  });
}

HRESULT GPRZLocationAllocationSolver::get_TargetMarketShare(double* share) {
  return Guard([&] { Check(LocationAllocation().get_TargetMarketSharePercentage(share)); });
}
HRESULT GPRZLocationAllocationSolver::put_TargetMarketShare(double share) {
  return Guard([&] { Check(LocationAllocation().put_TargetMarketSharePercentage(share)); });
}

HRESULT GPRZLocationAllocationSolver::get_TravelDirection(int32_t* direction) {
  if (!direction) return E_POINTER;
  return Guard([&] {
    // Anything other than kFromFacility reads as 1, so this getter has no failing range check like
    // the others.
    const TravelDirection kept = Get(&LocationAllocation(), &IRZLocationAllocationSolver::get_TravelDirection);
    *direction = kept == TravelDirection::kFromFacility ? 0 : 1;
  });
}

HRESULT GPRZLocationAllocationSolver::put_TravelDirection(int32_t direction) {
  return Guard([&] {
    IRZLocationAllocationSolver& solver = LocationAllocation();
    // Refused with E_INVALIDARG, where the other code setters here use E_UNEXPECTED. The cast
    // below agrees with the getter only as long as kFromFacility has the value 0.
    if (direction != 0 && direction != 1) throw HrException(E_INVALIDARG);
    Check(solver.put_TravelDirection(static_cast<TravelDirection>(direction)));
  });
}

// A script sees more fields than other users of the class do: the two convenience cutoffs and the
// bearings are added for kScript alone, while "Cutoff" is there for DemandPoints in either case.
// Classes other than the two location classes, such as the barriers, are left to the base class.
std::vector<Field> GPRZLocationAllocationSolver::GetExtraInputFields(std::wstring_view class_name,
                                                                     ExtraFieldsFor made_for) const {
  std::vector<Field> fields;
  if (EqualsNoCase(class_name, L"DemandPoints")) {
    // "TimeCutoff" and "DistanceCutoff" are a script's ways of giving "Cutoff" for the impedance at hand.
    if (made_for == ExtraFieldsFor::kScript) {
      fields.push_back({.name = L"TimeCutoff", .type = FieldType::kDouble});
      fields.push_back({.name = L"DistanceCutoff", .type = FieldType::kDouble});
      AddBearingFields(fields);
    }
    fields.push_back({.name = L"Cutoff", .type = FieldType::kDouble});
    return fields;
  }
  if (EqualsNoCase(class_name, L"Facilities")) {
    if (made_for == ExtraFieldsFor::kScript) AddBearingFields(fields);
    return fields;
  }
  return GPRZSolverBase::GetExtraInputFields(class_name, made_for);
}

// These are the names under which the result gives the input IDs back, and which it lists as
// hidden, so they must change together. Other classes get an empty name.
std::wstring GPRZLocationAllocationSolver::InputIdField(std::wstring_view class_name) const {
  if (EqualsNoCase(class_name, L"Facilities")) return L"FacilityOID";
  if (EqualsNoCase(class_name, L"DemandPoints")) return L"DemandOID";
  return {};
}

void GPRZLocationAllocationSolver::AddFixedNameMappings(std::wstring_view, const Table& input,
                                                        IRZClassFieldMap& map) const {
  // At most one of the two fields can feed "Cutoff", because a unit is not both a time and a
  // length. With an impedance that is neither, both are left unmapped.
  const Units impedance = ImpedanceUnits();
  if (IsTimeUnit(impedance)) MapFromWhenUnmapped(map, *input.GetFields(), L"Cutoff", L"TimeCutoff");
  if (IsLengthUnit(impedance)) MapFromWhenUnmapped(map, *input.GetFields(), L"Cutoff", L"DistanceCutoff");
}

void GPRZLocationAllocationSolver::PrepareSolve() {
  // Works on a copy, so that default_cutoff_ stays in the script's units. With 2 hours and an
  // impedance in minutes the solver gets 120; were that written back, the next solve would read it
  // as 120 hours and pass 7200.
  Variant cutoff = default_cutoff_;
  if (cutoff.HasValue()) {
    cutoff = ConvertToImpedanceUnits(cutoff.ToDouble(), RequireTravelMode(), schema(), {time_units_, distance_units_});
  }
  // Passed on even when empty, so that a cutoff from an earlier solve does not linger in the
  // solver.
  Check(LocationAllocation().put_DefaultCutoff(cutoff));
  // The lines give the travel mode's time and distance, whatever the script accumulates; a service's task writes its
  // own lines.
  if (!IsService()) AccumulateTravelModeTimeAndDistance();
}

Ref<IGPRZSolverResult> GPRZLocationAllocationSolver::CreateResult() {
  const Ref<GPRZLocationAllocationSolverResult> result = Make<GPRZLocationAllocationSolverResult>();
  // Copies the map itself and not just the pointer, so the result does not share a map that this
  // object goes on holding. A class without one stays null, which SetInputOids accepts.
  const auto copy = [](const std::shared_ptr<InputOidMap>& ids) {
    return ids ? std::make_shared<const InputOidMap>(*ids) : nullptr;
  };
  result->SetInputOids(copy(InputOidsOf(L"Facilities")), copy(InputOidsOf(L"DemandPoints")));
  return result;
}

}  // namespace kovu
