#pragma once

// How a service-area index lies in a network dataset's workspace: the names and fields of its tables, where it is
// supported, the grid that its metadata describes, and the shape of a row.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "engines/polygons/service_area_index.h"
#include "platform/framework/property_set.h"
#include "platform/network/network_dataset.h"
#include "platform/network/network_description.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"

namespace kovu::sa {

inline constexpr std::wstring_view kSourceOidField = L"SourceOID";

/// The cell sizes of an index's grids in metres, coarse first. The chains on the n-th grid (from 1) are kept in the
/// BLOB field that `BlobFieldName(n)` names, and its sizes under that name in the metadata.
inline constexpr std::array<double, 2> kIndexCellMeters{25.0, 5.0};

/// "TS1", "TS2".
std::wstring BlobFieldName(int resolution);

/// The keys of the metadata, which stored indexes rely on.
namespace metadata_key {
inline constexpr std::wstring_view kMetersSuffix = L" meters";
inline constexpr std::wstring_view kNativeSuffix = L" native";
inline constexpr std::wstring_view kAreaXMin = L"IndexedAreaXMin";
inline constexpr std::wstring_view kAreaYMin = L"IndexedAreaYMin";
inline constexpr std::wstring_view kAreaXMax = L"IndexedAreaXMax";
inline constexpr std::wstring_view kAreaYMax = L"IndexedAreaYMax";
inline constexpr std::wstring_view kBlobFields = L"BLOBFields";
}  // namespace metadata_key

/// The index table of an edge source: "ND_", the network dataset's number, "_", the table part of the source's name
/// and "_SAI", behind the database and owner parts of the source's name, if any.
std::wstring BuildSAIndexTableName(std::wstring_view source_name, int32_t network_number);

/// Whether a network's workspace can hold a service-area index: a database can, a folder of shapefiles or a
/// workspace in memory, which keeps no metadata, cannot.
bool IsSAIndexSupported(const NetworkDataset& network);
/// The same for a network described by its kind: a shapefile network cannot.
bool IsSAIndexSupported(NetworkType kind);
/// Where rows cannot be written under their feature's object ID, and are appended and found by "SourceOID".
bool AppendsIndexRows(const Workspace& workspace);

/// A length in metres in the map units of the spatial reference: on a geographic one, degrees of the equator in its
/// angular unit; -1 where it is neither, or there is none.
double ConvertMetersToNative(const SpatialReference* reference, double meters);

/// The area that the grid covers, whose lower left corner is its origin: the network's extent (that of the
/// description, else that of its sources' feature classes) grown by about a quarter of the 32-bit range of cells of
/// size `smallest_native`, so that every cell near the data is a large positive number. Without an extent it is the
/// spatial reference's domain.
Envelope ComputeIndexedArea(const NetworkDescription& description, const NetworkDataset* network, Workspace& workspace,
                            double smallest_native);

/// The vertices of a line as the rasterizer takes them. Shapes here have straight segments only, so nothing is
/// densified.
std::span<const Vertex> GetLinePoints(const Geometry& shape);

/// The metadata that the network keeps for its index, or null when it has none.
Ref<PropertySet> ReadSAIndexMetadata(const NetworkDataset& network);
/// Keeps the metadata with the network, in place of any earlier.
void StoreSAIndexMetadata(const NetworkDataset& network, const PropertySet& metadata);

/// Creates the index table of an edge source: "OID", a polygon "Shape" in the network's spatial reference,
/// "SourceOID", and a BLOB field for each grid. Says false where a table of that name exists already.
bool CreateSAIndexTable(const NetworkDataset& network, const NetworkSource& source, std::wstring& name);

/// The shape of an index row: the envelope grown by `grow` on both axes, as a closed ring.
Ref<Geometry> MakeIndexShape(const Ref<SpatialReference>& reference, const Envelope& envelope, double grow);

/// The stored rows of a table, for readers that take them all at once. Fields are found by name; a table without
/// "SourceOID" keys its rows by their own IDs.
IndexTable LoadServiceAreaIndex(Table& table, bool explicit_row_ids);

}  // namespace kovu::sa
