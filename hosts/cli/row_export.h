#pragma once

// Rows as text for other programs. Numbers have their full precision, dates are in ISO 8601, and binary values in
// Base64.

#include <filesystem>
#include <ostream>

#include "platform/framework/track_cancel.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/store/cursor.h"

namespace kovu::cli {

/// A header of the fields' names, then a line for each row, in UTF-8 and without the shape. Null is nothing at all.
/// Both writers stop between rows with E_ABORT once `track_cancel` is cancelled. They read no further rows once `out`
/// fails, as a pipe whose reader has gone does, and leave it failed for the caller to report.
void WriteCsv(Cursor& rows, std::ostream& out, TrackCancel* track_cancel = nullptr);

/// A feature collection in WGS 84. A row without a shape has a null geometry.
void WriteGeoJson(Cursor& rows, std::ostream& out, TrackCancel* track_cancel = nullptr);

/// Into the table `name` of a GeoPackage, which is created if it is not there; a table of that name is replaced. The
/// shapes are projected to `output`, or keep their system where it is null. Once `track_cancel` is cancelled it stops
/// between rows with E_ABORT, and the file is left as it was, or not made.
void WriteGeoPackage(Cursor& rows, const std::filesystem::path& file, std::wstring_view name,
                     const Ref<SpatialReference>& output, TrackCancel* track_cancel = nullptr);

}  // namespace kovu::cli
