#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "travexor/search/location_record.h"
#include "travexor/vrp/model/units.h"

namespace kovu {
class NetworkDataset;
}

namespace kovu::vrp {

/// Which way a duration goes to the engine's time grain.
enum class Rounding { kUp, kDown };

/// Puts the clock times and durations of the input on the engine's axis, and back: the engine counts impedance units
/// from a base date, which lies 11 days before the earliest day of the input. Dates are OLE dates; a date below 1 is a
/// time of the default day.
class Clock {
 public:
  struct Units {
    double impedance_seconds;   ///< Seconds in one impedance unit.
    double time_field_seconds;  ///< Seconds in one unit of the time fields.
    double default_day;         ///< A calendar date.
    bool input_is_utc;
  };

  Clock(const NetworkDataset& network, const Units& units);

  /// The UTC moment of a date field's value, local at `location`.
  double ToUtc(double value, std::wstring_view class_name, const LocationRecord& location) const;
  /// The UTC moment of a date field's value, local at all of `locations`; none when they are not in one zone then.
  std::optional<double> ToUtcShared(double value, std::wstring_view class_name,
                                    std::span<const LocationRecord> locations) const;
  /// The local moment of a date field's value: a time of day lies on the default day.
  double OnDefaultDay(double value) const { return value < 1 ? value + units_.default_day : value; }
  /// The local date at `location` of a UTC moment.
  double ToLocal(double utc, std::wstring_view class_name, const LocationRecord& location) const;

  /// Every UTC moment of the input passes here before the base is fixed.
  void Note(double utc);
  void FixBase();
  double base() const { return base_; }

  /// Whole seconds after the base, in impedance units.
  VRP::Duration ToEngine(double utc) const;
  /// The UTC date of an engine time of the solution.
  double ToUtcDate(VRP::Duration engine_time) const;

  /// A duration of the time fields in impedance units, rounded to a multiple of the engine's time grain.
  VRP::Duration Duration(double field_value, Rounding rounding = Rounding::kUp) const;
  /// A duration of the solution in the units of the time fields.
  double ToField(VRP::Duration engine_duration) const { return engine_duration.value * impedance_to_field_; }
  /// The smallest step of engine time: 2^-k impedance units, finer for larger units.
  double grain() const { return grain_; }
  double units_per_second() const { return 1 / units_.impedance_seconds; }

 private:
  const NetworkDataset& network_;
  Units units_;
  double impedance_to_field_;
  double grain_;
  double earliest_;
  double base_ = 0;
};

}  // namespace kovu::vrp
