#pragma once

#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/error.h"
#include "platform/store/edit_scope.h"
#include "platform/store/table.h"
#include "travexor/context/class_table.h"

// Clearing what an earlier solve has left in a context.

namespace kovu {

class RZClassDefinition;
struct IRZContext;
struct IRZResult;

/// Rows of an input class that keep what an earlier solve wrote in them: a solver that reads them passes them over, as
/// it does the rows of a route that it leaves out.
struct KeptRows {
  std::wstring class_name;
  std::set<int64_t> ids;
};

/// Empties the output classes and resets the output fields of the input classes, but for the `kept` rows. With
/// `reset_status`, the statuses that a solve gave go too. A failure is thrown after all classes have had their turn.
void PrepareContextForSolve(IRZContext& context, bool reset_status = true, std::span<const KeptRows> kept = {});

/// Takes the result, if there is one, out of the context.
Ref<IRZResult> TakeContextResult(IRZContext& context);

/// After a failed search: drops the result and the output, but for the `kept` rows, and keeps the statuses and the
/// error info. Never fails.
void ClearContextResult(IRZContext& context, std::span<const KeptRows> kept = {}) noexcept;

/// The values of fields that a solve both reads and writes, as the rows of a table hold them before the solve writes
/// any: a solve that fails once it has begun to write its answer puts them back, so that no row keeps what it planned.
class GivenValues {
 public:
  /// Those of the fields `names` that `table` has; none without a table.
  GivenValues(Ref<Table> table, std::initializer_list<std::wstring_view> names);

  /// Never fails: a row that cannot take its values back keeps what it holds, and the error info of the failure
  /// that led here stays.
  void PutBack() noexcept;

 private:
  Ref<Table> table_;
  std::vector<int> fields_;
  std::vector<std::pair<int64_t, std::vector<Variant>>> rows_;
};

/// Runs `write`, which writes a solve's answer into the rows of the context. Where that fails on the way for another
/// reason than a cancel, the answer goes as after a failed search, the `kept` rows aside, and the rows take `given`
/// back.
template <class Write>
void WriteAnswer(IRZContext& context, std::span<GivenValues> given, Write write, std::span<const KeptRows> kept = {}) {
  try {
    write();
  } catch (...) {
    if (HResultFromCurrentException() != E_ABORT) {
      ClearContextResult(context, kept);
      for (GivenValues& values : given) values.PutBack();
    }
    throw;
  }
}

/// Gives the fields that only a solve writes their defaults, in the rows that meet `where` and are not `kept`.
void ResetOutputFields(Table& table, const RZClassDefinition& definition, bool reset_status,
                       std::wstring_view where = {}, const std::set<int64_t>& kept = {});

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
