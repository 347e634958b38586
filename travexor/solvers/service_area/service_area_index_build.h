#pragma once

// Writing a service-area index: its metadata, every row anew, or only the rows near an edited area.

#include <cstdint>
#include <map>
#include <span>

#include "engines/polygons/service_area_index.h"
#include "platform/framework/property_set.h"
#include "platform/store/insert_cursor.h"
#include "travexor/solvers/service_area/service_area_index_record.h"

namespace kovu::sa {

/// The metadata of a new index over the described network: the cell sizes of its grids in metres and in map units, the
/// indexed area and the names of the BLOB fields. Null where the network's kind cannot hold an index. Throws
/// E_UNEXPECTED where the spatial reference has no unit that a cell size can be given in.
Ref<PropertySet> BuildSAIndexMetadata(const NetworkDescription& description, Workspace& workspace);

/// Writes the row of one feature through the cursor, under the feature's object ID unless rows are appended. A line
/// of fewer than two points, or of a source that the record lacks, writes nothing. A row that cannot be written
/// throws: an index must not lack a feature without saying so.
void WriteIndexRow(SAIndexRecord& record, int32_t source_id, int32_t oid, std::span<const Vertex> line,
                   InsertCursor& cursor);

/// Writes every row of every source anew, all or nothing; false where the index is disabled. Throws
/// store_error::kIdTooLarge for a feature whose object ID does not fit 32 bits, and whatever a write throws.
bool RebuildSAIndex(SAIndexRecord& record);

/// A row of an index table as an update compares it with the feature: the cell chains and envelope, and the row's ID.
struct IndexEntry {
  IndexRow row;
  int64_t row_id = -1;  ///< Of the stored row; -1 for a feature's new entry.
};
/// By the feature's object ID.
using IndexEntries = std::map<int32_t, IndexEntry>;

/// Brings the rows near each part of the area up to date with the features, all or nothing; false where the index is
/// disabled or the network's sources no longer match the record's.
bool UpdateSAIndexArea(SAIndexRecord& record, const Geometry& area);

/// The entries of the features near the envelope, as they are now.
void CollectSourceCells(const SAIndexRecord& record, const IndexedSource& source, const Envelope& envelope,
                        IndexEntries& entries);
/// The entries of the stored rows whose shape meets the envelope.
void CollectIndexRows(const IndexedSource& source, const Envelope& envelope, IndexEntries& entries);
/// Deletes the rows of features that are gone, rewrites those that changed, and writes rows for new features. A new
/// feature whose row lies elsewhere, since it moved, gets that row rewritten.
void ApplyIndexUpdate(const SAIndexRecord& record, const IndexedSource& source, const IndexEntries& fresh,
                      const IndexEntries& stored);

}  // namespace kovu::sa
