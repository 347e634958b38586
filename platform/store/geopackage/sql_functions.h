#pragma once

#include "platform/store/geopackage/sqlite.h"

namespace kovu::geopackage {

/// Turns a stored date into the number that a where clause compares.
constexpr std::string_view kDateFunction = "travexor_date";

/// Registers that function, those of where clauses, and the ST_ functions that the triggers of a GeoPackage call.
void RegisterSqlFunctions(sqlite::Connection& db);

}  // namespace kovu::geopackage
