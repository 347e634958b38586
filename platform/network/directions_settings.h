#pragma once

// What a network tells the directions generator: which attributes, fields and tables hold what. An empty name means
// that the network does not have the thing.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/units.h"

namespace kovu {

/// The fields that make up one name of a street or junction.
struct StreetNameFields {
  std::wstring prefix_direction;
  std::wstring prefix_type;
  std::wstring base;
  std::wstring suffix_type;
  std::wstring suffix_direction;
  std::wstring full_name;
  std::wstring highway_direction;
  std::wstring language;
  std::wstring name_class;
  int32_t priority = 0;  ///< The order among a source's names; the lowest comes first.

  bool operator==(const StreetNameFields&) const = default;
};

/// Maps a key such as "Level", "FloorName" or "CountryRegion" to one field, or to a field for each end or direction.
struct DirectionsFieldMapping {
  std::wstring key;
  std::wstring field;       ///< EdgeDirection::kNone.
  std::wstring from_field;  ///< EdgeDirection::kAlong.
  std::wstring to_field;    ///< EdgeDirection::kAgainst.

  bool operator==(const DirectionsFieldMapping&) const = default;
};

/// A point class whose features are mentioned when a route passes near them.
struct LandmarkSource {
  std::wstring table;
  std::wstring label_field;
  std::wstring level_field;
  double tolerance = 0;
  Units tolerance_units = Units::kMeters;
  bool enabled = true;

  bool operator==(const LandmarkSource&) const = default;
};

/// Road shields: either a type and a number field, or one field that combines them.
struct ShieldSettings {
  std::wstring type_field;
  std::wstring number_field;
  std::wstring combined_field;
  std::vector<std::pair<std::wstring, std::wstring>> descriptions;  ///< Shield type and its text.

  bool operator==(const ShieldSettings&) const = default;
};

/// The directions settings of one edge or junction source.
struct SourceDirections {
  std::wstring administrative_area_field;
  std::vector<StreetNameFields> street_names;
  std::vector<DirectionsFieldMapping> field_mappings;
  std::vector<LandmarkSource> landmarks;
  ShieldSettings shields;

  bool operator==(const SourceDirections&) const = default;
};

/// Maps a key such as "ManeuverClass" or "DrivingSide" to a network attribute.
struct DirectionsAttributeMapping {
  std::wstring key;
  std::wstring attribute;

  bool operator==(const DirectionsAttributeMapping&) const = default;
};

/// The directions settings of the network as a whole.
struct NetworkDirections {
  std::wstring length_attribute;
  std::wstring time_attribute;
  std::wstring road_class_attribute;
  Units default_length_units = Units::kMiles;
  bool names_by_language = false;  ///< Of a street's names, those in the language of the directions are preferred.
  std::vector<DirectionsAttributeMapping> attribute_mappings;
  std::wstring signpost_class;
  std::wstring signpost_streets_table;
  std::wstring road_splits_table;  ///< Rows that refer to one edge and the up to three edges it splits into.
  std::wstring name_details_table;
  std::vector<std::wstring> landmark_tables;  ///< Landmarks that refer to edges.

  bool operator==(const NetworkDirections&) const = default;
};

}  // namespace kovu
