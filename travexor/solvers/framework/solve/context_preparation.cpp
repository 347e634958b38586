/*
 * Clears from a context's tables what an earlier solve wrote, and puts back values that a failed
 * solve has overwritten. PrepareContextForSolve goes through the classes by their definitions:
 * output classes are emptied, and input classes go to ResetOutputFields, which stores a row only
 * when something in it differs. ClearContextResult takes the same path after a failure but leaves
 * the statuses alone. GivenValues works apart from this: it has to be built before the solve
 * writes, since PutBack compares the rows with the copy made then.
 */
#include "travexor/solvers/framework/solve/context_preparation.h"

#include "platform/framework/settings.h"
#include "travexor/context/class_helper.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/result.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"

namespace kovu {
namespace {

constexpr int32_t kMaxRowsBeforeLoadOnlyMode = 50000;

// OutputFieldResets spares these fields even where they are output only, since resetting them
// would undo the work of locating. The status is among them because ResetOutputFields handles it
// by a rule of its own.
bool IsLocationField(std::wstring_view name) {
  constexpr std::wstring_view kNames[] = {kSourceIDField,     kSourceOIDField,        kPosAlongField, kSideOfEdgeField,
                                          kCurbApproachField, kStatusField,           kSnapXField,    kSnapYField,
                                          kSnapZField,        kDistanceToNetworkField};
  return std::ranges::any_of(kNames, [&](std::wstring_view known) { return EqualsNoCase(name, known); });
}

struct FieldReset {
  int index;
  Variant value;
};

std::vector<FieldReset> OutputFieldResets(const Fields& fields, const RZClassDefinition& definition) {
  std::vector<FieldReset> resets;
  for (int index = 0; index < fields.Count(); ++index) {
    const Field& field = fields[index];
    // Masks the usage down to its input and output bits, so a field marked as both differs from
    // kOutput and keeps its value.
    const int32_t direction = definition.UsageOf(field.name) & (FieldUsage::kInput | FieldUsage::kOutput);
    if (direction != FieldUsage::kOutput || index == fields.IdIndex() || IsLocationField(field.name)) continue;
    // A field with neither a default nor room for null has nothing to fall back to, and stays as
    // it is.
    if (field.default_value.HasValue() || field.nullable) resets.push_back({index, field.InitialValue()});
  }
  return resets;
}

/// The others are given by locating, and stay.
bool IsGivenBySolve(LocationStatus status) {
  using enum LocationStatus;
  return status != kOk && status != kNotLocated && status != kNotLocatedOnClosest;
}

/// The IDs of the rows of a class that are kept; none when `kept` does not name the class.
const std::set<int64_t>& KeptOf(std::span<const KeptRows> kept, std::wstring_view class_name) {
  // The answer is a reference, so the empty set has to outlive the call.
  static const std::set<int64_t> kNone;
  const auto rows =
      std::ranges::find_if(kept, [&](const KeptRows& of) { return EqualsNoCase(of.class_name, class_name); });
  return rows == kept.end() ? kNone : rows->ids;
}

void PrepareClass(Table& table, IRZClassHelper& helper, bool reset_status, const std::set<int64_t>& kept) {
  const auto definition = As<RZClassDefinition>(Get(helper, &IRZClassHelper::GetClassDefinition, &table));
  if (!definition) return;
  // Input is asked first: a class that is both input and output keeps its rows and has only its
  // fields reset.
  if (definition->IsInput()) {
    ResetOutputFields(table, *definition, reset_status, {}, kept);
  } else if (definition->IsOutput()) {
    Check(helper.DeleteAllRows(&table));
  }
}

}  // namespace

void PrepareContextForSolve(IRZContext& context, bool reset_status, std::span<const KeptRows> kept) {
  const Ref<IRZClassHelper> helper = Get(Require<IRZContextImpl>(&context), &IRZContextImpl::get_ClassHelper);
  std::exception_ptr first_failure;
  for (const auto& [name, table] : MembersOf<Table>(Get(context, &IRZContext::get_Classes))) {
    try {
      PrepareClass(*table, *helper, reset_status, KeptOf(kept, name));
    } catch (const HrException&) {
      // Later failures are dropped in favour of the first. Only an HrException is held back;
      // another exception ends the loop at once.
      if (!first_failure) first_failure = std::current_exception();
    }
  }
  if (first_failure) std::rethrow_exception(first_failure);
}

Ref<IRZResult> TakeContextResult(IRZContext& context) {
  const Ref<IRZResult> result = Get(context, &IRZContext::get_Result);
  if (result) Check(Require<IRZContextEdit>(&context)->putref_Result(nullptr));
  return result;
}

void ClearContextResult(IRZContext& context, std::span<const KeptRows> kept) noexcept {
  const PreserveErrorInfo preserved;
  Guard([&] {
    // The result code goes unchecked, so a failure code here does not keep the classes from being
    // cleared.
    Require<IRZContextEdit>(&context)->putref_Result(nullptr);
    PrepareContextForSolve(context, false, kept);
  });
}

GivenValues::GivenValues(Ref<Table> table, std::initializer_list<std::wstring_view> names) : table_(std::move(table)) {
  if (!table_) return;
  for (const std::wstring_view name : names) {
    if (const int field = table_->FindField(name); field >= 0) fields_.push_back(field);
  }
  if (fields_.empty()) return;
  for (const Row& row : table_->Search()) {
    // The values follow the order of `fields_`; PutBack pairs the two by position.
    std::vector<Variant>& values = rows_.emplace_back(row.Id(), std::vector<Variant>()).second;
    for (const int field : fields_) values.push_back(row.Value(field));
  }
}

void GivenValues::PutBack() noexcept {
  const PreserveErrorInfo preserved;
  for (const auto& [id, values] : rows_) {
    // The guard is inside the loop, so a row that fails does not keep the rows after it from being
    // restored.
    Guard([&] {
      const Ref<Row> row = table_->GetRow(id);
      bool changed = false;
      for (size_t k = 0; k < fields_.size(); ++k) {
        if (row->Value(fields_[k]) == values[k]) continue;
        row->Set(fields_[k], values[k]);
        changed = true;
      }
      if (changed) row->Store();
    });
  }
}

void ResetOutputFields(Table& table, const RZClassDefinition& definition, bool reset_status, std::wstring_view where,
                       const std::set<int64_t>& kept) {
  const std::vector<FieldReset> resets = OutputFieldResets(*table.GetFields(), definition);
  // -1 stands both for a status that is to be kept and for a table without the field.
  const int status = reset_status ? table.FindField(kStatusField) : -1;
  if (resets.empty() && status < 0) return;

  for (Row& row : table.Update({.where = std::wstring(where)})) {
    if (kept.contains(row.Id())) continue;
    // A row at kElementNotTraversable goes back to kOk, while one at kNotLocated keeps its status.
    bool changed = status >= 0 && IsGivenBySolve(LocationStatus{row.Int(status)});
    if (changed) row.Set(status, static_cast<int32_t>(LocationStatus::kOk));
    for (const auto& [index, value] : resets) {
      if (row.Value(index) == value) continue;
      row.Set(index, value);
      changed = true;
    }
    if (changed) row.Store();
  }
}

std::optional<LoadOnlyScope> OpenOutputInsertMode(IRZContext& context, std::wstring_view class_name,
                                                  int64_t row_count) {
  const Ref<Table> table = GetContextClassTable(&context, class_name);
  const int32_t most_rows =
      GetRegInt(settings_key::kTravexor, L"MaxRowsBeforeLoadOnlyMode", kMaxRowsBeforeLoadOnlyMode);
  // With the default limit, 50000 rows still go in the usual way and 50001 open the scope.
  if (!table || row_count <= most_rows) return std::nullopt;
  return LoadOnlyScope(*table);
}

}  // namespace kovu
