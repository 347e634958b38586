/*
 * Copies rows between record sets whose fields differ in name, unit or layout. A RecordSetAccessor
 * wraps a table, finds its fields by name and keeps `key_map`, which leads from source keys to the
 * ObjectIDs of the rows written. A RecordSetFieldCopier is first given its list of operations by
 * the Add methods and then runs them on each row with Apply. Apply fills the held row without
 * saving it; UpdateHeldRow or InsertHeldRow stores it and records its key. Tables that others
 * refer to must be written first, so that their `key_map` is filled when KeyRemapping reads it.
 */
#include "travexor/gptools/analysis/solve/record_set_copier.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/com/utf8.h"
#include "platform/geometry/geometry.h"
#include "platform/store/cursor.h"
#include "platform/store/errors.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "travexor/schema/violated_constraints.h"

namespace kovu {
namespace {

// The order matters: the first code decoded from a mask goes to the first field, and so on.
constexpr std::wstring_view kViolatedConstraintTargets[] = {L"ViolatedConstraint_1", L"ViolatedConstraint_2",
                                                            L"ViolatedConstraint_3", L"ViolatedConstraint_4"};

/// Weekday of an OLE day number; day 0, 1899-12-30, was a Saturday.
int32_t WeekdayOf(int64_t day) { return static_cast<int32_t>(((day + 6) % 7 + 7) % 7); }

/// A number as the service writes it: a period for the decimal point whatever the user's locale, 0 for no number.
double ParseNumber(std::wstring_view text) {
  const std::string narrow = ToUtf8(Trim(text));
  double value = 0;
  // from_chars ignores the locale and stops at the first character that does not fit, so "12x"
  // gives 12. Text that starts with no number, or one out of range for a double, sets an error and
  // gives 0.
  const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  return error == std::errc() ? value : 0.0;
}

[[noreturn]] void NoTable() { throw HrException(E_UNEXPECTED, L"The record set has no table behind it."); }

}  // namespace

LocalDate LocalDate::Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
  const auto day = OleDate::FromCivil({.year = local.tm_year + 1900, .month = local.tm_mon + 1, .day = local.tm_mday});
  const auto number = static_cast<int32_t>(std::floor(day ? day->days : 0));
  return {WeekdayOf(number), number};
}

// The service writes a bare weekday as a date in the first week of 1990: January 1 of that year
// was a Monday and January 7 a Sunday. The time of day does not matter here.
bool IsWeekdayOnlyDate(double date) {
  if (!OleDate{date}.IsValid()) return false;
  const CivilTime civil = OleDate{date}.ToCivil();
  return civil.year == 1990 && civil.month == 1 && civil.day >= 1 && civil.day <= 7;
}

// Moves a weekday to its next occurrence, today included, and keeps the time of day. If today is a
// Wednesday (3) and the date is Monday, 1990-01-01 08:00, weekday 1 is less than 3 and becomes 8,
// so the result is today plus 5 days at 08:00. The same weekday gives today, even if that time has
// already passed.
double ResolveWeekdayOnlyDate(const LocalDate& today, double date) {
  const double whole = std::floor(date);
  int32_t weekday = WeekdayOf(static_cast<int64_t>(whole));
  if (weekday < today.weekday) weekday += 7;
  return today.day_number + (weekday - today.weekday) + (date - whole);
}

// Integers go in bare and texts in quotes, with inner quotes doubled so that they do not end the
// literal: the key O'Hara on the field Name gives Name='O''Hara'.
std::wstring BuildKeyWhereClause(std::wstring_view field, const KeyValue& key) {
  if (const auto* number = std::get_if<int32_t>(&key)) return std::wstring(field) + L"=" + std::to_wstring(*number);
  return std::wstring(field) + L"='" + ReplaceAll(std::get<std::wstring>(key), L"'", L"''") + L"'";
}

