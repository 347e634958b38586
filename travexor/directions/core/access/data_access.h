#pragma once

/// Everything that the core needs from outside. It never touches the network or the platform itself.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "travexor/directions/core/access/schema.h"
#include "travexor/directions/core/model/direction_item.h"

namespace kovu::travexor::directions {

class directions_resources;

struct signpost_record {
  std::wstring_view exit_name;
  name_list branches;
  name_list towards;
};

enum class name_component : uint32_t { direction = 0, street_type = 1, name = 2 };

struct VoiceDictionaryKey {
  LanguageTag language;
  CountryRegion country_region;
  uint32_t name_class = 0;
  name_component component = name_component::name;

  friend auto operator<=>(const VoiceDictionaryKey&, const VoiceDictionaryKey&) = default;
};

/// From an abbreviation, in any letter case, to the text that is spoken for it.
using AbbreviationMap = std::map<std::wstring, std::wstring, FoldedLess>;

/// Reads the network for the routes of one request. Failures are `code_exception`s; an operation that is not overridden
/// throws `not_implemented`. Texts go into the string pool of the route last given to `begin_route`.
class data_access {
 public:
  virtual ~data_access() = default;

  /// Gives the route the configuration's units, and its elements with all that the recognizers read. It ends with
  /// `AttachRouteRecords` and `PrepareRouteNames`.
  virtual void begin_route(directions_route& route);

  /// Reads and composes (`ComposeNameVector`) the names, unless it has some.
  virtual void load_adjacency_names(directions_route& route, adjacency& edge);
  /// Measures the azimuth on the shape, unless it is `from_geometry` already.
  virtual void compute_adjacency_azimuth(adjacency& edge);
  /// Takes the azimuth from the network, unless it has one.
  virtual void load_adjacency_azimuth(adjacency& edge);
  /// Reads the length, while it is 0.
  virtual void load_adjacency_length(adjacency& edge);
  /// Reads the road class and the maneuver class, while the type is the plain `edge`.
  virtual void complete_adjacency(adjacency& edge);

  /// With its names composed (`ComposeSignpostNames`).
  virtual signpost_record read_signpost(int64_t signpost_id);
  /// Reads and composes (`ComposeNames`) the landmark's name and phrase.
  virtual void load_reference_landmark(landmark_item& landmark);
  /// Empty where the network has none. Valid at least until the next call.
  virtual const AbbreviationMap& voice_dictionary(const VoiceDictionaryKey& key);

  /// Local time minus UTC at that moment, in whole minutes. Times are OLE dates.
  virtual double utc_offset_minutes(int32_t timezone_id, double utc_time);
  virtual double local_to_utc(int32_t timezone_id, double local_time);
  /// The traversed stretch that is closed at the edge's `estimated_depart_time`, in the direction of travel.
  virtual std::optional<edge_extent> closure_extent(const edge_element& edge);

  /// Throws, with an exception of the caller's own that the core lets pass, once the request is to stop. The core asks
  /// between its steps and at each junction and item of a route, so that a long route stops soon. Does nothing unless
  /// overridden.
  virtual void check_cancel() {}

  /// Both are filled before the first route.
  DirectionsSchema schema;
  DirectionsAttributeSettings configuration;
};

/// A client's chance to rewrite the items of each route.
class custom_directions_generator {
 public:
  virtual ~custom_directions_generator() = default;
  /// Returns whether it has rewritten them.
  virtual bool generate(directions_route& route, item_list& items) = 0;
};

struct generation_environment {
  data_access& data;
  const directions_resources& resources;
  custom_directions_generator* custom_generator = nullptr;
};

/// Whether the element is the route's first stop, or its last.
bool IsRouteOrigin(position at, const DirectionsSchema& schema);
bool IsRouteDestination(position at, const DirectionsSchema& schema);

}  // namespace kovu::travexor::directions
