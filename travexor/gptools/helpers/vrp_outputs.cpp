/*
 * Builds the field lists of the output tables from the solver's class definitions, and copies the
 * rows of the solved classes into such tables. The schema functions take copies of definition
 * fields and add new ones, and the writers later find those columns by name. A writer resolves its
 * column indexes first, then fills the buffer of one insert cursor for each source row, inserts
 * it, and flushes after the last. The same test of an order, IsServed, picks rows for the stops
 * and, turned round, for the unassigned stops, so after a successful solve an order belongs to one
 * of the two.
 */
#include "travexor/gptools/helpers/vrp_outputs.h"

#include <algorithm>
#include <array>

#include "platform/com/calls.h"
#include "platform/framework/number_text.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/table.h"
#include "travexor/interfaces/enums/locations.h"
#include "travexor/layer/messages.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

// Status codes of the analysis classes that still count as served.
constexpr int32_t kStatusOk = 0;
constexpr int32_t kStatusTimeWindowViolation = 6;
constexpr int32_t kStatusNotLocatedOnClosest = 7;
// Zero is a real rule here, so a rule has to be tested for null before it is compared with this
// value.
constexpr int32_t kAssignmentRuleExclude = 0;

// Turns a missing field collection into an exception, so that the schema functions can dereference
// the result without a test.
Ref<Fields> FieldsOf(IRZClassDefinition& definition) {
  const Ref<Fields> fields = Get(definition, &IRZClassDefinition::get_Fields);
  if (!fields) throw HrException(E_UNEXPECTED);
  return fields;
}

/// A copy of the definition's field; E_UNEXPECTED when it has none of the name.
Field CopyOf(const Fields& fields, std::wstring_view name) {
  const int index = fields.Find(name);
  if (index < 0) throw HrException(E_UNEXPECTED);
  Field copy = fields[index];
  // The field was copied by value, so the definition itself keeps its flag.
  copy.required = false;
  return copy;
}

// Unlike CopyOf, this leaves the required flag as the definition has it. The schema functions put
// the result first in their lists, and CreateRouteLinesFields relies on that when it inserts the
// shape.
Field IdCopy(const Fields& fields) {
  const int index = fields.Find(L"ObjectID");
  if (index < 0) throw HrException(E_UNEXPECTED);
  return fields[index];
}

// The usage is a set of flags, so a field with other bits beside kOutput still passes. A field
// whose usage cannot be read counts as no output field and raises no error.
bool IsOutputField(IRZClassDefinition& definition, const Field& field) {
  int32_t usage = 0;
  return Succeeded(definition.get_FieldType(field.name, &usage)) && (usage & FieldUsage::kOutput) != 0;
}

Field NewField(std::wstring_view name, FieldType type, int32_t length = 0) {
  return Field{.name = std::wstring(name), .type = type, .length = length};
}

// A name that the table lacks keeps its place with a negative index, so position k in the result
// still belongs to names[k]. The readers of these arrays skip the negative entries.
template <size_t N>
std::array<int, N> Indexes(const Table& table, const std::array<std::wstring_view, N>& names) {
  std::array<int, N> indexes{};
  for (size_t k = 0; k < N; ++k) indexes[k] = table.FindField(names[k]);
  return indexes;
}

// For fields that a writer cannot do without; optional ones are looked up with FindField and
// tested for a negative index where they are used.
int Require(const Table& table, std::wstring_view name) {
  const int index = table.FindField(name);
  if (index < 0) throw HrException(E_UNEXPECTED);
  return index;
}

/// An order is served when it is located (or only late), breaks nothing and is not kept out of the solve. A null
/// status is no status, and a null rule is not "Exclude".
bool IsServed(const Row& order, int status, std::span<const int> violations, int rule) {
  if (order.IsNull(status)) return false;
  const int32_t code = order.Int(status);
  // A late order (status 6) with four null constraint fields is served. One constraint field
  // holding any code is enough to change that, even code 0, because that code sets bit 0 and makes
  // the mask 1.
  const bool located = code == kStatusOk || code == kStatusTimeWindowViolation || code == kStatusNotLocatedOnClosest;
  // A table without the rule field has a negative index here and excludes no order. The order of
  // the tests keeps IsNull and Int from being called with that index.
  const bool excluded = rule >= 0 && !order.IsNull(rule) && order.Int(rule) == kAssignmentRuleExclude;
  return located && ViolatedConstraintsOf(order, violations) == 0 && !excluded;
}

