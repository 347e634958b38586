#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "platform/com/variant.h"
#include "platform/framework/text.h"

// Moving rows field by field between the analysis classes of a layer and the record sets of a vehicle-routing or
// last-mile service job, in both directions.
namespace kovu {

class Cursor;
class Row;
class Table;

/// The local date that weekday-only dates are resolved against: a date in the first week of 1990 names a weekday.
struct LocalDate {
  int32_t weekday = 0;     ///< 0 Sunday to 6 Saturday.
  int32_t day_number = 0;  ///< Whole days since 1899-12-30.

  static LocalDate Today();
};

/// Whether the date lies on 1990-01-01 to 1990-01-07, which stand for the weekdays.
bool IsWeekdayOnlyDate(double date);
/// The first date on or after `today` with the weekday of `date`, at its time of day.
double ResolveWeekdayOnlyDate(const LocalDate& today, double date);

/// `field=17`, or `field='text'` with every quote of the text doubled.
using KeyValue = std::variant<int32_t, std::wstring>;
std::wstring BuildKeyWhereClause(std::wstring_view field, const KeyValue& key);

/// The one row being written: a new buffer, or a stored row found for update.
struct TargetRowHolder {
  Ref<Row> row;
  /// A new row takes its fields' defaults where a source value is missing; a stored row keeps its value.
  bool is_new = false;
  explicit operator bool() const { return row != nullptr; }
};

/// A table or a record set, its fields by name, and the key map that later copies translate IDs through.
class RecordSetAccessor {
 public:
  /// A null table gives an accessor without fields, on which every row operation throws E_UNEXPECTED.
  explicit RecordSetAccessor(Ref<Table> table);

  Table* GetTable() const { return table_.get(); }
  /// -1 for a name that no field has.
  int FindFieldIndex(std::wstring_view name) const;
  bool IsDateField(int index) const { return date_fields_.contains(index); }
  int GeometryFieldIndex() const { return geometry_field_; }
  /// The fields by name; a name that two fields share in other cases names the first.
  const std::unordered_map<std::wstring, int, NoCaseHash, NoCaseKeyEqual>& FieldIndexes() const { return fields_; }

  Ref<Cursor> OpenReadCursor() const;
  /// A new buffer; empty without a table.
  TargetRowHolder CreateInsertRow() const;
  /// The first row whose key field holds `key`; empty when none does.
  TargetRowHolder FindRowForUpdate(std::wstring_view key_field, const KeyValue& key) const;
  /// Stores the row; with a `key`, the key map learns that it is now this row's ObjectID.
  void UpdateHeldRow(TargetRowHolder& holder, std::optional<int32_t> key);
  /// Inserts the buffer; with a `key`, the key map learns that it is now the new row's ObjectID.
  void InsertHeldRow(TargetRowHolder& holder, std::optional<int32_t> key);
  void DeleteAllRows();
  /// The key map: 1 for the first row in ObjectID order, 2 for the second, and so on, to their ObjectIDs.
  void BuildRowNumberIndex();

  /// Source ObjectID (or row number) -> ObjectID of this table's row.
  std::unordered_map<int32_t, int32_t> key_map;

 private:
  void RequireTable() const;

  Ref<Table> table_;
  int geometry_field_ = -1;
  std::unordered_set<int> date_fields_;
  std::unordered_map<std::wstring, int, NoCaseHash, NoCaseKeyEqual> fields_;
};

/// For one pair of accessors, the list of what goes from a source row into a target row. Adders that name a field
/// one side lacks add nothing. Field operations run in the order added, then the composite fields.
class RecordSetFieldCopier {
 public:
  /// Adds the geometry first when both sides have one. Without `today`, weekday-only dates stay as they are.
  RecordSetFieldCopier(RecordSetAccessor& target, const RecordSetAccessor& source, std::optional<LocalDate> today);

  /// Each same-named field; a date field also has its weekday-only dates resolved.
  void AddSameNameCopies(std::initializer_list<std::wstring_view> names);
  /// (target, source) pairs, otherwise as above.
  void AddCrossNameCopies(std::initializer_list<std::pair<std::wstring_view, std::wstring_view>> names);
  void AddCrossNameCopy(std::wstring_view target, std::wstring_view source);
  /// Multiplies what was copied into the target field; a factor of 1 adds nothing.
  void AddScaling(std::wstring_view target, double factor);
  /// Every editable target field that nothing writes yet, from the source field of its name.
  void AddRemainingSameNameCopies();
  /// A blank-separated list of numbers spread over the targets; only when every field exists.
  void AddUnpackedList(std::vector<std::wstring> targets, std::wstring_view source);
  /// The sources' values joined with blanks, up to the last one that has a value; only when every field exists.
  void AddPackedList(std::wstring_view target, std::vector<std::wstring> sources);
  /// "ViolatedConstraint_1" to "_4" from the mask "ViolatedConstraints".
  void AddViolatedConstraintFields();
  /// "SpecialtyNames" from the "SpecialtyName" rows of `related` whose `related_key` is the source's "Name".
  void AddSpecialtyList(const RecordSetAccessor& related, std::wstring_view related_key);
  /// The same-named field, translated through the key map of `owner` where it holds the value.
  void AddKeyRemapping(std::wstring_view field, const RecordSetAccessor& owner);
  /// Null into each target that exists.
  void AddNullFill(std::initializer_list<std::wstring_view> targets);

  /// Writes one source row into the target row.
  void Apply(const Row& source, TargetRowHolder& target) const;

 private:
  struct Copy {
    int target, source;
  };
  struct Scaling {
    int target;
    double factor;
  };
  struct DateResolution {
    int target;
  };
  struct Geometry {
    int target, source;
  };
  struct UnpackedList {
    std::vector<int> targets;
    int source;
  };
  struct PackedList {
    int target;
    std::vector<int> sources;
  };
  struct ConstraintCodes {
    std::vector<int> targets;
    int source;
  };
  struct SpecialtyList {
    int target, source_key;
    const RecordSetAccessor* related;
    std::wstring related_key;
    int related_value;
  };
  struct KeyRemapping {
    int target, source;
    const RecordSetAccessor* owner;
  };
  struct NullFill {
    std::vector<int> targets;
  };
  using FieldOperation = std::variant<Copy, Scaling, DateResolution, Geometry>;
  using CompositeField = std::variant<UnpackedList, PackedList, ConstraintCodes, SpecialtyList, KeyRemapping, NullFill>;

  void AddCopy(int target, int source);
  std::optional<std::vector<int>> TargetIndexes(const std::vector<std::wstring>& names) const;
  std::unordered_set<int> WrittenTargets() const;

  RecordSetAccessor& target_;
  const RecordSetAccessor& source_;
  std::optional<LocalDate> today_;
  std::vector<FieldOperation> field_operations_;
  std::vector<CompositeField> composite_fields_;
};

}  // namespace kovu
