#pragma once

// Copies the rows of any table into an analysis class, converting their values but not locating them.

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/framework/units.h"
#include "platform/store/table.h"

namespace kovu {

struct IRZClassFieldMap;

using ObjectIdMap = std::unordered_map<int32_t, int32_t>;

struct UnitConversion {
  Units from = Units::kUnknown;
  Units to = Units::kUnknown;
};

/// The key of the unit conversion that applies to the measures of the shape.
inline constexpr std::wstring_view kMeasuresKey = L"M_Values";

/// Empty, null, a number or a text.
using FieldValue = std::variant<std::monostate, std::nullptr_t, int32_t, std::wstring>;
Variant VariantFromFieldValue(const FieldValue& value);

/// Fills a target field by looking the integer of a source field up; what is not found becomes null. Naming "ObjectID"
/// as both fields makes the rows keep their object IDs.
struct FieldValueRemap {
  std::wstring source_field;
  std::wstring target_field;
  std::unordered_map<int32_t, FieldValue> lookup;
};

/// Replaces the IDs that a source field holds; one that is not in the map becomes null.
struct IdRemap {
  const ObjectIdMap* ids = nullptr;
  std::wstring field;
};

/// All of it is optional.
struct RowLoadOptions {
  /// Receive the object IDs of the rows that were copied.
  ObjectIdMap* source_to_new_ids = nullptr;
  ObjectIdMap* new_to_source_ids = nullptr;
  /// With a first remap, FacilityOID, IncidentOID and StopOID also fill FacilityID, IncidentID and StopID.
  IdRemap first_remap;
  IdRemap second_remap;
  /// Without one, fields match by name. Mapping the target's object ID field makes the rows keep their IDs.
  IRZClassFieldMap* field_map = nullptr;
  /// By the exact name of the target field.
  std::map<std::wstring, UnitConversion, std::less<>> unit_conversions;
  /// Which rows of a source table to read. The IDs, if given, take the place of the filter.
  std::optional<std::vector<int64_t>> object_ids;
  QueryFilter filter;
  std::vector<FieldValueRemap> remapped_fields;
  bool generate_names = false;
  /// Receives the name and the specialty of each row that has both; the field map then loses "SpecialtyName".
  std::vector<std::pair<std::wstring, std::wstring>>* specialty_pairs = nullptr;
  /// Receives the text of a data error.
  std::wstring* error_message = nullptr;
  bool resolve_weekday_dates = false;
};

/// A value of the source that cannot be loaded.
inline constexpr HRESULT kRowDataError = MakeHResult(0x8004513C);

/// `source` is a Table or a Cursor. The rows that were inserted before a failure stay.
HRESULT FillClassRowsFromFeatureSet(Table* target, IUnknown* source, const RowLoadOptions& options = {});

/// What the generated names of a class's rows begin with: "Location ", "Locations " or "Item".
std::wstring GetDefaultRowNamePrefix(const Fields& fields);

}  // namespace kovu
