/*
 * Holds the state of a reusable snapping job: inputs set through the interface stay in the members
 * and are read when SnapToRoadsSolve runs. Some settings live in the engine rather than here, such
 * as return_lines, the travel mode and the search tolerance. Road property names are stored as
 * given and resolved against the definitions and the network only during a solve, so names and
 * definitions may be set in either order.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/framework/property_set.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/snap_to_roads.h"
#include "travexor/snap/gps_point_table.h"
#include "travexor/snap/road_properties.h"
#include "travexor/snap/snap_engine.h"
#include "travexor/snap/snap_log.h"
#include "travexor/snap/snap_timings.h"

namespace kovu {

/// The scripting object that snaps GPS points to the roads of a network. Settings, names, definitions and loaded points
/// keep their values across solves; each solve makes a new result.
class GPRZSnapToRoads final : public Implements<Unknown, IGPRZSnapToRoads> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZSnapToRoads, L"GPRZSnapToRoads"};

  GPRZSnapToRoads() : performance_log_("SnapToRoadsPerformance.log") {}

  void Initialize(NetworkDataset* network, PropertySet* environment) override;
  Ref<TravelMode> GetTravelMode() const override;
  void SetTravelModeText(std::wstring_view text) override;
  void SetTravelMode(TravelMode* travel_mode) override;
  void SetRoadProperties(std::wstring_view json) override;
  std::wstring GetRoadProperties() const override;
  const std::vector<std::wstring>& GetPointRoadPropertyNames() const override { return point_property_names_; }
  void SetPointRoadPropertyNames(std::vector<std::wstring> names) override { point_property_names_ = std::move(names); }
  const std::vector<std::wstring>& GetLineRoadPropertyNames() const override { return line_property_names_; }
  void SetLineRoadPropertyNames(std::vector<std::wstring> names) override { line_property_names_ = std::move(names); }
  bool GetReturnLocationFields() const override { return return_location_fields_; }
  void SetReturnLocationFields(bool value) override { return_location_fields_ = value; }
  bool GetReturnLines() const override { return engine_.return_lines; }
  void SetReturnLines(bool value) override { engine_.return_lines = value; }
  const std::wstring& GetSettingsJson() const override { return settings_; }
  void SetSettingsJson(std::wstring_view json) override;
  Ref<NetworkDataset> GetNetworkDatasetValue() const override { return network_; }
  // Not const, because it projects the loaded points in place.
  double GetPointsExtentDiagonal() override;
  void LoadPoints(int32_t input, IUnknown* table, int32_t limit) override;
  Ref<IGPRZSnapToRoadsResult> SnapToRoadsSolve() override;

  /// Of the last solve.
  double search_tolerance() const { return engine_.search_tolerance; }
  bool returns_performance_metrics() const { return return_performance_metrics_; }

 private:
  // Does the work of SnapToRoadsSolve, which wraps it to translate escaping exceptions.
  Ref<IGPRZSnapToRoadsResult> Solve();

  snap::SnapToRoadsEngine engine_;
  // Null until Initialize has succeeded; a solve without it yields a failed result.
  Ref<NetworkDataset> network_;
  // Handed to each result, which looks up its output coordinate system there.
  Ref<PropertySet> environment_;
  snap::GPSPointTable points_;
  std::vector<snap::RoadPropertyDefinition> definitions_;
  std::vector<std::wstring> point_property_names_;
  std::vector<std::wstring> line_property_names_;
  bool return_location_fields_ = false;
  bool return_performance_metrics_ = false;
  // The last text given to SetSettingsJson, not a summary of the values in force.
  std::wstring settings_;
  // Shared by loading and solving, so the time of the last load is still there when a solve writes
  // its metrics.
  snap::SnapToRoadsTimings timings_;
  snap::SnapToRoadsLog performance_log_;
};

}  // namespace kovu
