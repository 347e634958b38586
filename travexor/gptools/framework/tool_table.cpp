/*
 * Joins the rows of the four toolsets into one list, analysis first and server last, and drops
 * those whose class FindClass cannot find.
 */
#include "travexor/gptools/framework/tool_table.h"

#include "platform/com/class_registry.h"
#include "travexor/gptools/framework/tool_table/toolsets.h"

namespace kovu {

std::vector<gp::GPName> ToolTable() {
  std::vector<gp::GPName> rows;
  for (const auto toolset : {AnalysisTools(), TurnFeatureClassTools(), NetworkDatasetTools(), ServerTools()}) {
    std::ranges::copy_if(toolset, std::back_inserter(rows),
                         [](const gp::GPName& row) { return FindClass(row.class_id) != nullptr; });
  }
  return rows;
}

}  // namespace kovu
