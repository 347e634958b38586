/*
 * Composes the closest-facility schema from constant field lists: two input location classes, one
 * result class of lines, and the shared barrier classes.
 */
#include "travexor/schema/shared_records.h"

namespace kovu {
namespace {

using namespace schema;

constexpr List kFacilityFields{kLocationName, kLocationFields};
// Differs from the facility list only by the target count, which sits between the name and the
// shared location fields.
constexpr List kIncidentFields{kLocationName, Integer(L"TargetFacilityCount", kInput), kLocationFields};
constexpr FieldDefinition kLocationFamilies[] = {kAddedCostFamily, kCutoffFamily};

constexpr List kRouteFields{
    Integer(L"FacilityID", kOutput),
    Integer(L"FacilityRank", kOutput),
    kResultName,
    Integer(L"IncidentCurbApproach", kOutput).In(kCurbApproachDomain),
    Integer(L"FacilityCurbApproach", kOutput).In(kCurbApproachDomain),
    Integer(L"IncidentID", kOutput),
    Since(8, kRouteTimeFields),
};
constexpr FieldDefinition kRouteFamilies[] = {kTotalFamily};

constexpr List kClasses{
    Locations(kFacilitiesClass, kFacilityFields).With(kLocationFamilies).AtLeast(1),
    Locations(kIncidentsClass, kIncidentFields).With(kLocationFamilies).AtLeast(1),
    Results(kCFRoutesClass, GeometryType::kPolyline, kRouteFields).With(kRouteFamilies).Measured(),
    kBarrierClasses,
};

}  // namespace

// constinit rejects any run-time initialization, so other static initializers can read the schema
// whatever their order.
constinit const SolverSchema ClosestFacilitySchema{kClasses, kCommonCodedDomains, kCommonRangeDomains, 1};

}  // namespace kovu
