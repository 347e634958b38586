#include "travexor/scripting/cursors/insert_cursor.h"

#include <algorithm>

#include "platform/framework/arrays.h"
#include "platform/framework/delimited_list.h"
#include "platform/framework/number_text.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "travexor/schema/field_names.h"
#include "travexor/scripting/input_field_mapping.h"
#include "travexor/scripting/messages.h"
#include "travexor/scripting/network/messages.h"

namespace kovu {
namespace {

constexpr int32_t kNoLimit = INT32_MAX;

/// The rows as the load is to take them. Their text fields are the class's; where a text is longer, a copy whose field
/// declares the longest one stands in, so that the load warns that it cuts such texts, as it does for a table's field
/// meant for longer texts.
Ref<Table> DeclaringLongestTexts(Table& rows) {
  std::vector<Field> fields = rows.GetFields()->List();
  bool longer = false;
  for (const Row& row : rows.Search()) {
    for (size_t i = 0; i < fields.size(); ++i) {
      const Variant& value = row.Value(static_cast<int>(i));
      if (fields[i].type != FieldType::kString || fields[i].length <= 0 || !value.IsText()) continue;
      const auto length = static_cast<int32_t>(value.Text().size());
      if (length > fields[i].length) {
        fields[i].length = length;
        longer = true;
      }
    }
  }
  if (!longer) return &rows;
  const Ref<Table> copy = CreateMemoryWorkspace(L"InsertCursor")->CreateTable({.name = rows.Name(), .fields = fields});
  const Ref<Row> buffer = copy->CreateRowBuffer();
  // The rows keep their IDs, which the results report as the input IDs.
  for (const Row& row : rows.Search()) {
    for (int field = 0; field < std::ssize(fields); ++field) buffer->Set(field, row.Value(field));
    copy->InsertKeepingId(*buffer);
  }
  return copy;
}

/// What a script is told of a value that the field it names cannot take: the value too, where it reads as text.
[[noreturn]] void FailToSet(std::wstring_view field, const Variant& value) {
  if (const std::optional<std::wstring> text = value.TryString())
    throw HrException(E_FAIL, Message::FieldNotSetTo(std::wstring(field), *text));
  throw HrException(E_FAIL, Message::FieldNotSet(std::wstring(field)));
}

/// The numbers of a list of quantities, parted by blanks, fill the numbered fields of its kind; a piece that is no
/// number is refused with its row, as the load would refuse it with all rows after.
void CheckQuantityList(std::wstring_view field, const Variant& value) {
  if (!IsVRPQuantityListField(field) || !value.IsText()) return;
  const std::vector<std::wstring> pieces = DelimitedList(value.Text(), L" ");
  for (size_t i = 0; i < std::min(pieces.size(), kDeliveryQuantityFields.size()); ++i) {
    if (!ParseDouble(pieces[i])) FailToSet(field, Variant(pieces[i]));
  }
}

}  // namespace

GPRZSolverInsertCursor::~GPRZSolverInsertCursor() {
  if (!pending_) return;
  PreserveErrorInfo keep;
  (void)Flush();
}

void GPRZSolverInsertCursor::Initialize(IGPRZAnalysisInputs& solver, Target target,
                                        const std::vector<std::wstring>& field_names, bool append) {
  if (field_names.empty()) throw HrException(E_INVALIDARG);
  Ref<StringArray> allowed;
  Check(solver.get_FieldMappingNames(target.input_class, true, &allowed));
  const Fields& class_fields = *target.analysis_class->GetFields();
  if (const GeometryDef* geometry = class_fields.GetGeometryDef()) geometry_ = *geometry;

  whole_numbers_.resize(field_names.size());
  // Named as the class, which the load's messages then name.
  TableDefinition definition{.name = target.analysis_class->Name()};
  if (geometry_.type != GeometryType::kNull) definition.fields.push_back(MakeShapeField(geometry_));
  for (size_t i = 0; i < field_names.size(); ++i) {
    const std::wstring& name = field_names[i];
    const std::vector<std::wstring>& names = allowed->Items();
    const bool is_allowed =
        std::ranges::any_of(names, [&](const std::wstring& known) { return EqualsNoCase(known, name); });
    if (!is_allowed) {
      if (!token_.empty() || !IsCursorShapeToken(name)) throw HrException(E_FAIL, Message::InvalidPropertyName(name));
      token_ = name;
      token_position_ = static_cast<int32_t>(i);
      continue;
    }
    definition.fields.push_back(PendingField(name, class_fields, target.extra_fields, i));
  }
  pending_ = CreateMemoryWorkspace(L"InsertCursor")->CreateTable(std::move(definition));
  for (size_t i = 0; i < field_names.size(); ++i) {
    columns_.push_back(static_cast<int32_t>(i) == token_position_ ? -1 : pending_->FindField(field_names[i]));
  }
  solver_ = &solver;
  input_class_ = target.input_class;
  analysis_class_ = std::move(target.analysis_class);
  ids_ = std::move(target.ids);
  input_id_field_ = std::move(target.input_id_field);
  // Without append the class is emptied now, as the script expects, even when no row follows.
  if (!append) Check(solver.Load(input_class_, pending_, nullptr, false, kNoLimit));
}

Field GPRZSolverInsertCursor::PendingField(const std::wstring& name, const Fields& class_fields,
                                           const std::vector<Field>& extra_fields, size_t position) {
  const int known = class_fields.Find(name);
  const auto extra =
      std::ranges::find_if(extra_fields, [&](const Field& given) { return EqualsNoCase(given.name, name); });
  Field field{.name = name, .type = FieldType::kDouble};
  if (known >= 0) {
    field.type = class_fields[known].type;
    field.length = class_fields[known].length;
  } else if (extra != extra_fields.end()) {
    field.type = extra->type;
    field.length = extra->length;
  } else if (name.find(L"Name") != std::wstring::npos) {
    field.type = FieldType::kString;
  }
  if (field.type == FieldType::kOid || field.type == FieldType::kGeometry) field.type = FieldType::kInteger;
  // A number with a fraction reaches the class as given, which rounds it and says so, as a load from a table does;
  // a field of whole numbers here would cut it off unseen.
  if (field.type == FieldType::kSmallInteger || field.type == FieldType::kInteger) {
    whole_numbers_[position] = field;
    field.type = FieldType::kDouble;
  }
  return field;
}

HRESULT GPRZSolverInsertCursor::RefuseUnopened() const {
  return SetError(E_UNEXPECTED, Message::InsertCursorNotOpen, IGPRZSolverInsertCursor::kIid);
}

HRESULT GPRZSolverInsertCursor::DescribeFields(int32_t* field_count, int32_t* token_position, std::wstring* token,
                                               int32_t* geometry_type, Ref<SpatialReference>* spatial_reference) {
  if (!field_count || !token_position) return E_POINTER;
  if (!pending_) return RefuseUnopened();
  *field_count = static_cast<int32_t>(columns_.size());
  *token_position = token_position_;
  if (token) *token = token_;
  if (geometry_type) *geometry_type = static_cast<int32_t>(geometry_.type);
  if (spatial_reference) *spatial_reference = geometry_.spatial_reference;
  return S_OK;
}

HRESULT GPRZSolverInsertCursor::InsertRow(const std::vector<Variant>& row, int32_t* object_id) {
  if (!object_id) return E_POINTER;
  if (!pending_) return RefuseUnopened();
  if (row.size() != columns_.size()) return E_INVALIDARG;
  return Guard([&] {
    const Ref<Row> buffer = pending_->CreateRowBuffer();
    const Fields& fields = *pending_->GetFields();
    for (size_t i = 0; i < row.size(); ++i) {
      if (columns_[i] >= 0) CheckQuantityList(fields[columns_[i]].name, row[i]);
      try {
        if (columns_[i] >= 0) {
          if (whole_numbers_[i]) (void)whole_numbers_[i]->Coerce(row[i]);
          buffer->Set(columns_[i], row[i]);
        } else if (const auto shape = As<Geometry>(row[i].GetObject())) {
          buffer->SetShape(shape);
        }
      } catch (const HrException&) {
        FailToSet(columns_[i] >= 0 ? std::wstring_view(fields[columns_[i]].name) : std::wstring_view(token_), row[i]);
      }
    }
    // The row keeps the ID that the class will give it, which the results then report as its input ID: the one after
    // the class's last row, as the class stands when the cursor begins to hold rows. Rows that another cursor holds
    // will come before, and keep their own IDs. Once cursors have flushed out of turn, or let go of rows, the input
    // IDs that the class's rows keep can lie beyond its own: the next ID is above those too.
    const bool first = pending_->RowCount() == 0;
    if (first) {
      const int input_id = input_id_field_.empty() ? -1 : analysis_class_->FindField(input_id_field_);
      int64_t last = 0;
      for (const Row& kept : analysis_class_->Search({.fields = L"*"})) {
        last = std::max(last, kept.Id());
        if (input_id >= 0) last = std::max(last, kept.Int64(input_id));
      }
      next_id_ = last + 1;
    }
    const int64_t id = std::max(next_id_, ids_->next);
    buffer->SetId(id);
    pending_->InsertKeepingId(*buffer);
    if (first) ++ids_->holding;
    next_id_ = ids_->next = id + 1;
    *object_id = static_cast<int32_t>(id);
  });
}

void GPRZSolverInsertCursor::DropPending() {
  if (pending_->RowCount() == 0) return;
  pending_->DeleteRows({});
  if (--ids_->holding == 0) ids_->next = 0;
}

HRESULT GPRZSolverInsertCursor::Flush() {
  if (!pending_) return RefuseUnopened();
  if (pending_->RowCount() == 0) return S_OK;
  return Guard([&] {
    const HRESULT loaded = solver_->Load(input_class_, DeclaringLongestTexts(*pending_), nullptr, true, kNoLimit);
    // The rows go once: those that a failed load wrote stay in the class, and a second load would write them again.
    {
      const PreserveErrorInfo keep;
      DropPending();
    }
    Check(loaded);
  });
}

HRESULT GPRZSolverInsertCursor::Discard() {
  if (!pending_) return RefuseUnopened();
  return Guard([&] { DropPending(); });
}

}  // namespace kovu
