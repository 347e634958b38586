/*
 * Declares the schema that takes facilities and returns the polygons and lines that can be reached
 * from them, together with the shared barrier classes.
 */
#include "travexor/schema/shared_records.h"

namespace kovu {
namespace {

using namespace schema;

constexpr List kFacilityFields{kLocationName, kLocationFields};
// Breaks_ is text where the other families are numbers, so one field can hold several break
// values.
constexpr FieldDefinition kFacilityFamilies[] = {kAddedCostFamily, Text(L"Breaks_", kInput)};

// SymbologyMode::kByBreak classifies by ToBreak, so that name is relied on outside the schema too.
constexpr FieldDefinition kPolygonFields[] = {
    Integer(L"FacilityID", kOutput),
    kResultName,
    Double(L"FromBreak", kOutput),
    Double(L"ToBreak", kOutput),
};

constexpr FieldDefinition kLineFields[] = {
    Integer(L"FacilityID", kOutput),
    Integer(kSourceIDField, kOutput).Default(0).Since(2),
    Integer(kSourceOIDField, kOutput).Default(0).Since(2),
    Double(L"FromPosition", kOutput).Default(0).Since(2),
    Double(L"ToPosition", kOutput).Default(0).Since(2),
};
// The accumulated cost at the two ends of a line.
constexpr FieldDefinition kLineFamilies[] = {Double(L"FromCumul_", kOutput), Double(L"ToCumul_", kOutput)};

constexpr List kClasses{
    Locations(kFacilitiesClass, kFacilityFields).With(kFacilityFamilies).AtLeast(1),
    Results(kSAPolygonsClass, GeometryType::kPolygon, kPolygonFields),
    Results(kSALinesClass, GeometryType::kPolyline, kLineFields).With(kLineFamilies).Measured(),
    kBarrierClasses,
};

}  // namespace

constinit const SolverSchema ServiceAreaSchema{kClasses, kCommonCodedDomains, kCommonRangeDomains, 1};

}  // namespace kovu
