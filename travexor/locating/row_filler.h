#pragma once

#include <set>
#include <string>
#include <vector>

#include "travexor/locating/load_settings.h"
#include "travexor/locating/row_numbering.h"

namespace kovu {

/// A field of whole numbers to which the input, or the default of the field mappings, gave numbers with a fraction,
/// which it holds rounded.
struct RoundedNumbers {
  std::wstring field;
  std::wstring input_field;  ///< Empty for the mappings' default.
  double first_value = 0;    ///< The first of them, as the input gave it.

  /// Says what the load did to them.
  std::wstring Warning() const;
};

/// Gives the rows of one load their field values and their shapes.
class RowFiller {
 public:
  /// Plans where each field's value comes from, and catches the numbering up with the rows that the class holds.
  RowFiller(const LoadSettings& settings, RowNumbering& numbering, const Fields& input);

  /// `location` may be null. With `snap_shape` the shape is its point on the network. A value of the input that its
  /// field refuses throws locating_error::kInvalidFieldValue, naming the row by its ObjectID, or by `row_number`,
  /// counted from 1, in an input without them.
  void WriteRowValues(const Row& input, int64_t row_number, Row& buffer, IRZLocation* location, bool snap_shape);
  /// Throws, as the first row would, for a default of the field mappings that stands in for every row, since the
  /// input has no field for it, and that its field cannot hold. `buffer` is a row of the class.
  void CheckMappedDefaults(Row& buffer);
  /// The text fields of which a value was cut to the field's length, in the order of the first cut.
  const std::vector<std::wstring>& CutTextFields() const { return cut_text_fields_; }
  /// The fields of whole numbers that rounded a number of the input, in the order of the first.
  const std::vector<RoundedNumbers>& RoundedFields() const { return rounded_fields_; }

 private:
  enum class Role { kPlain, kName, kStatus, kShape, kGroup, kSequence };

  struct FieldPlan {
    int field;
    Role role;
    int input_field;
    Variant default_value;
    /// The default is the field mappings' own rather than the field's.
    bool default_is_mapped;
  };

  Role RoleOf(const Field& field, bool is_mapped) const;
  Variant InputValue(const Row& input, int field) const;
  Variant GroupOf(const Row& input);
  Variant NameFor(IRZLocation* location);
  /// The value that the input gives the field, a number of a list where it is a list, and none where it is blank.
  Variant GivenValue(const FieldPlan& plan, const Row& input, int64_t row_number, const Field& field) const;
  void WriteValue(const FieldPlan& plan, const Row& input, int64_t row_number, Row& buffer, IRZLocation* location);
  Ref<Geometry> PointOnNetwork(IRZLocation* location, double offset) const;
  void WriteRowShape(const Row& input, Row& buffer, IRZLocation* location, bool snap_shape) const;

  const LoadSettings& settings_;
  RowNumbering& numbering_;
  MappedFieldSource group_source_;
  std::vector<FieldPlan> plans_;
  /// The input fields that the settings say hold quantities or capacities as one list, whatever their names.
  std::set<int> quantity_lists_;
  std::vector<std::wstring> cut_text_fields_;
  std::vector<RoundedNumbers> rounded_fields_;
};

/// Whether the row is of a shapefile or a dBASE table, which hold an empty text as one blank.
bool IsFromFolder(const Row& row);

}  // namespace kovu