// Without a table the maps stay empty and every lookup gives -1, which the Add methods of the
// copier take as a reason to skip the field.
RecordSetAccessor::RecordSetAccessor(Ref<Table> table) : table_(std::move(table)) {
  if (!table_) return;
  const Fields& fields = *table_->GetFields();
  for (int i = 0; i < fields.Count(); ++i) {
    const Field& field = fields[i];
    if (field.name.empty()) continue;
    if (field.type == FieldType::kGeometry) geometry_field_ = i;
    if (field.type == FieldType::kDate) date_fields_.insert(i);
    // try_emplace keeps the first of several fields with one name; AddRemainingSameNameCopies
    // relies on this to pass over the later ones.
    fields_.try_emplace(field.name, i);
  }
}

void RecordSetAccessor::RequireTable() const {
  if (!table_) NoTable();
}

int RecordSetAccessor::FindFieldIndex(std::wstring_view name) const {
  const auto found = fields_.find(name);
  return found == fields_.end() ? -1 : found->second;
}

Ref<Cursor> RecordSetAccessor::OpenReadCursor() const {
  RequireTable();
  return table_->Search();
}

// Gives an empty holder when there is no table, where the reading and storing methods throw. The
// flag is true for a new row buffer and false for an existing row, as in FindRowForUpdate.
TargetRowHolder RecordSetAccessor::CreateInsertRow() const {
  if (!table_) return {};
  return {table_->CreateRowBuffer(), true};
}

TargetRowHolder RecordSetAccessor::FindRowForUpdate(std::wstring_view key_field, const KeyValue& key) const {
  if (!table_) return {};
  Ref<Cursor> cursor = table_->Update({.where = BuildKeyWhereClause(key_field, key)});
  // Takes the first match; further rows with the same key are not touched.
  return {cursor->Next(), false};
}

void RecordSetAccessor::UpdateHeldRow(TargetRowHolder& holder, std::optional<int32_t> key) {
  RequireTable();
  // An existing entry for the key stays as it is, whereas InsertHeldRow overwrites it, so the
  // latest inserted row wins there.
  if (key) key_map.try_emplace(*key, holder.row->Id32());
  holder.row->Store();
}

void RecordSetAccessor::InsertHeldRow(TargetRowHolder& holder, std::optional<int32_t> key) {
  RequireTable();
  const int64_t id = table_->Insert(*holder.row);
  // Without a key nothing goes into the map, so an ObjectID beyond 32 bits is accepted. With a key
  // it must fit, because the map holds 32-bit values, and the ID is not known until the row is
  // inserted.
  if (!key) return;
  if (id > INT32_MAX || id < INT32_MIN)
    throw HrException(store_error::kIdTooLarge, L"The ObjectID " + std::to_wstring(id) + L" does not fit 32 bits.");
  key_map[*key] = static_cast<int32_t>(id);
}

void RecordSetAccessor::DeleteAllRows() {
  RequireTable();
  table_->DeleteAllRows();
}

// Makes the row's position the key, counting from 1 in cursor order: rows with ObjectIDs 4, 7 and
// 9 give 1 to 4, 2 to 7 and 3 to 9. The counter moves only for IDs that fit 32 bits.
void RecordSetAccessor::BuildRowNumberIndex() {
  int32_t number = 0;
  for (Row& row : OpenReadCursor())
    if (row.Id() >= INT32_MIN && row.Id() <= INT32_MAX) key_map[++number] = static_cast<int32_t>(row.Id());
}

// Without `today`, weekday-only dates are copied as they stand. The shape is copied only if both
// sides have a geometry field.
RecordSetFieldCopier::RecordSetFieldCopier(RecordSetAccessor& target, const RecordSetAccessor& source,
                                           std::optional<LocalDate> today)
    : target_(target), source_(source), today_(today) {
  if (target.GeometryFieldIndex() >= 0 && source.GeometryFieldIndex() >= 0)
    field_operations_.push_back(Geometry{target.GeometryFieldIndex(), source.GeometryFieldIndex()});
}

void RecordSetFieldCopier::AddCopy(int target, int source) {
  if (target < 0 || source < 0) return;
  field_operations_.push_back(Copy{target, source});
  // Must follow its Copy directly, since it reads the date back from the target row and not from
  // the source.
  if (target_.IsDateField(target)) field_operations_.push_back(DateResolution{target});
}

