#pragma once

#include <compare>

// Amounts that carry their kind in their type, for the places where solvers, engines and clocks meet: adding minutes
// to metres, or a duration in impedance units to a date in days, does not compile.

namespace kovu {

/// An amount of one kind. Amounts of a kind add, subtract, scale and compare; amounts of two kinds do none of these.
/// It is made from a number only by naming its type, so that a plain number never slips in where an amount is due.
template <class Kind>
struct Amount {
  double value = 0;

  constexpr Amount() = default;
  constexpr explicit Amount(double amount) : value(amount) {}

  friend constexpr Amount operator+(Amount a, Amount b) { return Amount{a.value + b.value}; }
  friend constexpr Amount operator-(Amount a, Amount b) { return Amount{a.value - b.value}; }
  friend constexpr Amount operator-(Amount a) { return Amount{-a.value}; }
  friend constexpr Amount operator*(Amount a, double factor) { return Amount{a.value * factor}; }
  friend constexpr Amount operator*(double factor, Amount a) { return Amount{a.value * factor}; }
  friend constexpr Amount operator/(Amount a, double divisor) { return Amount{a.value / divisor}; }
  /// How many times `b` goes into `a`: a plain number.
  friend constexpr double operator/(Amount a, Amount b) { return a.value / b.value; }
  constexpr Amount& operator+=(Amount other) { return value += other.value, *this; }
  constexpr Amount& operator-=(Amount other) { return value -= other.value, *this; }
  friend constexpr auto operator<=>(Amount, Amount) = default;
};

using Minutes = Amount<struct MinutesKind>;
using Meters = Amount<struct MetersKind>;
/// What an order or a vehicle carries, in the units of its capacity field.
using Load = Amount<struct LoadKind>;
/// A duration in days, the unit of dates.
using Days = Amount<struct DaysKind>;
/// A cost in the units of the network's impedance attribute, which may be a time, a length or neither.
using ImpedanceUnits = Amount<struct ImpedanceUnitsKind>;
/// A total of a cost attribute that is added up beside the impedance, in that attribute's own units: whoever asked for
/// it knows which attribute it is.
using AttributeUnits = Amount<struct AttributeUnitsKind>;

/// A moment as a date: days since the epoch of dates, the fraction being the time of day. It moves by Days; two
/// moments are apart by Days; moments do not add.
struct TimeOfDay {
  double days = 0;

  constexpr TimeOfDay() = default;
  constexpr explicit TimeOfDay(double date) : days(date) {}

  friend constexpr TimeOfDay operator+(TimeOfDay at, Days later) { return TimeOfDay{at.days + later.value}; }
  friend constexpr TimeOfDay operator-(TimeOfDay at, Days earlier) { return TimeOfDay{at.days - earlier.value}; }
  friend constexpr Days operator-(TimeOfDay a, TimeOfDay b) { return Days{a.days - b.days}; }
  constexpr TimeOfDay& operator+=(Days later) { return days += later.value, *this; }
  friend constexpr auto operator<=>(TimeOfDay, TimeOfDay) = default;
};

}  // namespace kovu
