/*
 * Script settings are checked here and passed to the cost-matrix solver that CreateSolver makes,
 * either at once or when a solve begins. The destination count and the line shape live in that
 * solver, while the default cutoff stays in default_cutoff_ until PrepareSolve puts it. For a
 * local solve the cutoff goes in converted to the units of the impedance; for a service it keeps
 * the script's units, and AddServiceTaskParameters converts the origins' own cutoffs to match.
 * CreateResult ties a result to the input ID maps and to this object.
 */
#include "travexor/scripting/od/od_cost_matrix_solver_object.h"

#include "travexor/scripting/class_codes.h"

#include "travexor/gptools/analysis/solve/service_request.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/scripting/messages.h"
#include "travexor/scripting/od/messages.h"
#include "travexor/scripting/od/od_cost_matrix_result_object.h"

namespace kovu {
namespace {

// The spellings of Origins and Destinations recur as literals in the methods below, so a renamed
// class must change there too.
constexpr std::pair<ODCostMatrixInput, const wchar_t*> kInputs[] = {
    {ODCostMatrixInput::kOrigins, L"Origins"},
    {ODCostMatrixInput::kDestinations, L"Destinations"},
    {ODCostMatrixInput::kBarriers, L"Barriers"},
    {ODCostMatrixInput::kPolylineBarriers, L"PolylineBarriers"},
    {ODCostMatrixInput::kPolygonBarriers, L"PolygonBarriers"},
};

constexpr double kDefaultSearchToleranceMeters = 5000;

}  // namespace

std::wstring GPRZODCostMatrixSolver::InputClassName(int32_t input_class) const {
  return ClassOfCode(kInputs, input_class);
}

Ref<IRZSolver> GPRZODCostMatrixSolver::CreateSolver() const { return Create<IRZSolver>(CLSID_RZODCostMatrixSolver); }

IRZODCostMatrixSolver& GPRZODCostMatrixSolver::ODSolver() const { return SolverAs<IRZODCostMatrixSolver>(); }

// The tolerance units go in before the tolerance, so that 5000 arrives with metres already set.
void GPRZODCostMatrixSolver::SetAnalysisDefaults() {
  (void)put_IgnoreInvalidLocations(true);
  (void)put_SearchToleranceUnits(Units::kMeters);
  (void)put_SearchTolerance(kDefaultSearchToleranceMeters);
  IRZODCostMatrixSolver& solver = ODSolver();
  Check(solver.put_DefaultTargetDestinationCount(Variant()));
  Check(solver.put_DefaultCutoff(Variant()));
  // The results make their lines from the matrix; the solver never writes them.
  Check(solver.put_PopulateODLines(false));
  Check(solver.put_MatrixResultType(ODCostMatrixType::kFull));
}

HRESULT GPRZODCostMatrixSolver::get_DefaultTargetDestinationCount(Variant* count) {
  if (!count) return E_POINTER;
  return Guard([&] { Check(ODSolver().get_DefaultTargetDestinationCount(count)); });
}

// Takes an empty value, which goes through to the solver, or a 32-bit integer from zero up: 0 and
// 12 are put, -1 fails as negative, 2.5 fails as no integer. A refused value never reaches the
// solver, so the earlier count stays in force.
HRESULT GPRZODCostMatrixSolver::put_DefaultTargetDestinationCount(const Variant& count) {
  return Guard([&] {
    IRZODCostMatrixSolver& solver = ODSolver();
    if (count.Type() == VT_I4 && count.ToInt32() < 0) throw HrException(E_FAIL, Message::ValueCannotBeNegative());
    if (count.HasValue() && count.Type() != VT_I4) throw HrException(E_FAIL, Message::ValueMustBeInteger());
    Check(solver.put_DefaultTargetDestinationCount(count));
  });
}

HRESULT GPRZODCostMatrixSolver::put_DefaultCutoff(const Variant& cutoff) {
  // Only stored, because the conversion depends on units and a travel mode that are read at solve
  // time. If CheckedCutoff throws, the earlier cutoff remains.
  return Guard([&] { default_cutoff_ = CheckedCutoff(cutoff); });
}

HRESULT GPRZODCostMatrixSolver::get_OutputLines(int32_t* shape) {
  if (!shape) return E_POINTER;
  return Guard([&] {
    const auto lines = static_cast<int32_t>(Get(&ODSolver(), &IRZODCostMatrixSolver::get_OutputLines));
    if (lines != 0 && lines != 1) throw HrException(E_UNEXPECTED);
    *shape = lines;
  });
}

HRESULT GPRZODCostMatrixSolver::put_OutputLines(int32_t shape) {
  return Guard([&] {
    IRZODCostMatrixSolver& solver = ODSolver();
    if (shape != 0 && shape != 1) throw HrException(E_UNEXPECTED);
    Check(solver.put_OutputLines(static_cast<OutputLineType>(shape)));
  });
}

std::vector<Field> GPRZODCostMatrixSolver::GetExtraInputFields(std::wstring_view class_name,
                                                               ExtraFieldsFor made_for) const {
  std::vector<Field> fields;
  if (EqualsNoCase(class_name, L"Origins")) {
    fields.push_back({.name = L"Cutoff", .type = FieldType::kDouble, .alias = L"Cutoff"});
  } else if (!EqualsNoCase(class_name, L"Destinations")) {
    return GPRZSolverBase::GetExtraInputFields(class_name, made_for);
  }
  // Bearing fields are added for scripts only; other callers get just Cutoff for origins and an
  // empty list for destinations.
  if (made_for == ExtraFieldsFor::kScript) AddBearingFields(fields);
  return fields;
}

std::wstring GPRZODCostMatrixSolver::InputIdField(std::wstring_view class_name) const {
  if (EqualsNoCase(class_name, L"Origins")) return L"OriginOID";
  if (EqualsNoCase(class_name, L"Destinations")) return L"DestinationOID";
  return {};
}

void GPRZODCostMatrixSolver::PrepareSolve() {
  // A service takes the cutoff in the script's units, which the request names.
  Variant cutoff = default_cutoff_;
  // The local copy is converted, never default_cutoff_, or a second solve would convert an already
  // converted value. With minutes in the script and an impedance in seconds, a cutoff of 10 is put
  // as 600.
  if (cutoff.HasValue() && !IsService()) {
    cutoff = ConvertToImpedanceUnits(cutoff.ToDouble(), RequireTravelMode(), schema(), {time_units_, distance_units_});
  }
  Check(ODSolver().put_DefaultCutoff(cutoff));
  if (IsService()) return;

  // The lines give the travel mode's time and distance, whatever the script accumulates.
  AccumulateTravelModeTimeAndDistance();
}

void GPRZODCostMatrixSolver::AddServiceTaskParameters(TaskRequest& request) const {
  // The service answers in the script's units and takes the cutoffs in them; the origins keep theirs in the units of
  // the impedance.
  request.Set(L"Time_Units", TaskValueKind::kString, std::wstring(UnitName(time_units_)));
  request.Set(L"Distance_Units", TaskValueKind::kString, std::wstring(UnitName(distance_units_)));
  const Units impedance = ImpedanceUnits();
  TaskParameter* origins = request.Find(L"Origins", TaskValueKind::kFeatureSet);
  if (impedance == Units::kUnknown || !origins || !origins->value.IsObject() || !origins->value.Has(L"features"))
    return;
  // An impedance that is not a length is taken as time. If it is in seconds and the script uses
  // minutes, an origin's Cutoff of 600 is sent as 10.
  const Units script = IsLengthUnit(impedance) ? distance_units_ : time_units_;
  Json features = Json::Array();
  for (Json feature : origins->value[L"features"].items()) {
    if (feature.IsObject() && feature.Has(L"attributes")) {
      Json& attributes = feature.Member(L"attributes");
      if (const Json* cutoff = attributes.IsObject() ? attributes.Find(L"Cutoff") : nullptr;
          cutoff && cutoff->IsNumber())
        attributes.Set(L"Cutoff", ConvertUnits(cutoff->AsDouble(), impedance, script));
    }
    features.Add(std::move(feature));
  }
  // The loop edits copies of the features, so the rebuilt array has to be set back for the new
  // cutoffs to reach the request. Features without a numeric Cutoff are carried over unchanged and
  // in order.
  origins->value.Set(L"features", std::move(features));
}

Ref<IGPRZSolverResult> GPRZODCostMatrixSolver::CreateResult() {
  // The setters belong to the concrete class, so they are called before the result is returned as
  // its interface.
  const Ref<GPRZODCostMatrixSolverResult> result = Make<GPRZODCostMatrixSolverResult>();
  result->SetInputOids(InputOidsOf(L"Origins"), InputOidsOf(L"Destinations"));
  result->SetODSolver(this);
  return result;
}

}  // namespace kovu