void WriteOriginalId(Row& buffer, int field, const FeatureIdMap* ids, int32_t key) {
  if (field < 0 || !ids) return;
  const auto found = ids->find(key);
  if (found == ids->end()) {
    // The null is written out, so that an ID set for an earlier row in the shared buffer cannot
    // pass to this one.
    buffer.SetNull(field);
  } else {
    buffer.Set(field, found->second);
  }
}

// The indexes only tell whether both sides have a shape; if either has none, the buffer is left
// alone. The raw pointer stays valid because the temporary that Shape returns lives until the
// SetShape call is over.
void CopyShape(const Row& source, int source_shape, Row& buffer, int output_shape) {
  if (source_shape < 0 || output_shape < 0) return;
  buffer.SetShape(source.Shape().get());
}

/// Whether a stop is named by its own Name field or, for a depot visit, by its DepotName.
enum class StopNames { kOwn, kOfTheDepot };

/// The output's fields filled from the source's fields of the same name; a field that the source lacks, or leaves
/// empty, is 0 when it is a number and null otherwise.
class StopRowFiller {
 public:
  // Matches the columns once for a pair of tables, so that Fill needs no search by name for each
  // row.
  StopRowFiller(const Table& source, const Table& output, StopNames names) {
    const Fields& fields = *output.GetFields();
    for (int k = 0; k < fields.Count(); ++k) {
      const Field& field = fields[k];
      // The shape is left to CopyShape, and no value is ever copied into the object ID.
      if (field.type == FieldType::kOid || field.type == FieldType::kGeometry) continue;
      const bool is_name = names == StopNames::kOfTheDepot && EqualsNoCase(field.name, L"Name");
      const int from = source.FindField(is_name ? std::wstring_view(L"DepotName") : std::wstring_view(field.name));
      // This relies on the order of the FieldType values: what comes up to kDouble is taken as a
      // number. A type inserted before it would be filled with 0 where the source has no value.
      const bool numeric = field.type <= FieldType::kDouble;
      columns_.push_back({k, from, numeric});
    }
  }

  void Fill(const Row& source, Row& buffer) const {
    for (const Column& column : columns_) {
      // A column without a source gets an empty Variant, so a missing field and an empty value
      // take the same path below.
      const Variant value = column.from >= 0 ? source.Value(column.from) : Variant();
      if (value.HasValue()) {
        buffer.Set(column.to, value);
      } else if (column.numeric) {
        buffer.Set(column.to, int16_t{0});
      } else {
        buffer.SetNull(column.to);
      }
    }
  }

 private:
  // The index in the output, then the index in the source, which is negative when the source has
  // no such field. The constructor fills the members by position, so their order matters.
  struct Column {
    int to;
    int from;
    bool numeric;
  };
  std::vector<Column> columns_;
};

/// The rows of one class in the stops output: the copied fields, then the stop's own.
class StopWriter {
 public:
  // Only indexes are kept from the source table, but the cursor is held by reference and must
  // outlive the writer. The indexes are negative for columns that the output lacks, and Write
  // tests each before use.
  StopWriter(const Table& source, InsertCursor& cursor, StopNames names)
      : cursor_(cursor),
        filler_(source, cursor.table(), names),
        source_shape_(source.GetFields()->ShapeIndex()),
        shape_(cursor.table().GetFields()->ShapeIndex()),
        stop_type_(cursor.table().FindField(L"StopType")),
        orig_fid_(cursor.table().FindField(L"ORIG_FID")),
        pickups_(cursor.table().FindField(L"PickupQuantities")),
        deliveries_(cursor.table().FindField(L"DeliveryQuantities")),
        name_(cursor.table().FindField(L"Name")) {}

