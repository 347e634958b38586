/*
 * Walks the members of a solver's JSON and puts each into a new object, changed by the type of its
 * value or by its name; the settings passed in are left alone. The first test that fits decides,
 * and a value that fits none is copied as it is. A few limits and the directions language are set
 * to fixed values after the walk.
 */
#include "tests/support/solving/unusual_settings.h"

#include <map>

namespace kovu::test {

Json UnusualSettings(const Json& settings) {
  // A value takes one step and no more: kovuUnknownUnits becomes kovuMeters and stays so, though
  // kovuMeters has a row of its own. A keyword without a row passes through unchanged.
  static const std::map<std::wstring, std::wstring> kOther = {
      {L"kovuNFSBAllowBacktrack", L"kovuNFSBAtDeadEndsOnly"},
      {L"kovuUnknownUnits", L"kovuMeters"},
      {L"kovuMeters", L"kovuKilometers"},
      {L"kovuRZOutputLineTrueShapeWithMeasure", L"kovuRZOutputLineTrueShape"},
      {L"kovuRZOutputLineStraight", L"kovuRZOutputLineNone"},
      {L"kovuRZOutputLineNone", L"kovuRZOutputLineTrueShape"},
      {L"kovuRZDateTimeSynchronizeToNone", L"kovuRZDateTimeSynchronizeToDayOfWeek"},
      {L"kovuRZTravelDirectionToFacility", L"kovuRZTravelDirectionFromFacility"},
      {L"kovuRZTravelDirectionFromFacility", L"kovuRZTravelDirectionToFacility"},
      {L"kovuRZTimeOfDayNotUsed", L"kovuRZTimeOfDayUseAsStartTime"},
      {L"kovuRZOutputPolygonSimplified", L"kovuRZOutputPolygonDetailed"},
      {L"kovuRZODCostMatrixNone", L"kovuRZODCostMatrixFull"},
      {L"kovuRZODCostMatrixFull", L"kovuRZODCostMatrixNone"},
      {L"kovuRZITTLinear", L"kovuRZITTPower"},
      {L"kovuRZLAPTMinimizeWeightedImpedance", L"kovuRZLAPTMaximizeCoverage"},
      {L"kovuRZUMiles", L"kovuRZUKilometers"},
      {L"kovuRZUMeters", L"kovuRZUFeet"},
      {L"kovuRZUMinutes", L"kovuRZUHours"},
      {L"kovuDOTComplete", L"kovuDOTSummaryOnly"},
      {L"RZ Desktop", L"RZ Navigation"},
  };
  Json changed = Json::Object();
  for (const auto& [name, value] : settings.members()) {
    Json other = value;
    // This empty branch has to come first, or an integer hierarchyLevelCount would be moved by 2
    // further down.
    if (name == L"type" || name == L"hierarchyLevelCount" || name == L"impedanceAttributeName" ||
        name == L"generateInternalRouteContext" || name == L"matrixResultType" || name == L"populateODLines") {
    } else if (value.IsBool()) {
      other = !value.AsBool();
    } else if (value.IsInteger()) {
      // Integers are tested before numbers in general, so a 3 becomes the whole number 5 and not
      // 3.125.
      other = value.AsInt64() + 2;
    } else if (value.IsNumber()) {
      other = value.AsDouble() + 0.125;
    } else if (value.IsString() && kOther.contains(value.AsString())) {
      other = kOther.at(value.AsString());
    } else if (name == L"accumulateAttributeNames") {
      // Arrays have no general rule: these are known by name and replaced whole, whatever they
      // held.
      other = Json(std::vector<std::wstring>{L"Meters"});
    } else if (name == L"hierarchyMaxValues") {
      other = Json(std::vector<int>{2, 3});
    } else if (name == L"defaultBreaks") {
      other = Json(std::vector<double>{5, 7.5});
    }
    changed.Set(name, other);
  }
  // Limits that a new solver leaves unset, and so does not write.
  const std::wstring type = settings[L"type"].IsString() ? settings[L"type"].AsString() : L"";
  // Without a type in the JSON the string is empty, and no limit that depends on the kind is set.
  if (type == L"RZODCostMatrixSolver" || type == L"RZClosestFacilitySolver" || type == L"RZLocationAllocationSolver") {
    changed.Set(L"defaultCutoff", 7.5);
  }
  if (type == L"RZODCostMatrixSolver") changed.Set(L"defaultTargetDestinationCount", 2);
  changed.Set(L"outputGeometryPrecision", 2.5);
  if (changed.Has(L"directionsEnabled")) changed.Set(L"directionsLanguage", L"de");
  return changed;
}

}  // namespace kovu::test
