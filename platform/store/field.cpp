/*
 * Brings values into the form that a field holds. Coerce settles nulls first and leaves the rest
 * to Convert, which chooses a conversion by field type and reports a misfit as an empty Variant,
 * for which Coerce throws. Coerce and InitialValue call each other, but this ends, because
 * InitialValue passes on only values that do not count as null. The rest compares and makes field
 * definitions and writes times with their offset.
 */
#include "platform/store/field.h"

#include <cmath>

#include "platform/framework/date_text.h"
#include "platform/framework/text.h"
#include "platform/store/errors.h"
#include "platform/store/iso_date.h"
#include "platform/store/shape_of.h"

namespace kovu {
namespace {

// Each of these conversions gives an empty Variant for a value that does not fit.

Variant ToType(Variant value, VarType type) { return Succeeded(value.TryChangeType(type)) ? value : Variant(); }

Variant ToDate(const Variant& value, FieldType type) {
  // A timestamp gives its local time; its offset is dropped.
  const auto timestamp = As<TimestampOffset>(value.GetObject());
  const std::optional<OleDate> date = timestamp ? timestamp->Local() : value.TryDate();
  if (!date || !date->IsValid()) return {};
  if (type == FieldType::kDateOnly) return OleDate{std::trunc(date->days)};
  // In an OLE date the fraction is the time of day even before day 0, hence the absolute value:
  // -1.25 gives 0.25, which is 6:00.
  if (type == FieldType::kTimeOnly) return OleDate{std::abs(date->days - std::trunc(date->days))};
  return *date;
}

/// A date as files write it, "2026-06-01" at midnight: a text field given one, as from a column of dates that a CSV
/// file holds, gets what the file said rather than "6/1/2026".
std::wstring DateText(OleDate date) {
  const std::wstring text = FormatIsoDate(date);
  // Nine is the length of "T00:00:00".
  return text.ends_with(L"T00:00:00") ? text.substr(0, text.size() - 9) : text;
}

Variant ToTimestamp(const Variant& value) {
  if (const auto timestamp = As<TimestampOffset>(value.GetObject()))
    return timestamp->Local().IsValid() ? value : Variant();
  // Tried before ToDate, whose result has no room for an offset. What is not in this form but is
  // still a date gets offset 0 below.
  if (const auto iso = IsoDate::Parse(ToUtf8(value.Text()))) {
    return Make<TimestampOffset>(OleDate{iso->local}, iso->offset_minutes);
  }
  const Variant date = ToDate(value, FieldType::kDate);
  return date.IsEmpty() ? date : Make<TimestampOffset>(date.ToDate(), 0);
}

Variant Convert(Variant value, const Field& field) {
  switch (field.type) {
    case FieldType::kDate:
    case FieldType::kDateOnly:
    case FieldType::kTimeOnly:
      return ToDate(value, field.type);
    case FieldType::kTimestampOffset:
      return ToTimestamp(value);
    case FieldType::kGeometry:
      return ShapeOf(value.GetObject()) ? value : Variant();
    case FieldType::kBlob:
      return value.GetBytes() ? value : Variant();
    case FieldType::kOid:
      // Wider than the VT_I4 of ValueType, so that IDs beyond 32 bits fit.
      return ToType(std::move(value), VT_I8);
    case FieldType::kGuid: {
      const std::optional<Guid> guid = Guid::Parse(value.Text());
      // Parsing and writing again gives every GUID the same spelling, so stored texts can be
      // compared.
      return guid ? Variant(guid->ToString()) : Variant();
    }
    case FieldType::kString:
      // Timestamps and dates are written here, before the general conversion below, which would
      // not give them the ISO form.
      if (const auto timestamp = As<TimestampOffset>(value.GetObject())) return timestamp->ToString();
      if (value.Type() == VT_DATE) return DateText(value.ToDate());
      [[fallthrough]];
    default:
      return value.Type() == field.ValueType() ? std::move(value) : ToType(std::move(value), field.ValueType());
  }
}

// Besides empty and null, a NaN and an object Variant without an object hold no value.
bool CountsAsNull(const Variant& value) {
  switch (value.Type()) {
    case VT_R4:
    case VT_R8:
      return std::isnan(value.ToDouble());
    case VT_UNKNOWN:
      return !value.GetObject();
    default:
      return !value.HasValue();
  }
}

}  // namespace

bool GeometryDef::operator==(const GeometryDef& other) const {
  const SpatialReference* a = spatial_reference;
  const SpatialReference* b = other.spatial_reference;
  // The pointer comparison also covers two missing references; a missing one never equals a
  // present one.
  return type == other.type && has_z == other.has_z && has_m == other.has_m && (a == b || (a && b && a->Equals(*b)));
}

VarType Field::ValueType() const {
  switch (type) {
    case FieldType::kSmallInteger:
      return VT_I2;
    case FieldType::kInteger:
    case FieldType::kOid:
      return VT_I4;
    case FieldType::kBigInteger:
      return VT_I8;
    case FieldType::kSingle:
      return VT_R4;
    case FieldType::kDouble:
      return VT_R8;
    case FieldType::kString:
    case FieldType::kGuid:
      return VT_BSTR;
    case FieldType::kDate:
    case FieldType::kDateOnly:
    case FieldType::kTimeOnly:
      return VT_DATE;
    case FieldType::kBlob:
      return VT_BYTES;
    default:
      return VT_UNKNOWN;
  }
}

Variant Field::InitialValue() const {
  // IDs and shapes start as null even where the field is not nullable or has a default.
  if (type == FieldType::kOid || type == FieldType::kGeometry) return Variant::Null();
  if (!CountsAsNull(default_value)) return Coerce(default_value);
  if (nullable) return Variant::Null();
  switch (type) {
    case FieldType::kString:
      return L"";
    case FieldType::kGuid:
      return Guid().ToString();
    case FieldType::kBlob:
      return Bytes();
    default:
      // Coerce gives the zero the field's own type, such as VT_I2 for a small integer.
      return Coerce(0);
  }
}

Variant Field::Coerce(Variant value) const {
  // A null is replaced only in a field that is not nullable and has a default. Without a default
  // it stays null, even in a field that is not nullable, and nothing is thrown.
  if (CountsAsNull(value)) return nullable || CountsAsNull(default_value) ? Variant::Null() : InitialValue();
  // Converts a copy, because the message below needs the value as it was given.
  Variant converted = Convert(value, *this);
  if (converted.IsEmpty()) {
    throw HrException(store_error::kInvalidValue, Format(L"The value \"{}\" does not suit the field \"{}\".",
                                                         value.TryString().value_or(L"?"), name));
  }
  return converted;
}

bool Field::operator==(const Field& other) const {
  // Empty and null both mean no default, so they count as equal here. The alias is likewise
  // compared by its effect: an empty one equals one that repeats the name.
  const bool same_default =
      default_value == other.default_value || !(default_value.HasValue() || other.default_value.HasValue());
  return name == other.name && type == other.type && length == other.length && nullable == other.nullable &&
         same_default && AliasName() == other.AliasName() && required == other.required && editable == other.editable &&
         geometry == other.geometry && (domain == other.domain || HaveEqualStreams(domain, other.domain));
}

Field MakeIdField(std::wstring name) {
  return {.name = std::move(name),
          .type = FieldType::kOid,
          .length = 4,
          .nullable = false,
          .required = true,
          .editable = false};
}

Field MakeShapeField(GeometryDef geometry, std::wstring name) {
  return {.name = std::move(name), .type = FieldType::kGeometry, .required = true, .geometry = std::move(geometry)};
}

bool IsKnownFieldType(FieldType type) {
  // The numbers have gaps: 0 to 8, 10 and 13 to 16 are known, while 9, 11 and 12 are not.
  return (type >= FieldType::kSmallInteger && type <= FieldType::kBlob) || type == FieldType::kGuid ||
         (type >= FieldType::kBigInteger && type <= FieldType::kTimestampOffset);
}

OleDate TimestampOffset::Utc() const {
  // The offset is positive in the east, so it is subtracted: 08:30 at +120 minutes is 06:30 UTC.
  return OleDate::FromUnixMilliseconds(local_.ToUnixMilliseconds() - int64_t{offset_minutes_} * 60'000);
}

std::wstring TimestampOffset::ToString() const {
  // The sign is written separately, so hours and minutes come from the absolute value: -330 gives
  // "-05:30".
  const int minutes = std::abs(offset_minutes_);
  return FromUtf8(IsoDayText(local_) + "T" + IsoTimeText(local_)) +
         Format(L"{}{:02}:{:02}", offset_minutes_ < 0 ? L'-' : L'+', minutes / 60, minutes % 60);
}

}  // namespace kovu
