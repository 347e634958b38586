/*
 * Builds the fleet schema as constant tables, from the bottom up: coded values form domains, field
 * helpers form field lists, and the lists form classes. VRPSchema and VRPRelationships at the end
 * are the only ways out. Domains, classes and key fields refer to each other by name, so a renamed
 * field or domain has to change wherever its text is repeated. A version given with Since keeps an
 * entry out of older layouts.
 */
#include "travexor/schema/constants.h"
#include "travexor/schema/fleet_records.h"

namespace kovu {
namespace {

using namespace schema;

// Serves both as the schema's minimum version and as the version of each field made by Label or
// RouteLabel.
constexpr int32_t kFirstVersion = 3;

// The two anchor rules begin with version 7, so a version 6 layout has codes 0 to 3. The default
// rule of an order is 3, which exists in both.
constexpr CodedValueRecord kOrderRules[] = {
    {0, Message::OrderExclude},
    {1, Message::OrderPreserveRouteAndSequence},
    {2, Message::OrderPreserveRoute},
    {3, Message::OrderOverride},
    {.code = 4, .text = Message::OrderAnchorFirst, .since = 7},
    {.code = 5, .text = Message::OrderAnchorLast, .since = 7},
};
constexpr CodedValueRecord kRouteRules[] = {{0, Message::RouteExclude}, {1, Message::RouteInclude}};
constexpr CodedValueRecord kVisitTypes[] = {
    {1, Message::VisitStart}, {2, Message::VisitEnd}, {3, Message::VisitRenewal}};
// Codes 15 and 16 come with what they report on: the depot deadline, whose order fields also begin
// with 6, and the anchor rules, which begin with 7. The numbers are positions in
// kViolatedConstraintTexts and bits of the engines' mask, so they can't be renumbered here alone.
constexpr List kViolations{
    ViolationCodes<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14>(),
    ViolationCodes<15>(6),
    ViolationCodes<16>(7),
};

constexpr CodedDomainRecord kOrderRuleDomain{L"OrderAssignmentRuleDomain", kOrderRules};
constexpr CodedDomainRecord kRouteRuleDomain{L"RouteAssignmentRuleDomain", kRouteRules};
// A field's In keeps only the name of its domain, so a domain used by a field below has to be in
// this list or among the range domains.
constexpr List kCodedDomains{
    kCommonCodedDomains,
    kOrderRuleDomain,
    kRouteRuleDomain,
    CodedDomainRecord{kVisitTypeDomainName, kVisitTypes},
    CodedDomainRecord{kViolatedConstraintDomainName, kViolations},
};

constexpr FieldDefinition Label(Name name, int32_t usage) {
  return Text(name, usage, kNameLength).Since(kFirstVersion);
}

// Route names have their own length, kLongNameLength. The route's key and the fields here that
// refer to it all use this helper, so that a reference can hold whatever the key holds.
constexpr FieldDefinition RouteLabel(Name name, int32_t usage) {
  return Text(name, usage, kLongNameLength).Since(kFirstVersion);
}

constexpr FieldDefinition kDescription = Label(L"Description", kInput);
// For rows that belong to a route. EmptyByDefault makes the field not nullable: a row without a
// route holds the empty text, not null.
constexpr FieldDefinition kOwningRoute = RouteLabel(kRouteNameField, kInput | kGroup).EmptyByDefault();
constexpr FieldDefinition kSpecialty = Text(L"SpecialtyName", kInput).EmptyByDefault();
constexpr std::array kSecondTimeWindowFields{Date(L"TimeWindowStart2", kInput), Date(L"TimeWindowEnd2", kInput)};
constexpr List kProgressFields{
    kFromPreviousFields,
    Double(L"CumulTravelTime", kOutput),
    Double(L"CumulDistance", kOutput),
    Double(L"CumulTime", kOutput),
};
constexpr std::array kCumulLatenessFields{Double(L"CumulWaitTime", kOutput), Double(L"CumulViolationTime", kOutput)};

// Since(6, ...) and Since(4, ...) stamp a whole group of fields at once. RouteName is input and
// output and has no default, so unlike Name it can be null, as for an order that no route serves.
constexpr List kOrderFields{
    Label(kNameField, kInput).EmptyByDefault(),
    kDescription,
    kServiceTime,
    kTimeWindowFields,
    kMaxViolationTime,
    kSecondTimeWindowFields,
    Double(L"MaxViolationTime2", kInput),
    Since(6, kDepotDeadlineFields),
    kOrderQuantityFields,
    Double(L"Revenue", kInput),
    Integer(L"AssignmentRule", kInput).Default(3).In(kOrderRuleDomain),
    RouteLabel(kRouteNameField, kInput | kOutput | kGroup),
    kAssignedSequence,
    kViolationCodeFields,
    kProgressFields,
    Since(4, kCurbApproachResultFields),
    kVisitTimeFields,
    kLatenessFields,
    kCumulLatenessFields,
    kLocationFields,
};

constexpr List kDepotFields{
    Label(kNameField, kInput).EmptyByDefault(),
    kDescription,
    kTimeWindowFields,
    kSecondTimeWindowFields,
    kDepotLocationFields,
};

// The depot names have no default, so a route can leave its start or end null. The default
// AssignmentRule, 1, is RouteInclude, so a new route takes part unless told otherwise.
constexpr List kRouteFields{
    RouteLabel(kNameField, kInput).EmptyByDefault(),
    kDescription,
    Label(L"StartDepotName", kInput),
    Label(L"EndDepotName", kInput),
    kDepotServiceFields,
    Date(L"EarliestStartTime", kInput).Default(kDefaultEarliestRouteStart),
    Date(L"LatestStartTime", kInput).Default(kDefaultLatestRouteStart),
    Double(L"ArriveDepartDelay", kInput).Since(4),
    Doubles(kCapacityFields, kInput),
    kRouteRateFields,
    Integer(L"MaxOrderCount", kInput).Default(30).In(kPositiveDomain),
    kRouteLimitFields,
    Integer(L"AssignmentRule", kInput).Default(1).In(kRouteRuleDomain),
    kViolationCodeFields,
    kRouteCostFields,
    Double(L"TotalBreakServiceTime", kOutput),
    kRouteTravelFields,
    kRouteTimeFields,
    kRouteLatenessFields,
    Integer(L"RenewalCount", kOutput),
    Double(L"TotalRenewalServiceTime", kOutput),
};

constexpr List kVisitFields{
    Label(L"DepotName", kOutput),
    Integer(L"VisitType", kOutput).In(kVisitTypeDomainName),
    RouteLabel(kRouteNameField, kOutput | kGroup),
    Integer(kSequenceField, kOutput).In(kPositiveDomain),
    Double(L"ServiceTime", kOutput),
    kProgressFields,
    kVisitTimeFields,
    Double(L"WaitTime", kOutput),
    kCumulLatenessFields,
    kVisitQuantityFields,
};

// Default returns a changed copy: breaks start with a service time of 60, while kServiceTime stays
// as it is for orders and renewals. Precedence and the two limits on travel and work begin with
// version 4.
constexpr List kBreakFields{
    kOwningRoute,
    Integer(L"Precedence", kInput | kSequence).Default(1).In(kPositiveDomain).Since(4),
    kServiceTime.Default(60),
    kTimeWindowFields,
    kMaxViolationTime,
    Double(L"MaxTravelTimeBetweenBreaks", kInput).Since(4),
    Double(L"MaxCumulWorkTime", kInput).Since(4),
    Integer(L"IsPaid", kInput).Default(1).In(kBooleanDomain),
    kAssignedSequence,
    Double(L"RelativePosition", kOutput),
    kProgressFields,
    kVisitTimeFields,
    kLatenessFields,
    kCumulLatenessFields,
};

// RouteName is spelled out because kOwningRoute also carries kGroup, which this field does not
// have.
constexpr FieldDefinition kZoneFields[] = {
    RouteLabel(kRouteNameField, kInput).EmptyByDefault(),
    Integer(L"IsHardZone", kInput).Default(1).In(kBooleanDomain),
};
constexpr FieldDefinition kRenewalFields[] = {
    kOwningRoute,
    Label(L"DepotName", kInput).EmptyByDefault(),
    kServiceTime,
    Text(L"Sequences", kInput | kOutput),
};
constexpr FieldDefinition kOrderSpecialtyFields[] = {Label(L"OrderName", kInput | kGroup).EmptyByDefault(), kSpecialty};
constexpr FieldDefinition kRouteSpecialtyFields[] = {kOwningRoute, kSpecialty};
constexpr FieldDefinition kPairFields[] = {
    Label(L"FirstOrderName", kInput).EmptyByDefault(),
    Label(L"SecondOrderName", kInput).EmptyByDefault(),
    Double(L"MaxTransitTime", kInput),
};

// The helpers set the basic role of a class and the chained calls return altered copies. Routes
// and breaks are results that also take input; orders and renewals are inputs that are also
// written. AtLeast(1) makes a solve need an order, a depot and a route.
constexpr List kClasses{
    Locations(kOrdersClass, kOrderFields).AlsoOutput().AtLeast(1),
    Locations(kDepotsClass, kDepotFields).AtLeast(1),
    Results(kRoutesClass, GeometryType::kPolyline, kRouteFields).AlsoInput().AtLeast(1).Measured(),
    Results(kDepotVisitsClass, GeometryType::kPoint, kVisitFields),
    Results(kBreaksClass, GeometryType::kPoint, kBreakFields).AlsoInput(),
    Areas(kRouteZonesClass, kZoneFields),
    Rows(kRouteRenewalsClass, kRenewalFields).AlsoOutput(),
    Rows(kOrderSpecialtiesClass, kOrderSpecialtyFields),
    Rows(kRouteSpecialtiesClass, kRouteSpecialtyFields),
    Rows(kOrderPairsClass, kPairFields),
    kBarrierClasses,
};

// Each record reads parent, key, child, reference: the RouteName of a break names the Name of a
// route. Routes refer to depots twice, and pairs to orders twice, so those classes have one record
// for each reference field.
constexpr RelationshipRecord kRelationships[] = {
    {kDepotsClass, kNameField, kRoutesClass, L"StartDepotName"},
    {kDepotsClass, kNameField, kRoutesClass, L"EndDepotName"},
    {kDepotsClass, kNameField, kDepotVisitsClass, L"DepotName"},
    {kDepotsClass, kNameField, kRouteRenewalsClass, L"DepotName"},
    {kRoutesClass, kNameField, kOrdersClass, kRouteNameField},
    {kRoutesClass, kNameField, kDepotVisitsClass, kRouteNameField},
    {kRoutesClass, kNameField, kRouteZonesClass, kRouteNameField},
    {kRoutesClass, kNameField, kBreaksClass, kRouteNameField},
    {kRoutesClass, kNameField, kRouteRenewalsClass, kRouteNameField},
    {kRoutesClass, kNameField, kRouteSpecialtiesClass, kRouteNameField},
    {kOrdersClass, kNameField, kOrderPairsClass, L"FirstOrderName"},
    {kOrdersClass, kNameField, kOrderPairsClass, L"SecondOrderName"},
    {kOrdersClass, kNameField, kOrderSpecialtiesClass, L"OrderName"},
};

}  // namespace

// A const at namespace scope is private to its source unless declared extern before, so the
// declarations in solver_schema.h have to be visible here. constinit has both objects ready before
// any dynamic initializer runs.
constinit const SolverSchema VRPSchema{kClasses, kCodedDomains, kFleetRangeDomains, kFirstVersion};
constinit const std::span<const RelationshipRecord> VRPRelationships = kRelationships;

}  // namespace kovu
