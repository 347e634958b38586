/*
 * Does the part of a table's work that does not depend on where it is stored: it checks schemas
 * and rows, fits shapes to the shape field and opens a WriteBatch around writes. The virtual
 * functions of a back end then read and write the data. Inserts go through InsertInBatch or its
 * three-step form for many buffers, and schema changes alter a copy of the schema that
 * ChangeSchema writes. With Insert, listeners hear of a new row before the batch is finished, but
 * of a changed or deleted row after it.
 */
#include "platform/store/table.h"

#include <algorithm>
#include <cstdint>

#include "platform/com/class_registry.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "platform/store/name_rules.h"
#include "platform/store/plain_row.h"
#include "platform/store/random_access_cursor.h"
#include "platform/store/table_cursor.h"

namespace kovu {
namespace {

[[noreturn]] void ThrowBadField(HRESULT code, const Field& field, std::wstring_view problem) {
  throw HrException(code, Format(L"The field \"{}\" {}.", field.name, problem));
}

/// A text default goes into a database's table definition as a literal, and no such literal can hold a null character:
/// the definition would end there.
Variant CheckedDefault(const Field& field, const Variant& value) {
  if (const size_t null = value.IsText() ? value.Text().find(L'\0') : std::wstring_view::npos;
      null != std::wstring_view::npos) {
    ThrowBadField(store_error::kInvalidValue, field,
                  Format(L"has a default value that holds a null character, as its character {}, which a table "
                         L"cannot keep",
                         null + 1));
  }
  return value;
}

/// Fields in the order of a schema, each checked against those before it. A schema of many fields indexes their names,
/// so that it does not compare each new name with every earlier one; a small one searches them, which costs less.
class SchemaFields {
 public:
  explicit SchemaFields(std::vector<Field> fields = {}) : fields_(std::move(fields)) {
    for (size_t place = 0; place < fields_.size(); ++place) NoteType(place);
  }

  void Append(Field field);
  bool HasId() const { return id_place_ != kNone; }
  bool HasShape() const { return shape_place_ != kNone; }
  std::vector<Field> Take() && { return std::move(fields_); }

 private:
  // The largest size_t, so in Append a real place always compares as earlier than none.
  static constexpr size_t kNone = SIZE_MAX;
  static constexpr size_t kIndexedFields = 32;

  void NoteType(size_t place) {
    const FieldType type = fields_[place].type;
    if (type == FieldType::kOid && id_place_ == kNone) id_place_ = place;
    if (type == FieldType::kGeometry && shape_place_ == kNone) shape_place_ = place;
  }
  /// The first field of the name, or kNone.
  size_t Find(std::wstring_view name);

