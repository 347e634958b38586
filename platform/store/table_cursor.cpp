/*
 * Reads the rows that a query filter selects. The constructor settles which rows to try (the
 * filter's own IDs, the hits of a spatial index, or the whole table) and opens a reader that also
 * applies the where clause; Next then tests shapes. An ordered query takes two passes: a nested
 * search without order yields the sorted IDs, and the rows are read again by ID. Next and Fetch
 * fill one shared row, which gives way to a new one while a caller still holds it.
 */
#include "platform/store/table_cursor.h"

#include <algorithm>
#include <functional>

#include "platform/framework/text.h"
#include "platform/geometry/topology.h"
#include "platform/store/random_access_cursor.h"
#include "platform/store/table_sort.h"

namespace kovu {

/// The spatial conditions of a filter, in the coordinates of a table.
class SpatialTest {
 public:
  // Needs a shape or an envelope in the filter, since Window takes the first entry without a
  // check.
  SpatialTest(const Table& table, const QueryFilter& filter) {
    if (!table.IsFeatureClass())
      throw HrException(E_INVALIDARG, Format(L"The table \"{}\" has no shapes.", table.Name()));
    if (filter.shape) {
      // Projecting changes the shape, so a copy is projected and the caller's filter stays as it
      // was.
      const Ref<Geometry> shape = filter.shape->Copy();
      shape->Project(table.GetSpatialReference());
      if (filter.relation == SpatialRelation::kIntersects) prepared_.emplace(*shape);
      envelopes_.push_back(prepared_ ? prepared_->SearchBounds() : shape->Bounds());
    }
    if (filter.envelope) envelopes_.push_back(*filter.envelope);
  }

  const Envelope& Window() const { return envelopes_.front(); }

  bool Passes(const Geometry* shape) const {
    if (!shape) return false;
    const Envelope bounds = shape->Bounds();
    return std::ranges::all_of(envelopes_, [&](const Envelope& envelope) { return envelope.Intersects(bounds); }) &&
           (!prepared_ || prepared_->Intersects(*shape));
  }