void RecordSetFieldCopier::AddSameNameCopies(std::initializer_list<std::wstring_view> names) {
  for (std::wstring_view name : names) AddCopy(target_.FindFieldIndex(name), source_.FindFieldIndex(name));
}

void RecordSetFieldCopier::AddCrossNameCopies(
    std::initializer_list<std::pair<std::wstring_view, std::wstring_view>> names) {
  // In each pair the target's name comes first and the source's second.
  for (const auto& [target, source] : names) AddCrossNameCopy(target, source);
}

void RecordSetFieldCopier::AddCrossNameCopy(std::wstring_view target, std::wstring_view source) {
  AddCopy(target_.FindFieldIndex(target), source_.FindFieldIndex(source));
}

// Works on what the target field already holds, so it has to be added after the copy that fills
// the field. Adding it twice for one field multiplies twice.
void RecordSetFieldCopier::AddScaling(std::wstring_view target, double factor) {
  const int index = target_.FindFieldIndex(target);
  if (factor != 1.0 && index >= 0) field_operations_.push_back(Scaling{index, factor});
}

// All or nothing: one missing field gives nullopt, so that a list is never spread over part of its
// targets, where items would land in the wrong fields.
std::optional<std::vector<int>> RecordSetFieldCopier::TargetIndexes(const std::vector<std::wstring>& names) const {
  std::vector<int> indexes;
  for (const std::wstring& name : names) {
    const int index = target_.FindFieldIndex(name);
    if (index < 0) return std::nullopt;
    indexes.push_back(index);
  }
  return indexes;
}

void RecordSetFieldCopier::AddUnpackedList(std::vector<std::wstring> targets, std::wstring_view source) {
  const int source_index = source_.FindFieldIndex(source);
  if (auto indexes = TargetIndexes(targets); indexes && source_index >= 0)
    composite_fields_.push_back(UnpackedList{*std::move(indexes), source_index});
}

void RecordSetFieldCopier::AddPackedList(std::wstring_view target, std::vector<std::wstring> sources) {
  const int target_index = target_.FindFieldIndex(target);
  std::vector<int> indexes;
  for (const std::wstring& name : sources) {
    const int index = source_.FindFieldIndex(name);
    // One missing source drops the whole list, because leaving out a position would shift the
    // values after it.
    if (index < 0) return;
    indexes.push_back(index);
  }
  if (target_index >= 0) composite_fields_.push_back(PackedList{target_index, std::move(indexes)});
}

void RecordSetFieldCopier::AddViolatedConstraintFields() {
  const int source = source_.FindFieldIndex(L"ViolatedConstraints");
  const std::vector<std::wstring> names(std::begin(kViolatedConstraintTargets), std::end(kViolatedConstraintTargets));
  if (auto indexes = TargetIndexes(names); indexes && source >= 0)
    composite_fields_.push_back(ConstraintCodes{*std::move(indexes), source});
}

// Stores the address of `related`, which therefore has to outlive the copier. Its rows are
// searched again for every source row in Apply.
void RecordSetFieldCopier::AddSpecialtyList(const RecordSetAccessor& related, std::wstring_view related_key) {
  const int target = target_.FindFieldIndex(L"SpecialtyNames");
  const int source_key = source_.FindFieldIndex(L"Name");
  const int related_value = related.FindFieldIndex(L"SpecialtyName");
  if (target < 0 || source_key < 0 || related_value < 0 || related.FindFieldIndex(related_key) < 0) return;
  composite_fields_.push_back(SpecialtyList{target, source_key, &related, std::wstring(related_key), related_value});
}

// Keeps a pointer to `owner` and reads its `key_map` only in Apply. Rows of the owner may thus be
// written after this call, but before the first Apply that needs them.
void RecordSetFieldCopier::AddKeyRemapping(std::wstring_view field, const RecordSetAccessor& owner) {
  const int target = target_.FindFieldIndex(field);
  const int source = source_.FindFieldIndex(field);
  if (target >= 0 && source >= 0) composite_fields_.push_back(KeyRemapping{target, source, &owner});
}

