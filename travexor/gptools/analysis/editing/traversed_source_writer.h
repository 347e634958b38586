#pragma once

// Writes the junctions, edges or turns of a traversal result to a table of the user's.

#include "platform/geoprocessing/tool.h"
#include "platform/network/network_types.h"
#include "platform/store/table.h"
#include "travexor/interfaces/result.h"

namespace kovu {

/// The fields of an element class, with "SourceName" in place of "SourceID" and "SourceType" after "SourceOID". Each
/// has a name that the workspace, which may be null, accepts, and its own name as its alias. Turns have no shape.
std::vector<Field> BuildTraversedSourceFields(const Fields& element_fields, ElementType type,
                                              const Workspace* workspace);

/// Replaces what lies at `path`, which is in `workspace`, if outputs may be overwritten.
void WriteTraversedSourceClass(IRZTraversalResult& result, ElementType type, Workspace& workspace,
                               std::wstring_view path, gp::Execution& run);

}  // namespace kovu
