#include "travexor/locating/row_filler.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/framework/delimited_list.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/store/iso_date.h"
#include "platform/store/workspace.h"
#include "travexor/context/loaded_values.h"
#include "travexor/locating/errors.h"
#include "travexor/locating/location.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

HrException UnsuitableValue(const Row& input, int64_t row_number, int input_field, std::wstring_view value,
                            std::wstring_view field) {
  const std::wstring table = input.GetTable() ? Format(L" in \"{}\"", input.GetTable()->Name()) : L"";
  const std::wstring row =
      input.GetFields().IdIndex() >= 0 ? Format(L"The row of ObjectID {}", input.Id()) : Format(L"Row {}", row_number);
  return HrException(locating_error::kInvalidFieldValue,
                     Format(L"{}{} holds \"{}\" in {}, which does not suit the field {}.", row, table, value,
                            input.GetFields()[input_field].name, field));
}

/// The number with a fraction that a field of whole numbers would round; none for any other value or field.
std::optional<double> FractionLostIn(const Variant& value, const Field& field) {
  if (field.type != FieldType::kSmallInteger && field.type != FieldType::kInteger &&
      field.type != FieldType::kBigInteger) {
    return std::nullopt;
  }
  // A text is read as the field reads it, group separators and all.
  const std::optional<double> number =
      value.Type() == VT_R4 || value.Type() == VT_R8 || value.IsText() ? value.TryDouble() : std::nullopt;
  if (!number || !std::isfinite(*number) || std::trunc(*number) == *number) return std::nullopt;
  return number;
}

/// The date that a date field takes of a value: a time stamp with its offset from UTC as the settings ask, which a text
/// in ISO 8601 with its offset is as well.
Variant DateOf(Variant value, bool dates_are_utc) {
  if (value.IsText() && !value.TryDate()) {
    if (const std::optional<IsoDate> iso = IsoDate::Parse(ToUtf8(value.Text()))) {
      value = Make<TimestampOffset>(OleDate{iso->local}, iso->offset_minutes);
    }
  }
  if (const auto time = As<TimestampOffset>(value.GetObject())) value = dates_are_utc ? time->Utc() : time->Local();
  return value;
}

}  // namespace

std::wstring RoundedNumbers::Warning() const {
  if (input_field.empty()) {
    return Format(
        L"The field mappings give the field {}, which holds whole numbers, the default value {}; it was rounded to "
        L"the nearest whole number.",
        field, FormatDoubleForDisplay(first_value));
  }
  return Format(
      L"\"{}\" gives the field {}, which holds whole numbers, numbers with a fraction such as {}; they were "
      L"rounded to the nearest whole number.",
      input_field, field, FormatDoubleForDisplay(first_value));
}

bool IsFromFolder(const Row& row) {
  const Ref<Workspace> workspace = row.GetTable() ? row.GetTable()->GetWorkspace() : nullptr;
  return workspace && workspace->FactoryClassId() == CLSID_ShapefileFactory;
}

RowFiller::RowFiller(const LoadSettings& settings, RowNumbering& numbering, const Fields& input)
    : settings_(settings), numbering_(numbering), group_source_(settings.field_map, numbering.GroupField(), input) {
  const Fields& fields = *settings.target->GetFields();
  for (int field = 0; field < fields.Count(); ++field) {
    if (fields[field].type == FieldType::kOid) continue;
    const MappedFieldSource source(settings.field_map, fields[field].name, input);
    plans_.push_back({field, RoleOf(fields[field], source.input_field >= 0), source.input_field,
                      source.default_value.value_or(fields[field].default_value), source.default_value.has_value()});
  }

  for (const std::wstring& name : settings.quantity_list_fields) {
    if (const int field = input.Find(name); field >= 0) quantity_lists_.insert(field);
  }

  if (const Variant group = group_source_.default_value.value_or(Variant()); group.HasValue())
    numbering.Groups().SetDefaultGroup(group);
  numbering.ScanSequences(*settings.target, group_source_.input_field >= 0);
  if (!settings.geocoder) numbering.ScanNameNumbers(*settings.target);
}

