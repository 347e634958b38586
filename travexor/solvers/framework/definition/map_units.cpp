#include "travexor/solvers/framework/definition/map_units.h"

#include <cmath>

#include "platform/framework/unit_names.h"
#include "platform/geometry/spatial_reference.h"

namespace kovu {
namespace {

constexpr double kDegreesPerMeter = 8.98311174991017e-6;

/// 0 when it is not known. A degree of the equator on a geographic system, in its own angular unit.
double MetersPerMapUnit(const SpatialReference* reference) {
  if (!reference) return 0;
  return reference->IsGeographic() ? 1 / DegreesToMapUnits(reference, kDegreesPerMeter) : reference->MetersPerUnit();
}

}  // namespace

Units LookupUnitCode(const SpatialReference* reference) {
  if (reference && reference->IsGeographic()) return Units::kDecimalDegrees;
  // The survey foot differs from the foot by two parts in a million, and counts as one.
  constexpr double kSameUnit = 1e-5;
  const double meters = MetersPerMapUnit(reference);
  for (const auto& [name, units] : kUnitsEnumNames) {
    if (IsLengthUnit(units) && std::abs(meters / MetersPerUnit(units) - 1) < kSameUnit) return units;
  }
  return Units::kUnknown;
}

double MetersToSpatialReferenceUnits(const SpatialReference* reference, double length, Units units) {
  const double meters = MetersPerMapUnit(reference);
  return meters > 0 ? LengthToMeters(length, units) / meters : -1;
}

double SpatialReferenceUnitsToMeters(const SpatialReference* reference, double length) {
  const double meters = MetersPerMapUnit(reference);
  return meters > 0 && length > 0 ? length * meters : -1;
}

}  // namespace kovu
