/*
 * Resolves the turn features of the sources into sequences of arcs, reports and drops broken or
 * conflicting ones, and writes the rest into the graph. Run keeps a fixed order: Resolve fills
 * turns_, three Drop passes thin it out, and Store lays out what is left. The later passes and the
 * stored arc flags share flags_, which SetFlags must work out again after each pass; stale flags
 * would let a dropped turn still spoil others.
 */
#include "platform/network/builder/turns.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <unordered_set>

#include "platform/framework/text.h"

namespace kovu::network_builder {
namespace {

struct TurnDraft {
  FeatureRef feature;
  std::vector<Arc> arcs;

  // The arcs between the first and the last: {b, c} for {a, b, c, d}, nothing for a turn of two
  // arcs.
  std::span<const Arc> Interior() const { return std::span(arcs).subspan(1, arcs.size() - 2); }
};

class TurnBuilder {
 public:
  TurnBuilder(BuildContext& build, std::span<const SourceFeatures> sources)
      : build_(build), graph_(build.graph()), sources_(sources) {}

  std::vector<FeatureRef> Run() {
    for (const SourceFeatures& features : sources_) {
      for (uint32_t i = 0; i < features.turns.size(); ++i) Resolve({features.source.id, i}, features.turns[i]);
    }
    std::set<std::vector<Arc>> seen;
    // The predicate records as it tests, so the first turn with a given sequence stays and later
    // ones go.
    Drop(L"Another turn follows the same edges.",
         [&](const TurnDraft& turn) { return !seen.insert(turn.arcs).second; });
    SetFlags();
    // An interior arc must carry kArcInsideTurn and no other flag. With turns {a, b, c} and {b,
    // d}, arc b is inside one and begins the other, so {a, b, c} goes and {b, d} stays.
    Drop(L"One of the turn's interior edges is the first or last edge of a turn.", [&](const TurnDraft& turn) {
      return std::ranges::any_of(turn.Interior(), [&](Arc arc) { return flags_[arc] != kArcInsideTurn; });
    });
    SetFlags();
    Drop(L"The turn cannot be told from another path along the interior edges of turns.",
         [&](const TurnDraft& turn) { return IsAmbiguous(turn.arcs, true) || IsAmbiguous(turn.arcs, false); });
    SetFlags();
    return Store();
  }

 private:
  int64_t OidOf(FeatureRef feature) const { return sources_[feature.source_id - 1].oids[feature.feature]; }

  void Report(FeatureRef feature, std::wstring_view reason) {
    build_.ReportError(sources_[feature.source_id - 1].source.name, OidOf(feature), reason);
  }

  void Resolve(FeatureRef feature, const TurnFeature& turn) {
    build_.Poll();
    std::vector<Arc> arcs;
    size_t passed = 0;
    for (const TurnStep& step : turn.steps) {
      const EdgeIndex edge = graph_.EdgeAt(build_.EdgeSourceOfClass(step.class_id), step.oid, step.position);
      if (edge == kNoIndex)
        return Report(feature, Format(L"Edge {} of the turn is not in the network.", arcs.size() + 1));
      bool against = !turn.leaves_by_end;
      if (!arcs.empty()) {
        const JunctionIndex junction = graph_.head[arcs.back()];
        const Arc along = graph_.along_arc[edge];
        // Worked out at each junction, needed or not, because the call also moves `passed` on; a
        // line that comes back to a junction must then be matched at its later vertex.
        const std::optional<double> heading = HeadingOnLeaving(turn.line, junction, passed);
        // If neither end of the edge is at the junction, this picks the against arc, whose tail
        // then fails the connection check below.
        against = graph_.Tail(along) != junction;
        // An edge that starts and ends at the junction is left by either arc; the line shows which.
        if (!against && graph_.head[along] == junction && heading) {
          // With a heading of 80, an along arc that starts at 10 and an against arc at 100, the
          // differences are 70 and 20, so the edge is taken against.
          against = AngleBetween(*heading, graph_.start_azimuth[graph_.opposite[along]]) <
                    AngleBetween(*heading, graph_.start_azimuth[along]);
        }
      }
      const Arc arc = graph_.ArcOf(edge, against);
      if (!arcs.empty() && graph_.Tail(arc) != graph_.head[arcs.back()]) {
        return Report(feature, Format(L"Edge {} of the turn does not connect to the edge before it.", arcs.size() + 1));
      }
      arcs.push_back(arc);
    }
    turns_.push_back({feature, std::move(arcs)});
  }

  /// The heading of a turn's line where it leaves the junction, at its first vertex there from `passed` on, which
  /// then moves past it; nothing where the line does not pass the junction.
  std::optional<double> HeadingOnLeaving(std::span<const Vertex> line, JunctionIndex junction, size_t& passed) const {
    const JunctionPoint& point = graph_.junction_point[junction];
    const double tolerance = build_.spatial_reference()->XYTolerance();
    const auto near = [&](const Vertex& vertex) {
      return SquaredDistance(vertex, {point.x, point.y}) <= tolerance * tolerance;
    };
    const auto at =
        std::find_if(line.begin() + static_cast<std::ptrdiff_t>(std::min(passed, line.size())), line.end(), near);
    if (at == line.end()) return std::nullopt;
    passed = static_cast<size_t>(at - line.begin()) + 1;
    const auto next = std::find_if_not(at + 1, line.end(), near);
    if (next == line.end()) return std::nullopt;
    // Shrinks the x difference with latitude: at an angle of 60 degrees the cosine is 0.5, so 2
    // units of x count as 1.
    const double east = (next->x - at->x) * std::cos(at->y * build_.spatial_reference()->RadiansPerUnit());
    // East comes first in atan2, so the angle runs clockwise from north: due east is 90 and due
    // west -90, which AngleBetween treats the same as 270.
    return std::atan2(east, next->y - at->y) * 180 / std::numbers::pi;
  }

