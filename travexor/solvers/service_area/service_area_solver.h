#pragma once

#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/solvers/framework/solver.h"
#include "travexor/solvers/service_area/service_area_settings.h"

namespace kovu {

/// Finds what can be reached from or toward each facility within its breaks, and writes it as polygons into
/// SAPolygons and as the reached stretches of streets into SALines.
class RZServiceAreaSolver final : public Implements<RZSolver, IRZServiceAreaSolver, IRZServiceAreaSolverImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServiceAreaSolver, L"RZServiceAreaSolver"};

  RZServiceAreaSolver();

  const ServiceAreaSettings& settings() const { return settings_; }

  void ResetProperties() override;

  HRESULT get_ResultKindKeyword(std::wstring* keyword) override { return Give(keyword, L"rzservicearea"); }
  HRESULT EstimateOutputCount(IRZContext* context, int32_t* count) override;
  HRESULT GetOutputAttributeFieldNames(IRZContext* context, TraversalFields* fields) override;
  /// A search that uses the hierarchy keeps no traversal; otherwise `CreateTraversalResult` decides, and then the
  /// lines: one without them has no traversal to show.
  HRESULT get_NoTraversalReason(int32_t* message) override;
  /// A travel mode does not switch the hierarchy on: it stays as it was where the network has one, and is off where
  /// there is none or no context. Polygons drawn with the hierarchy are the simplified ones.
  HRESULT ApplyTravelMode(IRZContext* context, const TravelMode* mode) override;

  HRESULT get_TravelDirection(TravelDirection* direction) override { return Give(direction, settings_.direction); }
  HRESULT put_TravelDirection(TravelDirection direction) override;
  HRESULT get_DefaultBreaks(Ref<DoubleArray>* breaks) override;
  HRESULT put_DefaultBreaks(DoubleArray* breaks) override;
  HRESULT get_OutputPolygons(OutputPolygonType* polygons) override { return Give(polygons, settings_.output_polygons); }
  HRESULT put_OutputPolygons(OutputPolygonType polygons) override;
  HRESULT get_SplitPolygonsAtBreaks(bool* split) override { return Give(split, settings_.split_polygons_at_breaks); }
  HRESULT put_SplitPolygonsAtBreaks(bool split) override { return Change(settings_.split_polygons_at_breaks, split); }
  HRESULT get_MergeSimilarPolygonRanges(bool* merge) override { return Give(merge, settings_.merge_similar_ranges); }
  HRESULT put_MergeSimilarPolygonRanges(bool merge) override { return Change(settings_.merge_similar_ranges, merge); }
  HRESULT get_OverlapPolygons(bool* overlap) override { return Give(overlap, settings_.overlap_polygons); }
  HRESULT put_OverlapPolygons(bool overlap) override { return Change(settings_.overlap_polygons, overlap); }
  HRESULT get_ExcludeSourcesFromPolygons(Ref<StringArray>* sources) override;
  HRESULT put_ExcludeSourcesFromPolygons(StringArray* sources) override;
  HRESULT get_TrimOuterPolygon(bool* trim) override { return Give(trim, settings_.trim_outer_polygon); }
  HRESULT put_TrimOuterPolygon(bool trim) override { return Change(settings_.trim_outer_polygon, trim); }
  HRESULT get_TrimPolygonDistance(double* distance) override { return Give(distance, settings_.trim_distance); }
  HRESULT put_TrimPolygonDistance(double distance) override;
  HRESULT get_TrimPolygonDistanceUnits(Units* units) override { return Give(units, settings_.trim_units); }
  HRESULT put_TrimPolygonDistanceUnits(Units units) override { return Change(settings_.trim_units, units); }
  HRESULT get_OutputLines(OutputLineType* lines) override { return Give(lines, settings_.output_lines); }
  HRESULT put_OutputLines(OutputLineType lines) override;
  HRESULT get_OverlapLines(bool* overlap) override { return Give(overlap, settings_.overlap_lines); }
  HRESULT put_OverlapLines(bool overlap) override { return Change(settings_.overlap_lines, overlap); }
  HRESULT get_SplitLinesAtBreaks(bool* split) override { return Give(split, settings_.split_lines_at_breaks); }
  HRESULT put_SplitLinesAtBreaks(bool split) override { return Change(settings_.split_lines_at_breaks, split); }
  HRESULT get_IncludeSourceInformationOnLines(bool* include) override {
    return Give(include, settings_.include_source_information);
  }
  HRESULT put_IncludeSourceInformationOnLines(bool include) override {
    return Change(settings_.include_source_information, include);
  }
  HRESULT get_CreateTraversalResult(bool* create) override { return Give(create, settings_.create_traversal_result); }
  HRESULT put_CreateTraversalResult(bool create) override { return Change(settings_.create_traversal_result, create); }

  HRESULT get_HasNetwork(bool* has_network) override { return Give(has_network, has_network_); }

  /// The rows of SAPolygons or SALines that a solve would write at most: a row for each break of each facility, its own
  /// where its field holds them, else the default ones. Facilities whose breaks cannot be read count none.
  int64_t GetExpectedOutputCount(Table& facilities) const;

  /// The solve changes two settings: the time of day is used at the start or the end of travel, whichever way it
  /// goes, and merged polygons do not overlap.
  ServiceAreaSettings& SettingsForSolve() { return settings_; }

 private:
  void InternalSolve(SolveSession& session) override;
  void OnContextBound(IRZContext& context, const NetworkDescription* network) override;
  Settings DocumentSettings() override;
  StreamLayout StreamSettings(StreamVersions versions) override;

  ServiceAreaSettings settings_;
  bool has_network_ = false;
};

}  // namespace kovu
