#pragma once

#include <string>
#include <string_view>

#include "engines/polygons/service_area_index.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"

namespace kovu::sa {

/// The index table of an edge source in the network dataset's workspace: "ND_", the network dataset's number, "_",
/// the source's table name and "_SAI", behind the database and owner parts of the source's name, if any.
std::wstring ServiceAreaIndexTableName(std::wstring_view source_name, int32_t network_number);

/// The index table of that name, created if it is not there: "OID", a polygon "Shape" in the network's spatial
/// reference, "SourceOID", and the chains on the coarse and the fine grid as "TS1" and "TS2".
Ref<Table> CreateServiceAreaIndexTable(Workspace& workspace, const std::wstring& name,
                                       Ref<SpatialReference> spatial_reference);

/// Replaces the rows of the stored table by those of `rows`. Where rows carry their feature's object ID, they keep
/// it in the store. A row that cannot be written fails the whole save: an index must not miss features silently.
void SaveServiceAreaIndex(const IndexTable& rows, Table& table);

/// Writes the rows that an update changed, and only those.
void ApplyServiceAreaIndexChanges(const IndexTable& rows, const IndexChanges& changes, Table& table);

/// The stored rows. Fields are found by name; a table without "SourceOID" keys its rows by their own IDs.
IndexTable LoadServiceAreaIndex(Table& table, bool explicit_row_ids);

}  // namespace kovu::sa
