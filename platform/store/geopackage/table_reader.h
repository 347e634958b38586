#pragma once

#include <memory>

#include "platform/store/geopackage/table_layout.h"
#include "platform/store/row_reader.h"

namespace kovu::geopackage {

/// The reader of a table in a GeoPackage. It takes up where it was after the connection has suspended it.
std::unique_ptr<RowReader> OpenTableReader(sqlite::Connection& db, const TableLayout& layout, const ReadPlan& plan);

}  // namespace kovu::geopackage