 private:
  std::optional<PreparedGeometry> prepared_;
  std::vector<Envelope> envelopes_;
};

namespace {

std::wstring_view Unquoted(std::wstring_view name) {
  name = Trim(name);
  return name.size() > 1 && name.front() == L'"' && name.back() == L'"' ? name.substr(1, name.size() - 2) : name;
}

// One flag per field: a name listed twice counts once, and the result follows the table's field
// order. A blank list selects all fields.
std::vector<bool> ListedFields(const Fields& fields, std::wstring_view list) {
  std::vector<bool> listed(fields.size(), Trim(list).empty());
  for (const std::wstring& piece : Split(list, L',')) {
    const std::wstring_view name = Unquoted(piece);
    if (name == L"*") {
      listed.assign(fields.size(), true);
    } else if (!name.empty()) {
      listed[fields.IndexOf(name)] = true;
    }
  }
  return listed;
}

std::vector<SortField> ParseOrder(std::wstring_view order_by) {
  std::vector<SortField> keys;
  for (const std::wstring& piece : Split(order_by, L',')) {
    std::wstring_view key = Trim(piece);
    const bool descending = EndsWithNoCase(key, L" DESC");
    // "NAME DESC" is cut at its last space to NAME. The space in the suffix keeps a field called
    // "CODEDESC" whole.
    if (descending || EndsWithNoCase(key, L" ASC")) key = key.substr(0, key.rfind(L' '));
    keys.push_back({std::wstring(Unquoted(key)), !descending, true});
  }
  return keys;
}

std::vector<int64_t> IdsInOrder(Table& table, QueryFilter filter) {
  // The order is taken out of the filter, or the nested search would have to sort as well.
  const std::vector<SortField> keys = ParseOrder(std::exchange(filter.order_by, {}));
  filter.fields.clear();
  for (const SortField& key : keys) filter.fields += key.name + L",";
  // Ascending IDs can be read in one go, and since the sort is stable, rows with equal keys then
  // come out by ID.
  if (filter.ids) std::ranges::sort(*filter.ids);
  std::vector<int64_t> ids;
  for (const Row& row : SortRows(*table.Search(filter), keys)) ids.push_back(row.Id());
  return ids;
}

}  // namespace

TableCursor::TableCursor(Table& table, const QueryFilter& filter, Purpose purpose)
    : table_(&table), fields_(table.GetFields()) {
  if (purpose == Purpose::kUpdate) batch_.emplace(table);
  if (!Trim(filter.order_by).empty()) {
    ids_ = IdsInOrder(table, filter);
    // The nested search has applied the where clause and the spatial conditions, so this plan
    // carries the fields alone. It must follow the line above, because PlanFor looks at `ids_`.
    reader_ = table.OpenReader(PlanFor({.fields = filter.fields}));
    return;
  }
  if (filter.shape || filter.envelope) spatial_test_ = std::make_unique<SpatialTest>(table, filter);
  ChooseCandidates(filter);
  // Looks for a neighbour that does not rise: 3, 5, 9 has none and counts as ascending, while 3,
  // 5, 5 does not. IDs given by a caller may come in any order.
  ids_ascend_ = ids_ && std::ranges::adjacent_find(*ids_, std::greater_equal()) == ids_->end();
  ReadPlan plan = PlanFor(filter);
  if (purpose == Purpose::kFetch) plan.access = ReadPlan::Access::kSingle;
  if (spatial_test_) {
    // The test needs the shape even if the caller did not list it. PlanFor lists fields in
    // ascending order, and this keeps them so: with fields 1 and 4 and the shape at 2, it goes
    // before the 4.
    const auto place = std::ranges::lower_bound(plan.fields, fields_->ShapeIndex());
    hides_shape_ = place == plan.fields.end() || *place != fields_->ShapeIndex();
    if (hides_shape_) plan.fields.insert(place, fields_->ShapeIndex());
  }
  reader_ = table.OpenReader(plan);
}

// Defined here because the header only declares SpatialTest, and deleting it needs the full type.
TableCursor::~TableCursor() = default;

ReadPlan TableCursor::PlanFor(const QueryFilter& filter) const {
  ReadPlan plan{.access = ids_ ? ReadPlan::Access::kList : ReadPlan::Access::kScan};
  const std::vector<bool> listed = ListedFields(*fields_, filter.fields);
  for (int field = 0; field < fields_->Count(); ++field) {
    if (listed[field] && field != fields_->IdIndex()) plan.fields.push_back(field);
  }
  if (Trim(filter.where).empty()) return plan;

  std::vector<FieldType> types;
  // Positions and types are gathered in the order of the expression's columns, so that entry n of
  // both belongs to column n.
  for (const std::wstring& column : plan.where.emplace(filter.where).QueryExpressionColumns()) {
    plan.where_fields.push_back(fields_->IndexOf(column));
    types.push_back((*fields_)[plan.where_fields.back()].type);
  }
  plan.where->SetColumnTypes(types);
  return plan;
}

void TableCursor::ChooseCandidates(const QueryFilter& filter) {
  ids_ = filter.ids;
  if (ids_ || !spatial_test_) return;
  // An empty window gives an empty list, which matches no row. No list at all, as when the index
  // gives none, means that the whole table is read.
  ids_ = spatial_test_->Window().IsEmpty() ? std::vector<int64_t>() : table_->SearchIndex(spatial_test_->Window());
  if (!ids_) return;
  std::ranges::sort(*ids_);
  ids_->erase(std::ranges::unique(*ids_).begin(), ids_->end());
}

Ref<Row> TableCursor::Next() {
  while (reader_ && ReadCandidate(RowToFill())) {
    if (spatial_test_ && !spatial_test_->Passes(row_->Shape())) continue;
    // The shape was read for the test alone, so the caller gets null in its place.
    if (hides_shape_) row_->Load(fields_->ShapeIndex(), Variant::Null());
    return row_;
  }
  reader_.reset();
  if (batch_) batch_->Finish();
  return nullptr;
}

// Goes straight to the reader: neither the candidate IDs nor the spatial test apply. Next drops
// the reader at its end, so this must not be called after that.
Ref<Row> TableCursor::Fetch(int64_t id) { return reader_->Fetch(id, RowToFill()) ? row_ : nullptr; }

bool TableCursor::ReadCandidate(Row& row) {
  if (!ids_) return reader_->Next(row);
  if (ids_ascend_) return reader_->FetchAscending(*ids_, next_id_, row);
  while (next_id_ < ids_->size()) {
    // The position moves on even if nothing is read, so an ID without a matching row is passed
    // over.
    if (reader_->Fetch((*ids_)[next_id_++], row)) return true;
  }
  return false;
}

/// The reader's field positions hold as long as fields are only added.
void TableCursor::FollowFields() {
  const Fields& now = *table_->GetFields();
  if (&now == fields_) return;
  const auto same_column = [](const Field& a, const Field& b) { return a.name == b.name && a.type == b.type; };
  // The old fields must be the beginning of the new ones: A, B may become A, B, C, but A, B, C may
  // not become A, C.
  if (std::ranges::mismatch(*fields_, now, same_column).in1 != fields_->end()) {
    throw HrException(E_UNEXPECTED, Format(L"A field of \"{}\" was deleted while a cursor was open.", table_->Name()));
  }
  fields_ = &now;
  row_.reset();
}

Row& TableCursor::RowToFill() {
  FollowFields();
  // A row that the caller kept must not change under its hands, so the next one goes into a new
  // row.
  if (!row_ || row_object_->IsShared()) {
    row_ = table_->NewRow(false);
    row_object_ = dynamic_cast<const Object*>(row_.get());
  } else if (row_->was_set_) {
    row_->Attach(table_, *fields_, false);
  }
  return *row_;
}

void ThrowRowNotFound(const Table& table, int64_t id) {
  throw HrException(store_error::kRowNotFound, Format(L"The table \"{}\" has no row {}.", table.Name(), id));
}

RandomAccessCursor::RandomAccessCursor(Table& table, std::wstring_view fields)
    : table_(&table),
      rows_(Make<TableCursor>(table, QueryFilter{.fields = std::wstring(fields)}, TableCursor::Purpose::kFetch)) {}

Ref<Row> RandomAccessCursor::Find(int64_t id) { return rows_->Fetch(id); }
const Fields& RandomAccessCursor::GetFields() const { return rows_->GetFields(); }

Ref<Row> RandomAccessCursor::Get(int64_t id) {
  Ref<Row> row = Find(id);
  if (!row) ThrowRowNotFound(*table_, id);
  return row;
}

}  // namespace kovu
