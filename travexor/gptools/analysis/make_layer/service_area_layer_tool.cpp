#include "travexor/gptools/analysis/make_layer/service_area_layer_tool.h"

#include "platform/framework/arrays.h"
#include "platform/framework/number_text.h"
#include "travexor/gptools/analysis/make_layer/layer_settings.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/standard_parameters.h"
#include "travexor/gptools/helpers/solver_keywords.h"

namespace kovu {
namespace {

gp::Parameter OutputChoice(std::wstring_view name, std::wstring_view display_name, std::wstring_view initial,
                           std::vector<std::wstring> words) {
  return {name,
          display_name,
          gp::StringType(),
          gp::kOptional,
          std::wstring(initial),
          gp::Keywords(std::move(words)),
          Message::OutputGeometryCategory};
}

/// The cutoffs that are numbers, in their order.
std::vector<double> Cutoffs(const gp::Parameter& parameter) {
  std::vector<double> values;
  for (const std::wstring& text : parameter.List()) {
    if (const std::optional<double> value = ParseDouble(text)) values.push_back(*value);
  }
  return values;
}

}  // namespace

gp::Parameters GPRZMakeServiceAreaAnalysisLayer::ParameterInfo() const {
  const gp::Parameter trim{L"polygon_trim_distance",
                           Message::PolygonTrimDistanceParameter,
                           gp::LinearUnitType(),
                           gp::kOptional,
                           L"100 Meters",
                           {},
                           Message::OutputGeometryCategory};
  return {
      MakeNetworkDataSourceParameter(),
      MakeLayerNameParameter(),
      MakeTravelModeParameter(),
      MakeTravelDirectionParameter(TravelDirection::kFromFacility),
      MakeCutoffsParameter(),
      MakeTimeOfDayParameter(),
      MakeTimeZoneParameter(),
      OutputChoice(L"output_type", Message::OutputTypeParameter, L"POLYGONS",
                   {L"POLYGONS", L"LINES", L"POLYGONS_AND_LINES"}),
      OutputChoice(L"polygon_detail", Message::PolygonDetailParameter, L"STANDARD",
                   {L"GENERALIZED", L"STANDARD", L"HIGH"}),
      OutputChoice(L"geometry_at_overlaps", Message::GeometryAtOverlapsParameter, L"OVERLAP",
                   {L"OVERLAP", L"DISSOLVE", L"SPLIT"}),
      OutputChoice(L"geometry_at_cutoffs", Message::GeometryAtCutoffsParameter, L"RINGS", {L"RINGS", L"DISKS"}),
      trim,
      {L"exclude_sources_from_polygon_generation",
       Message::ExcludeSourcesParameter,
       gp::MultiValueType(gp::StringType()),
       gp::kOptional,
       {},
       {},
       Message::OutputGeometryCategory},
      MakeAccumulateAttributesParameter(),
      MakeOutNetworkAnalysisLayerParameter(),
      MakeIgnoreInvalidLocationsParameter(true),
  };
}

void GPRZMakeServiceAreaAnalysisLayer::ConfigureLayer(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZServiceAreaSolver>();
  const auto definition = SolverAs<IRZSolverDefinition>();
  gp::Parameter& direction = parameters[kDirection];
  CheckSetting(direction, solver->put_TravelDirection(RequireChoice(direction, kFacilityDirectionKeywords)));
  // Without cutoffs the layer keeps the breaks that its context was made with, those of the impedance's unit.
  gp::Parameter& cutoffs = parameters[kCutoffs];
  if (const std::vector<double> values = Cutoffs(cutoffs); !values.empty()) {
    CheckSetting(cutoffs, solver->put_DefaultBreaks(Make<DoubleArray>(values).get()));
  }

  const std::wstring output = parameters[kOutputType].Text();
  const bool lines = output == L"LINES" || output == L"POLYGONS_AND_LINES";
  const bool polygons = output.empty() || output == L"POLYGONS" || output == L"POLYGONS_AND_LINES";
  CheckSetting(parameters[kOutputType],
               solver->put_OutputLines(lines ? OutputLineType::kTrueShapeWithMeasure : OutputLineType::kNone));
  if (polygons) {
    const std::wstring detail = parameters[kPolygonDetail].Text();
    if (detail == L"GENERALIZED" || detail == L"STANDARD" || detail.empty()) {
      CheckSetting(parameters[kPolygonDetail], solver->put_OutputPolygons(OutputPolygonType::kSimplified));
      CheckSetting(parameters[kPolygonDetail], definition->put_UseHierarchy(detail == L"GENERALIZED"));
    } else if (detail == L"HIGH") {
      CheckSetting(parameters[kPolygonDetail], solver->put_OutputPolygons(OutputPolygonType::kDetailed));
      CheckSetting(parameters[kPolygonDetail], definition->put_UseHierarchy(false));
    }
  } else {
    CheckSetting(parameters[kOutputType], solver->put_OutputPolygons(OutputPolygonType::kNone));
    CheckSetting(parameters[kOutputType], definition->put_UseHierarchy(false));
  }

  // Overlapping, dissolved into one for all facilities, or split between them.
  const std::wstring overlaps = parameters[kGeometryAtOverlaps].Text();
  const bool dissolve = overlaps == L"DISSOLVE";
  const bool split = overlaps == L"SPLIT";
  CheckSetting(parameters[kGeometryAtOverlaps], solver->put_MergeSimilarPolygonRanges(dissolve));
  CheckSetting(parameters[kGeometryAtOverlaps], solver->put_OverlapPolygons(!dissolve && !split));
  CheckSetting(parameters[kGeometryAtOverlaps], solver->put_OverlapLines(!split));
  const bool rings = parameters[kGeometryAtCutoffs].Text() != L"DISKS";
  CheckSetting(parameters[kGeometryAtCutoffs], solver->put_SplitPolygonsAtBreaks(rings));
  CheckSetting(parameters[kGeometryAtCutoffs], solver->put_SplitLinesAtBreaks(rings));

  gp::Parameter& trim = parameters[kTrimDistance];
  const std::optional<gp::LinearUnit> distance = trim.Distance();
  CheckSetting(trim, solver->put_TrimOuterPolygon(distance && distance->distance > 0));
  if (distance && distance->distance > 0) {
    CheckSetting(trim, solver->put_TrimPolygonDistance(distance->distance));
    CheckSetting(trim, solver->put_TrimPolygonDistanceUnits(distance->units == Units::kUnknown ? Units::kMeters
                                                                                               : distance->units));
  }
  gp::Parameter& excluded = parameters[kExcludedSources];
  CheckSetting(excluded, solver->put_ExcludeSourcesFromPolygons(Make<StringArray>(excluded.List()).get()));
  CheckSetting(parameters[kOutputType], solver->put_IncludeSourceInformationOnLines(true));
}

void GPRZMakeServiceAreaAnalysisLayer::CheckOwnParameters(gp::Parameters& parameters) {
  gp::Parameter& cutoffs = parameters[kCutoffs];
  for (const double value : Cutoffs(cutoffs)) {
    if (value <= 0) {
      cutoffs.SetError(gp::msg::kSearchLimitNotPositive);
      break;
    }
  }
  gp::Parameter& trim = parameters[kTrimDistance];
  if (const std::optional<gp::LinearUnit> distance = trim.Distance(); distance && distance->distance <= 0) {
    trim.SetError(gp::msg::kSearchLimitNotPositive);
  }
}

}  // namespace kovu
