/*
 * Gathers what the writers of one run share: targets, options, resources, context and data. The
 * constructor reads the options once and refuses a set of targets that cannot work together, so a
 * writer built on this object can rely on both. The two queries answer from the context and the
 * data schema.
 */
#include "travexor/directions/output/run_outputs.h"

namespace kovu::DirectionsX {

RouteDataOptions ReadRouteDataOptions(const PropertySet* options) {
  RouteDataOptions read;
  if (!options) return read;
  const auto read_bool = [&](std::wstring_view key, bool& value) {
    // A value that does not convert to the wanted type leaves the default of RouteDataOptions in
    // place.
    value = options->GetProperty(key).TryBool().value_or(value);
  };
  const auto read_int = [&](std::wstring_view key, int32_t& value) {
    value = options->GetProperty(key).TryInt32().value_or(value);
  };
  read_bool(L"returnGeometryZ", read.return_geometry_z);
  read_bool(L"SkipFieldAliases", read.skip_field_aliases);
  read_int(L"GeometryPrecision", read.geometry_precision);
  read_int(L"GeometryPrecisionZ", read.geometry_precision_z);
  read_int(L"GeometryPrecisionM", read.geometry_precision_m);
  read_bool(L"routeData", read.route_data);
  return read;
}

DirectionsRunOutputs::DirectionsRunOutputs(const DirectionsOutputSettings& targets,
                                           const directions_resources& resources, const DirectionsRouteContext& context,
                                           DataAccess& data, Messages& messages, TrackCancel* cancel)
    : targets(targets),
      options(ReadRouteDataOptions(targets.route_data_options)),
      resources(resources),
      context(context),
      data(data),
      messages(messages),
      cancel(cancel) {
  // Classes and JSON are checked apart: a points JSON writer does not make up for a missing points
  // class.
  if ((targets.lines_class && !targets.points_class) || (targets.lines_json && !targets.points_json)) {
    throw HrException(E_UNEXPECTED, L"Direction lines cannot be written without direction points.");
  }
}

bool DirectionsRunOutputs::ProjectOutput() const {
  // If either reference is missing, the answer is false and nothing is projected on this account.
  // The two are compared by content with IsEqual, so two separate but equal objects also give
  // false.
  return context.spatial_reference && context.network_spatial_reference &&
         !context.spatial_reference->IsEqual(context.network_spatial_reference);
}

bool DirectionsRunOutputs::HasSourceObjectIDs() const {
  // One valid field is enough, whether it belongs to the origins or to the destinations.
  return IsValidFieldIndex(data.schema.origins.origin_id) || IsValidFieldIndex(data.schema.destinations.origin_id);
}

}  // namespace kovu::DirectionsX
