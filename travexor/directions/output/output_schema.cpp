/*
 * Turns field descriptors into table columns, matches them to the columns of an existing table,
 * and writes row values through them. Column serves the creation of a class. For writing,
 * ResolveOutputFields must run against the table first, because PutFieldValue goes by the index in
 * the descriptor and does nothing when the field is off or has no valid index. The two code lists
 * become the domains of the type columns.
 */
#include "travexor/directions/output/output_schema.h"

#include "platform/store/table.h"
#include "travexor/directions/data/field_binding.h"

namespace kovu::DirectionsX {
namespace {

using CodedValue = DirectionsOutputField::CodedValue;

// A row stores the number, and the domain supplies the word: 205 reads as "Turn Left". The point
// writer casts an item's point_type straight to this number, so the two must change together. The
// order here is just the order in which codes are added to the domain.
constexpr CodedValue kPointTypes[] = {
    {L"Unknown", 0},
    {L"Header", 1},
    {L"Arrive", 50},
    {L"Depart", 51},
    {L"Door", 150},
    {L"Elevator", 152},
    {L"Up Elevator", 400},
    {L"Down Elevator", 500},
    {L"Escalator", 153},
    {L"Down Escalator", 501},
    {L"Up Escalator", 401},
    {L"On Ferry", 100},
    {L"Off Ferry", 101},
    {L"Central Fork", 102},
    {L"Left Fork", 200},
    {L"Right Fork", 300},
    {L"Pedestrian Ramp", 154},
    {L"Left Ramp", 201},
    {L"Right Ramp", 301},
    {L"Roundabout", 103},
    {L"Clockwise Roundabout", 202},
    {L"Counter-Clockwise Roundabout", 302},
    {L"Bear left", 204},
    {L"Bear right", 304},
    {L"Turn Left", 205},
    {L"Turn Left and immediate Left Turn", 207},
    {L"Turn Left and immediate Right Turn", 208},
    {L"Turn Right", 305},
    {L"Turn Right and immediate Left Turn", 307},
    {L"Turn Right and immediate Right Turn", 308},
    {L"Sharp Left", 206},
    {L"Sharp Right", 306},
    {L"Straight", 52},
    {L"Stairs", 151},
    {L"Up Stairs", 402},
    {L"Down Stairs", 502},
    {L"U-Turn", 104},
    {L"Left-handed U-turn", 203},
    {L"Right-handed U-turn", 303},
    {L"General Event", 1000},
    {L"Time Zone Change", 1002},
    {L"Landmark", 1001},
    {L"Traffic Event", 1003},
    {L"Restriction Violation", 1006},
    {L"Scaled Cost Barrier Event", 1004},
    {L"Boundary Crossing", 1005},
};

// The line writer casts a span's kind to these numbers, so they too must stay in step with that
// type.
constexpr CodedValue kLineTypes[] = {
    {L"Unknown", 0},
    {L"Segment", 1},
    {L"Maneuver Segment", 2},
    {L"Restriction violation", 3},
    {L"Scaled Cost Barrier", 4},
    {L"Heavy Traffic", 5},
    {L"Slow Traffic", 6},
    {L"Moderate Traffic", 7},
};

/// What a column of an existing class must be to stand in for one of this type.
field_type AcceptedKind(FieldType type) {
  switch (type) {
    case FieldType::kString:
      return field_type::text;
    case FieldType::kDate:
      return field_type::date;
    case FieldType::kDouble:
      return field_type::real;
    case FieldType::kSingle:
      // Any kind of column will do for a single-precision field, such as ElapsedTime.
      return field_type::any;
    default:
      // Both kInteger and kSmallInteger end here, so when an existing class is matched their
      // difference in width is not asked for.
      return field_type::integer;
  }
}

}  // namespace

// Keeps two notions of type: the base descriptor gets the broad kind for matching an existing
// column, while column_type holds the exact type for a new one.
DirectionsOutputField::DirectionsOutputField(std::wstring_view name, std::wstring_view alias, FieldType column_type,
                                             int32_t length)
    : field(AcceptedKind(column_type), name, alias), column_type(column_type), length(length) {}

// Can be called only on a temporary or a moved object, which is moved into the result. That lets a
// schema member be built and adjusted in one initializer.
DirectionsOutputField DirectionsOutputField::WithDefault(int32_t value) && {
  default_value = value;
  return std::move(*this);
}

DirectionsOutputField DirectionsOutputField::WithCodes(std::span<const CodedValue> values) && {
  // Stores a view and not a copy, so the codes must outlive the field. The constexpr arrays above
  // last as long as the program.
  codes = values;
  return std::move(*this);
}

Field DirectionsOutputField::Column() const {
  Field column{.name = name, .type = column_type, .length = length, .default_value = default_value, .alias = alias};
  if (codes.empty()) return column;
  // The domain takes the name and type of its field, and each call makes a new one. A field
  // without codes has returned by now and gets no domain.
  const auto domain = Make<CodedValueDomain>(DomainInfo{name, column_type});
  for (const CodedValue& code : codes) domain->AddCode(code.value, code.word);
  column.domain = domain;
  return column;
}

std::span<const CodedValue> DirectionPointTypeCodes() { return kPointTypes; }
std::span<const CodedValue> DirectionLineTypeCodes() { return kLineTypes; }

OutputFields DirectionPointsSchema::Fields() {
  return {&route_id,
          &sequence,
          &point_type,
          &stop_id,
          &facility_id,
          &incident_id,
          &display_text,
          &arrival_time,
          &arrival_utc_offset,
          &name,
          &exit_name,
          &alternate_name,
          &intersecting_name,
          &branch_name,
          &toward_name,
          &level,
          &short_voice_instruction,
          &voice_instruction,
          &azimuth,
          &stop_oid,
          &facility_oid,
          &incident_oid,
          &order_id,
          &depot_visit_id,
          &break_id};
}

void DirectionPointsSchema::ApplyIdentityRule(const identity_options& options) {
  // The list built from these pointers refers to this schema's own members, so a field that is
  // switched off stays off for later calls on the same object.
  const OutputFields fields = Fields();
  ConfigureDirectionsOutputs(field_list(fields.begin(), fields.end()), options);
}

void ResolveOutputFields(const Table& table, const OutputFields& fields) {
  for (DirectionsOutputField* field : fields) LookupFieldDescriptor(*table.GetFields(), *field);
}

void PutFieldValue(Row& row, const DirectionsOutputField& field, Variant value) {
  if (field.IsWritable()) row.Set(field.index, std::move(value));
}

void PutTextValue(Row& row, const DirectionsOutputField& field, std::wstring_view text) {
  PutFieldValue(row, field, text.empty() ? Variant::Null() : Variant(text));
}

}  // namespace kovu::DirectionsX
