/*
 * Pairs the words of a template with the enum values and the text members they stand for. The
 * reader looks a word up to get the value, and the writer looks the value up to get the word, so
 * one row serves both ways. Some tables hold names of elements, others hold values of XML
 * attributes, and the TextMember tables link an XML attribute to a member of a struct. Changing a
 * word changes the format, and templates written with the old word no longer match.
 */
#pragma once

// The words of a template, shared by its reader and its writer.

#include <string>
#include <string_view>

#include "platform/framework/keywords.h"
#include "platform/network/network_schema.h"

namespace kovu::network_template {

// Serves attributes such as buildable and also the content of a Constant element whose attribute
// is boolean.
inline constexpr Keyword<bool> kBooleans[] = {{L"true", true}, {L"false", false}};

inline constexpr Keyword<ElevationModel> kElevationModels[] = {
    {L"none", ElevationModel::kNone}, {L"fields", ElevationModel::kFields}, {L"z", ElevationModel::kZCoordinates}};

// The writer leaves "database" out, so a template without a storage attribute relies on the schema
// starting with that type.
inline constexpr Keyword<NetworkType> kStorages[] = {{L"database", NetworkType::kDatabase},
                                                     {L"shapefile", NetworkType::kShapefile},
                                                     {L"compressed", NetworkType::kCompressed},
                                                     {L"unknown", NetworkType::kUnknown}};

// These are element names. ReadSources asks for exactly these elements, so a new source type needs
// a row here before it can be read or written.
inline constexpr Keyword<NetworkSourceType> kSourceElements[] = {
    {L"EdgeSource", NetworkSourceType::kEdgeFeature},
    {L"JunctionSource", NetworkSourceType::kJunctionFeature},
    {L"SystemJunctionSource", NetworkSourceType::kSystemJunction},
    {L"TurnSource", NetworkSourceType::kTurnFeature},
};

// A missing word is read as "endpoints", though the writer puts the word down in either case.
inline constexpr Keyword<EdgeConnectivity> kEdgeConnectivities[] = {{L"endpoints", EdgeConnectivity::kEndpoints},
                                                                    {L"anyVertex", EdgeConnectivity::kAnyVertex}};

// A missing word is read as "honor".
inline constexpr Keyword<JunctionConnectivity> kJunctionConnectivities[] = {
    {L"honor", JunctionConnectivity::kHonor}, {L"override", JunctionConnectivity::kOverride}};

// The name of the element tells the usage, so there is no separate XML attribute for it.
inline constexpr Keyword<AttributeUsage> kAttributeElements[] = {
    {L"Cost", AttributeUsage::kCost},
    {L"Restriction", AttributeUsage::kRestriction},
    {L"Descriptor", AttributeUsage::kDescriptor},
    {L"Hierarchy", AttributeUsage::kHierarchy},
};

// Written for costs and descriptors only. Restriction and hierarchy elements carry no type.
inline constexpr Keyword<AttributeDataType> kDataTypes[] = {
    {L"integer", AttributeDataType::kInteger},
    {L"float", AttributeDataType::kFloat},
    {L"double", AttributeDataType::kDouble},
    {L"boolean", AttributeDataType::kBoolean},
};

// The values are the type codes of a Windows VARIANT: "short" has 16 bits, "integer" has 32, and
// "text" is a BSTR.
inline constexpr Keyword<VarType> kParameterTypes[] = {{L"short", VT_I2},  {L"integer", VT_I4},   {L"float", VT_R4},
                                                       {L"double", VT_R8}, {L"boolean", VT_BOOL}, {L"text", VT_BSTR},
                                                       {L"date", VT_DATE}};

// Lengths, times and speeds share one table, so a word found here may still be the wrong kind of
// unit. Where a length is needed, the reader tests it separately: "Seconds" is a known word but
// fails as the unit of the live traffic length. "Feet" and "IntFeet" are different values and must
// stay apart.
inline constexpr Keyword<Units> kUnitWords[] = {
    {L"Unknown", Units::kUnknown},
    {L"Inches", Units::kInches},
    {L"Points", Units::kPoints},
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
    {L"IntInches", Units::kIntInches},
    {L"IntFeet", Units::kIntFeet},
    {L"IntYards", Units::kIntYards},
    {L"IntMiles", Units::kIntMiles},
    {L"IntNauticalMiles", Units::kIntNauticalMiles},
    {L"Seconds", Units::kSeconds},
    {L"Minutes", Units::kMinutes},
    {L"Hours", Units::kHours},
    {L"Days", Units::kDays},
    {L"MilesPerHour", Units::kMilesPerHour},
    {L"KilometersPerHour", Units::kKilometersPerHour},
};

// Written only for an evaluator that names a source; a default evaluator has an element kind
// instead.
inline constexpr Keyword<EdgeDirection> kDirections[] = {{L"along", EdgeDirection::kAlong},
                                                         {L"against", EdgeDirection::kAgainst}};

// Tells which kind of element a default evaluator applies to.
inline constexpr Keyword<ElementType> kElementKinds[] = {
    {L"junction", ElementType::kJunction}, {L"edge", ElementType::kEdge}, {L"turn", ElementType::kTurn}};

// Both "==" and "=" give kEqual, so a template may use either, and the spelling it used is not
// kept.
inline constexpr Keyword<FunctionOperator> kOperators[] = {
    {L"+", FunctionOperator::kAdd},       {L"-", FunctionOperator::kSubtract},
    {L"*", FunctionOperator::kMultiply},  {L"/", FunctionOperator::kDivide},
    {L"<", FunctionOperator::kLess},      {L"<=", FunctionOperator::kLessOrEqual},
    {L"==", FunctionOperator::kEqual},    {L"=", FunctionOperator::kEqual},
    {L"!=", FunctionOperator::kNotEqual}, {L">=", FunctionOperator::kGreaterOrEqual},
    {L">", FunctionOperator::kGreater},
};

inline constexpr Keyword<TurnCategory> kTurnCategories[] = {{L"straight", TurnCategory::kStraight},
                                                            {L"right", TurnCategory::kRight},
                                                            {L"reverse", TurnCategory::kReverse},
                                                            {L"left", TurnCategory::kLeft}};

// Evaluators of these kinds are carried along as text with a language and a class id.
inline constexpr Keyword<UnsupportedEvaluator::Kind> kUnsupportedElements[] = {
    {L"Script", UnsupportedEvaluator::Kind::kScript},
    {L"Custom", UnsupportedEvaluator::Kind::kCustom},
    {L"PublicTransit", UnsupportedEvaluator::Kind::kPublicTransit},
};

// The order is part of the contract: position 0 is Sunday in day_profile_fields as well. The words
// are also the names of XML attributes on the Join element.
inline constexpr std::wstring_view kDayNames[] = {L"sunday",   L"monday", L"tuesday", L"wednesday",
                                                  L"thursday", L"friday", L"saturday"};

/// An optional XML attribute and the member that holds its text.
template <typename Owner>
using TextMember = Keyword<std::wstring Owner::*>;

// ReadFields and Out::Members both walk this table, so a new row is read and written at once. The
// priority is missing because it follows from the order of the elements.
inline constexpr TextMember<StreetNameFields> kStreetNameMembers[] = {
    {L"prefixDirection", &StreetNameFields::prefix_direction},
    {L"prefixType", &StreetNameFields::prefix_type},
    {L"base", &StreetNameFields::base},
    {L"suffixType", &StreetNameFields::suffix_type},
    {L"suffixDirection", &StreetNameFields::suffix_direction},
    {L"fullName", &StreetNameFields::full_name},
    {L"highwayDirection", &StreetNameFields::highway_direction},
    {L"language", &StreetNameFields::language},
    {L"nameClass", &StreetNameFields::name_class},
};

// The key is not listed, since ReadFields would check it as a field of the table.
inline constexpr TextMember<DirectionsFieldMapping> kFieldMappingMembers[] = {
    {L"field", &DirectionsFieldMapping::field},
    {L"from", &DirectionsFieldMapping::from_field},
    {L"to", &DirectionsFieldMapping::to_field},
};

// The table is not listed, because it must be read before these fields can be checked against it.
inline constexpr TextMember<LandmarkSource> kLandmarkMembers[] = {{L"label", &LandmarkSource::label_field},
                                                                  {L"level", &LandmarkSource::level_field}};

inline constexpr TextMember<ShieldSettings> kShieldMembers[] = {
    {L"type", &ShieldSettings::type_field},
    {L"number", &ShieldSettings::number_field},
    {L"combined", &ShieldSettings::combined_field},
};

// Kept apart from the table names below because these are looked up among the attributes of the
// schema.
inline constexpr TextMember<NetworkDirections> kDirectionsAttributeMembers[] = {
    {L"length", &NetworkDirections::length_attribute},
    {L"time", &NetworkDirections::time_attribute},
    {L"roadClass", &NetworkDirections::road_class_attribute},
};

// Each of these names is checked as a table.
inline constexpr TextMember<NetworkDirections> kDirectionsTableMembers[] = {
    {L"signposts", &NetworkDirections::signpost_class},
    {L"signpostStreets", &NetworkDirections::signpost_streets_table},
    {L"roadSplits", &NetworkDirections::road_splits_table},
    {L"nameDetails", &NetworkDirections::name_details_table},
};

// Read as plain text without a lookup; ReadTravelMode has the finished mode checked against the
// schema afterwards.
inline constexpr TextMember<TravelModeSettings> kTravelModeMembers[] = {
    {L"impedance", &TravelModeSettings::impedance_attribute},
    {L"time", &TravelModeSettings::time_attribute},
    {L"distance", &TravelModeSettings::distance_attribute},
    {L"description", &TravelModeSettings::description},
};

}  // namespace kovu::network_template