  /// Writes the row; `original_id` is not called when the output has no ORIG_FID.
  template <class OriginalId>
  void Write(const Row& row, VrpStopType type, OriginalId original_id, std::span<const int> pickups = {},
             std::span<const int> deliveries = {}) {
    Row& buffer = cursor_.buffer();
    // The filler has to run first. It gives columns that the source lacks a 0 or a null, and the
    // lines below then replace those of the stop's own: a StopType of 0 set here becomes 1 for a
    // depot visit.
    filler_.Fill(row, buffer);
    if (type == VrpStopType::kBreak && name_ >= 0) buffer.Set(name_, std::wstring(Message::BreakLabel()));
    if (stop_type_ >= 0) buffer.Set(stop_type_, static_cast<int16_t>(type));
    if (orig_fid_ >= 0) {
      const std::optional<int32_t> id = original_id();
      id ? buffer.Set(orig_fid_, *id) : buffer.SetNull(orig_fid_);
    }
    CopyShape(row, source_shape_, buffer, shape_);
    // With no quantity fields, as for breaks, the text column keeps what the filler put there.
    if (pickups_ >= 0 && !pickups.empty()) buffer.Set(pickups_, JoinQuantityValues(row, pickups));
    if (deliveries_ >= 0 && !deliveries.empty()) buffer.Set(deliveries_, JoinQuantityValues(row, deliveries));
    cursor_.Insert();
  }

 private:
  InsertCursor& cursor_;
  StopRowFiller filler_;
  int source_shape_, shape_, stop_type_, orig_fid_, pickups_, deliveries_;
  /// Every break is called so, whatever it was named.
  int name_;
};

/// The input ID of the row of that key; none without a map or an entry.
template <class Map, class Key>
std::optional<int32_t> LookUp(const Map* ids, const Key& key) {
  if (!ids) return std::nullopt;
  const auto found = ids->find(key);
  return found == ids->end() ? std::nullopt : std::optional<int32_t>(found->second);
}

void WriteOrderStops(Table& orders, InsertCursor& cursor, const FeatureIdMap* ids) {
  // Only the status is indispensable. Where the rule or a constraint field is missing, IsServed
  // passes over it and it keeps no order out.
  const int status = Require(orders, L"Status");
  const std::array violations = Indexes(orders, kViolatedConstraintFields);
  const int rule = orders.FindField(L"AssignmentRule");
  const std::array pickups = Indexes(orders, kPickupQuantityFields);
  const std::array deliveries = Indexes(orders, kDeliveryQuantityFields);
  StopWriter writer(orders, cursor, StopNames::kOwn);
  for (Row& order : orders.Search()) {
    if (!IsServed(order, status, violations, rule)) continue;
    // The lambda refers to the loop's row, which is fine because Write calls it, if at all, before
    // it returns.
    writer.Write(
        order, VrpStopType::kOrder, [&] { return LookUp(ids, order.Id32()); }, pickups, deliveries);
  }
}

void WriteDepotVisitStops(Table& visits, InsertCursor& cursor, const DepotNameIdMap* ids) {
  // The visits are matched to input depots by this name, so without the field, or with a null in
  // it, the stop has no input ID. A name that differs only in case is not found either.
  const int depot_name = visits.FindField(L"DepotName");
  // Loading at a depot is a pickup, unloading a delivery.
  const std::array loaded = Indexes(visits, kLoadedQuantityFields);
  const std::array unloaded = Indexes(visits, kUnloadedQuantityFields);
  StopWriter writer(visits, cursor, StopNames::kOfTheDepot);
  for (Row& visit : visits.Search()) {
    const auto original_id = [&] {
      return depot_name < 0 || visit.IsNull(depot_name) ? std::nullopt : LookUp(ids, visit.Text(depot_name));
    };
    writer.Write(visit, VrpStopType::kDepot, original_id, loaded, unloaded);
  }
}

// Breaks are not filtered and bring no quantities.
void WriteBreakStops(Table& breaks, InsertCursor& cursor, const FeatureIdMap* ids) {
  StopWriter writer(breaks, cursor, StopNames::kOwn);
  for (Row& rest : breaks.Search()) {
    writer.Write(rest, VrpStopType::kBreak, [&] { return LookUp(ids, rest.Id32()); });
  }
}

}  // namespace