// Runs after all field operations, so it clears even a field that a copy has filled. Names the
// target lacks are left out.
void RecordSetFieldCopier::AddNullFill(std::initializer_list<std::wstring_view> targets) {
  NullFill fill;
  for (std::wstring_view name : targets)
    if (const int index = target_.FindFieldIndex(name); index >= 0) fill.targets.push_back(index);
  if (!fill.targets.empty()) composite_fields_.push_back(std::move(fill));
}

std::unordered_set<int> RecordSetFieldCopier::WrittenTargets() const {
  std::unordered_set<int> written;
  for (const FieldOperation& operation : field_operations_)
    std::visit([&](const auto& o) { written.insert(o.target); }, operation);
  for (const CompositeField& field : composite_fields_) {
    std::visit(
        [&]<class F>(const F& f) {
          // Tells composite types apart by their members: those with `targets` write several
          // fields, the others one `target`. A new type needs one of the two names to be counted
          // here.
          if constexpr (requires { f.targets; }) {
            written.insert(f.targets.begin(), f.targets.end());
          } else {
            written.insert(f.target);
          }
        },
        field);
  }
  return written;
}

// Call this last: it leaves out the fields that operations added so far write, including those
// that a null fill clears. Unlike AddCopy it adds no DateResolution, so weekday-only dates come
// over unchanged.
void RecordSetFieldCopier::AddRemainingSameNameCopies() {
  const Table* table = target_.GetTable();
  if (!table) return;
  const std::unordered_set<int> written = WrittenTargets();
  const Fields& fields = *table->GetFields();
  for (int index = 0; index < fields.Count(); ++index) {
    const Field& field = fields[index];
    if (index == target_.GeometryFieldIndex() || index == fields.IdIndex() || !field.editable) continue;
    // The second test skips a later field with a repeated name, whose lookup leads to the first
    // one.
    if (written.contains(index) || target_.FindFieldIndex(field.name) != index) continue;
    if (const int source = source_.FindFieldIndex(field.name); source >= 0 && source != source_.GeometryFieldIndex())
      field_operations_.push_back(Copy{index, source});
  }
}

namespace {

/// The blank-separated items of a text, to be spread over the targets of an unpacked list; none for a value that is no
/// text.
std::vector<std::wstring> ListItems(const Variant& value) {
  std::vector<std::wstring> items;
  // Dropping empty items keeps doubled blanks from shifting the values that follow.
  if (value.Type() == VT_BSTR)
    for (std::wstring& item : Split(value.ToString(), L' '))
      if (!item.empty()) items.push_back(std::move(item));
  return items;
}

/// The sources' values joined with blanks up to the last that has a value, 0 standing for one that has none; null when
/// none has a value.
Variant PackedText(const Row& source, const std::vector<int>& sources) {
  // Finds the end of the list first, so that trailing empty values are cut but inner ones hold
  // their place: 5, null, 3, null becomes "5 0 3".
  size_t significant = 0;
  for (size_t i = 0; i < sources.size(); ++i)
    if (source.Value(sources[i]).HasValue()) significant = i + 1;
  std::wstring text;
  for (size_t i = 0; i < significant; ++i) {
    if (i > 0) text += L' ';
    const Variant& value = source.Value(sources[i]);
    text += value.HasValue() ? value.ToString() : L"0";
  }
  return significant ? Variant(text) : Variant::Null();
}

/// The names of the rows of `related` whose key field holds `key`, joined with blanks; empty ones left out.
std::wstring JoinedRelatedNames(Table* related, std::wstring_view related_key, const Variant& key, int related_value) {
  std::wstring text;
  if (key.HasValue() && related) {
    // The key is passed as text, so the clause puts it in quotes.
    const std::wstring where = BuildKeyWhereClause(related_key, key.ToString());
    for (Row& row : related->Search({.where = where})) {
      const std::wstring name = row.Text(related_value);
      if (name.empty()) continue;
      if (!text.empty()) text += L' ';
      text += name;
    }
  }
  return text;
}

/// An integer key as the map translates it, where the map holds it.
Variant RemappedKey(Variant value, const std::unordered_map<int32_t, int32_t>& map) {
  // A key missing from the map passes through unchanged, as does a value that is no integer. With
  // 1 mapped to 4, the key 1 becomes 4 and 8 stays 8.
  if (value.IsInteger()) {
    if (const auto found = map.find(value.ToInt32()); found != map.end()) value = Variant(found->second);
  }
  return value;
}

}  // namespace

