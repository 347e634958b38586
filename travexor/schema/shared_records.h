/*
 * Holds the building blocks that the solver schemas put together: coded values, the domains over
 * them, groups of fields that use the domains, and finally the barrier classes. Definitions build
 * on those above them, so their order matters. The constants are inline, so all the schemas share
 * one copy of each, and a change here reaches every schema that uses the part.
 */
#pragma once

#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/messages.h"
#include "travexor/schema/notation.h"

// The fields, classes and domains that several solver schemas have in common.

namespace kovu::schema {

inline constexpr CodedValueRecord kSideValues[] = {{1, Message::RightSide}, {2, Message::LeftSide}};
// No U-turn must stay last, because kCurbSideDomain is made from the first three entries.
inline constexpr CodedValueRecord kCurbApproachValues[] = {
    {0, Message::EitherSideOfVehicle},
    {1, Message::RightSideOfVehicle},
    {2, Message::LeftSideOfVehicle},
    {.code = 3, .text = Message::NoUTurn, .since = 4},
};
inline constexpr CodedValueRecord kStatusValues[] = {
    {0, Message::StatusOk},
    {1, Message::StatusNotLocated},
    {2, Message::StatusElementNotLocated},
    {3, Message::StatusElementNotTraversable},
    {4, Message::StatusInvalidFieldValues},
    {5, Message::StatusNotReached},
    {6, Message::StatusTimeWindowViolation},
    {7, Message::StatusNotLocatedOnClosest},
};
inline constexpr CodedValueRecord kBooleanValues[] = {{0, Message::DomainFalse}, {1, Message::DomainTrue}};
// Added cost is 2 and not 1, since 1 means scaled cost for the range barriers below. A code thus
// has one meaning across both domains.
inline constexpr CodedValueRecord kPointBarrierValues[] = {{0, Message::BarrierRestriction},
                                                           {2, Message::BarrierAddedCost}};
inline constexpr CodedValueRecord kRangeBarrierValues[] = {{0, Message::BarrierRestriction},
                                                           {1, Message::BarrierScaledCost}};

inline constexpr CodedDomainRecord kSideDomain{L"RZSideOfEdge", kSideValues};
inline constexpr CodedDomainRecord kCurbApproachDomain{L"RZCurbApproach", kCurbApproachValues};
/// Despite its name, this is the domain that lacks the value "No U-turn".
inline constexpr CodedDomainRecord kCurbSideDomain{L"RZCurbApproachNoUTurn", std::span(kCurbApproachValues).first(3)};
inline constexpr CodedDomainRecord kStatusDomain{L"RZLocationStatus", kStatusValues};
inline constexpr CodedDomainRecord kBooleanDomain{.name = L"RZBoolean", .values = kBooleanValues, .since = 3};
inline constexpr CodedDomainRecord kPointBarrierDomain{
    .name = L"RZLocationBarrierType", .values = kPointBarrierValues, .since = 4};
inline constexpr CodedDomainRecord kRangeBarrierDomain{
    .name = L"RZLocationRangesBarrierType", .values = kRangeBarrierValues, .since = 4};

inline constexpr List kCommonCodedDomains{kSideDomain,    kCurbApproachDomain, kCurbSideDomain,    kStatusDomain,
                                          kBooleanDomain, kPointBarrierDomain, kRangeBarrierDomain};

// The range starts at -1 because that is the default of the field, which stands for no network
// element.
inline constexpr RangeDomainRecord kSourceOIDDomain = IntegersFrom(-1, L"SourceOID");
// A position is a fraction of the edge, so 0.25 lies a quarter of the way along it.
inline constexpr RangeDomainRecord kPosAlongDomain{L"PosAlong", FieldType::kDouble, 0.0, 1.0};
// Not part of kCommonRangeDomains, so a schema whose fields use it needs a range list that goes
// beyond the common one.
inline constexpr RangeDomainRecord kPositiveDomain = IntegersFrom(1, L"PositiveIntegerDomain");

inline constexpr List kCommonRangeDomains{kSourceOIDDomain, kPosAlongDomain};

/// Where a point lies on the network, and whether it could be used.
constexpr auto PositionFields(const CodedDomainRecord& curb_approaches) {
  // A new record points to no element, as both source fields default to -1, although its status
  // starts at 0, which reads as OK. The status therefore says nothing about a location until one
  // has been sought. The curb approaches are a parameter because depots and barriers do not offer
  // No U-turn.
  return std::array{
      Integer(kSourceIDField, kInput).Default(-1).In(kSourceIDDomainName),
      Integer(kSourceOIDField, kInput).Default(-1).In(kSourceOIDDomain),
      Double(kPosAlongField, kInput).Default(0).In(kPosAlongDomain),
      Integer(kSideOfEdgeField, kInput).Default(2).In(kSideDomain),
      Integer(kCurbApproachField, kInput).Default(0).In(curb_approaches),
      Integer(kStatusField, kInput | kNotEditable).Default(0).In(kStatusDomain),
  };
}

// Kept apart from the position fields because point barriers take those without these.
inline constexpr std::array kSnapFields{
    Double(kSnapXField, kOutput).Default(0),
    Double(kSnapYField, kOutput).Default(0),
    Double(kSnapZField, kOutput).Default(0),
    Double(kDistanceToNetworkField, kOutput).Default(0),
};

/// The last fixed fields of every located point class but the barriers.
inline constexpr List kLocationFields{PositionFields(kCurbApproachDomain), kSnapFields};
// Same ten fields as above, six for the position and four for the snapping, but without No U-turn
// among the curb approaches.
inline constexpr List kDepotLocationFields{PositionFields(kCurbSideDomain), kSnapFields};

inline constexpr int32_t kNameLength = 500;
// Leaves room for two names of 500 characters with 24 more between them.
inline constexpr int32_t kLongNameLength = 1024;

// Since gives a changed copy, so a schema that writes kLocationName.Since(4) dates its own field
// and leaves this one at 1.
inline constexpr FieldDefinition kLocationName = Text(kNameField, kInput, kNameLength).Since(1);
inline constexpr FieldDefinition kResultName = Text(kNameField, kInput | kOutput, kLongNameLength).Since(1);

inline constexpr std::array kTimeWindowFields{Date(L"TimeWindowStart", kInput), Date(L"TimeWindowEnd", kInput)};
inline constexpr std::array kCurbApproachResultFields{
    Integer(L"ArriveCurbApproach", kOutput).In(kCurbApproachDomain),
    Integer(L"DepartCurbApproach", kOutput).In(kCurbApproachDomain),
};
// The UTC fields came with version 8 and are dated one by one, as the local times beside them are
// older.
inline constexpr std::array kVisitTimeFields{
    Date(L"ArriveTime", kOutput),
    Date(L"DepartTime", kOutput),
    Date(L"ArriveTimeUTC", kOutput).Since(8),
    Date(L"DepartTimeUTC", kOutput).Since(8),
};
inline constexpr std::array kRouteTimeFields{
    Date(L"StartTime", kOutput),
    Date(L"EndTime", kOutput),
    Date(L"StartTimeUTC", kOutput).Since(8),
    Date(L"EndTimeUTC", kOutput).Since(8),
};

// The names of families end in an underscore because the name of a cost attribute follows: an
// attribute Minutes gives Attr_Minutes. The default of 0 adds nothing to the cost.
inline constexpr FieldDefinition kAddedCostFamily = Double(L"Attr_", kInput).Default(0);
inline constexpr FieldDefinition kCutoffFamily = Double(L"Cutoff_", kInput);
inline constexpr FieldDefinition kTotalFamily = Double(L"Total_", kOutput);

inline constexpr FieldDefinition kBarrierName = Text(kNameField, kInput, kNameLength);
// Left undated, so that the last mile delivery schema can use the fields as they are while
// kPointBarrierFields dates them to version 4.
inline constexpr std::array kPointBarrierKindFields{
    Integer(kFullEdgeField, kInput).Default(0).In(kBooleanDomain),
    Integer(kBarrierTypeField, kInput | kGroup).Default(0).In(kPointBarrierDomain),
};
// A line or polygon can cover many edges, so a blob of locations takes the place of the single
// position that a point has.
inline constexpr std::array kRangeBarrierKindFields{
    Blob(kLocationsField, kInput),
    Integer(kBarrierTypeField, kInput | kGroup).Default(0).In(kRangeBarrierDomain),
};

// The point barrier class has no version of its own below, so the fields that came with version 4
// are dated here one by one.
inline constexpr List kPointBarrierFields{kBarrierName.Since(4), PositionFields(kCurbSideDomain),
                                          Since(4, kPointBarrierKindFields)};
inline constexpr List kRangeBarrierFields{kBarrierName.Since(4), kRangeBarrierKindFields};
inline constexpr std::array kPointBarrierFamilies{kAddedCostFamily.Since(4)};
/// A line or polygon barrier scales the cost, so its neutral value is 1.
inline constexpr std::array kRangeBarrierFamilies{Double(L"Attr_", kInput).Default(1).Since(4)};

// The line and polygon classes are dated 4 as a whole, while the point class has been there from
// the start. The last mile delivery schema does not use this array, as its barriers have fixed
// cost fields in place of families.
inline constexpr std::array kBarrierClasses{
    Locations(kBarriersClass, kPointBarrierFields).With(kPointBarrierFamilies),
    Ranges(kPolylineBarriersClass, GeometryType::kPolyline, kRangeBarrierFields).With(kRangeBarrierFamilies).Since(4),
    Ranges(kPolygonBarriersClass, GeometryType::kPolygon, kRangeBarrierFields).With(kRangeBarrierFamilies).Since(4),
};

}  // namespace kovu::schema