  /// In degrees, from 0 to 180.
  static double AngleBetween(double a, double b) {
    const double turn = std::fmod(std::abs(a - b), 360.0);
    return turn > 180 ? 360 - turn : turn;
  }

  // Calls is_bad once for each turn, in order. Until the loop ends turns_ holds moved-from
  // entries, so a predicate must look at its argument and flags_, not at turns_.
  template <typename Predicate>
  void Drop(std::wstring_view reason, Predicate is_bad) {
    std::vector<TurnDraft> kept;
    for (TurnDraft& turn : turns_) {
      build_.Poll();
      if (is_bad(turn)) {
        Report(turn.feature, reason);
      } else {
        kept.push_back(std::move(turn));
      }
    }
    turns_ = std::move(kept);
  }

  void SetFlags() {
    flags_.assign(graph_.ArcCount(), 0);
    for (const TurnDraft& turn : turns_) {
      flags_[turn.arcs.front()] |= kArcBeginsTurn;
      flags_[turn.arcs.back()] |= kArcEndsTurn;
      for (const Arc arc : turn.Interior()) flags_[arc] |= kArcInsideTurn;
    }
  }

  /// A search keeps a turn pending along any arcs that lie inside turns. The turn is ambiguous if it can get onto one
  /// of the turn's own interior arcs in a second way. U-turns do not count, or no street could have a turn through it
  /// in each direction; to turn about twice inside a turn is still to take the turn.
  bool IsAmbiguous(std::vector<Arc> arcs, bool forward) const {
    if (arcs.size() == 2) return false;
    if (!forward) std::ranges::reverse(arcs);
    std::unordered_set<Arc> reached;
    for (std::vector<Arc> open = {arcs.front()}; !open.empty();) {
      const Arc arc = open.back();
      open.pop_back();
      for (const Arc leaving : graph_.ArcsFrom(forward ? graph_.head[arc] : graph_.Tail(arc))) {
        // Backwards, the opposite of an arc that leaves the tail is an arc that arrives there, a
        // possible predecessor.
        const Arc next = forward ? leaving : graph_.opposite[leaving];
        if (flags_[next] != kArcInsideTurn) continue;
        const auto own = std::ranges::find(arcs, next);
        // own[-1] stays within arcs: the first one begins a turn, or ends one in the backward
        // search, so the flag test above has already passed it over.
        const bool as_in_turn = own != arcs.end() && own[-1] == arc;
        if (next == graph_.opposite[arc] && !as_in_turn) continue;
        // For the turn {a, b, c, d}, an inside arc x from the head of a to the tail of c reaches c
        // from x and not from b.
        if (own != arcs.end() && !as_in_turn) return true;
        if (reached.insert(next).second) open.push_back(next);
      }
    }
    return false;
  }

  std::vector<FeatureRef> Store() {
    std::vector<FeatureRef> features;
    // Turn t has the arcs from first_arc[t] up to first_arc[t + 1], so turns of 2 and 3 arcs give
    // 0, 2, 5.
    std::vector<uint32_t> first_arc = {0};
    std::vector<Arc> all_arcs;
    std::vector<int64_t> oids;
    std::vector<double> source_ids;
    std::vector<TurnKey> forward;
    std::vector<TurnKey> backward;
    std::vector<uint8_t> junction_in_turn(graph_.JunctionCount());
    for (const auto& [feature, arcs] : turns_) {
      const auto turn = static_cast<TurnIndex>(features.size());
      features.push_back(feature);
      all_arcs.insert(all_arcs.end(), arcs.begin(), arcs.end());
      first_arc.push_back(static_cast<uint32_t>(all_arcs.size()));
      oids.push_back(OidOf(feature));
      source_ids.push_back(feature.source_id);
      // For the arcs {a, b, c, d} the forward key starts with c, d, a and the backward key with b,
      // a, d.
      forward.push_back({arcs[arcs.size() - 2], arcs.back(), arcs.front(), turn});
      backward.push_back({arcs[1], arcs.front(), arcs.back(), turn});
      for (const Arc arc : std::span(arcs).subspan(1)) junction_in_turn[graph_.Tail(arc)] = 1;
    }
    std::ranges::sort(forward);
    std::ranges::sort(backward);
    graph_.arc_flags = build_.Keep(std::move(flags_));
    graph_.junction_in_turn = build_.Keep(std::move(junction_in_turn));
    graph_.first_turn_arc = build_.Keep(std::move(first_arc));
    graph_.turn_arcs = build_.Keep(std::move(all_arcs));
    graph_.turn_oid = build_.Keep(std::move(oids));
    graph_.turn_source = build_.KeepColumn(std::move(source_ids));
    graph_.forward_turns = build_.Keep(std::move(forward));
    graph_.backward_turns = build_.Keep(std::move(backward));
    return features;
  }

  BuildContext& build_;
  Graph& graph_;
  std::span<const SourceFeatures> sources_;
  std::vector<TurnDraft> turns_;
  std::vector<uint8_t> flags_;
};

}  // namespace

std::vector<FeatureRef> AddTurns(BuildContext& build, std::span<const SourceFeatures> sources) {
  return TurnBuilder(build, sources).Run();
}

}  // namespace kovu::network_builder
