/*
 * Holds one row's values in a vector parallel to its field list, with a changed flag for each
 * field. Set, SetShape, Reset and CopyValuesFrom first call FollowTable, so that indexes and names
 * are resolved against the table's current fields; Value does not. Store and Delete hand the row
 * to its table, which a buffer refuses.
 */
#include "platform/store/row.h"

#include <algorithm>
#include <utility>

#include "platform/framework/text.h"
#include "platform/store/plain_row.h"
#include "platform/store/shape_of.h"
#include "platform/store/table.h"

namespace kovu {

Row::Row() = default;
Row::~Row() = default;

int32_t Row::Id32() const {
  if (std::in_range<int32_t>(id_)) return static_cast<int32_t>(id_);
  throw HrException(store_error::kIdTooLarge, Format(L"The object ID {} does not fit in 32 bits.", id_));
}

void Row::SetId(int64_t id) {
  if (is_buffer_) LoadId(id);
}

void Row::LoadId(int64_t id) {
  id_ = id;
  if (fields_->IdIndex() < 0) return;
  // The ID is also a column value when the list has an ID field: 5 is put there as a 32-bit
  // integer, 3000000000 as a 64-bit one.
  Load(fields_->IdIndex(), std::in_range<int32_t>(id) ? Variant(static_cast<int32_t>(id)) : Variant(id));
}

Ref<Geometry> Row::Shape() const { return IsFeature() ? ShapeOf(Value(fields_->ShapeIndex()).GetObject()) : nullptr; }

Ref<Geometry> Row::ShapeCopy() const {
  const Ref<Geometry> shape = Shape();
  return shape ? shape->Copy() : nullptr;
}

void Row::Set(int field, Variant value) {
  FollowTable();
  const size_t at = Checked(field);
  // A value that gives no integer turns a buffer's ID into -1.
  if (field == fields_->IdIndex()) return SetId(value.TryInt64().value_or(-1));
  values_[at] = (*fields_)[field].Coerce(std::move(value));
  changed_[at] = true;
  was_set_ = true;
}

void Row::Set(std::wstring_view field, Variant value) {
  FollowTable();
  Set(fields_->IndexOf(field), std::move(value));
}

void Row::SetShape(const Geometry* shape) {
  FollowTable();
  if (!IsFeature()) throw HrException(store_error::kFieldNotFound, L"The row has no shape field.");
  Set(fields_->ShapeIndex(), shape);
}

void Row::Reset() {
  FollowTable();
  values_ = fields_->InitialValues();
  std::ranges::fill(changed_, true);
  was_set_ = true;
  if (is_buffer_) {
    id_ = -1;
  } else {
    // The initial values have overwritten the ID column, so a stored row's ID is put back.
    LoadId(id_);
  }
}

void Row::CopyValuesFrom(const Row& other) {
  FollowTable();
  for (int field = 0; field < fields_->Count(); ++field) {
    // Shapes are paired by role, whatever their fields are called; a shared field list pairs by
    // index, and other lists by name.
    const int source = field == fields_->ShapeIndex() ? other.fields_->ShapeIndex()
                       : fields_ == other.fields_     ? field
                                                      : other.FindField((*fields_)[field].name);
    if (source >= 0 && field != fields_->IdIndex()) Set(field, other.Value(source));
  }
}

void Row::Store() { StoringTable().StoreRow(*this); }
void Row::Delete() { StoringTable().DeleteRow(*this); }

void Row::Attach(Table* table, const Fields& fields, bool is_buffer) {
  table_ = table;
  fields_ = &fields;
  is_buffer_ = is_buffer;
  was_set_ = false;
  changed_.assign(fields.size(), false);
  values_ = is_buffer ? fields.InitialValues() : std::vector(fields.size(), Variant::Null());
}

void Row::FollowTable() {
  if (!table_ || fields_.get() == table_->GetFields().get()) return;
  const Fields& now = *table_->GetFields();
  std::vector<Variant> values = now.InitialValues();
  std::vector<uint8_t> changed(now.size());
  // When ID, A, B has become ID, B, C, the value and flag of B move from index 2 to 1, and C gets
  // its default, unflagged. A field whose type changed counts as new.
  for (int field = 0; field < now.Count(); ++field) {
    const int old = fields_->Find(now[field].name);
    if (old < 0 || (*fields_)[old].type != now[field].type) continue;
    values[field] = values_[old];
    changed[field] = changed_[old];
  }
  fields_ = &now;
  values_ = std::move(values);
  changed_ = std::move(changed);
}

void Row::ForgetChanges() { std::ranges::fill(changed_, false); }

Table& Row::StoringTable() const {
  // Comes before the dereference: a row from MakeRow has no table, but it is a buffer.
  if (is_buffer_) throw HrException(E_UNEXPECTED, L"A row buffer is not in a table; insert it.");
  return *table_;
}

Ref<Row> MakeRow(const Fields& fields) {
  Ref<Row> row = Make<PlainRow>();
  row->Attach(nullptr, fields, true);
  return row;
}

}  // namespace kovu
