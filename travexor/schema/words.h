/*
 * Pairs the words that users and scripts write with the enumerators they stand for, in constant
 * tables that are searched by text. Field types have two tables, a wide one for reading and one
 * with a single word for each type for messages. Units and line shapes have one each.
 */
#pragma once

#include "platform/framework/keywords.h"
#include "platform/framework/units.h"
#include "platform/store/field_type.h"
#include "travexor/interfaces/enums.h"

// The words in which users and scripts name field types, units and line shapes. FindKeywordValue reads them.

namespace kovu {

// Several words can mean one type: "Text" and "String" both give kString, "Integer" and "Long"
// both give kInteger. The way back from a type is therefore ambiguous here, which is why messages
// use FieldTypeKeywords. A type added there needs its word here too, or it can't be read back.
inline constexpr Keyword<FieldType> FieldTypeNames[] = {
    {L"Text", FieldType::kString},        {L"String", FieldType::kString},
    {L"Integer", FieldType::kInteger},    {L"BigInteger", FieldType::kBigInteger},
    {L"Float", FieldType::kSingle},       {L"Double", FieldType::kDouble},
    {L"Short", FieldType::kSmallInteger}, {L"Long", FieldType::kInteger},
    {L"Date", FieldType::kDate},          {L"DateOnly", FieldType::kDateOnly},
    {L"TimeOnly", FieldType::kTimeOnly},  {L"TimestampOffset", FieldType::kTimestampOffset},
    {L"Blob", FieldType::kBlob},          {L"Guid", FieldType::kGuid},
};

/// How messages name a field type. FieldTypeNames reads each of these back.
inline constexpr Keyword<FieldType> FieldTypeKeywords[] = {
    {L"TEXT", FieldType::kString},
    {L"LONG", FieldType::kInteger},
    {L"BIGINTEGER", FieldType::kBigInteger},
    {L"FLOAT", FieldType::kSingle},
    {L"DOUBLE", FieldType::kDouble},
    {L"SHORT", FieldType::kSmallInteger},
    {L"DATE", FieldType::kDate},
    {L"DATEONLY", FieldType::kDateOnly},
    {L"TIMEONLY", FieldType::kTimeOnly},
    {L"TIMESTAMPOFFSET", FieldType::kTimestampOffset},
    {L"BLOB", FieldType::kBlob},
    {L"GUID", FieldType::kGuid},
};

// Lengths, times and speeds share one table, so a reader that needs one kind has to check the unit
// it gets.
inline constexpr Keyword<Units> UnitNames[] = {
    {L"Unknown", Units::kUnknown},
    {L"Inches", Units::kInches},
    {L"Feet", Units::kFeet},
    {L"Yards", Units::kYards},
    {L"Miles", Units::kMiles},
    {L"NauticalMiles", Units::kNauticalMiles},
    {L"Millimeters", Units::kMillimeters},
    {L"Centimeters", Units::kCentimeters},
    {L"Meters", Units::kMeters},
    {L"Kilometers", Units::kKilometers},
    {L"DecimalDegrees", Units::kDecimalDegrees},
    {L"Decimeters", Units::kDecimeters},
    {L"Seconds", Units::kSeconds},
    {L"Minutes", Units::kMinutes},
    {L"Hours", Units::kHours},
    {L"Days", Units::kDays},
    {L"MilesPerHour", Units::kMilesPerHour},
    {L"KilometersPerHour", Units::kKilometersPerHour},
};

// "ALONG_NETWORK" asks for lines with measures, not for the shape alone.
inline constexpr Keyword<OutputLineType> OutputLineShapeNames[] = {
    {L"NO_LINES", OutputLineType::kNone},
    {L"STRAIGHT_LINES", OutputLineType::kStraight},
    {L"ALONG_NETWORK", OutputLineType::kTrueShapeWithMeasure},
};

}  // namespace kovu
