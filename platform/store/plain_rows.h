#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/store/fields.h"

namespace kovu {

/// A value as a writer of many rows hands it over, without a Variant: null, a whole number, a real number, or a UTF-8
/// text that needs to live only until the call that takes it returns.
using PlainValue = std::variant<std::monostate, int64_t, double, std::string_view>;

/// Rows on their way into a table, given as plain values for some of its fields, each row the same fields in the same
/// order. Every other field but the object ID takes its default value, and the shape is given apart.
///
/// A value is kept in its field's type, as Row::Set would convert it: a whole number for an integer field, a real
/// number for a double, UTF-8 for a text; null where Row::Set gives null, and never where the field takes none. So a
/// back end binds the values as they are and stores what a Row would have stored.
class PlainRows {
 public:
  /// Only integer, real and text fields may be given, once each. Throws E_INVALIDARG otherwise.
  PlainRows(const Fields& fields, std::vector<int> given);

  const Fields& GetFields() const { return *fields_; }
  /// The column of a given field's values; -1 for a field that takes its default value, the ID and the shape included.
  int ColumnOf(int field) const { return column_of_field_[static_cast<size_t>(field)]; }
  size_t ColumnCount() const { return given_.size(); }
  /// The value of a field that is not given, in its type.
  const Variant& DefaultValue(int field) const { return defaults_[static_cast<size_t>(field)]; }

  size_t size() const { return shapes_.size(); }
  bool empty() const { return shapes_.empty(); }
  /// A text stays valid until the rows are cleared.
  PlainValue Value(size_t row, size_t column) const;
  /// The shape as the field is to store it, or null.
  const Geometry* Shape(size_t row) const { return shapes_[row].get(); }

  /// Takes one value for each given field, in their order, and converts it; throws store_error::kInvalidValue as
  /// Row::Set does, and for a null that the field refuses, and keeps nothing of the row then. `shape` is kept as it is.
  void Add(std::span<const PlainValue> values, Ref<Geometry> shape);
  void clear();

 private:
  struct TextSpan {
    uint32_t offset;
    uint32_t size;
  };
  using Cell = std::variant<std::monostate, int64_t, double, TextSpan>;

  Cell Converted(size_t column, const PlainValue& value);
  Cell CellOf(const Variant& value);
  Cell Text(std::string_view text);

  Ref<const Fields> fields_;
  std::vector<int> given_;
  std::vector<int> column_of_field_;
  std::vector<Variant> defaults_;
  /// Row after row, ColumnCount() cells to a row.
  std::vector<Cell> cells_;
  std::string texts_;
  std::vector<Ref<Geometry>> shapes_;
};

/// The value as Row::Set takes it.
Variant ToVariant(const PlainValue& value);

}  // namespace kovu
