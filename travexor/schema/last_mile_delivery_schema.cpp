/*
 * Builds the tables of the last mile delivery solver at compile time: its classes, their fields,
 * the domains of coded values and the links between classes. Field lists come first, the class
 * records refer to them, and the schema at the end refers to the class and domain tables. The
 * records hold views instead of copies, so the tables behind them are named constants that last
 * for the whole run.
 */
#include "travexor/schema/fleet_records.h"

namespace kovu {
namespace {

using namespace schema;

// Dates both the fields made by Label and the schema itself, so that the two agree.
constexpr int32_t kFirstVersion = 330;

constexpr CodedValueRecord kAnchorRules[] = {{1, Message::DeliveryAnchorFirst}, {2, Message::DeliveryAnchorLast}};
constexpr CodedValueRecord kOrderRules[] = {
    {1, Message::DeliveryPreserveRouteAndSequence},
    {2, Message::DeliveryPreserveRoute},
    {3, Message::DeliveryUnassign},
};
// Orders and routes both have a field AssignmentRule, but with different domains. Code 1 preserves
// route and sequence on an order and marks a route as closed, so a value must be read with the
// domain of its own class.
constexpr CodedValueRecord kRouteRules[] = {{1, Message::DeliveryRouteClosed}, {2, Message::DeliveryRouteExclude}};
constexpr CodedValueRecord kVisitTypes[] = {{1, Message::VisitStart}, {2, Message::VisitEnd}};
// Code 12 is about renewals, which these routes do not make.
constexpr auto kViolations = ViolationCodes<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16>();

constexpr CodedDomainRecord kAnchorRuleDomain{L"OrderAnchorRuleDomain", kAnchorRules};
constexpr CodedDomainRecord kOrderRuleDomain{L"OrderAssignRuleDomain", kOrderRules};
constexpr CodedDomainRecord kRouteRuleDomain{L"RouteAssignRuleDomain", kRouteRules};
// The common domains are expanded in place, which gives 7 + 3 + 2 = 12 entries. The field
// VisitType refers to its domain by name alone, so the entry under kVisitTypeDomainName has to
// stay in this list.
constexpr List kCodedDomains{
    kCommonCodedDomains,
    kAnchorRuleDomain,
    kOrderRuleDomain,
    kRouteRuleDomain,
    CodedDomainRecord{kVisitTypeDomainName, kVisitTypes},
    CodedDomainRecord{kViolatedConstraintDomainName, kViolations},
};

// Makes a name field of 500 characters dated to the first version. A depot's own name and a
// route's StartDepotName are both made here, so a name that fits in one fits in the other.
constexpr FieldDefinition Label(Name name, int32_t usage) {
  return Text(name, usage, kNameLength).Since(kFirstVersion);
}

// The relationships below use this field as their key, so the order, depot, route and zone lists
// all contain it.
constexpr FieldDefinition kKeyName = Label(kNameField, kInput).EmptyByDefault();
constexpr FieldDefinition kSpecialty = Label(L"SpecialtyName", kInput).EmptyByDefault();
// One timestamp with an offset serves for each event, where the shared kVisitTimeFields have a
// plain date and a second one in UTC.
constexpr std::array kTimestampFields{Timestamp(L"ArriveTime", kOutput), Timestamp(L"DepartTime", kOutput)};

constexpr List kOrderFields{
    kKeyName,
    kServiceTime,
    kTimeWindowFields,
    kMaxViolationTime,
    kDepotDeadlineFields,
    kOrderQuantityFields,
    Integer(L"AnchorRule", kInput).In(kAnchorRuleDomain),
    Integer(L"AssignmentRule", kInput).In(kOrderRuleDomain),
    Label(kRouteNameField, kInput | kOutput | kGroup),
    kAssignedSequence,
    kViolationCodeFields,
    kFromPreviousFields,
    kCurbApproachResultFields,
    kTimestampFields,
    kLatenessFields,
    kLocationFields,
};

constexpr List kDepotFields{kKeyName, kDepotLocationFields};

// The start is given as a separate date and time of day, while StartTime and EndTime come back as
// full timestamps.
constexpr List kRouteFields{
    kKeyName,
    Label(L"StartDepotName", kInput),
    Label(L"EndDepotName", kInput),
    kDepotServiceFields,
    DateOnly(L"EarliestStartDate", kInput),
    TimeOnly(L"EarliestStartTime", kInput),
    Double(L"StartFlexibility", kInput),
    Double(L"ArriveDepartDelay", kInput),
    Doubles(kCapacityFields, kInput),
    kRouteRateFields,
    Integer(L"MaxOrderCount", kInput).In(kPositiveDomain),
    kRouteLimitFields,
    Label(L"ZoneName", kInput),
    Integer(L"IsHardZone", kInput).In(kBooleanDomain),
    Integer(L"AssignmentRule", kInput).In(kRouteRuleDomain),
    kViolationCodeFields,
    kRouteCostFields,
    kRouteTravelFields,
    Timestamp(L"StartTime", kOutput),
    Timestamp(L"EndTime", kOutput),
    kRouteLatenessFields,
};

constexpr List kVisitFields{
    Label(L"DepotName", kOutput),
    Integer(L"VisitType", kOutput).In(kVisitTypeDomainName),
    Label(kRouteNameField, kOutput | kGroup),
    Integer(kSequenceField, kOutput).In(kPositiveDomain),
    Double(L"ServiceTime", kOutput),
    kFromPreviousFields,
    kTimestampFields,
    kVisitQuantityFields,
};

constexpr FieldDefinition kZoneFields[] = {kKeyName};
constexpr FieldDefinition kOrderSpecialtyFields[] = {Label(L"OrderName", kInput | kGroup).EmptyByDefault(), kSpecialty};
constexpr FieldDefinition kRouteSpecialtyFields[] = {Label(kRouteNameField, kInput | kGroup).EmptyByDefault(),
                                                     kSpecialty};

// These barriers have fixed cost fields where those of the other solvers have one for each attribute.
constexpr List kAddedCostBarrierFields{
    kBarrierName.Since(kFirstVersion),
    PositionFields(kCurbSideDomain),
    kPointBarrierKindFields,
    Double(L"Additional_Time", kInput).Default(0),
    Double(L"Additional_Distance", kInput).Default(0),
    Double(L"AdditionalCost", kInput).Default(0),
};
// A factor of 1 leaves a cost as it was, as an addition of 0 does above: 10 stays 10 by either 10
// * 1 or 10 + 0.
constexpr List kScaledCostBarrierFields{
    kBarrierName.Since(kFirstVersion),
    kRangeBarrierKindFields,
    Double(L"ScaledTimeFactor", kInput).Default(1),
    Double(L"ScaledDistanceFactor", kInput).Default(1),
    Double(L"ScaledCostFactor", kInput).Default(1),
};

// Routes begin as Results because the solver draws their lines, and AlsoInput lets them be
// supplied as well. A solve needs at least one order, one depot and one route; the other classes
// set no minimum.
constexpr ClassRecord kClasses[] = {
    Locations(kOrdersClass, kOrderFields).AlsoOutput().AtLeast(1),
    Locations(kDepotsClass, kDepotFields).AtLeast(1),
    Results(kRoutesClass, GeometryType::kPolyline, kRouteFields).AlsoInput().AtLeast(1).Measured(),
    Results(kDepotVisitsClass, GeometryType::kPoint, kVisitFields),
    Areas(kZonesClass, kZoneFields),
    Rows(kOrderSpecialtiesClass, kOrderSpecialtyFields),
    Rows(kRouteSpecialtiesClass, kRouteSpecialtyFields),
    Locations(kBarriersClass, kAddedCostBarrierFields),
    Ranges(kPolylineBarriersClass, GeometryType::kPolyline, kScaledCostBarrierFields),
    Ranges(kPolygonBarriersClass, GeometryType::kPolygon, kScaledCostBarrierFields),
};

// Each row gives a class with its key field, then the class and field that hold that key. Depots
// are linked to routes twice because the start and end depots may differ.
constexpr RelationshipRecord kRelationships[] = {
    {kDepotsClass, kNameField, kRoutesClass, L"StartDepotName"},
    {kDepotsClass, kNameField, kRoutesClass, L"EndDepotName"},
    {kDepotsClass, kNameField, kDepotVisitsClass, L"DepotName"},
    {kRoutesClass, kNameField, kOrdersClass, kRouteNameField},
    {kRoutesClass, kNameField, kDepotVisitsClass, kRouteNameField},
    {kRoutesClass, kNameField, kRouteSpecialtiesClass, kRouteNameField},
    {kOrdersClass, kNameField, kOrderSpecialtiesClass, L"OrderName"},
    {kZonesClass, kNameField, kRoutesClass, L"ZoneName"},
};

}  // namespace

// With constinit the build fails if this would need code at start-up, so other static initializers
// can read the schema whatever their order.
constinit const SolverSchema LastMileDeliverySchema{kClasses, kCodedDomains, kFleetRangeDomains, kFirstVersion};
constinit const std::span<const RelationshipRecord> LastMileDeliveryRelationships = kRelationships;

}  // namespace kovu