RowFiller::Role RowFiller::RoleOf(const Field& field, bool is_mapped) const {
  if (field.type == FieldType::kGeometry) return Role::kShape;
  if (EqualsNoCase(field.name, kStatusField)) return Role::kStatus;
  if (!is_mapped && EqualsNoCase(field.name, numbering_.GroupField())) return Role::kGroup;
  if (!is_mapped && EqualsNoCase(field.name, numbering_.SequenceField())) return Role::kSequence;
  return EqualsNoCase(field.name, numbering_.NameField()) ? Role::kName : Role::kPlain;
}

void RowFiller::WriteRowValues(const Row& input, int64_t row_number, Row& buffer, IRZLocation* location,
                               bool snap_shape) {
  for (const FieldPlan& plan : plans_) {
    switch (plan.role) {
      case Role::kShape:
        WriteRowShape(input, buffer, location, snap_shape);
        break;
      case Role::kStatus: {
        const bool is_lost = settings_.locator && !LocationValueOf(location).IsLocated();
        TrySet(buffer, plan.field, static_cast<int32_t>(is_lost ? LocationStatus::kNotLocated : LocationStatus::kOk));
        break;
      }
      case Role::kGroup:
        TrySet(buffer, plan.field, GroupOf(input));
        break;
      case Role::kSequence:
        TrySet(buffer, plan.field, int64_t{numbering_.Groups().NextSequence(GroupOf(input))});
        break;
      default:
        WriteValue(plan, input, row_number, buffer, location);
    }
  }
}

void RowFiller::CheckMappedDefaults(Row& buffer) {
  const std::vector<std::wstring> cut = cut_text_fields_;
  const std::vector<RoundedNumbers> rounded = rounded_fields_;
  for (const FieldPlan& plan : plans_) {
    // Without an input field the buffer stands in for the input row, of which nothing is read.
    if (plan.role == Role::kPlain && plan.default_is_mapped && plan.input_field < 0)
      WriteValue(plan, buffer, 1, buffer, nullptr);
  }
  cut_text_fields_ = cut;
  rounded_fields_ = rounded;
}

Variant RowFiller::InputValue(const Row& input, int field) const {
  if (field < 0) return Variant::Null();
  const Variant& value = input.Value(field);
  return value.Text() == L" " && IsFromFolder(input) ? Variant(L"") : value;
}

// A row without a group of its own is stored in the default group, so it is numbered there too.
Variant RowFiller::GroupOf(const Row& input) {
  const Variant own = InputValue(input, group_source_.input_field);
  return numbering_.Groups().Normalize(own.HasValue() ? own : group_source_.default_value.value_or(Variant::Null()));
}

Variant RowFiller::NameFor(IRZLocation* location) {
  if (!settings_.geocoder) return numbering_.NextName();
  std::wstring address;
  if (settings_.locator) settings_.locator->QueryLocationAddress(location, settings_.geocoder, &address);
  return address;
}

Variant RowFiller::GivenValue(const FieldPlan& plan, const Row& input, int64_t row_number, const Field& field) const {
  Variant value = InputValue(input, plan.input_field);
  // A list such as "5 2.5" fills the numbered fields of its kind, the first number the first field; in a field that
  // the settings name as a list, a number alone is a list of one.
  const int number = GetVRPArrayFieldIndex(field.name);
  const bool is_list =
      number > 0 && (quantity_lists_.contains(plan.input_field) ||
                     (value.IsText() && IsVRPQuantityListField(input.GetFields()[plan.input_field].name)));
  if (is_list && value.IsText()) {
    const std::vector<std::wstring> numbers = DelimitedList(value.ToString(), L" ");
    value = Variant::Null();
    if (number <= std::ssize(numbers)) {
      const std::wstring& piece = numbers[number - 1];
      const std::optional<double> parsed = ParseDouble(piece);
      if (!parsed) throw UnsuitableValue(input, row_number, plan.input_field, piece, field.name);
      value = *parsed;
    }
  } else if (is_list && number > 1) {
    value = Variant::Null();
  }
  // A blank cell is no value for a field that holds no text.
  if (field.type != FieldType::kString && value.IsText() && Trim(value.Text()).empty()) value = Variant::Null();
  return value;
}

