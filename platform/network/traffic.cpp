/*
 * Turns a free-flow duration into the time it takes in traffic by walking through the week in
 * stretches of constant speed. MinutesInTraffic holds a clock in minutes of the week and asks Week
 * for the stretch around it, then uses up free-flow minutes at that stretch's factor until the
 * rest fits. Clock shifts cut a stretch short and move the clock without adding travel time.
 * Backward travel takes the same walk towards earlier times.
 */
#include "platform/network/traffic.h"

#include <algorithm>
#include <cmath>

#include "platform/com/ole_date.h"

namespace kovu {
namespace {

constexpr double kMinutesPerWeek = kMinutesPerDay * kDaysPerWeek;

/// A span of the week with one speed, in minutes from midnight before Sunday.
struct Period {
  double begin;
  double end;
  double factor;
};

class Week {
 public:
  // A record owns seven consecutive entries of day_profiles, Sunday first. The graph and traffic
  // are held by reference and must outlive the object.
  Week(const Graph& graph, const HistoricalTraffic& traffic, uint32_t record)
      : graph_(graph), traffic_(traffic), profiles_(graph.day_profiles.subspan(size_t{record} * kDaysPerWeek)) {}

  /// The period that holds a whole minute of the week; periods begin and end on whole minutes.
  Period At(int minute) const {
    const int day = minute / static_cast<int>(kMinutesPerDay);
    const double midnight = day * kMinutesPerDay;
    const double next_midnight = midnight + kMinutesPerDay;
    if (profiles_[day] == kNoIndex) return {midnight, next_midnight, 1};

    // Slices need not fill the day: the time before the first and after the last runs at factor 1.
    // Slices that reach past midnight are cut there, as the next day has its own profile.
    const double first = midnight + traffic_.first_slice_minute;
    const double last = first + static_cast<double>(graph_.slices_per_profile) * traffic_.slice_minutes;
    if (minute < first) return {midnight, first, 1};
    if (minute >= last) return {last, next_midnight, 1};
    const size_t slice = static_cast<size_t>(minute - first) / traffic_.slice_minutes;
    const double begin = first + static_cast<double>(slice) * traffic_.slice_minutes;
    return {begin, std::min(begin + traffic_.slice_minutes, next_midnight),
            graph_.speed_factors[size_t{profiles_[day]} * graph_.slices_per_profile + slice]};
  }

 private:
  const Graph& graph_;
  const HistoricalTraffic& traffic_;
  std::span<const uint32_t> profiles_;
};

/// Day 1 of the OLE calendar is a Sunday.
double MinuteOfWeek(double time) { return std::fmod(time + kDaysPerWeek - 1, kDaysPerWeek) * kMinutesPerDay; }

}  // namespace

double MinutesInTraffic(const Graph& graph, const HistoricalTraffic& traffic, uint32_t record, double free_flow_minutes,
                        When when, std::span<const ClockShift> shifts) {
  if (!std::isfinite(free_flow_minutes) || !std::isfinite(when.time)) return free_flow_minutes;
  const Week week(graph, traffic, record);
  const bool forward = when.direction == TimeDirection::kForward;
  double clock = MinuteOfWeek(when.time);
  double remaining = free_flow_minutes;
  double elapsed = 0;
  while (true) {
    if (forward && clock >= kMinutesPerWeek) clock = 0;
    if (!forward && clock <= 0) clock = kMinutesPerWeek;
    // Backward, the period wanted is the one that ends at the clock: 480 looks up minute 479,
    // while 480.5 looks up 480. Forward, 480 looks up 480.
    const Period period = week.At(static_cast<int>(forward ? clock : std::ceil(clock) - 1));
    const ClockShift shift = shifts.empty() ? ClockShift{} : shifts.front();
    const bool jumps = shift.after - elapsed < (forward ? period.end - clock : clock - period.begin);
    const double minutes = jumps     ? std::max(0.0, shift.after - elapsed)
                           : forward ? period.end - clock
                                     : clock - period.begin;
    // At factor 0.5, a 30-minute stretch covers 15 free-flow minutes, so a remaining 10 take 20
    // minutes.
    if (remaining <= minutes * period.factor) return elapsed + remaining / period.factor;
    remaining -= minutes * period.factor;
    elapsed += minutes;
    if (jumps) {
      // The added week keeps the result from going negative: 20 with a shift of -60 becomes 10040.
      clock =
          std::fmod((forward ? clock + minutes : clock - minutes) + shift.minutes + kMinutesPerWeek, kMinutesPerWeek);
      shifts = shifts.subspan(1);
    } else {
      clock = forward ? period.end : period.begin;
    }

    // Only a huge scale factor leads here; the rest goes at the mean speed so far.
    if (elapsed > 4 * kMinutesPerWeek) return elapsed * free_flow_minutes / (free_flow_minutes - remaining);
  }
}

}  // namespace kovu
