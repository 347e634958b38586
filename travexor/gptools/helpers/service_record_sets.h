#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/framework/json.h"
#include "platform/store/field.h"
#include "platform/store/query_filter.h"
#include "travexor/gptools/helpers/service_results.h"

// The record sets that a solve sends to a routing service, made from the rows of its analysis classes.
namespace kovu {

class AnalysisMapLayer;
class Table;

/// How a table's rows become a record set in the shape that a service input has. All is optional.
struct RecordSetShape {
  QueryFilter filter;
  /// Local field name -> service field name.
  std::map<std::wstring, std::wstring, std::less<>> renames;
  /// The service's field names for the input, compared exactly; null takes every field.
  const std::unordered_set<std::wstring>* accepted = nullptr;
  /// Service field name -> the units of the local value and those the service wants.
  std::map<std::wstring, UnitConversion, std::less<>> conversions;
  /// Service field name -> local fields whose values are joined into it with blanks, up to the first empty one.
  std::map<std::wstring, std::vector<std::wstring>, std::less<>> packed;
  /// Fields that the record set has even when the table lacks them.
  std::vector<Field> extra_fields;
  /// The "OrderSpecialties" or "RouteSpecialties" of vehicle routing, joined into "SpecialtyNames".
  Table* specialties = nullptr;
  /// "SourceOID" is sent as -1, for a network that the service cannot know the source IDs of.
  bool reset_source_ids = false;
};

/// The table's rows in a new in-memory table. The rows keep their ObjectIDs, so that the service's results, which
/// refer to them, find their rows again.
Ref<Table> CopyTableToRecordSet(Table& table, const RecordSetShape& shape);

/// The record set of the class, for the service input of its name; null when the class has no rows. Throws
/// E_UNEXPECTED for a class that the layer lacks.
Ref<Table> FillServiceRecordSetFromClass(AnalysisMapLayer& layer, std::wstring_view class_name,
                                         const std::map<std::wstring, std::wstring, std::less<>>& renames,
                                         const std::unordered_set<std::wstring>* accepted);

/// The empty record set to fill for one input of the vehicle-routing or last-mile task: the schema of the task
/// parameter's default value, plus the local class's network location fields that it lacks, and for
/// "PolylineBarriers" the barrier fields that it lacks. `local` may be null. Throws E_UNEXPECTED for a parameter
/// without a record set.
Ref<Table> PrepareServiceRecordSet(const Json& task_parameter, Table* local, std::wstring_view class_name);

}  // namespace kovu
