#pragma once

#include <array>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "tests/support/solving/analysis.h"
#include "tests/support/streets/streets.h"

namespace kovu::test {

/// When a drive from A to C meets the slow hour of TwoTimedCosts: it leaves five minutes before that hour begins, or
/// arrives as it ends. Times are local.
struct TimedDrive {
  const char* name;
  int slow_hour;
  /// Empty for a network without time zones, whose traffic then holds on weekdays only; in a zone, every day.
  const wchar_t* time_zone;
  double leave;
  double arrive;
};

inline std::vector<TimedDrive> TimedDrives() {
  return {{"on a Monday morning", 8, L"", Date(1, 5, 7, 55), Date(1, 5, 9)},
          // The slow hour is Monday's first; Sunday flows freely.
          {"from Sunday night into Monday", 0, L"", Date(1, 4, 23, 55), Date(1, 5, 1)},
          // The slow hour is Friday's last; Saturday flows freely.
          {"from Friday night into Saturday", 23, L"", Date(1, 9, 22, 55), Date(1, 10, 0)},
          // 01:55 is five minutes before the clocks go from 02:00 to 03:00.
          {"as summer time begins", 3, L"Europe/Vaduz", Date(3, 29, 1, 55), Date(3, 29, 4)}};
}

/// A, B and C on a line: AB and BC take 10 minutes in free flow, and drive at a quarter of that speed in the slow hour
/// of the drive. Besides TravelTime there is a second cost that depends on the time of day, Slow, which drives three
/// times as far in the same traffic.
inline TestNetwork TwoTimedCosts(const TimedDrive& drive) {
  std::array<double, 24> speeds;
  speeds.fill(1);
  speeds[drive.slow_hour] = 0.25;
  Streets streets("A---B---C");
  streets.Minutes("ABC", 10).Traffic("ABC", speeds).Adapt([](NetworkSchema& schema, Workspace&) {
    schema.attributes.push_back(
        {.name = L"Slow",
         .units = Units::kMinutes,
         .evaluators = {{.source = L"Streets",
                         .evaluator = FunctionEvaluator{L"TravelTime", FunctionOperator::kMultiply, L"", 3}}}});
  });
  if (*drive.time_zone) streets.TimeZone(drive.time_zone).TrafficEveryDay();
  return streets.Build();
}

/// The totals of each TimedDrive, by the impedance; the comments tell them for a slow hour from 08:00 to 09:00. An
/// impedance that depends on time is the clock of both costs; with Minutes each keeps its own.
struct TimedTotals {
  const wchar_t* impedance;
  bool arrive = false;
  double travel_time = 0;
  double slow = 0;
};

/// A path that arrives by a time is priced here from the start that its impedance gives, in the order of travel, as
/// the engine's routes and closest facilities are.
inline constexpr TimedTotals kTwoTimedCostsTotals[] = {
    // At 07:55 TravelTime takes AB in 5 + 20 minutes, and at 08:20 BC in 40. Slow at those moments: 5 + 60 + 10, then
    // 40 + 20. On a clock of its own Slow would reach B at 09:10 and take BC in 30.
    {L"TravelTime", false, 25 + 40, 75 + 60},
    // Slow: AB 75 from 07:55, BC 30 from 09:10. TravelTime at those moments: 25, then 10.
    {L"Slow", false, 25 + 10, 75 + 30},
    {L"Minutes", false, 25 + 40, 75 + 30},
    // TravelTime leaves at 07:55 to arrive at 09:00.
    {L"TravelTime", true, 25 + 40, 75 + 60},
    // Slow takes BC in 60 + 15 by 09:00 and AB in 30 by 07:45, so it leaves at 07:15. TravelTime at 07:15 and at 07:45
    // is free flow.
    {L"Slow", true, 10 + 10, 30 + 75},
    // Minutes leaves at 08:40. TravelTime: 20 + 5, then 10 from 09:05; Slow: 20 + 25, then 30 from 09:25.
    {L"Minutes", true, 25 + 10, 45 + 30},
};

/// The totals of a path that arrives by the time of its TimedDrive as a search from its end meets the costs, each
/// street by the moment at which the trip leaves it: the lines of a service area toward its facilities, and the classic
/// closest facility. Back from 09:00: TravelTime takes BC in 40 and AB, by 08:20, in 20 + 5. Slow by those moments:
/// 60 + 15, then 20 + 25. As the impedance, Slow takes BC in 75 by 09:00 and AB in 30 by 07:45; TravelTime by those
/// moments: 40, then 10. Under Minutes each cost counts back on a clock of its own, so Slow takes AB by 07:45 too.
inline constexpr TimedTotals kTwoTimedCostsTotalsBackFromTheEnd[] = {
    {L"TravelTime", true, 40 + 25, 75 + 45}, {L"Slow", true, 40 + 10, 75 + 30}, {L"Minutes", true, 40 + 25, 75 + 30}};

/// The row of kTwoTimedCostsTotalsBackFromTheEnd for the impedance.
inline TimedTotals TwoTimedCostsBackFromTheEnd(std::wstring_view impedance) {
  for (const TimedTotals& totals : kTwoTimedCostsTotalsBackFromTheEnd) {
    if (impedance == totals.impedance) return totals;
  }
  throw std::invalid_argument("no such impedance");
}

}  // namespace kovu::test
