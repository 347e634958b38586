/*
 * Declares the schema of the location-allocation solver, with facilities and demand points going
 * in and lines between them coming out. Fixed fields stand in the lists, while the families
 * attached by With are name prefixes for fields that exist once for each cost attribute. Both
 * point classes are also output, because results such as DemandCount and FacilityID are written
 * into the rows that were supplied.
 */
#include "travexor/schema/shared_records.h"

namespace kovu {
namespace {

using namespace schema;

constexpr CodedValueRecord kFacilityTypes[] = {
    {0, Message::FacilityCandidate},
    {1, Message::FacilityRequired},
    {2, Message::FacilityCompetitor},
    {3, Message::FacilityChosen},
};
constexpr CodedValueRecord kTransformations[] = {
    {0, Message::TransformationLinear},
    {1, Message::TransformationPower},
    {2, Message::TransformationExponential},
};
constexpr CodedDomainRecord kFacilityTypeDomain{L"FacilityTypeDomain", kFacilityTypes};
constexpr CodedDomainRecord kTransformationDomain{L"ImpedanceTransformationDomain", kTransformations};

constexpr FieldDefinition kTotalWeightedFamily = Double(L"TotalWeighted_", kOutput);

// A facility starts as type 0, a candidate, with a weight of 1. Capacity is dated 5, one version
// after the schema itself, so it must keep its own Since.
constexpr List kFacilityFields{
    kLocationName.Since(4),
    Integer(L"FacilityType", kInput).Default(0).In(kFacilityTypeDomain),
    Double(L"Weight", kInput).Default(1),
    Double(L"Capacity", kInput).Since(5),
    Integer(L"DemandCount", kOutput).Default(0),
    Double(L"DemandWeight", kOutput).Default(0),
    kLocationFields,
};
constexpr FieldDefinition kFacilityFamilies[] = {kTotalFamily, kTotalWeightedFamily};

constexpr List kDemandFields{
    kLocationName.Since(4),
    Double(L"Weight", kInput).Default(1),
    Integer(L"FacilityID", kOutput),
    Double(L"AllocatedWeight", kOutput),
    Text(L"GroupName", kInput | kGroup, kNameLength).Since(4),
    Integer(L"ImpedanceTransformation", kInput).In(kTransformationDomain),
    Double(L"ImpedanceParameter", kInput),
    kLocationFields,
};
constexpr FieldDefinition kDemandFamilies[] = {kCutoffFamily};

// FacilityID and DemandID tell which two points a line joins.
constexpr FieldDefinition kLineFields[] = {
    Text(kNameField, kOutput, kLongNameLength).Since(4),
    Integer(L"FacilityID", kOutput),
    Integer(L"DemandID", kOutput),
    Double(L"Weight", kOutput),
};
constexpr FieldDefinition kLineFamilies[] = {kTotalWeightedFamily, kTotalFamily};

constexpr List kClasses{
    Locations(kFacilitiesClass, kFacilityFields).With(kFacilityFamilies).AlsoOutput().AtLeast(1),
    Locations(kDemandPointsClass, kDemandFields).With(kDemandFamilies).AlsoOutput().AtLeast(1),
    Results(kLALinesClass, GeometryType::kPolyline, kLineFields).With(kLineFamilies),
    kBarrierClasses,
};
// Seven common domains and the two from above make nine entries; a domain used by a field here has
// to be among them.
constexpr List kCodedDomains{kCommonCodedDomains, kFacilityTypeDomain, kTransformationDomain};

}  // namespace

constinit const SolverSchema LocationAllocationSchema{kClasses, kCodedDomains, kCommonRangeDomains, 4};

}  // namespace kovu
