#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/network/travel_mode_settings.h"

// When a way of travelling counts as walking, and how fast that is. Names match without regard to case.

namespace kovu {

struct IRZAttributeParameterValueArray;

/// The speeds of rough estimates, where no walking-speed parameter says otherwise.
inline constexpr double kWalkingKmPerHour = 5;
inline constexpr double kDrivingKmPerHour = 50;

bool IsWalkTimeAttribute(std::wstring_view attribute);

/// Whether the restriction "Walking" is among these.
bool HasWalkingAttribute(const std::vector<std::wstring>& restrictions);

inline bool IsWalkingTravel(std::wstring_view impedance, const std::vector<std::wstring>& restrictions) {
  return IsWalkTimeAttribute(impedance) || HasWalkingAttribute(restrictions);
}

/// The parameter values of a solver in the form in which a travel mode holds them. A null array has none.
std::vector<NetworkParameterValue> ParameterValuesOf(IRZAttributeParameterValueArray* values);

/// In km/h: the walking-speed parameter, or 5 when there is no usable one.
double GetWalkingSpeed(const std::vector<NetworkParameterValue>& parameters);

/// A rough distance: at walking speed for the walk-time attribute, and at 50 km/h for any other.
double TravelTimeToMeters(double minutes, std::wstring_view attribute,
                          const std::vector<NetworkParameterValue>& parameters);

}  // namespace kovu
