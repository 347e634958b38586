#pragma once

#include <string>
#include <vector>

#include "platform/com/variant.h"
#include "platform/geometry/geometry.h"
#include "platform/store/fields.h"

namespace kovu {

class Table;

/// The row classes of plain tables and of plain feature classes.
inline constexpr Guid CLSID_Row{"{7A566981-C114-11D2-8A28-006097AFF44E}"};
inline constexpr Guid CLSID_Feature{"{52353152-891A-11D0-BEC6-00805F7C4268}"};

/// A copy of one row of a table, or a buffer from which rows are inserted. Changes reach the table with Store.
///
/// Every value has its field's type, and null is VT_NULL. A field outside a search's field list reads as null. A field
/// index that does not exist, -1 included, throws.
///
/// A table makes its rows by their class ID. A row class of the module is
/// `class X : public Implements<Unknown, IX>, public Row`.
class Row : public virtual IUnknown {
 public:
  /// Null for a row made by MakeRow.
  Table* GetTable() const { return table_; }
  const Fields& GetFields() const { return *fields_; }
  int FindField(std::wstring_view name) const { return fields_->Find(name); }
  bool IsFeature() const { return fields_->ShapeIndex() >= 0; }
  bool IsBuffer() const { return is_buffer_; }

  /// The object ID; -1 for a buffer that has none.
  int64_t Id() const { return id_; }
  /// Throws store_error::kIdTooLarge for an ID beyond 32 bits.
  int32_t Id32() const;
  /// Gives a buffer the ID for InsertKeepingId.
  void SetId(int64_t id);

  const Variant& Value(int field) const { return values_[Checked(field)]; }
  const Variant& Value(std::wstring_view field) const { return Value(fields_->IndexOf(field)); }
  const std::vector<Variant>& Values() const { return values_; }
  bool IsNull(int field) const { return !Value(field).HasValue(); }

  /// These convert as a Variant does.
  int32_t Int(int field, int32_t if_null = 0) const { return IsNull(field) ? if_null : Value(field).ToInt32(); }
  int64_t Int64(int field, int64_t if_null = 0) const { return IsNull(field) ? if_null : Value(field).ToInt64(); }
  double Double(int field, double if_null = 0) const { return IsNull(field) ? if_null : Value(field).ToDouble(); }
  std::wstring Text(int field) const { return IsNull(field) ? std::wstring() : Value(field).ToString(); }

  /// The row's own shape object, or null. Changing it changes nothing in the table unless it is set again.
  Ref<Geometry> Shape() const;
  Ref<Geometry> ShapeCopy() const;

  /// Converts the value to the field's type (see Field::Coerce), or throws and keeps the old one. Setting the object ID
  /// field is SetId on a buffer and does nothing on a stored row.
  void Set(int field, Variant value);
  void Set(std::wstring_view field, Variant value);
  void SetNull(int field) { Set(field, Variant::Null()); }
  /// Sets the shape field. A row class overrides this to hear of it; Set on the shape field goes unheard. The table
  /// stores a copy, projected to its spatial reference and with the Z and M that it has.
  virtual void SetShape(const Geometry* shape);

  /// Gives every field but the ID its default value.
  void Reset();
  /// Takes the value of every field that `other` has by the same name, and its shape, but not its ID.
  void CopyValuesFrom(const Row& other);

  /// Writes the fields that were set since the row was read or last stored, and leaves the others alone.
  void Store();
  void Delete();

  /// For storage back ends and other sources of rows: puts a value of the right type in place, as read.
  void Load(int field, Variant value) { values_[static_cast<size_t>(field)] = std::move(value); }
  void LoadId(int64_t id);
  bool IsChanged(int field) const { return changed_[static_cast<size_t>(field)]; }

 protected:
  Row();
  ~Row() override;

  /// Catches up with fields that were added to the table or deleted from it.
  void FollowTable();

 private:
  friend class Table;
  friend class TableCursor;
  friend Ref<Row> MakeRow(const Fields& fields);

  size_t Checked(int field) const {
    if (static_cast<size_t>(field) >= values_.size()) fields_->ThrowBadIndex(field);
    return static_cast<size_t>(field);
  }
  void Attach(Table* table, const Fields& fields, bool is_buffer);
  void ForgetChanges();
  Table& StoringTable() const;

  Ref<Table> table_;
  Ref<const Fields> fields_;
  int64_t id_ = -1;
  bool is_buffer_ = true;
  /// Whether it may hold values that were not read.
  bool was_set_ = false;
  std::vector<Variant> values_;
  std::vector<uint8_t> changed_;
};

/// A buffer with default values that belongs to no table.
Ref<Row> MakeRow(const Fields& fields);

}  // namespace kovu
