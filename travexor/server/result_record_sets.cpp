/*
 * Copies the tables of a solve into in-memory record sets and reads shapes, field values and
 * counts out of them. For the copies, ReadResultFieldRequest collects the solver settings that
 * decide which fields have a meaning, BuildOmittedFieldNames turns them into a set of field names,
 * and BuildResultRecordSet leaves those fields out. Shapes go through one conversion, whether they
 * end up in a record set or in a plain list. The source tables are only read.
 */
#include "travexor/server/result_record_sets.h"

#include <algorithm>
#include <optional>

#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "platform/store/cursor.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/memory/record_set.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/route.h"
#include "travexor/server/messages.h"

namespace kovu {
namespace {

// Each is followed directly by the name of a cost attribute.
constexpr std::wstring_view kAccumulationPrefixes[] = {L"Cumul_",         L"Total_",     L"Cutoff_",
                                                       L"TotalWeighted_", L"FromCumul_", L"ToCumul_"};
// Kept apart from the accumulation prefixes because these fields depend on the use of time windows
// as well as on the attribute.
constexpr std::wstring_view kTimeWindowPrefixes[] = {L"Wait_",      L"CumulWait_",      L"TotalWait_",
                                                     L"Violation_", L"CumulViolation_", L"TotalViolation_"};
// Whole field names, with no attribute appended.
constexpr std::wstring_view kTimeFields[] = {L"StartTime",  L"StartTimeUTC",  L"EndTime",    L"EndTimeUTC",
                                             L"ArriveTime", L"ArriveTimeUTC", L"DepartTime", L"DepartTimeUTC"};

// Adds one name per prefix: "Wait_" with an attribute "Minutes" gives "Wait_Minutes".
void AddWithPrefixes(OmittedFieldNames& omitted, std::span<const std::wstring_view> prefixes, std::wstring_view name) {
  for (std::wstring_view prefix : prefixes) omitted.insert(std::wstring(prefix) + std::wstring(name));
}

/// A shape as the record set stores it.
Ref<Geometry> Converted(const Geometry& shape, const Ref<SpatialReference>& output, Measures measures) {
  // Projection and the dropping of M change a geometry in place, so they work on a clone and leave
  // the source row's shape alone. A null output keeps the spatial reference.
  Ref<Geometry> copy = CloneOf(&shape);
  if (output) copy->Project(output);
  if (measures == Measures::kDrop) copy->SetHasM(false);
  return copy;
}

}  // namespace

// Each interface is asked for on its own. One that the object does not answer leaves its fields at
// their defaults, so objects of different solver kinds can be passed.
ResultFieldRequest ReadResultFieldRequest(IUnknown* request) {
  ResultFieldRequest fields;
  if (const auto definition = As<IRZSolverDefinition>(request)) {
    fields.impedance = Get(definition, &IRZSolverDefinition::get_ImpedanceAttributeName);
    if (const Ref<StringArray> names = Get(definition, &IRZSolverDefinition::get_AccumulateAttributeNames)) {
      fields.accumulated = names->Items();
    }
  }
  if (const auto route = As<IRZRouteSolver>(request)) {
    fields.use_time_windows = Get(route, &IRZRouteSolver::get_UseTimeWindows);
  }
  if (const auto times = As<IRZTimeAwareSolverSettings>(request)) {
    fields.time_of_day_usage = Get(times, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage);
    fields.time_of_day = Get(times, &IRZTimeAwareSolverSettings::get_TimeOfDay);
  }
  return fields;
}

OmittedFieldNames BuildOmittedFieldNames(const NetworkDataset& network, const ResultFieldRequest& request) {
  const std::vector<NetworkAttribute>& attributes = network.schema().attributes;
  OmittedFieldNames omitted;
  // An upper bound: each attribute can add six accumulation and six time-window names. Five
  // attributes give 8 + 60 = 68. Keep the 12 in step with the prefix lists.
  omitted.reserve(std::size(kTimeFields) + 12 * attributes.size());
  // A time of day of 0.0 counts as none set, even if the usage says otherwise. Time windows keep
  // the time fields in either case.
  const bool timeless = request.time_of_day_usage == TimeOfDayUsage::kNotUsed || request.time_of_day == 0.0;
  if (timeless && !request.use_time_windows) {
    for (std::wstring_view field : kTimeFields) omitted.emplace(field);
  }
  // The solve reads an attribute's name in any case and names its fields as the network spells the attribute.
  const auto kept = [&](const std::wstring& attribute) {
    return EqualsNoCase(attribute, request.impedance) ||
           std::ranges::any_of(request.accumulated,
                               [&](const std::wstring& name) { return EqualsNoCase(attribute, name); });
  };
  for (const NetworkAttribute& attribute : attributes) {
    if (attribute.usage != AttributeUsage::kCost) continue;
    // Without time windows, even the impedance loses its window fields, so this comes before the
    // test for kept attributes. The same prefixes further down need the opposite condition, so
    // they are added once. Take cost attributes Minutes (the impedance) and Miles (not
    // accumulated): with windows, Miles adds 12 names and Minutes none; without, Miles still adds
    // 12 and Minutes 6.
    if (!request.use_time_windows) AddWithPrefixes(omitted, kTimeWindowPrefixes, attribute.name);
    if (kept(attribute.name)) continue;
    AddWithPrefixes(omitted, kAccumulationPrefixes, attribute.name);
    if (request.use_time_windows) AddWithPrefixes(omitted, kTimeWindowPrefixes, attribute.name);
  }
  return omitted;
}

Ref<Table> BuildResultRecordSet(Table& source, const Ref<SpatialReference>& output, Measures measures,
                                const OmittedFieldNames& omitted) {
  const Fields& fields = *source.GetFields();
  // Rows are inserted under their own IDs, so a source without an ID field, or whose ID field is
  // omitted, gives null. The index is tested first because it also serves as a subscript.
  if (fields.IdIndex() < 0 || omitted.contains(fields[fields.IdIndex()].name)) return nullptr;
  TableDefinition definition{.name = source.Name(), .alias = source.AliasName()};
  std::vector<int> kept;
  for (int i = 0; i < fields.Count(); ++i) {
    if (omitted.contains(fields[i].name)) continue;
    Field copy = fields[i];
    copy.required = false;
    // The field's definition must change in the same way as Converted changes the shapes, or the
    // two would disagree on spatial reference and measures.
    if (i == fields.ShapeIndex()) {
      if (output) copy.geometry.spatial_reference = output;
      if (measures == Measures::kDrop) copy.geometry.has_m = false;
    }
    definition.fields.push_back(std::move(copy));
    // Maps a field's place in the record set to its index in the source. If field 2 of four is
    // omitted, kept is {0, 1, 3}, and place 2 reads source field 3.
    kept.push_back(i);
  }
  auto record_set = Make<RecordSet>(definition);
  InsertCursor insert(*record_set);
  // One buffer serves all rows. Each round sets the ID and every other kept field, so nothing is
  // left over from the row before.
  Row& buffer = insert.buffer();
  const Ref<Cursor> cursor = source.Search();
  for (Ref<Row> row = cursor->Next(); row; row = cursor->Next()) {
    buffer.SetId(row->Id());
    for (size_t place = 0; place < kept.size(); ++place) {
      const int from = kept[place];
      // The ID was already set through SetId.
      if (from == fields.IdIndex()) continue;
      if (from == fields.ShapeIndex()) {
        const Ref<Geometry> shape = row->Shape();
        // A null shape is set explicitly, or the previous row's shape would stay in the buffer.
        // The converted geometry lives until the end of this statement.
        buffer.SetShape(shape ? Converted(*shape, output, measures).get() : nullptr);
      } else {
        buffer.Set(static_cast<int>(place), row->Value(from));
      }
    }
    insert.InsertKeepingId(buffer);
  }
  insert.Flush();
  return record_set;
}

std::vector<Ref<Geometry>> ReadShapes(Table& source, GeometryType type, const Ref<SpatialReference>& output,
                                      Measures measures) {
  std::vector<Ref<Geometry>> shapes;
  if (!source.IsFeatureClass()) return shapes;
  const Ref<Cursor> cursor = source.Search();
  for (Ref<Row> row = cursor->Next(); row; row = cursor->Next()) {
    const Ref<Geometry> shape = row->Shape();
    // Null shapes and other geometry types are skipped, so the list can be shorter than the table
    // and a position in it does not identify a row.
    if (shape && shape->Type() == type) shapes.push_back(Converted(*shape, output, measures));
  }
  return shapes;
}

std::vector<Ref<Geometry>> ReadPolylines(Table& source, const Ref<SpatialReference>& output, Measures measures) {
  return ReadShapes(source, GeometryType::kPolyline, output, measures);
}

Ref<DoubleArray> ReadFieldValues(Table& table, std::wstring_view field) {
  const int index = table.FindField(field);
  // A missing field is an error here, while ForEachCountAbove takes it as nothing to report.
  if (index < 0)
    throw HrException(E_INVALIDARG, L"\"" + table.Name() + L"\" has no field \"" + std::wstring(field) + L"\".");
  std::vector<double> values;
  const Ref<Cursor> cursor = table.Search();
  // Adds one value per row, in cursor order.
  for (Ref<Row> row = cursor->Next(); row; row = cursor->Next()) values.push_back(row->Double(index));
  return Make<DoubleArray>(std::move(values));
}

Ref<Table> GetContextClassTable(IRZContext& context, std::wstring_view class_name) {
  Ref<Table> table = FindMember<Table>(Get(&context, &IRZContext::get_Classes), class_name);
  // Throwing here spares callers a null test.
  if (!table) throw HrException(kMissingAnalysisClass, Message::ContextLacksClass(class_name));
  return table;
}

void ForEachCountAbove(IRZContext& context, std::wstring_view class_name, std::wstring_view field, int64_t limit,
                       const std::function<void(int32_t)>& exceeded) {
  const Ref<Table> table = GetContextClassTable(context, class_name);
  const int index = table->GetFields()->Find(field);
  if (index < 0) return;
  const Ref<Cursor> rows = table->Search();
  for (Ref<Row> row = rows->Next(); row; row = rows->Next()) {
    // The limit itself is allowed: with a limit of 10, a count of 10 passes and 11 is reported.
    // Values that give no int32_t are skipped. The callback runs for each row above the limit, and
    // the loop goes on unless it throws.
    if (const std::optional<int32_t> count = row->Value(index).TryInt32(); count && *count > limit) exceeded(*count);
  }
}

}  // namespace kovu
