#pragma once

#include "platform/com/ref.h"

// Which network sources a solver object's locator searches, and with which where clauses, as the two-column tables
// (source name, where clause) that scripts give and read.

namespace kovu {

struct IRZLocator;

namespace gp {
class ValueTable;
}

/// Throws E_FAIL, with the reason, for a table that names a source twice or one that the locator does not have;
/// with `require_row`, also for an empty table.
void ValidateSourcesTable(IRZLocator& locator, const gp::ValueTable& sources, bool require_row);

/// Sets the where clauses of the listed sources and clears the others'. Unless `queries_only`, the listed sources are
/// searched and no others.
void ApplySourcesTable(IRZLocator& locator, const gp::ValueTable& sources, bool queries_only);

/// The sources with their where clauses: all of them, or only those that are searched.
Ref<gp::ValueTable> SourcesTable(IRZLocator& locator, bool searched_only);

}  // namespace kovu