std::vector<Field> CreateUnassignedStopsFields(IRZClassDefinition& orders, StopsFieldChoice choice) {
  const Ref<Fields> fields = FieldsOf(orders);
  std::vector<Field> made{IdCopy(*fields)};
  if (choice.shape) made.push_back(CopyOf(*fields, L"Shape"));
  made.push_back(CopyOf(*fields, L"Name"));
  made.push_back(NewField(L"StopType", FieldType::kSmallInteger));
  // Holds the codes of the four fields after it as bits. WriteUnassignedStops finds it by this
  // name and throws E_UNEXPECTED for a table without it.
  made.push_back(NewField(L"ViolatedConstraints", FieldType::kInteger));
  for (const std::wstring_view name : kViolatedConstraintFields) made.push_back(CopyOf(*fields, name));
  made.push_back(CopyOf(*fields, L"Status"));
  if (choice.original_id) made.push_back(NewField(L"ORIG_FID", FieldType::kInteger));
  return made;
}

std::vector<Field> CreateStopsFields(IRZClassDefinition& orders, StopsFieldChoice choice) {
  const Ref<Fields> fields = FieldsOf(orders);
  std::vector<Field> made{IdCopy(*fields)};
  if (choice.shape) made.push_back(CopyOf(*fields, L"Shape"));
  made.push_back(CopyOf(*fields, L"Name"));
  // These two text columns stand in for the numbered quantity fields, which the loop below leaves
  // out; StopWriter fills them from JoinQuantityValues.
  made.push_back(NewField(L"PickupQuantities", FieldType::kString, 128));
  made.push_back(NewField(L"DeliveryQuantities", FieldType::kString, 128));
  made.push_back(NewField(L"StopType", FieldType::kSmallInteger));
  for (const Field& field : *fields) {
    // "Cumul" with its case: the cumulative costs of a route are no property of one stop.
    if (!IsOutputField(orders, field) || field.name.starts_with(L"Cumul") || GetVRPArrayFieldIndex(field.name) >= 0)
      continue;
    // Both are in the list already and would otherwise appear twice.
    if (EqualsNoCase(field.name, L"ObjectID") || EqualsNoCase(field.name, L"Name")) continue;
    Field copy = field;
    copy.required = false;
    made.push_back(std::move(copy));
  }
  if (choice.original_id) made.push_back(NewField(L"ORIG_FID", FieldType::kInteger));
  return made;
}

std::vector<Field> CreateRoutesFields(IRZClassDefinition& routes) {
  const Ref<Fields> fields = FieldsOf(routes);
  std::vector<Field> made{IdCopy(*fields)};
  Field name = CopyOf(*fields, L"Name");
  // WriteRoutes copies the name as it finds it, null included, so the column is made to accept
  // null.
  name.nullable = true;
  made.push_back(std::move(name));
  // WriteRoutes requires this column and computes it; it is not taken from the definition.
  made.push_back(NewField(L"ViolatedConstraints", FieldType::kInteger));
  for (const Field& field : *fields) {
    if (!IsOutputField(routes, field)) continue;
    if (EqualsNoCase(field.name, L"ObjectID") || EqualsNoCase(field.name, L"Name")) continue;
    Field copy = field;
    copy.required = false;
    made.push_back(std::move(copy));
  }
  return made;
}

// There are three results: the plain routes fields if the class has no shape, the definition's own
// shape field with its coordinate system completed, or the class's shape field inserted after the
// object ID.
std::vector<Field> CreateRouteLinesFields(IRZClassDefinition& routes, const Table& route_class) {
  std::vector<Field> made = CreateRoutesFields(routes);
  const int shape_index = route_class.GetFields()->ShapeIndex();
  if (shape_index < 0) return made;
  // The definition's shape field knows no coordinate system: the lines keep that of the class.
  if (const auto shape = std::ranges::find(made, FieldType::kGeometry, &Field::type); shape != made.end()) {
    const Ref<SpatialReference>& known = shape->geometry.spatial_reference;
    // A coordinate system that is already known is kept. The reference above names the very member
    // that is assigned here, so it must not be taken for the old value afterwards.
    if (!known || known->IsUnknown()) shape->geometry.spatial_reference = route_class.GetSpatialReference();
    return made;
  }
  Field shape = (*route_class.GetFields())[shape_index];
  shape.required = false;
  // The position is valid because the list always starts with the object ID.
  made.insert(made.begin() + 1, std::move(shape));
  return made;
}

