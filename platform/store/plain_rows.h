#pragma once

#include <cstdint>
#include <optional>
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

/// A shape already in the bytes that its table stores, as RowLoader::Encode made them, and its box. No bytes stand for
/// a row without a shape.
struct EncodedShape {
  /// Need live only until the call that takes them returns.
  std::string_view bytes;
  /// None for an empty shape.
  std::optional<Envelope> bounds;
};

/// Rows on their way into a table, given as plain values for some of its fields, each row the same fields in the same
/// order. Every other field but the object ID takes its default value, and the shape is given apart: as a Geometry, or
/// in the bytes that the table stores.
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
  /// The shape as the field is to store it; null for a row without one and for one whose shape is encoded.
  const Geometry* Shape(size_t row) const { return shapes_[row].shape.get(); }
  /// The shape of a row that was given it encoded; its bytes stay valid until the rows are cleared.
  std::optional<EncodedShape> Encoded(size_t row) const;

  /// Takes one value for each given field, in their order, and converts it; throws store_error::kInvalidValue as
  /// Row::Set does, and for a null that the field refuses, and keeps nothing of the row then. `shape` is kept as it is.
  void Add(std::span<const PlainValue> values, Ref<Geometry> shape);
  /// The same with a shape that the table's back end encoded; its bytes are copied.
  void Add(std::span<const PlainValue> values, EncodedShape shape);
  void clear();

 private:
  struct TextSpan {
    uint32_t offset;
    uint32_t size;
  };
  using Cell = std::variant<std::monostate, int64_t, double, TextSpan>;
  /// A row's shape: the Geometry, or where it was given encoded, its bytes in `encoded_`.
  struct RowShape {
    Ref<Geometry> shape;
    std::optional<TextSpan> encoded;
    std::optional<Envelope> bounds;
  };

  void AddValues(std::span<const PlainValue> values);
  Cell Converted(size_t column, const PlainValue& value);
  Cell CellOf(const Variant& value);
  Cell Text(std::string_view text);
  static TextSpan Append(std::string& bytes, std::string_view more);

  Ref<const Fields> fields_;
  std::vector<int> given_;
  std::vector<int> column_of_field_;
  std::vector<Variant> defaults_;
  /// Row after row, ColumnCount() cells to a row.
  std::vector<Cell> cells_;
  std::string texts_;
  std::vector<RowShape> shapes_;
  std::string encoded_;
};

/// The value as Row::Set takes it.
Variant ToVariant(const PlainValue& value);

}  // namespace kovu
