#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/units.h"
#include "platform/geometry/envelope.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/network/network_dataset.h"
#include "platform/network/travel_mode_settings.h"
#include "platform/store/table.h"

namespace kovu::snap {

/// The network's spatial reference as the matcher measures with it: how many meters a map unit is, and what a
/// distance is in map units.
class SpatialReferenceHolder {
 public:
  void SetFromDataset(const NetworkDataset& network);

  const Ref<SpatialReference>& reference() const { return reference_; }
  double meters_per_map_unit() const { return meters_per_map_unit_; }
  bool KnowsCoordinateSystem() const { return reference_ && !reference_->IsUnknown(); }

  /// A geographic system gets a tenth more than a degree of the meridian, so that a tolerance still covers the point.
  double ConvertToMapUnits(double value, Units units) const;
  /// The XY tolerance, or two resolution steps when there is none.
  double MinimumDistance() const;
  /// The mean of the extent's width and height.
  double ExtentSize() const;

 private:
  Ref<SpatialReference> reference_;
  Envelope extent_;
  double meters_per_map_unit_ = 1;
};

/// A network source that the matcher may locate on.
struct SnapSource {
  int32_t sid = 0;
  ElementType element_type = ElementType::kEdge;
  std::wstring name;
  Ref<Table> feature_class;
  std::wstring attribute_condition;
  bool searchable = true;
  bool any_course = false;  ///< Whether some GPS point of the solve has a course; bearings are needed only then.
};

/// What the map matcher needs of the network: the travel mode with the traversal it allows, the sources to locate on,
/// the search tolerance and the distance attribute in which routes are measured.
class SnapToRoadsEngine {
 public:
  /// Takes the network's default travel mode, and every edge source as a locate source.
  void Initialize(NetworkDataset* network);
  /// A travel mode of the network by name, without regard to case, or a travel mode in JSON.
  void SetTravelModeText(std::wstring_view text);
  void SetTravelMode(const TravelModeSettings& mode);
  void SetLocateSources(const std::vector<std::pair<std::wstring, std::wstring>>& names_and_conditions);

  /// Looks up the distance attribute and builds the traversal query; run at every solve.
  void PrepareSolve();

  NetworkDataset* network() const { return network_.get(); }
  const TravelModeSettings* travel_mode() const { return has_travel_mode_ ? &travel_mode_ : nullptr; }
  const SpatialReferenceHolder& spatial_reference() const { return spatial_reference_; }
  std::vector<SnapSource>& sources() { return sources_; }
  const std::vector<SnapSource>& sources() const { return sources_; }

  double search_tolerance = 100;
  Units tolerance_units = Units::kMeters;
  bool return_lines = false;
  /// Set at every solve.
  double tolerance_in_map_units = -1;

  /// Of the last PrepareSolve.
  ForwardStar& traversal() const { return *traversal_; }
  const NetworkAttribute& distance_attribute() const { return *distance_attribute_; }
  double units_per_meter() const { return units_per_meter_; }

 private:
  Ref<NetworkDataset> network_;
  TravelModeSettings travel_mode_;
  bool has_travel_mode_ = false;
  SpatialReferenceHolder spatial_reference_;
  std::vector<SnapSource> sources_;
  Ref<ForwardStar> traversal_;
  const NetworkAttribute* distance_attribute_ = nullptr;
  double units_per_meter_ = 1;
};

/// The restriction attributes of a travel mode that prohibit: those whose usage, under the mode's parameter values, is
/// negative. A missing usage parameter prohibits.
std::vector<int32_t> CollectProhibitedRestrictions(const NetworkDataset& network, const TravelModeSettings& mode);

}  // namespace kovu::snap