  std::vector<Field> fields_;
  /// Each name's first field among the first `indexed_` fields.
  NoCaseMap<size_t> places_;
  size_t indexed_ = 0;
  size_t id_place_ = kNone;
  size_t shape_place_ = kNone;
};

size_t SchemaFields::Find(std::wstring_view name) {
  if (fields_.size() < kIndexedFields) {
    const auto found =
        std::ranges::find_if(fields_, [&](const Field& field) { return EqualsNoCase(field.name, name); });
    return found == fields_.end() ? kNone : static_cast<size_t>(found - fields_.begin());
  }
  // Catches up on the names added since the last search: all 32 the first time in a new schema,
  // then one for each field. try_emplace keeps the place that is there, so a repeated name still
  // leads to its first field.
  for (; indexed_ < fields_.size(); ++indexed_) places_.try_emplace(fields_[indexed_].name, indexed_);
  const auto found = places_.find(name);
  return found == places_.end() ? kNone : found->second;
}

// Checks everything before it adds the field, so a throw leaves the list as it was.
void SchemaFields::Append(Field field) {
  const bool is_id = field.type == FieldType::kOid;
  const bool is_shape = field.type == FieldType::kGeometry;
  // The length of 2 is given because the null character would otherwise end the literal after the
  // comma.
  if (Trim(field.name).empty() || field.name.find_first_of(std::wstring_view(L",\0", 2)) != std::wstring::npos) {
    ThrowBadField(store_error::kInvalidName, field, L"has no valid name");
  }
  if (!IsKnownFieldType(field.type)) ThrowBadField(E_INVALIDARG, field, L"has no valid type");
  if (is_shape && (field.geometry.type < GeometryType::kPoint || field.geometry.type > GeometryType::kPolygon)) {
    ThrowBadField(E_INVALIDARG, field, L"has no valid geometry type");
  }
  // The first earlier field that the new one clashes with decides the error.
  const size_t name_clash = Find(field.name);
  const size_t type_clash = is_id ? id_place_ : is_shape ? shape_place_ : kNone;
  // With ObjectID at place 0 and Name at 1, a second ID field called Name has a name clash at 1
  // and a type clash at 0, so it is refused for its type. Called ObjectID it clashes at 0 twice,
  // and the name wins.
  if (name_clash != kNone && name_clash <= type_clash) {
    ThrowBadField(store_error::kFieldExists, field, L"exists already");
  }
  if (type_clash != kNone) ThrowBadField(E_INVALIDARG, field, L"is the second of its type");
  // FitShape compares with this reference and projects to it, so it needs one to be there.
  if (is_shape && !field.geometry.spatial_reference) field.geometry.spatial_reference = SpatialReference::Unknown();
  if (field.default_value.HasValue()) field.default_value = CheckedDefault(field, field.InitialValue());
  fields_.push_back(std::move(field));
  NoteType(fields_.size() - 1);
}

bool CanBecome(GeometryType from, GeometryType to) {
  return from == to || (from == GeometryType::kEnvelope && to == GeometryType::kPolygon) ||
         (from == GeometryType::kPoint && to == GeometryType::kMultipoint);
}

/// The shape as the field holds it: the shape itself where that fits, or else a copy.
Ref<Geometry> FitShape(const Field& field, Ref<Geometry> shape) {
  if (!shape || shape->Type() == GeometryType::kNull) return nullptr;
  const GeometryDef& def = field.geometry;
  const SpatialReference* reference = shape->GetSpatialReference();
  // A shape without a reference is taken to be in the field's own. The pointers are compared
  // first, which spares Equals where both are the same object.
  const bool in_place = !reference || reference == def.spatial_reference || reference->Equals(*def.spatial_reference);
  if (in_place && shape->Type() == def.type && shape->HasZ() == def.has_z && shape->HasM() == def.has_m) return shape;
  if (!CanBecome(shape->Type(), def.type))
    ThrowBadField(store_error::kInvalidValue, field, L"holds another type of shape");

  // Works on a copy, so the caller's shape keeps its type and coordinates. Zeros are filled in
  // only where the field wants Z and the copy has none: a flat point at (3, 4) becomes (3, 4, 0).
  const Ref<Geometry> fitted = shape->NewLike(def.type);
  fitted->AddParts(*shape);
  fitted->Project(def.spatial_reference);
  if (def.has_z && !fitted->HasZ()) fitted->SetConstantZ(0);
  fitted->SetHasZ(def.has_z);
  fitted->SetHasM(def.has_m);
  return fitted;
}

Ref<Geometry> ShapeToStore(const Row& row) {
  Ref<Geometry> shape = row.Shape();
  // Without a shape the index is not used, since it is negative in a table that has no shape
  // field.
  return shape ? FitShape(row.GetFields()[row.GetFields().ShapeIndex()], std::move(shape)) : nullptr;
}

// The ID and shape fields are passed over even if they are not nullable. With `only_changed`,
// nulls that a stored row already held do not stop other changes from being stored.
void CheckNulls(const Row& row, bool only_changed) {
  const Fields& fields = row.GetFields();
  for (int field = 0; field < fields.Count(); ++field) {
    if (fields[field].nullable || field == fields.IdIndex() || field == fields.ShapeIndex()) continue;
    if (row.IsNull(field) && (!only_changed || row.IsChanged(field))) {
      ThrowBadField(store_error::kInvalidValue, fields[field], L"cannot be null");
    }
  }
}

bool SelectsAll(const QueryFilter& filter) {
  return Trim(filter.where).empty() && !filter.ids && !filter.shape && !filter.envelope;
}

}  // namespace

TableSchema MakeTableSchema(const TableDefinition& definition) {
  CheckDatasetName(definition.name);
  SchemaFields fields;
  for (const Field& field : definition.fields) fields.Append(field);
  // Goes through Append as well, so a definition with a text field named ObjectID and no ID field
  // fails with kFieldExists.
  if (!fields.HasId()) fields.Append(MakeIdField());
  const Guid plain_rows = fields.HasShape() ? CLSID_Feature : CLSID_Row;
  return {.name = definition.name,
          .alias = definition.alias,
          .feature_dataset = definition.feature_dataset,
          .row_class = definition.row_class.IsNull() ? plain_rows : definition.row_class,
          .marker = definition.marker,
          .fields = Make<Fields>(std::move(fields).Take())};
}

CatalogEntry Table::Entry() const {
  return {IsFeatureClass() ? DatasetType::kFeatureClass : DatasetType::kTable, Schema().name, Schema().feature_dataset,
          ClassId()};
}

std::wstring Table::IdFieldName() const {
  return GetFields()->IdIndex() < 0 ? std::wstring() : (*GetFields())[GetFields()->IdIndex()].name;
}

std::wstring Table::ShapeFieldName() const {
  return IsFeatureClass() ? (*GetFields())[GetFields()->ShapeIndex()].name : std::wstring();
}

Ref<SpatialReference> Table::GetSpatialReference() const {
  return IsFeatureClass() ? GetGeometryDef()->spatial_reference : nullptr;
}

GeometryType Table::ShapeType() const {
  if (!IsFeatureClass()) throw HrException(E_NOINTERFACE, Format(L"The table \"{}\" has no shapes.", Name()));
  return GetGeometryDef()->type;
}

Ref<Cursor> Table::Search(const QueryFilter& filter) { return Make<TableCursor>(*this, filter); }

Ref<Cursor> Table::GetRows(std::vector<int64_t> ids) { return Search({.ids = std::move(ids)}); }
Ref<Cursor> Table::Update(const QueryFilter& filter) {
  return Make<TableCursor>(*this, filter, TableCursor::Purpose::kUpdate);
}
Ref<Row> Table::FindRow(int64_t id) { return RandomAccessCursor(*this).Find(id); }
Ref<Row> Table::GetRow(int64_t id) { return RandomAccessCursor(*this).Get(id); }

std::vector<int64_t> Table::SelectIds(QueryFilter filter) {
  // Only IDs are needed, so the cursor is asked for no other field. `filter` is a copy, and the
  // caller's stays as it was.
  filter.fields = IdFieldName();
  std::vector<int64_t> ids;
  for (const Row& row : Search(filter)) ids.push_back(row.Id());
  return ids;
}

int64_t Table::RowCount(const QueryFilter& filter) {
  return SelectsAll(filter) ? CountAllRows() : std::ssize(SelectIds(filter));
}

Ref<Row> Table::NewRow(bool is_buffer) {
  const bool is_plain = RowClass() == CLSID_Row || RowClass() == CLSID_Feature || RowClass().IsNull();
  Ref<Row> row = is_plain ? Ref<Row>(Make<PlainRow>()) : Create<Row>(RowClass());
  row->Attach(this, *GetFields(), is_buffer);
  return row;
}

Ref<Row> Table::CreateRowBuffer() { return NewRow(true); }

// The row is inserted before the caller can fill it, so an ordinary field that is not nullable and
// has no default makes this throw.
Ref<Row> Table::CreateRow() {
  Ref<Row> row = CreateRowBuffer();
  Insert(*row);
  // From here on the row stands for the stored one; inserting it again would make InsertInBatch
  // copy it into a new buffer.
  row->is_buffer_ = false;
  return row;
}

int64_t Table::Insert(Row& buffer) {
  WriteBatch batch(*this);
  const int64_t id = InsertInBatch(buffer, false);
  batch.Finish();
  return id;
}

void Table::InsertKeepingId(Row& buffer) {
  WriteBatch batch(*this);
  InsertInBatch(buffer, true);
  batch.Finish();
}

int64_t Table::Insert(std::initializer_list<NamedValue> values) {
  const Ref<Row> buffer = CreateRowBuffer();
  for (const auto& [field, value] : values) buffer->Set(field, value);
  return Insert(*buffer);
}

int64_t Table::InsertInBatch(Row& buffer, bool keep_id) {
  // A row of another table, or one already stored, is copied into a buffer of this table. That
  // buffer passes this test, so the call nests only once. The new ID goes to the copy, and the row
  // passed in keeps its own.
  if (buffer.table_ != this || !buffer.is_buffer_) {
    const Ref<Row> own = CreateRowBuffer();
    own->CopyValuesFrom(buffer);
    own->SetId(buffer.Id());
    return InsertInBatch(*own, keep_id);
  }
  if (keep_id && buffer.Id() < 0) throw HrException(E_INVALIDARG, L"The row has no object ID to keep.");
  buffer.FollowTable();
  CheckNulls(buffer, false);
  const int64_t id = WriteNewRow(buffer, ShapeToStore(buffer), keep_id ? std::optional(buffer.Id()) : std::nullopt);
  // Before the listener is called, so that it sees the new ID.
  buffer.LoadId(id);
  OnRowCreated(buffer);
  return id;
}

void Table::InsertAllInBatch(std::span<const Ref<Row>> buffers) {
  std::vector<RowToAdd> rows = ReadyNewRows(buffers);
  WriteNewRows(rows);
  AnnounceNewRows(buffers, rows);
}

// Checks and fits every buffer before any row is written, so one bad buffer stops the whole group.
// The results point to the buffers without owning them, so the buffers must outlive them.
std::vector<RowToAdd> Table::ReadyNewRows(std::span<const Ref<Row>> buffers) {
  std::vector<RowToAdd> rows;
  rows.reserve(buffers.size());
  for (const Ref<Row>& buffer : buffers) {
    buffer->FollowTable();
    CheckNulls(*buffer, false);
    rows.push_back({buffer.get(), ShapeToStore(*buffer)});
  }
  return rows;
}

// Pairs by position: row i must have been made from buffer i, and WriteNewRows must have set its
// ID.
void Table::AnnounceNewRows(std::span<const Ref<Row>> buffers, std::span<const RowToAdd> rows) {
  for (size_t row = 0; row < buffers.size(); ++row) {
    buffers[row]->LoadId(rows[row].id);
    OnRowCreated(*buffers[row]);
  }
}

void Table::WriteNewRows(std::span<RowToAdd> rows) {
  for (RowToAdd& row : rows) row.id = WriteNewRow(*row.row, row.shape.get(), std::nullopt);
}

void Table::WritePlainRows(const PlainRows& /*rows*/) {
  throw HrException(E_NOTIMPL, Format(L"The table \"{}\" does not take plain rows.", Name()));
}

void Table::EncodeShape(const Geometry& /*shape*/, Bytes& /*bytes*/) const {
  throw HrException(E_NOTIMPL, Format(L"The table \"{}\" does not encode shapes.", Name()));
}

Ref<Geometry> Table::FittedShape(Ref<Geometry> shape) const {
  return IsFeatureClass() ? FitShape((*GetFields())[GetFields()->ShapeIndex()], std::move(shape)) : nullptr;
}

void Table::StoreRow(Row& row) {
  row.FollowTable();
  CheckNulls(row, true);
  // An unchanged shape is not fitted again. The back end gets null for it and also for a shape
  // that was removed, so it has to ask the row which of the two it is.
  const bool shape_changed = row.IsFeature() && row.IsChanged(GetFields()->ShapeIndex());
  WriteBatch batch(*this);
  if (!WriteChanges(row, shape_changed ? ShapeToStore(row) : nullptr)) ThrowRowNotFound(*this, row.Id());
  batch.Finish();
  // After Finish, so that a failed write leaves the change marks and the row can be stored again.
  row.ForgetChanges();
  OnRowChanged(row);
}

void Table::DeleteRow(Row& row) {
  WriteBatch batch(*this);
  if (!EraseRow(row.Id())) ThrowRowNotFound(*this, row.Id());
  batch.Finish();
  OnRowDeleted(row);
}

void Table::DeleteRows(const QueryFilter& filter) {
  for (Row& row : Update(filter)) row.Delete();
}

void Table::DeleteAllRows() {
  WriteBatch batch(*this);
  EraseAllRows();
  batch.Finish();
}

void Table::AddField(Field field) {
  if (field.type == FieldType::kGeometry) ThrowBadField(E_INVALIDARG, field, L"cannot be added to an existing table");
  const std::wstring name = field.name;
  // Appending puts the new field last, where WriteSchema expects it, and refuses a name in use or
  // a second ID field.
  SchemaFields fields(GetFields()->List());
  fields.Append(std::move(field));
  ChangeFields(std::move(fields).Take());
  OnFieldAdded(name);
}

void Table::DeleteField(std::wstring_view name) {
  std::vector<Field> fields = GetFields()->List();
  const auto place = fields.begin() + FieldIndex(name);
  // A copy, since the erased element is gone when its name is needed below. It also gives
  // listeners the stored spelling instead of the one passed in.
  const Field field = *place;
  if (field.required || field.type == FieldType::kOid || field.type == FieldType::kGeometry) {
    ThrowBadField(E_INVALIDARG, field, L"is required and cannot be deleted");
  }
  fields.erase(place);
  ChangeFields(std::move(fields));
  OnFieldDeleted(field.name);
}

void Table::AlterField(const Field& field) {
  std::vector<Field> fields = GetFields()->List();
  Field& altered = fields[FieldIndex(field.name)];
  altered.alias = field.alias;
  altered.domain = field.domain;
  altered.required = field.required;
  // The default is converted to the type of the existing field; the type of `field` is not looked
  // at. An empty default removes the present one.
  altered.default_value = field.default_value.HasValue() ? CheckedDefault(altered, altered.Coerce(field.default_value))
                                                         : field.default_value;
  ChangeFields(std::move(fields));
}

void Table::AlterAliasName(std::wstring_view alias) {
  TableSchema schema = Schema();
  schema.alias = alias;
  ChangeSchema(std::move(schema));
}

Ref<PropertySet> Table::ExtensionProperties() const {
  // Loaded from the stored bytes on each call, so edits to the result reach the table only through
  // AlterExtensionProperties.
  return Schema().properties.empty() ? nullptr : As<PropertySet>(LoadObject(Schema().properties));
}

void Table::AlterExtensionProperties(const PropertySet* properties) {
  TableSchema schema = Schema();
  schema.properties = properties ? SaveObject(properties) : Bytes();
  ChangeSchema(std::move(schema));
}

void Table::ChangeFields(std::vector<Field> fields) {
  TableSchema schema = Schema();
  // A new Fields object leaves the old one unchanged for whoever still holds it.
  schema.fields = Make<Fields>(std::move(fields));
  ChangeSchema(std::move(schema));
}

void Table::ChangeSchema(TableSchema schema) {
  WriteBatch batch(*this);
  WriteSchema(std::move(schema));
  batch.Finish();
}

}  // namespace kovu
