#pragma once

namespace kovu {
class SpatialReference;
}

namespace kovu::allocation {

/// `metres` in the units of the data. Geographic degrees are taken at about 111 km each and widened by a tenth, so
/// that a distance east-west away from the equator is not short. An unknown system gives 0; no system, or one of
/// another kind, fails with E_FAIL.
double ConvertMetresToMapUnits(const SpatialReference* reference, double metres);

}  // namespace kovu::allocation
