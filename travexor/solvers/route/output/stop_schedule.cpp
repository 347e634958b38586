#include "travexor/solvers/route/output/stop_schedule.h"

#include <cmath>
#include <limits>

namespace kovu::route {
namespace {

/// A time that remembers what rounding has lost. Times are large beside legs, and a route that starts so as to arrive
/// just in time would otherwise be a hair early or late.
struct Clock {
  double time;
  double correction = 0;

  void Add(double duration) {
    const double corrected = duration + correction;
    const double sum = time + corrected;
    correction = corrected - (sum - time);
    time = sum;
  }
  bool IsBefore(double other) const { return time + correction < other; }
  bool IsAfter(double other) const { return time + correction > other; }
};

/// Times count from the platform's day zero, so that the moment that a window's date names and the same moment reached
/// from a start along legs can come out a few units in the last place apart: lateness or earliness within them is none.
double ClockNoise(double time) {
  constexpr int kUnitsInTheLastPlace = 8;
  return kUnitsInTheLastPlace * (std::nextafter(time, std::numeric_limits<double>::infinity()) - time);
}

double LegInto(std::span<const Visit> visits, size_t stop) {
  return visits[stop - 1].service_time + visits[stop].travel_time;
}

Clock DeriveStart(std::span<const Visit> visits) {
  Clock earliest{visits.back().window.start};
  Clock latest{visits.back().window.end};
  for (size_t stop = visits.size() - 1; stop > 0; --stop) {
    const TimeWindow& window = visits[stop - 1].window;
    earliest.Add(-LegInto(visits, stop));
    latest.Add(-LegInto(visits, stop));
    if (earliest.IsBefore(window.start)) earliest = {window.start};
    if (latest.IsBefore(window.start)) {
      latest = {window.start};
    } else if (latest.IsAfter(window.end)) {
      latest = {window.end};
    }
  }
  const bool has_earliest = earliest.time != 0 || earliest.correction > 0;
  return has_earliest && earliest.time - latest.time <= latest.correction - earliest.correction ? earliest : latest;
}

double LongestLeg(std::span<const Visit> visits) {
  double longest = 0;
  for (size_t stop = 1; stop < visits.size(); ++stop) longest = std::max(longest, LegInto(visits, stop));
  return longest;
}

void ScheduleFrom(Clock clock, double noise, std::span<Visit> visits) {
  for (size_t stop = 0; stop < visits.size(); ++stop) {
    Visit& visit = visits[stop];
    if (stop > 0) clock.Add(LegInto(visits, stop));
    if (std::abs(clock.correction) < noise) clock.correction = 0;
    visit.arrival = clock.time;

    const double early = visit.window.start - clock.time;
    if (early - clock.correction > ClockNoise(visit.window.start)) {
      visit.wait = early - clock.correction;
      clock = {visit.window.start};
    } else {
      const double late = clock.time - visit.window.end + clock.correction;
      visit.violation = late > ClockNoise(visit.window.end) ? late : 0.0;
    }
    visit.service_start = clock.time;
  }
}

double RoundingNoise(std::span<const Visit> visits) {
  return 2 * LongestLeg(visits) * std::numeric_limits<double>::epsilon();
}

}  // namespace

void ComputeStopSchedule(double start, std::span<Visit> visits) {
  if (start > 0) {
    ScheduleFrom({start}, 0, visits);
  } else {
    ScheduleFrom(DeriveStart(visits), RoundingNoise(visits), visits);
  }
}

void ComputeStopScheduleFrom(std::span<const Visit> earlier, std::span<Visit> visits) {
  ScheduleFrom(DeriveStart(earlier), std::max(RoundingNoise(earlier), RoundingNoise(visits)), visits);
}

}  // namespace kovu::route