void RowFiller::WriteValue(const FieldPlan& plan, const Row& input, int64_t row_number, Row& buffer,
                           IRZLocation* location) {
  const Field& field = buffer.GetFields()[plan.field];
  Variant value = GivenValue(plan, input, row_number, field);
  const bool is_given = value.HasValue();
  if (!value.HasValue()) value = plan.default_value;
  if (plan.role == Role::kName && value.TryString().value_or(L"").empty()) value = NameFor(location);
  if (!value.HasValue() && !field.nullable) return;

  if (field.type == FieldType::kDate) value = DateOf(std::move(value), settings_.dates_are_utc);
  Variant fitted = CutToLength(value, field);
  if (fitted.IsText() && fitted.Text().size() < value.Text().size() &&
      std::ranges::find(cut_text_fields_, field.name) == cut_text_fields_.end()) {
    cut_text_fields_.push_back(field.name);
  }
  // A default of the mappings that the field rounds is told of as the input's numbers are.
  const std::optional<double> fraction =
      is_given || plan.default_is_mapped ? FractionLostIn(fitted, field) : std::nullopt;
  if (TrySet(buffer, plan.field, std::move(fitted))) {
    // A curb approach that is none of the field's values leaves every row unlocated; it is refused instead.
    if (!is_given && plan.default_is_mapped && field.name == kCurbApproachField && field.domain &&
        buffer.Value(plan.field).HasValue() && !field.domain->MemberOf(buffer.Value(plan.field))) {
      throw HrException(locating_error::kInvalidFieldValue,
                        Format(L"The field mappings give the field {} the default value \"{}\", which is none of "
                               L"the values of its domain {}.",
                               field.name, value.TryString().value_or(L"?"), field.domain->Name()));
    }
    if (fraction && std::ranges::none_of(rounded_fields_, [&](const auto& r) { return r.field == field.name; })) {
      rounded_fields_.push_back(
          {field.name, is_given ? input.GetFields()[plan.input_field].name : std::wstring(), *fraction});
    }
    return;
  }
  // The default stands in only for a value of its own; one that the input gives is not lost unseen.
  if (is_given)
    throw UnsuitableValue(input, row_number, plan.input_field, value.TryString().value_or(L"?"), field.name);
  // Nor is a default of the mappings that the field cannot hold, such as a text for a number, passed over; a blank
  // one is none, as a blank cell is.
  const bool is_blank = value.IsText() && Trim(value.Text()).empty();
  if (plan.default_is_mapped && plan.role != Role::kName && value.HasValue() && !is_blank) {
    throw HrException(locating_error::kInvalidFieldValue,
                      Format(L"The field mappings give the field {} the default value \"{}\", which does not suit it.",
                             field.name, value.TryString().value_or(L"?")));
  }
  TrySet(buffer, plan.field, plan.default_value);
}

Ref<Geometry> RowFiller::PointOnNetwork(IRZLocation* location, double offset) const {
  Ref<Geometry> point;
  if (settings_.locator && location)
    settings_.locator->QueryLocationPointWithOffset(location, offset, settings_.snap_offset_units, &point);
  return point;
}

void RowFiller::WriteRowShape(const Row& input, Row& buffer, IRZLocation* location, bool snap_shape) const {
  const GeometryDef& geometry = *buffer.GetFields().GetGeometryDef();
  const bool snaps = snap_shape && LocationValueOf(location).IsLocated();
  const Ref<Geometry> shape =
      CopyOfType(snaps ? PointOnNetwork(location, settings_.snap_offset) : input.Shape(), geometry.type);
  if (!shape) return;
  const Ref<Geometry> below = geometry.has_z && !shape->HasZ() ? PointOnNetwork(location, 0) : nullptr;
  FitOrdinates(*shape, geometry, below && below->HasZ() ? below->Position().z : 0);
  // A shape that has no place in the class's system is left out, and its row is loaded without one.
  Guard([&] {
    shape->Project(geometry.spatial_reference);
    buffer.Set(buffer.GetFields().ShapeIndex(), shape);
  });
}

}  // namespace kovu
