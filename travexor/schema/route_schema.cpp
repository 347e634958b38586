/*
 * Declares the schema of the route solver, which takes stops and returns routes. Stops are also
 * output, since arrival times, sequence and accumulated costs are written back to them. The shared
 * barrier classes complete the class list.
 */
#include "travexor/schema/shared_records.h"

namespace kovu {
namespace {

using namespace schema;

constexpr CodedValueRecord kLocationTypes[] = {
    {0, Message::LocationTypeStop}, {1, Message::LocationTypeWaypoint}, {2, Message::LocationTypeBreak}};
// The domain and the field LocationType that uses it are both dated 8 and must stay in step.
constexpr CodedDomainRecord kLocationTypeDomain{.name = L"RZLocationType", .values = kLocationTypes, .since = 8};
constexpr RangeDomainRecord kSequenceDomain = IntegersFrom(1, L"Sequence");

constexpr List kStopFields{
    kLocationName,
    Text(kRouteNameField, kInput | kGroup, kLongNameLength).Since(2),
    Integer(kSequenceField, kInput | kOutput | kSequence).In(kSequenceDomain),
    kTimeWindowFields,
    kCurbApproachResultFields,
    kVisitTimeFields,
    Integer(L"LocationType", kInput).Default(0).In(kLocationTypeDomain).Since(8),
    kLocationFields,
};
// Waits and violations are durations, so they are limited to attributes in time units, while
// Cumul_ also serves costs such as distance.
constexpr FieldDefinition kStopFamilies[] = {
    kAddedCostFamily,
    Double(L"Cumul_", kOutput),
    Double(L"Wait_", kOutput).TimeUnitsOnly(),
    Double(L"CumulWait_", kOutput).TimeUnitsOnly(),
    Double(L"Violation_", kOutput).TimeUnitsOnly(),
    Double(L"CumulViolation_", kOutput).TimeUnitsOnly(),
};

constexpr List kRouteFields{
    kResultName,      Integer(L"FirstStopID", kOutput), Integer(L"LastStopID", kOutput), Integer(L"StopCount", kOutput),
    kRouteTimeFields,
};
constexpr FieldDefinition kRouteFamilies[] = {
    Double(L"TotalWait_", kOutput).TimeUnitsOnly(),
    Double(L"TotalViolation_", kOutput).TimeUnitsOnly(),
    kTotalFamily,
};

// A route needs a start and an end, hence at least two stops.
constexpr List kClasses{
    Locations(kStopsClass, kStopFields).With(kStopFamilies).AlsoOutput().AtLeast(2),
    Results(kRoutesClass, GeometryType::kPolyline, kRouteFields).With(kRouteFamilies).Measured(),
    kBarrierClasses,
};
constexpr List kCodedDomains{kCommonCodedDomains, kLocationTypeDomain};
constexpr List kRangeDomains{kCommonRangeDomains, kSequenceDomain};

}  // namespace

constinit const SolverSchema RouteSchema{kClasses, kCodedDomains, kRangeDomains, 1};

}  // namespace kovu
