#pragma once

#include "travexor/directions/data/route_context.h"
#include "travexor/directions/output/output_settings.h"

// Creating the feature classes that a directions run fills. An empty name stands for the class's usual one.
namespace kovu::DirectionsX {

struct OutputClassRequest {
  IUnknown& container;                      ///< A Workspace or a FeatureDataset.
  Ref<SpatialReference> spatial_reference;  ///< Null for that of the solver's directions settings.
  const DirectionsRouteContext& context;    ///< Read for the schema only.
  DirectionsOutputSettings& targets;        ///< Receives each class as soon as it exists.
};

void CreateDirectionFeatureClasses(const OutputClassRequest& request, std::wstring_view points_name,
                                   std::wstring_view lines_name, bool keep_stop_identities);
void CreateDirectionsTextClass(const OutputClassRequest& request, std::wstring_view name);

}  // namespace kovu::DirectionsX
