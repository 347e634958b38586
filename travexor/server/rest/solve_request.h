#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/ref.h"
#include "platform/framework/json.h"
#include "travexor/server/rest/input_locations.h"
#include "travexor/server/rest/record_set_json.h"

// A REST solve request as the server object receives it: a private copy of the layer's solver parameters with the
// request's settings in it, and what only the server uses (inputs, travel mode, what the answer holds).

namespace kovu {

class SpatialReference;

/// Which members the answer of a solve holds. The defaults are those of a layer that the request leaves alone.
struct AnswerMembers {
  bool routes = true;
  bool stops = false;
  bool barriers = false;
  bool polyline_barriers = false;
  bool polygon_barriers = false;
  /// Compact directions, unless direction feature sets are asked for.
  bool directions = true;
  bool direction_feature_sets = false;
  bool traversed_edges = false;
  bool traversed_junctions = false;
  bool traversed_turns = false;
  bool facilities = false;
  bool incidents = false;
  bool sa_polygons = true;
  bool sa_lines = false;
  bool od_lines = true;
  bool od_matrix = false;
  bool origins = false;
  bool destinations = false;
};

/// How the directions of the answer read.
struct DirectionsRequest {
  std::wstring language;
  std::wstring style_name;
  std::wstring time_attribute;
  int32_t length_units = -1;
  int32_t output_type = 0;
};

struct RestSolveRequest {
  /// The copy of the layer's parameters; it answers the solver's interfaces of the layer's kind.
  Ref<IUnknown> parameters;
  /// One entry for each input member the kind reads, by analysis class. An empty value clears the class.
  std::vector<std::pair<std::wstring, std::optional<RestLocations>>> inputs;
  /// JSON text; empty keeps the layer's.
  std::wstring travel_mode;
  std::wstring checksum;
  std::optional<Json> locate_settings;
  bool return_empty_results = false;
  bool return_layer_package = false;
  bool preserve_object_id = false;
  /// Shapes keep their Z values.
  bool return_z = false;
  /// "geometryPrecision", "geometryPrecisionZ" and "geometryPrecisionM": decimals of the answer's coordinates.
  CoordinatePrecision precision;
  /// Null keeps the network's.
  Ref<SpatialReference> output_spatial_reference;
  AnswerMembers answer;
  DirectionsRequest directions;
};

/// The members that every kind shares: solver settings, attribute parameters, travel mode, overrides, checksum and
/// locate settings. Throws E_INVALIDARG with a message for a member that cannot be used.
void ReadRestCommonParams(const Json& input, RestSolveRequest& request);

/// The members of a route, closest-facility, service-area or OD cost-matrix request, chosen by the solver interface
/// that the parameters answer.
void ReadRestKindParams(const Json& input, const LocationReading& reading, RestSolveRequest& request);

}  // namespace kovu
