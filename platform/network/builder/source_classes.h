#pragma once

// How a network's schema meets the tables of its database.

#include <string_view>

#include "platform/network/network_schema.h"
#include "platform/store/workspace.h"

namespace kovu::network_builder {

/// Reads a template and checks that the database has its tables and fields, and that each source has the right shapes.
NetworkSchema ReadTemplateFor(Workspace& workspace, std::string_view xml);

/// The coordinate system of the edge and junction sources. Throws if they differ in it, since whatever reads a
/// source's shapes takes them to be in the network's coordinates.
Ref<SpatialReference> SharedSpatialReference(Workspace& workspace, const NetworkSchema& schema);

void CreateSystemJunctionClass(const FeatureDataset& feature_dataset, const NetworkSchema& schema);

}  // namespace kovu::network_builder
