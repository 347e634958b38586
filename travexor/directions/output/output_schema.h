/*
 * Describes the columns of the point, line and text classes as data, so that creating a class,
 * matching an existing one and filling its rows work from the same descriptors. A schema's Fields
 * method returns pointers to its own members. Schemas carry state: switching a field off or
 * resolving it against a table changes that one object. A writer therefore holds its own schema,
 * resolves it once and uses it for each row.
 */
#pragma once

// The fields of the three classes that directions fill. The JSON feature sets name their attributes after them.

#include <span>
#include <vector>

#include "platform/framework/keywords.h"
#include "platform/store/row.h"
#include "travexor/directions/core/model/field.h"
#include "travexor/directions/data/core_names.h"

namespace kovu::DirectionsX {

/// A descriptor, with the column that a new class gets for it.
struct DirectionsOutputField : field {
  using CodedValue = Keyword<int32_t>;

  DirectionsOutputField(std::wstring_view name, std::wstring_view alias, FieldType column_type, int32_t length = 0);
  DirectionsOutputField WithDefault(int32_t value) &&;
  DirectionsOutputField WithCodes(std::span<const CodedValue> values) &&;

  // This is enough when a class is being created, as no column index exists yet. Writing a row
  // needs IsWritable, which also asks for a valid index.
  bool IsOn() const { return state == field_state::enabled; }
  /// Whether the class that it was resolved against can take its values.
  bool IsWritable() const { return IsOn() && IsValidFieldIndex(*this); }
  // Builds the definition of a new column, with a coded domain if the field has codes.
  Field Column() const;

  FieldType column_type;
  int32_t length;
  // Set through WithDefault, which these schemas use for the two RouteID fields alone.
  Variant default_value;
  // The field does not own these codes. An empty span means that the column gets no domain.
  std::span<const CodedValue> codes;
};

/// In the order of a new class.
using OutputFields = std::vector<DirectionsOutputField*>;

inline constexpr int32_t kLongTextLength = 1024;

std::span<const DirectionsOutputField::CodedValue> DirectionPointTypeCodes();
std::span<const DirectionsOutputField::CodedValue> DirectionLineTypeCodes();

// The pointers from Fields lead into this object, so it must outlive them. A copy has fields and
// states of its own, and resolving one does not resolve the other.
struct DirectionPointsSchema {
  using enum FieldType;

  OutputFields Fields();
  /// Switches off the identity fields that the analysis has no use for.
  void ApplyIdentityRule(const identity_options& options);

  // The default counts for rows added by other means, since the point writer sets the route's own
  // id on each row.
  DirectionsOutputField route_id = DirectionsOutputField(L"RouteID", L"Route ID", kInteger).WithDefault(1);
  DirectionsOutputField sequence{L"Sequence", L"Sequence", kInteger};
  // The one coded field of this schema: its numbers are given words by DirectionPointTypeCodes.
  DirectionsOutputField point_type = DirectionsOutputField(L"DirectionPointType", L"Direction Point Type", kInteger)
                                         .WithCodes(DirectionPointTypeCodes());
  // Identity fields like this one are written just for items at a stop, from the pairs that
  // IdentifyStop returns.
  DirectionsOutputField stop_id{L"StopID", L"Stop ID", kInteger};
  DirectionsOutputField facility_id{L"FacilityID", L"Facility ID", kInteger};
  DirectionsOutputField incident_id{L"IncidentID", L"Incident ID", kInteger};
  DirectionsOutputField display_text{L"DisplayText", L"Display Text", kString, kLongTextLength};
  // Holds UTC, so a reader needs ArrivalUTCOffset beside it to work out local time. The writer
  // fills both from the first item of a route that has a time.
  DirectionsOutputField arrival_time{L"ArrivalTime", L"Arrival Time", kDate};
  DirectionsOutputField arrival_utc_offset{L"ArrivalUTCOffset", L"Arrival Time: Offset from UTC in Minutes", kDouble};
  DirectionsOutputField name{L"Name", L"Primary Name", kString, kLongTextLength};
  DirectionsOutputField exit_name{L"ExitName", L"Highway Exit Name", kString};
  DirectionsOutputField alternate_name{L"AlternateName", L"Alternate Name", kString};
  DirectionsOutputField intersecting_name{L"IntersectingName", L"Intersecting Name", kString};
  DirectionsOutputField branch_name{L"BranchName", L"Signpost Branch Name", kString};
  DirectionsOutputField toward_name{L"TowardName", L"Signpost Toward Name", kString};
  DirectionsOutputField level{L"Level", L"Level", kInteger};
  DirectionsOutputField short_voice_instruction{L"ShortVoiceInstruction", L"Short Voice Instruction", kString,
                                                kLongTextLength};
  DirectionsOutputField voice_instruction{L"VoiceInstruction", L"Voice Instruction", kString, kLongTextLength};
  DirectionsOutputField azimuth{L"Azimuth", L"Azimuth", kDouble};
  DirectionsOutputField stop_oid{L"StopOID", L"Original Stop ObjectID", kInteger};
  DirectionsOutputField facility_oid{L"FacilityOID", L"Original Facility ObjectID", kInteger};
  DirectionsOutputField incident_oid{L"IncidentOID", L"Original Incident ObjectID", kInteger};
  DirectionsOutputField order_id{L"OrderID", L"Order ID", kInteger};
  DirectionsOutputField depot_visit_id{L"DepotVisitID", L"Depot Visit ID", kInteger};
  DirectionsOutputField break_id{L"BreakID", L"Break ID", kInteger};
};

// As with the points schema, the pointers from Fields are good only while this object lives.
struct DirectionLinesSchema {
  using enum FieldType;