std::vector<Field> CreateDirectionsFields() {
  Field shape = MakeShapeField({GeometryType::kPolyline});
  // Set explicitly, in contrast to the shapes copied from a class, which have the flag cleared.
  shape.required = true;
  return {MakeIdField(),
          std::move(shape),
          NewField(L"RouteName", FieldType::kString, 1024),
          NewField(L"ArriveTime", FieldType::kDate),
          NewField(L"Type", FieldType::kSmallInteger),
          NewField(L"SubItemType", FieldType::kSmallInteger),
          NewField(L"Text", FieldType::kString, 1024),
          NewField(L"ElapsedTime", FieldType::kSingle),
          NewField(L"DriveDistance", FieldType::kSingle)};
}

uint32_t ViolatedConstraintsOf(const Row& row, std::span<const int> fields) {
  uint32_t mask = 0;
  for (const int field : fields) {
    // Absent fields have a negative index and add nothing, just as a null value does.
    if (field < 0) continue;
    if (const std::optional<int32_t> code = row.Value(field).TryInt32()) {
      // Codes 1 and 4 give 2 | 16 = 18, and a code that occurs twice sets its bit once. Code 33
      // shares bit 1 with code 1. The cast to unsigned keeps the remainder between 0 and 31 for a
      // negative code too (-1 gives bit 31); a shift outside that range would be undefined.
      mask |= 1u << (static_cast<uint32_t>(*code) % 32u);
    }
  }
  return mask;
}

std::wstring JoinQuantityValues(const Row& row, std::span<const int> fields) {
  std::wstring joined;
  for (size_t k = 0; k < fields.size(); ++k) {
    if (fields[k] < 0) continue;
    const Variant& value = row.Value(fields[k]);
    // For 3, 2.5, null and 4 the text holds the first two numbers, and the 4 is not reached.
    if (!value.IsNumber()) break;
    // Written as "C" numbers always: readers of the text parse it so, whatever the user's locale.
    if (k > 0) joined += L' ';
    joined += FormatDouble(value.ToDouble());
  }
  return joined;
}

void WriteUnassignedStops(Table& orders, Table& depots, bool solve_succeeded, Table& output,
                          std::shared_ptr<const FeatureIdMap> order_ids,
                          std::shared_ptr<const FeatureIdMap> depot_ids) {
  // The required fields of all three tables are looked up before the cursor is made, so a missing
  // one throws while the output is still untouched.
  const int order_name = Require(orders, L"Name"), order_status = Require(orders, L"Status");
  std::array<int, 4> order_violations{};
  for (size_t k = 0; k < 4; ++k) order_violations[k] = Require(orders, kViolatedConstraintFields[k]);
  const int rule = Require(orders, L"AssignmentRule");
  const int depot_name = Require(depots, L"Name"), depot_status = Require(depots, L"Status");
  const int name = Require(output, L"Name"), mask = Require(output, L"ViolatedConstraints");
  std::array<int, 4> violations{};
  for (size_t k = 0; k < 4; ++k) violations[k] = Require(output, kViolatedConstraintFields[k]);
  const int status = Require(output, L"Status"), stop_type = Require(output, L"StopType");
  // These two depend on the StopsFieldChoice that the table was made with, so they may be absent.
  const int orig_fid = output.FindField(L"ORIG_FID"), shape = output.GetFields()->ShapeIndex();

  InsertCursor cursor(output);
  Row& buffer = cursor.buffer();
  for (Row& depot : depots.Search()) {
    const int32_t code = depot.Int(depot_status, kStatusOk);
    // A null status would pass for OK through the fallback value above, so it is tested
    // separately, and such a depot is listed. Status 6, which is good enough for an order, is a
    // problem for a depot.
    if (!depot.IsNull(depot_status) && (code == kStatusOk || code == kStatusNotLocatedOnClosest)) continue;
    buffer.Set(status, depot.Value(depot_status));
    buffer.Set(name, depot.Value(depot_name));
    buffer.Set(stop_type, static_cast<int16_t>(VrpStopType::kDepot));
    // No constraint codes are read for depots, so the mask is 0 and the four fields are null.
    buffer.Set(mask, 0);
    for (const int field : violations) buffer.SetNull(field);
    WriteOriginalId(buffer, orig_fid, depot_ids.get(), depot.Id32());
    CopyShape(depot, depots.GetFields()->ShapeIndex(), buffer, shape);
    cursor.Insert();
  }
  for (Row& order : orders.Search()) {
    // After a failed solve the statuses are not even looked at, since IsServed is not called.
    if (solve_succeeded && IsServed(order, order_status, order_violations, rule)) continue;
    buffer.Set(name, order.Value(order_name));
    // The cast keeps the bits: a mask with bit 31 set is stored as a negative number.
    buffer.Set(mask, static_cast<int32_t>(ViolatedConstraintsOf(order, order_violations)));
    for (size_t k = 0; k < 4; ++k) buffer.Set(violations[k], order.Value(order_violations[k]));
    buffer.Set(status, order.Value(order_status));
    buffer.Set(stop_type, static_cast<int16_t>(VrpStopType::kOrder));
    WriteOriginalId(buffer, orig_fid, order_ids.get(), order.Id32());
    CopyShape(order, orders.GetFields()->ShapeIndex(), buffer, shape);
    cursor.Insert();
  }
  cursor.Flush();
}

