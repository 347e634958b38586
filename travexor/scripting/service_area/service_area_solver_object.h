/*
 * Declares the script-facing service-area object as a specialisation of the general solver object.
 * Its public properties mostly forward to the solver that CreateSolver makes, while the protected
 * overrides supply what differs for this analysis: input classes, extra fields, defaults,
 * preparation and the result. Only the break values are kept in the object itself.
 */
#pragma once

#include "platform/framework/arrays.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/solver_kinds/service_area.h"
#include "travexor/scripting/solver_object.h"

namespace kovu {

/// The service-area analysis for scripts: the lines and polygons that the facilities reach within break values.
class GPRZServiceAreaSolver final : public Implements<GPRZSolverBase, IGPRZServiceAreaSolver> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZServiceAreaSolver, L"GPRZServiceAreaSolver"};

  HRESULT get_BreakValues(Ref<DoubleArray>* breaks) override { return Give(breaks, breaks_); }
  HRESULT put_BreakValues(DoubleArray* breaks) override;
  HRESULT get_ExcludeSourcesFromPolygons(Ref<StringArray>* sources) override;
  HRESULT put_ExcludeSourcesFromPolygons(StringArray* sources) override;
  HRESULT get_PolygonsForMultipleFacilities(int32_t* code) override;
  HRESULT put_PolygonsForMultipleFacilities(int32_t code) override;
  HRESULT get_PolygonOverlapType(int32_t* code) override;
  HRESULT put_PolygonOverlapType(int32_t code) override;
  HRESULT get_OutputType(int32_t* code) override;
  HRESULT put_OutputType(int32_t code) override;
  HRESULT get_PolygonTrimDistance(double* distance) override;
  HRESULT put_PolygonTrimDistance(double distance) override;
  HRESULT get_PolygonTrimDistanceUnits(Units* units) override;
  HRESULT put_PolygonTrimDistanceUnits(Units units) override;
  HRESULT get_PolygonDetail(int32_t* code) override;
  HRESULT put_PolygonDetail(int32_t code) override;
  HRESULT get_TravelDirection(int32_t* direction) override;
  HRESULT put_TravelDirection(int32_t direction) override;
  // Wraps the base class's Solve, because the travel mode's hierarchy has to follow the polygon
  // detail while it runs and return to its former value afterwards.
  HRESULT Solve(Ref<IGPRZSolverResult>* result) override;

 protected:
  std::wstring InputClassName(int32_t input_class) const override;
  Ref<IRZSolver> CreateSolver() const override;
  void SetAnalysisDefaults() override;
  Ref<IGPRZSolverResult> CreateResult() override;
  void PrepareSolve() override;
  std::vector<Field> GetExtraInputFields(std::wstring_view class_name, ExtraFieldsFor made_for) const override;
  std::wstring InputIdField(std::wstring_view class_name) const override;
  void AddFixedNameMappings(std::wstring_view class_name, const Table& input, IRZClassFieldMap& map) const override;
  // Of the four input classes only the facilities are named here; the three barrier classes are
  // not.
  std::vector<std::wstring> GetLocationClassNames() const override { return {L"Facilities"}; }
  std::wstring GetServiceHelperName() const override { return L"asyncServiceArea"; }
  std::wstring GetServiceTaskName() const override { return L"GenerateServiceAreas"; }

 private:
  IRZServiceAreaSolver& ServiceArea() const;
  // Throws when the solver's settings match no detail code, so callers need a Guard or a catch
  // around it.
  int32_t PolygonDetail() const;

  // Never null: it starts as an empty array and put_BreakValues refuses null, which is why
  // PrepareSolve dereferences it unchecked. Its values are in the script's units, not those of the
  // impedance.
  Ref<DoubleArray> breaks_ = Make<DoubleArray>();
};

}  // namespace kovu
