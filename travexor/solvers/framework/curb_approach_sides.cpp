// A dynamic program from the last stop back to the first. For each side of a stop it holds the cost still to come as a
// piecewise-linear function of the time of arrival, and on each piece the choice of sides that achieves it.

#include "travexor/solvers/framework/curb_approach_sides.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <ranges>
#include <utility>
#include <vector>

namespace kovu {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int kNoChoice = -1;

/// The side of one stop, and the choice for the next.
struct Choice {
  CurbApproach side;
  int next;
};

/// Covers the times after the end of the piece before it, up to and including `until`.
struct Piece {
  double until;
  double slope;
  /// The line passes `value` at `anchor`. That is near the piece, so that dates do not swamp costs.
  double anchor;
  double value;
  int choice;

  double At(double time) const { return value + slope * (time - anchor); }
};

/// Pieces in order of time. Arriving after the last one is infeasible, and an empty function is so everywhere.
using TimeFunction = std::vector<Piece>;

double RoundedUp(double cost) { return std::ceil(cost * 0x1p20) * 0x1p-20; }
bool AreEqual(double a, double b) { return std::abs(a - b) <= (std::abs(a) + std::abs(b)) * 0x1p-41; }
double Opened(double time) { return time >= SideTableEntry::kUnlimited ? kInfinity : time; }

TimeFunction::const_iterator PieceAt(const TimeFunction& function, double time) {
  return std::ranges::lower_bound(function, time, {}, &Piece::until);
}

/// Continues the function along `line` up to `until`, if that is later than its end.
void Extend(TimeFunction& function, Piece line, double until) {
  if (until <= (function.empty() ? -kInfinity : function.back().until)) return;
  if (!function.empty()) {
    Piece& last = function.back();
    if (last.choice == line.choice && last.slope == line.slope && AreEqual(last.At(last.until), line.At(last.until))) {
      last.until = until;
      return;
    }
  }
  line.until = until;
  function.push_back(line);
}

/// The time at which two lines of different slopes meet; an end of the span, if they are equal there.
double Crossing(const Piece& a, const Piece& b, double from, double until) {
  for (const double end : {until, from}) {
    if (std::isfinite(end) && AreEqual(a.At(end), b.At(end))) return end;
  }
  return a.anchor + (b.At(a.anchor) - a.value) / (a.slope - b.slope);
}

void ExtendByLower(TimeFunction& function, const Piece& a, const Piece& b, double until) {
  if (a.slope == b.slope) {
    const double other = b.At(a.anchor);
    return Extend(function, a.value < other || AreEqual(a.value, other) ? a : b, until);
  }
  const double crossing = Crossing(a, b, function.empty() ? -kInfinity : function.back().until, until);
  Extend(function, a.slope > b.slope ? a : b, std::min(crossing, until));
  Extend(function, a.slope > b.slope ? b : a, until);
}

/// The pointwise minimum; where both run along one line, `first` is taken.
TimeFunction LowerEnvelope(const TimeFunction& first, const TimeFunction& second) {
  TimeFunction lower;
  auto a = first.begin();
  auto b = second.begin();
  while (a != first.end() && b != second.end()) {
    const double until = std::min(a->until, b->until);
    ExtendByLower(lower, *a, *b, until);
    if (a->until == until) ++a;
    if (b->until == until) ++b;
  }
  for (; a != first.end(); ++a) Extend(lower, *a, a->until);
  for (; b != second.end(); ++b) Extend(lower, *b, b->until);
  return lower;
}

class SideChooser {
 public:
  explicit SideChooser(double lateness_factor) : lateness_factor_(lateness_factor) {}

  /// Moves one stop towards the start. False when neither of its sides leads on.
  bool Prepend(const SideTableEntry& stop) {
    const CurbApproach approach = stop.curb_approach;
    TimeFunction a;
    TimeFunction b;
    if (approach != CurbApproach::kRightSide) a = ForSide(stop, CurbApproach::kLeftSide, stop.a_to_a, stop.a_to_b);
    if (approach == CurbApproach::kRightSide || approach == CurbApproach::kNoUTurn) {
      b = ForSide(stop, CurbApproach::kRightSide, stop.b_to_a, stop.b_to_b);
    }
    side_a_ = std::move(a);
    side_b_ = std::move(b);
    return !side_a_.empty() || !side_b_.empty();
  }

