/*
 * Gathers rows as typed cells in one flat list, with texts and encoded shapes appended to two
 * shared buffers. Add passes the values through AddValues and Converted, and appends to shapes_
 * last, which is what makes the row count. A row that is refused is rolled back, so cells, texts
 * and shapes stay in step. Value and Encoded find a row again by its position.
 */
#include "platform/store/plain_rows.h"

#include <cmath>
#include <limits>

#include "platform/com/utf8.h"
#include "platform/framework/text.h"
#include "platform/store/errors.h"

namespace kovu {
namespace {

template <class Integer>
bool Fits(int64_t value) {
  return value >= std::numeric_limits<Integer>::min() && value <= std::numeric_limits<Integer>::max();
}

// A whole number for a real field is not taken here, so that it is converted and kept as a double.
// Nor is 40000 for a small integer, which ends at 32767: the field's conversion decides on it.
bool TakesAsItIs(const Field& field, int64_t value) {
  switch (field.type) {
    case FieldType::kSmallInteger:
      return Fits<int16_t>(value);
    case FieldType::kInteger:
      return Fits<int32_t>(value);
    case FieldType::kBigInteger:
      return true;
    default:
      return false;
  }
}

bool CanBeGiven(FieldType type) {
  switch (type) {
    case FieldType::kSmallInteger:
    case FieldType::kInteger:
    case FieldType::kBigInteger:
    case FieldType::kSingle:
    case FieldType::kDouble:
    case FieldType::kString:
      return true;
    default:
      return false;
  }
}

}  // namespace

Variant ToVariant(const PlainValue& value) {
  if (const auto* integer = std::get_if<int64_t>(&value)) return *integer;
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* text = std::get_if<std::string_view>(&value)) return FromUtf8(*text);
  return Variant::Null();
}

PlainRows::PlainRows(const Fields& fields, std::vector<int> given)
    : fields_(&fields), given_(std::move(given)), column_of_field_(fields.size(), -1) {
  for (size_t column = 0; column < given_.size(); ++column) {
    const Field& field = fields[given_[column]];
    // Still -1 unless an earlier column gave the same field. Given fields {2, 4} put 0 at field 2
    // and 1 at field 4, while {2, 2} throws at the second.
    int& place = column_of_field_[static_cast<size_t>(given_[column])];
    if (!CanBeGiven(field.type) || place >= 0) {
      throw HrException(E_INVALIDARG, Format(L"The field \"{}\" cannot be given as a plain value here.", field.name));
    }
    place = static_cast<int>(column);
  }
  defaults_.reserve(fields.size());
  for (const Field& field : fields) defaults_.push_back(field.InitialValue());
}

PlainValue PlainRows::Value(size_t row, size_t column) const {
  // With three given fields, row 2 and column 1 lead to cell 7.
  const Cell& cell = cells_[row * given_.size() + column];
  if (const auto* integer = std::get_if<int64_t>(&cell)) return *integer;
  if (const auto* real = std::get_if<double>(&cell)) return *real;
  if (const auto* text = std::get_if<TextSpan>(&cell)) return std::string_view(texts_).substr(text->offset, text->size);
  return {};
}

std::optional<EncodedShape> PlainRows::Encoded(size_t row) const {
  const RowShape& shape = shapes_[row];
  if (!shape.encoded) return std::nullopt;
  return EncodedShape{std::string_view(encoded_).substr(shape.encoded->offset, shape.encoded->size), shape.bounds};
}

void PlainRows::Add(std::span<const PlainValue> values, Ref<Geometry> shape) {
  // The values come first because they may be refused, and size() must not count such a row.
  AddValues(values);
  shapes_.push_back({.shape = std::move(shape)});
}

void PlainRows::Add(std::span<const PlainValue> values, EncodedShape shape) {
  // Empty bytes mean a row without a shape, and any bounds given with them are dropped.
  if (shape.bytes.empty()) return Add(values, Ref<Geometry>());
  const size_t encoded = encoded_.size();
  // Appended before the values, so that a full buffer throws while no cell has been added yet. If
  // the values are refused, the bytes are taken off again.
  const TextSpan bytes = Append(encoded_, shape.bytes);
  try {
    AddValues(values);
  } catch (...) {
    encoded_.resize(encoded);
    throw;
  }
  shapes_.push_back({.encoded = bytes, .bounds = shape.bounds});
}

void PlainRows::AddValues(std::span<const PlainValue> values) {
  if (values.size() != given_.size()) {
    throw HrException(E_INVALIDARG, Format(L"A row was given {} values for {} fields.", values.size(), given_.size()));
  }
  // A row refused at its third value has already left two cells. They must go, or every later row
  // would be read two cells out of place.
  const size_t cells = cells_.size();
  const size_t texts = texts_.size();
  try {
    for (size_t column = 0; column < values.size(); ++column) cells_.push_back(Converted(column, values[column]));
  } catch (...) {
    cells_.resize(cells);
    texts_.resize(texts);
    throw;
  }
}

// The fields, columns and defaults stay, so the next group of rows can be added straight away.
void PlainRows::clear() {
  cells_.clear();
  texts_.clear();
  shapes_.clear();
  encoded_.clear();
}

// The usual cases are taken as they are; anything else goes through the field's own conversion.
PlainRows::Cell PlainRows::Converted(size_t column, const PlainValue& value) {
  const Field& field = (*fields_)[given_[column]];
  if (std::holds_alternative<std::monostate>(value) && field.nullable) return {};
  if (const auto* integer = std::get_if<int64_t>(&value); integer && TakesAsItIs(field, *integer)) return *integer;
  // NaN is left to the field's conversion.
  if (const auto* real = std::get_if<double>(&value); real && field.type == FieldType::kDouble && !std::isnan(*real)) {
    return *real;
  }
  if (const auto* text = std::get_if<std::string_view>(&value); text && field.type == FieldType::kString) {
    return Text(*text);
  }
  const Variant converted = field.Coerce(ToVariant(value));
  // Tested after the conversion, which may itself turn a value into null.
  if (!converted.HasValue() && !field.nullable) {
    throw HrException(store_error::kInvalidValue, Format(L"The field \"{}\" cannot be null.", field.name));
  }
  return CellOf(converted);
}

PlainRows::Cell PlainRows::CellOf(const Variant& value) {
  if (!value.HasValue()) return {};
  // Whole numbers are tested for first, so that they never pass through a double, which is exact
  // only up to 2^53.
  if (value.IsInteger()) return value.ToInt64();
  if (value.IsNumber()) return value.ToDouble();
  return Text(ToUtf8(value.Text()));
}

// A cell keeps an offset and a size rather than a view, since the buffer may move as it grows.
PlainRows::Cell PlainRows::Text(std::string_view text) { return Append(texts_, text); }

PlainRows::TextSpan PlainRows::Append(std::string& bytes, std::string_view more) {
  // Tested before anything is appended, so a throw leaves the buffer as it was, and both numbers
  // of the span fit in 32 bits.
  if (bytes.size() + more.size() > std::numeric_limits<uint32_t>::max()) {
    throw HrException(E_OUTOFMEMORY, L"The texts or shapes of one group of rows take more than 4 GB.");
  }
  const TextSpan span{static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(more.size())};
  bytes.append(more);
  return span;
}

}  // namespace kovu
