#pragma once

#include <string>

#include "platform/framework/gp_messages.h"
#include "travexor/directions/core/text/resources.h"
#include "travexor/directions/data/route_context.h"

namespace kovu::DirectionsX {

/// Digits without grouping: a whole number, or one with exactly one decimal. Halves round up.
std::wstring FormatDecimal(double value, bool one_decimal);

/// To the nearest minute. The date is left out of a time before 1901, which has none of its own.
std::wstring FormatDateTime(double time);
std::wstring FormatClockTime(double time);

/// Puts lengths, durations and times into the words of the run's language. Values are in the output's units.
///
/// A phrase that the resources lack is added to the messages and thrown.
class DirectionsValueFormatter {
 public:
  enum class Days { kShown, kAsHours };

  DirectionsValueFormatter(const directions_resources& resources, const DirectionsRouteContext& context,
                           double minutes_per_unit, Messages& messages);

  /// Short lengths go from miles to feet and from kilometers to meters. Without a length unit it is a bare number.
  std::wstring FormatLength(double length) const;
  std::wstring FormatZeroLength() const;
  std::wstring FormatDuration(double time, Days days) const;

  /// "Drive 2.1 miles (4 minutes)"; without a time it is left out.
  std::wstring FormatManeuverSummary(double length, std::optional<double> time) const;

  std::wstring FormatStopStayTime(double time) const { return StopTime(text_type::summaryStopStayTime, time); }
  std::wstring FormatStopWaitTime(double time) const { return StopTime(text_type::summaryStopWaitTime, time); }
  std::wstring FormatStopViolationTime(double time) const {
    return StopTime(text_type::summaryStopViolationTime, time);
  }
  std::wstring FormatStopDistance(double length) const { return Distance(text_type::summaryStopDistance, length); }
  std::wstring FormatStopTimeWindow(double start, double end) const;

  std::wstring FormatTravelDistance(double length) const {
    return Distance(is_campus_ ? text_type::summaryWalkingDistance : text_type::summaryDrivingDistance, length);
  }
  std::wstring FormatTotalDistance(double length) const { return Distance(text_type::summaryTotalDistance, length); }
  std::wstring FormatTotalTime(double time) const { return TotalTime(text_type::summaryTotalTime, time, Days::kShown); }
  std::wstring FormatTotalWaitTime(double time) const {
    return TotalTime(text_type::summaryTotalWaitTime, time, Days::kAsHours);
  }
  std::wstring FormatTotalViolationTime(double time) const {
    return TotalTime(text_type::summaryTotalViolationTime, time, Days::kAsHours);
  }
  std::wstring FormatStartTime(double time) const;
  std::wstring FormatFinishTime(double time) const;

 private:
  std::wstring Distance(text_type phrase, double length) const;
  std::wstring StopTime(text_type phrase, double time) const;
  std::wstring TotalTime(text_type phrase, double time, Days days) const;
  /// A number with its unit word, in the plural form that it takes.
  std::wstring Quantity(template_key key, double value, bool one_decimal) const;
  std::wstring ExpandDirectionsString(const template_key& key, const template_arguments& arguments) const;

  const directions_resources& resources_;
  Messages& messages_;
  LanguageTag language_;
  PluralRules plural_rules_;
  key_distance_units length_unit_;
  double minutes_per_unit_;
  bool is_campus_;
};

}  // namespace kovu::DirectionsX
