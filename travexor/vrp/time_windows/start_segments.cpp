#include "travexor/vrp/time_windows/start_segments.h"

#include <algorithm>

namespace VRP::General {
namespace {

/// A segment that lies wholly after the bound shrinks to the bound, from where the route has to wait for it.
void cut(Start_segments::Segment& segment, double bound) {
  if (bound <= segment.lo) {
    segment = {bound, bound, segment.wait + (segment.lo - bound)};
  } else {
    segment.hi = bound;
  }
}

}  // namespace

void Start_segments::reset(const Shifted_window& last_stop) {
  segments_.assign(1, {last_stop.lo1, last_stop.hi1, 0});
  if (last_stop.has_second()) segments_.push_back({last_stop.lo2, last_stop.hi2, 0});
}

void Start_segments::merge(const Shifted_window& window) {
  begin_at(window.lo1);
  const size_t before_gap = first_reaching(window.hi1, 0);
  const size_t after_gap = window.has_second() ? first_reaching(window.lo2, before_gap) : segments_.size();
  if (after_gap == segments_.size()) return end_at(window.hi1);

  if (segments_[before_gap].lo < window.lo2) skip_gap(before_gap, after_gap, window);
  end_at(window.hi2);
}

size_t Start_segments::first_reaching(double time, size_t from) const {
  while (from < segments_.size() && segments_[from].hi < time) ++from;
  return from;
}

// The last segment is always kept: only rounding can put the earliest start beyond it.
void Start_segments::begin_at(double time) {
  segments_.erase(segments_.begin(), segments_.begin() + std::min(first_reaching(time, 0), segments_.size() - 1));
  Segment& head = segments_.front();
  head.lo = std::min(std::max(head.lo, time), head.hi);
}

void Start_segments::end_at(double time) {
  const size_t last = first_reaching(time, 0);
  if (last == segments_.size()) return;
  cut(segments_[last], time);
  segments_.resize(last + 1);
}

void Start_segments::skip_gap(size_t before, size_t after, const Shifted_window& window) {
  Segment resumed = segments_[after];
  resumed.lo = std::max(resumed.lo, window.lo2);
  cut(segments_[before], window.hi1);
  const auto gap = segments_.erase(segments_.begin() + before + 1, segments_.begin() + after + 1);
  segments_.insert(gap, resumed);
}

}  // namespace VRP::General
