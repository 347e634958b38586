/*
 * Looks for time windows by having the stops table count the matching rows.
 */
#include "travexor/gptools/analysis/stop_time_windows.h"

#include "travexor/context/class_table.h"
#include "travexor/schema/class_names.h"

namespace kovu {

bool StopsHaveTimeWindows(IRZContext* context) {
  const Ref<Table> stops = GetContextClassTable(context, kStopsClass);
  // The query below names both fields, so both must exist before it runs.
  if (!stops || stops->FindField(L"TimeWindowStart") < 0 || stops->FindField(L"TimeWindowEnd") < 0) return false;
  return stops->RowCount({.where = L"TimeWindowStart IS NOT NULL OR TimeWindowEnd IS NOT NULL"}) > 0;
}

}  // namespace kovu
