#include "travexor/solvers/vehicle_routing/vrp_clock.h"

#include <cmath>
#include <limits>

#include "platform/com/ole_date.h"
#include "travexor/solvers/framework/solve/location_times.h"

namespace kovu::vrp {
namespace {

/// Days between the earliest day of the input and the engine's base.
constexpr double kDaysBeforeInput = 11;

/// 2^-k impedance units: k is 23 for seconds, 29 for minutes, 35 for hours and 40 for days.
double GrainOf(double impedance_seconds) {
  const int k = impedance_seconds >= kSecondsPerDay ? 40
                : impedance_seconds >= 3600         ? 35
                : impedance_seconds >= 60           ? 29
                                                    : 23;
  return std::ldexp(1.0, -k);
}

}  // namespace

Clock::Clock(const NetworkDataset& network, const Units& units)
    : network_(network),
      units_(units),
      impedance_to_field_(units.impedance_seconds / units.time_field_seconds),
      grain_(GrainOf(units.impedance_seconds)),
      earliest_(std::numeric_limits<double>::infinity()) {}

double Clock::ToUtc(double value, std::wstring_view class_name, const LocationRecord& location) const {
  const double local = OnDefaultDay(value);
  // A place without an element, such as an unknown or unlocated depot, has no zone of its own; its row is refused
  // elsewhere, so its time is taken as it stands rather than failing the whole solve.
  if (units_.input_is_utc || !location.HasElement()) return local;
  return ConvertLocationTime(network_, class_name, location, local);
}

std::optional<double> Clock::ToUtcShared(double value, std::wstring_view class_name,
                                         std::span<const LocationRecord> locations) const {
  if (units_.input_is_utc || locations.empty()) return ToUtc(value, class_name, LocationRecord{});
  const double local = OnDefaultDay(value);
  if (!LocationsShareTimeZone(network_, locations, local)) return std::nullopt;
  return ToUtc(value, class_name, locations.front());
}

double Clock::ToLocal(double utc, std::wstring_view class_name, const LocationRecord& location) const {
  if (units_.input_is_utc || !location.HasElement()) return utc;
  return ConvertLocationTimeBack(network_, class_name, location, utc);
}

void Clock::Note(double utc) { earliest_ = std::min(earliest_, utc); }

void Clock::FixBase() {
  const double earliest = std::isfinite(earliest_) ? earliest_ : units_.default_day;
  base_ = std::floor(earliest) - kDaysBeforeInput;
}

VRP::Duration Clock::ToEngine(double utc) const {
  return VRP::Duration{std::floor((utc - base_) * kSecondsPerDay + 0.5) / units_.impedance_seconds};
}

double Clock::ToUtcDate(VRP::Duration engine_time) const {
  return engine_time.value * units_.impedance_seconds / kSecondsPerDay + base_;
}

VRP::Duration Clock::Duration(double field_value, Rounding rounding) const {
  const double scaled = field_value / impedance_to_field_ / grain_;
  return VRP::Duration{(rounding == Rounding::kUp ? std::ceil(scaled) : std::floor(scaled)) * grain_};
}

}  // namespace kovu::vrp
