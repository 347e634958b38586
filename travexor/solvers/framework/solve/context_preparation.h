#pragma once

#include <optional>
#include <string_view>

#include "platform/store/edit_scope.h"
#include "platform/store/table.h"
#include "travexor/context/class_table.h"

// Clearing what an earlier solve has left in a context.

namespace kovu {

class RZClassDefinition;
struct IRZContext;
struct IRZResult;

/// Empties the output classes and resets the output fields of the input classes. With `reset_status`, the statuses that
/// a solve gave go too. A failure is thrown after all classes have had their turn.
void PrepareContextForSolve(IRZContext& context, bool reset_status = true);

/// Takes the result, if there is one, out of the context.
Ref<IRZResult> TakeContextResult(IRZContext& context);

/// After a failed search: drops the result and the output, but keeps the statuses and the error info. Never fails.
void ClearContextResult(IRZContext& context) noexcept;

/// Gives the fields that only a solve writes their defaults, in the rows that meet `where`.
void ResetOutputFields(Table& table, const RZClassDefinition& definition, bool reset_status,
                       std::wstring_view where = {});

/// Loads a table in one go, for as long as the result lives, when more rows are expected than the setting
/// "MaxRowsBeforeLoadOnlyMode" allows.
std::optional<LoadOnlyScope> OpenOutputInsertMode(IRZContext& context, std::wstring_view class_name, int64_t row_count);

/// Runs `search`, and `report` however that ends. A search that fails leaves the context without result and output.
template <class Search, class Report>
void SearchAndReport(IRZContext& context, Search search, Report report) {
  try {
    search();
  } catch (...) {
    report();
    ClearContextResult(context);
    throw;
  }
  report();
}

}  // namespace kovu
