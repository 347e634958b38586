#pragma once

#include "platform/framework/units.h"
#include "travexor/base/ground_scale.h"

// Lengths in the units of a spatial reference. A degree counts as one of the equator.

namespace kovu {

class SpatialReference;

/// Unknown for null, and for a unit that is not in the enumeration.
Units LookupUnitCode(const SpatialReference* reference);

inline double LengthToMeters(double length, Units units) { return ConvertUnits(length, units, Units::kMeters); }

/// Both give -1 for a reference that is null or unknown; the second also for a length that is not positive.
double MetersToSpatialReferenceUnits(const SpatialReference* reference, double length, Units units = Units::kMeters);
double SpatialReferenceUnitsToMeters(const SpatialReference* reference, double length);

}  // namespace kovu