void WriteStops(Table& depot_visits, Table& orders, Table& breaks, Table& output,
                std::shared_ptr<const FeatureIdMap> order_ids, const DepotNameIdMap* depot_ids,
                std::shared_ptr<const FeatureIdMap> break_ids) {
  // One cursor serves all three classes, so its buffer passes from one to the next. Each function
  // makes a StopWriter of its own because the matching of columns differs by source.
  InsertCursor cursor(output);
  WriteOrderStops(orders, cursor, order_ids.get());
  WriteDepotVisitStops(depot_visits, cursor, depot_ids);
  WriteBreakStops(breaks, cursor, break_ids.get());
  cursor.Flush();
}

void WriteRoutes(Table& routes, Table& output, const SpatialReference* spatial_reference) {
  std::array<int, 4> violations{};
  for (size_t k = 0; k < 4; ++k) violations[k] = Require(routes, kViolatedConstraintFields[k]);
  const int mask = Require(output, L"ViolatedConstraints");
  const int output_shape = output.FindField(L"Shape");
  const int source_shape = routes.GetFields()->ShapeIndex();
  std::vector<std::pair<int, int>> columns;
  const Fields& fields = *output.GetFields();
  for (int k = 0; k < fields.Count(); ++k) {
    // The shape is left out because it may have to be projected first, and no value is copied into
    // the object ID.
    if (k == output_shape || fields[k].type == FieldType::kOid) continue;
    // Output columns that the routes lack get no pair, and the copying loop does not touch them.
    if (const int from = routes.FindField(fields[k].name); from >= 0) columns.emplace_back(k, from);
  }
  InsertCursor cursor(output);
  Row& buffer = cursor.buffer();
  for (Row& route : routes.Search()) {
    for (const auto& [to, from] : columns) buffer.Set(to, route.Value(from));
    if (output_shape >= 0 && source_shape >= 0) {
      // The projection changes the geometry in place, so it works on a copy and leaves the shape
      // of the source row alone. A route without a shape passes a null on to SetShape.
      Ref<Geometry> shape = route.ShapeCopy();
      if (shape && spatial_reference)
        shape->Project(Ref<SpatialReference>(const_cast<SpatialReference*>(spatial_reference)));
      buffer.SetShape(shape.get());
    }
    // Set after the copied columns, so the computed mask wins over a source column of the same
    // name.
    buffer.Set(mask, static_cast<int32_t>(ViolatedConstraintsOf(route, violations)));
    cursor.Insert();
  }
  cursor.Flush();
}

}  // namespace kovu