  OutputFields Fields() { return {&point_id, &route_id, &line_type, &meters, &minutes, &from_level, &to_level}; }

  // Holds the id returned when the point row was inserted, which ties a line to its point.
  DirectionsOutputField point_id{L"DirectionPointID", L"Direction Point ID", kInteger};
  DirectionsOutputField route_id = DirectionsOutputField(L"RouteID", L"Route ID", kInteger).WithDefault(1);
  DirectionsOutputField line_type =
      DirectionsOutputField(L"DirectionLineType", L"Direction Line Type", kInteger).WithCodes(DirectionLineTypeCodes());
  DirectionsOutputField meters{L"Meters", L"Meters", kDouble};
  DirectionsOutputField minutes{L"Minutes", L"Minutes", kDouble};
  // Taken from the first edge of a span, while ToLevel comes from the last, so a change of level
  // along the span shows as two different values.
  DirectionsOutputField from_level{L"FromLevel", L"From Level", kInteger};
  DirectionsOutputField to_level{L"ToLevel", L"To Level", kInteger};
};

// These fields have no aliases, defaults or codes, so the small integers in SubItemType and Type
// get no domain to explain them.
struct DirectionsTextSchema {
  using enum FieldType;

  OutputFields Fields() {
    return {&route_name, &arrive_time, &sub_item_type, &type, &text, &elapsed_time, &drive_distance};
  }

  DirectionsOutputField route_name{L"RouteName", {}, kString, kLongTextLength};
  DirectionsOutputField arrive_time{L"ArriveTime", {}, kDate};
  // Tells how to read Type: 1 marks a maneuver, whose Type is a maneuver type, while 2 and 3 mark
  // stop and event details, whose Type comes with the detail text.
  DirectionsOutputField sub_item_type{L"SubItemType", {}, kSmallInteger};
  DirectionsOutputField type{L"Type", {}, kSmallInteger};
  DirectionsOutputField text{L"Text", {}, kString, kLongTextLength};
  // Single precision, so the writer casts its measures to float for this field and DriveDistance.
  DirectionsOutputField elapsed_time{L"ElapsedTime", {}, kSingle};
  DirectionsOutputField drive_distance{L"DriveDistance", {}, kSingle};
};

/// Finds each field in the class.
void ResolveOutputFields(const Table& table, const OutputFields& fields);

// These pass over a field that the row's class lacks.

void PutFieldValue(Row& row, const DirectionsOutputField& field, Variant value);
/// An empty text is null.
void PutTextValue(Row& row, const DirectionsOutputField& field, std::wstring_view text);

template <class T>
void PutOptionalValue(Row& row, const DirectionsOutputField& field, const std::optional<T>& value) {
  // A missing value is written as null and not skipped, which clears what a reused row buffer held
  // before. A value of 0 is present and is written as 0.
  PutFieldValue(row, field, value ? Variant(*value) : Variant::Null());
}

}  // namespace kovu::DirectionsX
