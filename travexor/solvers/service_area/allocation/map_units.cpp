/*
 * Converts a length in metres to the units of a spatial reference, by angle or by linear unit.
 */
#include "travexor/solvers/service_area/allocation/map_units.h"

#include "platform/com/error.h"
#include "platform/geometry/spatial_reference.h"

namespace kovu::allocation {

namespace {
constexpr double kMetresPerDegree = 111111.11111111;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kLatitudeAllowance = 1.1;
}  // namespace

double ConvertMetresToMapUnits(const SpatialReference* reference, double metres) {
  // Checked first, so a null reference fails even for zero metres.
  if (reference == nullptr) throw HrException(E_FAIL);
  if (metres == 0 || reference->IsUnknown()) return 0;
  if (reference->IsGeographic()) {
    // One metre becomes about 9.9e-6 on data in degrees.
    return metres / kMetresPerDegree * kRadiansPerDegree / reference->RadiansPerUnit() * kLatitudeAllowance;
  }
  if (reference->IsProjected()) return metres / reference->MetersPerUnit();
  throw HrException(E_FAIL);
}

}  // namespace kovu::allocation
