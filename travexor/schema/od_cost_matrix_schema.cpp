/*
 * Declares the schema that takes origins and destinations and returns the lines between them,
 * together with the shared barrier classes.
 */
#include "travexor/schema/shared_records.h"

namespace kovu {
namespace {

using namespace schema;

// The wanted number of destinations and the cutoff family sit on the origin, so two origins in one
// solve can have different limits.
constexpr List kOriginFields{kLocationName, Integer(L"TargetDestinationCount", kInput), kLocationFields};
constexpr FieldDefinition kOriginFamilies[] = {kCutoffFamily};

constexpr List kDestinationFields{kLocationName, kLocationFields};

constexpr FieldDefinition kLineFields[] = {
    kResultName,
    Integer(L"OriginID", kOutput),
    Integer(L"DestinationID", kOutput),
    Integer(L"DestinationRank", kOutput),
};
constexpr FieldDefinition kLineFamilies[] = {kTotalFamily};

constexpr List kClasses{
    Locations(kOriginsClass, kOriginFields).With(kOriginFamilies).AtLeast(1),
    Locations(kDestinationsClass, kDestinationFields).AtLeast(1),
    Results(kODLinesClass, GeometryType::kPolyline, kLineFields).With(kLineFamilies),
    kBarrierClasses,
};

}  // namespace

constinit const SolverSchema ODCostMatrixSchema{kClasses, kCommonCodedDomains, kCommonRangeDomains, 1};

}  // namespace kovu