// The holder must have a row, since it is dereferenced unchecked. Field operations run first, in
// the order they were added, as some of them read what earlier ones wrote; composite fields follow
// and overwrite them where both write the same field.
void RecordSetFieldCopier::Apply(const Row& source, TargetRowHolder& holder) const {
  Row& target = *holder.row;
  for (const FieldOperation& operation : field_operations_) {
    if (const auto* copy = std::get_if<Copy>(&operation)) {
      target.Set(copy->target, source.Value(copy->source));
    } else if (const auto* scaling = std::get_if<Scaling>(&operation)) {
      // Only doubles are scaled; nulls and integers stay as they are.
      if (const Variant& value = target.Value(scaling->target); value.Type() == VT_R8)
        target.Set(scaling->target, Variant(value.ToDouble() * scaling->factor));
    } else if (const auto* date = std::get_if<DateResolution>(&operation)) {
      const Variant& value = target.Value(date->target);
      if (today_ && value.Type() == VT_DATE && IsWeekdayOnlyDate(value.ToDate().days))
        target.Set(date->target, Variant(OleDate{ResolveWeekdayOnlyDate(*today_, value.ToDate().days)}));
    } else if (std::holds_alternative<Geometry>(operation)) {
      const Ref<kovu::Geometry> shape = source.ShapeCopy();
      target.SetShape(shape.get());
    }
  }
  for (const CompositeField& field : composite_fields_) {
    if (const auto* unpacked = std::get_if<UnpackedList>(&field)) {
      const std::vector<std::wstring> items = ListItems(source.Value(unpacked->source));
      // Missing items become null and surplus ones are dropped: "10 2.5" over three targets gives
      // 10, 2.5 and null.
      for (size_t i = 0; i < unpacked->targets.size(); ++i)
        target.Set(unpacked->targets[i], i < items.size() ? Variant(ParseNumber(items[i])) : Variant::Null());
    } else if (const auto* packed = std::get_if<PackedList>(&field)) {
      target.Set(packed->target, PackedText(source, packed->sources));
    } else if (const auto* codes = std::get_if<ConstraintCodes>(&field)) {
      std::vector<int32_t> decoded;
      // A mask that is no integer decodes to nothing, so all the targets become null. Codes beyond
      // the number of targets are dropped.
      if (const Variant& mask = source.Value(codes->source); mask.IsInteger())
        decoded = DecodeViolatedConstraintMask(static_cast<uint32_t>(mask.ToInt32()));
      for (size_t i = 0; i < codes->targets.size(); ++i)
        target.Set(codes->targets[i], i < decoded.size() ? Variant(decoded[i]) : Variant::Null());
    } else if (const auto* specialties = std::get_if<SpecialtyList>(&field)) {
      const std::wstring text = JoinedRelatedNames(specialties->related->GetTable(), specialties->related_key,
                                                   source.Value(specialties->source_key), specialties->related_value);
      // With no names found, the target keeps what it held instead of being cleared.
      if (!text.empty()) target.Set(specialties->target, Variant(text));
    } else if (const auto* remapping = std::get_if<KeyRemapping>(&field)) {
      target.Set(remapping->target, RemappedKey(source.Value(remapping->source), remapping->owner->key_map));
    } else if (const auto* fill = std::get_if<NullFill>(&field)) {
      for (int index : fill->targets) target.SetNull(index);
    }
  }
}

}  // namespace kovu
