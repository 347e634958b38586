#pragma once

#include "platform/geometry/spatial_reference.h"
#include "platform/store/geopackage/sqlite.h"

// The table gpkg_spatial_ref_sys.

namespace kovu::geopackage {

/// Creates it with the three rows that every GeoPackage has.
void CreateReferenceSystems(sqlite::Connection& db);

/// The unknown system if the ID has no row or no definition.
Ref<SpatialReference> ReadReferenceSystem(sqlite::Connection& db, int32_t srs_id);
/// The ID of the system's row, which is added if need be.
int32_t WriteReferenceSystem(sqlite::Connection& db, const SpatialReference& reference);

}  // namespace kovu::geopackage
