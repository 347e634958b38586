#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/store/fields.h"

/// The form of a row in memory: one string of bytes with a cell for each field. A cell is a byte that is 0 for null, or
/// one more than the size of what follows, or 255 before a size of 32 bits. Reading throws on damaged bytes.
namespace kovu::memory {

/// Takes the first cell, with its size, off the front of `cells`.
std::string_view TakeCell(std::string_view& cells);

/// `value` has the field's type, and a shape fits the field.
void AppendCell(std::string& cells, const Field& field, const Variant& value);
Variant ReadCell(std::string_view cell, const Field& field);

/// A new row of an in-memory class set cell by cell, for a writer of many rows that spares the Row, its Variants and
/// its packing at each insert. It starts with the fields' initial values and keeps its cells from row to row, as a
/// buffer does, and each value is packed as soon as it is set, as Row::Set would convert it and AppendCell pack it; so
/// the table stores the same bytes. The shape is kept as it is and fitted to its field when the row is stored.
class RowCells {
 public:
  explicit RowCells(const Fields& fields);

  const Fields& GetFields() const { return *fields_; }
  /// Throws store_error::kInvalidValue as Row::Set does, and for a null that the field refuses, which a table would
  /// refuse at the insert; the cell is then kept. The object ID and the shape are not set here.
  void Set(int field, int32_t value);
  void Set(int field, double value);
  void Set(int field, const Variant& value);
  /// Null for none.
  void SetShape(const Geometry* shape);

  /// The cells of the fields before the shape field, and those after it; all of them where there is none. The shape's
  /// cell is made from Shape() as the row is stored.
  std::string_view CellsBeforeShape() const;
  std::string_view CellsAfterShape() const;
  const Ref<Geometry>& Shape() const { return shape_; }

 private:
  /// Throws for the object ID, the shape and a field that is not there.
  const Field& Settable(int field) const;
  template <class T>
  void PutNumber(int field, T value);
  void Replace(int field, std::string_view cell);

  Ref<const Fields> fields_;
  /// In the order of the fields, the shape's left out, as the table packs them, so that storing a row copies them at
  /// once; a number of the same size is set in place.
  std::string cells_;
  /// Where each field's cell starts, and the end of the last.
  std::vector<size_t> starts_;
  Ref<Geometry> shape_;
};

}  // namespace kovu::memory