  /// The side of each stop; empty when the run cannot start in time.
  std::vector<CurbApproach> BestSides(double earliest_start, double latest_start) const {
    const Start a = BestStart(side_a_, earliest_start, latest_start);
    const Start b = BestStart(side_b_, earliest_start, latest_start);
    std::vector<CurbApproach> sides;
    for (int choice = b.cost < a.cost ? b.choice : a.choice; choice != kNoChoice; choice = choices_[choice].next) {
      sides.push_back(choices_[choice].side);
    }
    return sides;
  }

 private:
  struct Start {
    double cost = kInfinity;
    int choice = kNoChoice;

    void Try(const Piece& piece, double time) {
      if (piece.At(time) < cost) *this = {piece.At(time), piece.choice};
    }
  };

  // The cost falls only while there is waiting ahead, so it is least at an end of the interval or of such a piece.
  static Start BestStart(const TimeFunction& function, double earliest, double latest) {
    Start best;
    if (function.empty() || earliest > function.back().until) return best;
    if (earliest < 0) {
      best.Try(function.front(), std::isfinite(function.front().until) ? function.front().until : 0);
      for (const Piece& piece : function) {
        if (piece.slope < 0) best.Try(piece, piece.until);
      }
      return best;
    }
    latest = std::clamp(latest, earliest, function.back().until);
    best.Try(*PieceAt(function, latest), latest);
    for (const Piece& piece : function | std::views::reverse) {
      if (piece.slope < 0 && piece.until >= earliest && piece.until < latest) best.Try(piece, piece.until);
    }
    best.Try(*PieceAt(function, earliest), earliest);
    return best;
  }

  TimeFunction ForSide(const SideTableEntry& stop, CurbApproach side, double to_a, double to_b) {
    TimeFunction function = LowerEnvelope(Compose(stop, to_a, side_a_), Compose(stop, to_b, side_b_));
    for (std::optional<int> next; Piece & piece : function) {
      if (std::exchange(next, piece.choice) != piece.choice) choices_.push_back({side, piece.choice});
      piece.choice = static_cast<int>(choices_.size()) - 1;
    }
    return function;
  }

  /// The cost of visiting the stop and going on to one side of the next, whose choices the pieces keep.
  TimeFunction Compose(const SideTableEntry& stop, double cost, const TimeFunction& next) const {
    if (cost < 0) return {};
    cost = RoundedUp(cost);
    TimeFunction first = InWindow(stop.window_count > 0 ? stop.windows[0] : SideTableEntry::Window(), cost, next);
    return stop.window_count < 2 ? first : LowerEnvelope(first, InWindow(stop.windows[1], cost, next));
  }

  TimeFunction InWindow(const SideTableEntry::Window& window, double cost, const TimeFunction& next) const {
    const double start = window.start > 0 ? window.start : -kInfinity;
    const double end = std::max(start, Opened(window.end));
    const double limit = std::max(end, Opened(window.limit));

    TimeFunction function;
    auto piece = PieceAt(next, start + cost);
    if (piece != next.end() && window.start > 0) {
      function.push_back({start, -1, start, cost + piece->At(start + cost), piece->choice});
    }
    for (; piece != next.end(); ++piece) {
      const Piece on_time{piece->until - cost, piece->slope, piece->anchor - cost, piece->value + cost, piece->choice};
      Extend(function, on_time, std::min(on_time.until, end));
      if (on_time.until <= end) continue;
      const double from = function.back().until;
      const double value = on_time.At(from) + lateness_factor_ * (from - end);
      Extend(function, {0, on_time.slope + lateness_factor_, from, value, piece->choice},
             std::min(on_time.until, limit));
    }
    return function;
  }

  double lateness_factor_;
  std::vector<Choice> choices_;
  /// Of the stop that was prepended last. After the run nothing is left to pay.
  TimeFunction side_a_{{kInfinity, 0, 0, 0, kNoChoice}};
  TimeFunction side_b_;
};

}  // namespace

bool ResolveCurbApproachOrders(double lateness_factor, double earliest_start, double latest_start,
                               std::span<SideTableEntry> entries) {
  SideChooser chooser(lateness_factor);
  for (const SideTableEntry& entry : entries | std::views::reverse) {
    if (!chooser.Prepend(entry)) return false;
  }
  const std::vector<CurbApproach> sides = chooser.BestSides(earliest_start, latest_start);
  for (size_t i = 0; i < sides.size(); ++i) {
    if (entries[i].curb_approach == CurbApproach::kNoUTurn) entries[i].chosen_side = sides[i];
  }
  return !sides.empty();
}

}  // namespace kovu
