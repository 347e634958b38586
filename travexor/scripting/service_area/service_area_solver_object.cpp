/*
 * Translates the small integer codes of a script's properties into settings of the service-area
 * solver and reads them back from there, so the solver holds that state and no code is stored
 * here. The break values are the exception: they stay in breaks_ until PrepareSolve checks and
 * converts them for the solver. Solve fits the travel mode's hierarchy to the polygon detail, runs
 * the base class's solve and then puts the travel mode back. Property methods work inside Guard,
 * so their helpers can throw HrException while the caller gets an HRESULT.
 */
#include "travexor/scripting/service_area/service_area_solver_object.h"

#include <algorithm>
#include <cmath>

#include "travexor/scripting/class_codes.h"

#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/scripting/messages.h"
#include "travexor/scripting/service_area/service_area_result_object.h"

namespace kovu {
namespace {

// Pairs each input code with its class name for InputClassName. The name "Facilities" is also
// written out in GetExtraInputFields, InputIdField and CreateResult, which must change along with
// it.
constexpr std::pair<ServiceAreaInput, const wchar_t*> kInputs[] = {
    {ServiceAreaInput::kFacilities, L"Facilities"},
    {ServiceAreaInput::kBarriers, L"Barriers"},
    {ServiceAreaInput::kPolylineBarriers, L"PolylineBarriers"},
    {ServiceAreaInput::kPolygonBarriers, L"PolygonBarriers"},
};

// No solver setting matches these codes one to one. Each stands for a pair of polygon kind and
// hierarchy: simplified with hierarchy is 0, simplified without is 1, detailed without is 2.
enum PolygonDetailCode : int32_t { kGeneralized = 0, kStandard = 1, kHigh = 2 };
// These carry no unit of their own: PrepareSolve converts them from time_units_ and
// distance_units_ like the script's own breaks.
constexpr double kDefaultBreaks[] = {5, 10, 15};
constexpr int32_t kBreaksLength = 128;

/// A break at or below zero reaches nothing: the solver would drop it, and the script would get fewer polygons than it
/// asked for without a word.
void RequireBreaksAboveZero(const DoubleArray& breaks) {
  // Not a number fails this comparison and is refused too, while an empty array passes, since it
  // has no value to fail.
  if (!std::ranges::all_of(breaks, [](double value) { return value > 0; })) {
    throw HrException(E_INVALIDARG, L"Every break value must be greater than zero.");
  }
}

}  // namespace

std::wstring GPRZServiceAreaSolver::InputClassName(int32_t input_class) const {
  return ClassOfCode(kInputs, input_class);
}

Ref<IRZSolver> GPRZServiceAreaSolver::CreateSolver() const { return Create<IRZSolver>(CLSID_RZServiceAreaSolver); }

// The same solver seen through its service-area interface; PolygonDetail reaches it through
// IRZSolverDefinition as well, for the hierarchy.
IRZServiceAreaSolver& GPRZServiceAreaSolver::ServiceArea() const { return SolverAs<IRZServiceAreaSolver>(); }

void GPRZServiceAreaSolver::SetAnalysisDefaults() {
  Check(ServiceArea().put_SplitPolygonsAtBreaks(true));
  Check(ServiceArea().put_SplitLinesAtBreaks(true));
  Check(put_OutputType(1));
  // This has to write the polygon kind as well as the hierarchy: after an earlier high detail,
  // put_OutputType(1) alone would leave the polygons detailed.
  Check(put_PolygonDetail(kStandard));
  // A repeated Initialize starts the breaks anew rather than adding the defaults to them again.
  breaks_->Edit().assign(std::begin(kDefaultBreaks), std::end(kDefaultBreaks));
}

HRESULT GPRZServiceAreaSolver::put_BreakValues(DoubleArray* breaks) {
  if (!breaks) return E_INVALIDARG;
  return Guard([&] {
    RequireBreaksAboveZero(*breaks);
    // Assigned only after the check, so a refused array leaves the earlier breaks in place.
    breaks_ = breaks;
  });
}

HRESULT GPRZServiceAreaSolver::get_ExcludeSourcesFromPolygons(Ref<StringArray>* sources) {
  return Guard([&] { Check(ServiceArea().get_ExcludeSourcesFromPolygons(sources)); });
}

HRESULT GPRZServiceAreaSolver::put_ExcludeSourcesFromPolygons(StringArray* sources) {
  return Guard([&] { Check(ServiceArea().put_ExcludeSourcesFromPolygons(sources)); });
}

HRESULT GPRZServiceAreaSolver::get_PolygonsForMultipleFacilities(int32_t* code) {
  if (!code) return E_POINTER;
  return Guard([&] {
    const bool overlap = Get(&ServiceArea(), &IRZServiceAreaSolver::get_OverlapPolygons);
    const bool merge = Get(&ServiceArea(), &IRZServiceAreaSolver::get_MergeSimilarPolygonRanges);
    // The script's codes have no value for both flags at once, so that state is reported as an
    // error rather than read as one of the two.
    if (overlap && merge) throw HrException(E_UNEXPECTED);
    *code = overlap ? 1 : merge ? 2 : 0;
  });
}

// Writes all three flags whatever the code, so nothing of an earlier choice remains. Code 1 sets
// both overlaps and clears merging; code 2 does the reverse; any other code, such as 0 or 7,
// clears all three and reads back as 0.
HRESULT GPRZServiceAreaSolver::put_PolygonsForMultipleFacilities(int32_t code) {
  return Guard([&] {
    IRZServiceAreaSolver& solver = ServiceArea();
    Check(solver.put_OverlapLines(code == 1));
    Check(solver.put_OverlapPolygons(code == 1));
    Check(solver.put_MergeSimilarPolygonRanges(code == 2));
  });
}

HRESULT GPRZServiceAreaSolver::get_PolygonOverlapType(int32_t* code) {
  if (!code) return E_POINTER;
  return Guard([&] {
    const bool lines = Get(&ServiceArea(), &IRZServiceAreaSolver::get_SplitLinesAtBreaks);
    const bool polygons = Get(&ServiceArea(), &IRZServiceAreaSolver::get_SplitPolygonsAtBreaks);
    // One code covers lines and polygons together, so it can be given only while both settings
    // agree; put_PolygonOverlapType keeps them equal by writing both.
    if (lines != polygons) throw HrException(E_UNEXPECTED);
    *code = polygons ? 1 : 0;
  });
}

HRESULT GPRZServiceAreaSolver::put_PolygonOverlapType(int32_t code) {
  return Guard([&] {
    Check(ServiceArea().put_SplitPolygonsAtBreaks(code != 0));
    Check(ServiceArea().put_SplitLinesAtBreaks(code != 0));
  });
}

HRESULT GPRZServiceAreaSolver::get_OutputType(int32_t* code) {
  if (!code) return E_POINTER;
  return Guard([&] {
    const bool lines = Get(&ServiceArea(), &IRZServiceAreaSolver::get_OutputLines) != OutputLineType::kNone;
    const bool polygons = Get(&ServiceArea(), &IRZServiceAreaSolver::get_OutputPolygons) != OutputPolygonType::kNone;
    // Neither lines nor polygons is what an unknown code left; it reads as polygons, as services take it.
    *code = lines && polygons ? 2 : lines ? 0 : 1;
  });
}

// Code 0 gives lines, 1 polygons and 2 both. Any other code switches both off without an error,
// which get_OutputType then reads as 1.
HRESULT GPRZServiceAreaSolver::put_OutputType(int32_t code) {
  return Guard([&] {
    IRZServiceAreaSolver& solver = ServiceArea();
    const bool lines = code == 0 || code == 2;
    const bool polygons = code == 1 || code == 2;
    Check(solver.put_OutputLines(lines ? OutputLineType::kTrueShapeWithMeasure : OutputLineType::kNone));
    if (!polygons) {
      // Only polygons that are switched off get a kind here. If put_PolygonDetail had made them
      // detailed, going from code 1 to 2 keeps them so instead of resetting them to simplified.
      Check(solver.put_OutputPolygons(OutputPolygonType::kNone));
    } else if (Get(&solver, &IRZServiceAreaSolver::get_OutputPolygons) == OutputPolygonType::kNone) {
      Check(solver.put_OutputPolygons(OutputPolygonType::kSimplified));
    }
  });
}

HRESULT GPRZServiceAreaSolver::get_PolygonTrimDistance(double* distance) {
  return Guard([&] { Check(ServiceArea().get_TrimPolygonDistance(distance)); });
}

HRESULT GPRZServiceAreaSolver::put_PolygonTrimDistance(double distance) {
  return Guard([&] {
    IRZServiceAreaSolver& solver = ServiceArea();
    // Negative infinity is caught here with the message for negative values; not a number compares
    // false and goes on to the check for finite values.
    if (distance < 0) throw HrException(E_FAIL, Message::ValueCannotBeNegative());
    // Neither not a number nor infinity is a distance to trim by, or the 0 that switches trimming off: no polygon
    // could be trimmed by them.
    if (!std::isfinite(distance)) throw HrException(E_FAIL, Message::ValueNotFinite());
    Check(solver.put_TrimOuterPolygon(distance > 0));
    if (distance > 0) Check(solver.put_TrimPolygonDistance(distance));
  });
}

HRESULT GPRZServiceAreaSolver::get_PolygonTrimDistanceUnits(Units* units) {
  return Guard([&] { Check(ServiceArea().get_TrimPolygonDistanceUnits(units)); });
}

HRESULT GPRZServiceAreaSolver::put_PolygonTrimDistanceUnits(Units units) {
  return Guard([&] {
    IRZServiceAreaSolver& solver = ServiceArea();
    // Checked before the solver is called, so a refused unit leaves the stored one as it was.
    if (static_cast<int32_t>(units) < 1 || static_cast<int32_t>(units) > 19) throw HrException(E_INVALIDARG);
    Check(solver.put_TrimPolygonDistanceUnits(units));
  });
}

HRESULT GPRZServiceAreaSolver::get_PolygonDetail(int32_t* code) {
  if (!code) return E_POINTER;
  return Guard([&] { *code = PolygonDetail(); });
}

// Works the detail out from the polygon kind and the hierarchy flag. Polygons switched off, or
// detailed ones with a hierarchy, match no code and throw; get_PolygonDetail passes that on as a
// failure, while Solve catches it and goes on with standard detail.
int32_t GPRZServiceAreaSolver::PolygonDetail() const {
  IRZSolverDefinition* const definition = &SolverAs<IRZSolverDefinition>();
  const OutputPolygonType polygons = Get(&ServiceArea(), &IRZServiceAreaSolver::get_OutputPolygons);
  const bool hierarchy = Get(definition, &IRZSolverDefinition::get_UseHierarchy);
  if (polygons == OutputPolygonType::kSimplified) return hierarchy ? kGeneralized : kStandard;
  if (polygons == OutputPolygonType::kDetailed && !hierarchy) return kHigh;
  throw HrException(E_UNEXPECTED);
}

HRESULT GPRZServiceAreaSolver::put_PolygonDetail(int32_t code) {
  return Guard([&] {
    IRZSolverDefinition* const definition = &SolverAs<IRZSolverDefinition>();
    // A code outside 0 to 2 is ignored without an error and changes neither setting.
    if (code < kGeneralized || code > kHigh) return;
    // A network without a hierarchy refuses it; the polygons are then simple all the same.
    (void)ServiceArea().put_OutputPolygons(code == kHigh ? OutputPolygonType::kDetailed
                                                         : OutputPolygonType::kSimplified);
    (void)definition->put_UseHierarchy(code == kGeneralized);
  });
}

HRESULT GPRZServiceAreaSolver::get_TravelDirection(int32_t* direction) {
  if (!direction) return E_POINTER;
  return Guard([&] {
    *direction =
        Get(&ServiceArea(), &IRZServiceAreaSolver::get_TravelDirection) == TravelDirection::kFromFacility ? 0 : 1;
  });
}

HRESULT GPRZServiceAreaSolver::put_TravelDirection(int32_t direction) {
  return Guard([&] {
    IRZServiceAreaSolver& solver = ServiceArea();
    if (direction != 0 && direction != 1) throw HrException(E_INVALIDARG);
    // The cast takes the script's number as the enumerator's value, so kFromFacility must stay 0
    // for get_TravelDirection to read back what was put.
    Check(solver.put_TravelDirection(static_cast<TravelDirection>(direction)));
  });
}

// The fields for facilities are complete here and the base class is not asked for them; it answers
// for the other classes. Bearing fields join only when the fields are made for a script.
std::vector<Field> GPRZServiceAreaSolver::GetExtraInputFields(std::wstring_view class_name,
                                                              ExtraFieldsFor made_for) const {
  if (EqualsNoCase(class_name, L"Facilities")) {
    std::vector<Field> fields = {{.name = L"Breaks", .type = FieldType::kString, .length = kBreaksLength},
                                 {.name = L"AdditionalTime", .type = FieldType::kDouble},
                                 {.name = L"AdditionalDistance", .type = FieldType::kDouble},
                                 {.name = L"AdditionalCost", .type = FieldType::kDouble}};
    if (made_for == ExtraFieldsFor::kScript) AddBearingFields(fields);
    return fields;
  }
  return GPRZSolverBase::GetExtraInputFields(class_name, made_for);
}

std::wstring GPRZServiceAreaSolver::InputIdField(std::wstring_view class_name) const {
  return EqualsNoCase(class_name, L"Facilities") ? L"FacilityOID" : L"";
}

// Fills the barrier fields that match the impedance's unit. With an impedance in minutes only the
// time names are carried; one that is neither time nor length carries nothing.
void GPRZServiceAreaSolver::AddFixedNameMappings(std::wstring_view, const Table& input, IRZClassFieldMap& map) const {
  // One barrier table serves every impedance: its added or scaled cost counts as a time or a distance.
  const Fields& fields = *input.GetFields();
  const Units impedance = ImpedanceUnits();
  const auto carry = [&](std::wstring_view added, std::wstring_view also, std::wstring_view scaled) {
    std::wstring mapped;
    // A mapping counts only if its field exists in this table. When "AdditionalTime" is mapped to
    // a real field, "AdditionalCost" is not offered for "Additional_Time", so that two sources do
    // not compete; the scale factor is offered either way.
    const bool has_also = map.get_MappedFieldName(also, &mapped) == S_OK && !mapped.empty() && fields.Find(mapped) >= 0;
    if (!has_also) MapFromWhenUnmapped(map, fields, added, L"AdditionalCost");
    MapFromWhenUnmapped(map, fields, scaled, L"ScaledCostFactor");
  };
  if (IsTimeUnit(impedance)) carry(L"Additional_Time", L"AdditionalTime", L"ScaledTimeFactor");
  if (IsLengthUnit(impedance)) carry(L"Additional_Distance", L"AdditionalDistance", L"ScaledDistanceFactor");
}

void GPRZServiceAreaSolver::PrepareSolve() {
  // The breaks are the script's, who may have changed its array since it gave it; the solver takes them in the units of
  // the impedance.
  RequireBreaksAboveZero(*breaks_);
  // Converted into a new array, because writing into breaks_ would change the script's own values
  // and convert them again at the next solve.
  const Ref<DoubleArray> converted = Make<DoubleArray>();
  for (const double value : *breaks_) {
    converted->push_back(ConvertToImpedanceUnits(value, RequireTravelMode(), schema(), {time_units_, distance_units_}));
  }
  Check(ServiceArea().put_DefaultBreaks(converted));
  // The lines give the travel mode's time and distance, whatever the script accumulates.
  if (!IsService()) AccumulateTravelModeTimeAndDistance();
}

HRESULT GPRZServiceAreaSolver::Solve(Ref<IGPRZSolverResult>* result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  return Guard([&] {
    RequireInitialized();
    RequireTravelMode();
    // The polygon detail decides the hierarchy for this solve; the script's travel mode stays as it was.
    int32_t detail = kStandard;
    // Lines without polygons have no detail, so PolygonDetail throws; the solve then goes on with
    // standard detail and thus without a hierarchy.
    try {
      detail = PolygonDetail();
    } catch (const HrException&) {
    }
    const bool hierarchy = travel_mode()->use_hierarchy;
    const bool wanted = detail == kGeneralized;
    std::optional<TravelMode> kept;
    // The travel mode is swapped only when it disagrees. With its hierarchy on and detail 1,
    // wanted is false, so a copy without hierarchy takes its place for this solve; with detail 0
    // nothing is replaced.
    if (hierarchy != wanted) {
      kept.emplace(travel_mode()->settings());
      TravelMode changed(travel_mode()->settings());
      changed.use_hierarchy = wanted;
      ReplaceTravelMode(changed);
    }
    const HRESULT outcome = GPRZSolverBase::Solve(result);
    // Restored before the outcome is checked, since Check throws on failure and would otherwise
    // leave the script with the changed travel mode.
    if (kept) ReplaceTravelMode(*kept);
    Check(outcome);
  });
}

Ref<IGPRZSolverResult> GPRZServiceAreaSolver::CreateResult() {
  const Ref<GPRZServiceAreaSolverResult> result = Make<GPRZServiceAreaSolverResult>();
  const std::shared_ptr<InputOidMap> ids = InputOidsOf(L"Facilities");
  // The result gets its own copy of the map, so later changes to the solver object's map do not
  // reach it. Without a map for the facilities it gets null.
  result->SetFacilityOids(ids ? std::make_shared<const InputOidMap>(*ids) : nullptr);
  result->SetMergesSimilarRanges(Get(&ServiceArea(), &IRZServiceAreaSolver::get_MergeSimilarPolygonRanges));
  return result;
}

}  // namespace kovu
