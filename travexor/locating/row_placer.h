#pragma once

#include <optional>

#include "travexor/locating/load_settings.h"
#include "travexor/locating/location_row.h"

namespace kovu {

/// Where one input row lies on the network.
struct RowPlacement : LocateResult {
  /// From the input to `point`; negative when the location was not found by snapping.
  double meters = -1;
  Ref<IRZLocationRanges> ranges;
};

/// Locates the rows of one load, and writes where they lie into the new rows. While it lives, the locator ignores
/// restrictions unless the class holds places that a vehicle must reach.
class RowPlacer {
 public:
  RowPlacer(const LoadSettings& settings, const LoadOptions& options, const Fields& input, const Row& buffer);
  RowPlacer(const RowPlacer&) = delete;
  ~RowPlacer();

  /// A stored location that fails verification is cleared in the input row.
  RowPlacement Locate(Row& input) const;
  void Write(const RowPlacement& placement, Row& buffer) const;
  /// Rows that have no point to locate all count as located.
  bool CountsAsLocated(const RowPlacement& placement) const;

 private:
  void FindStoredLocationFields(const Fields& input);
  CurbApproach CurbApproachOf(const Row& input) const;
  bool IsOfCurrentBuild(const Row& input) const;
  bool CanTravel(const NetworkLocation& location, CurbApproach curb_approach) const;
  bool VerifyStoredLocation(Row& input, CurbApproach curb_approach) const;
  RowPlacement LocatePoint(Row& input) const;
  RowPlacement LocateFix(Row& input, CurbApproach curb_approach) const;
  RowPlacement SnapShapeOf(const Row& input, CurbApproach curb_approach) const;
  void CopySourceFields(const RowPlacement& placement, Row& buffer) const;
  void WriteLocation(const RowPlacement& placement, IRZLocationObject& row) const;

  const LoadSettings& settings_;
  const LoadOptions options_;
  const bool locates_points_;
  const bool locates_ranges_;
  /// A point class other than the barriers.
  const bool holds_destinations_;
  const MappedFieldSource curb_approach_;
  const int input_build_time_field_;
  const int build_time_field_;

  Ref<NetworkDataset> network_;
  double build_time_ = 0;  ///< An OLE date; 0 when it is not known.
  /// The locator's first agent, if that reads location fields; and those fields, if the input has all of them.
  Ref<IRZLocatorAgent> fields_agent_;
  std::optional<LocationFieldIndexes> stored_location_fields_;
  /// The locator, if it is to exclude restricted elements again at the end.
  Ref<IRZLocatorDefinition> relaxed_locator_;
};

/// From a point to where it met the network. An input without a coordinate system is in that of the network.
double SnapDistanceInMetres(const Geometry& input, const Geometry& snapped);

}  // namespace kovu
