/*
 * Finds candidate lines for each reference point, links the candidates of neighbouring points with
 * routes, and cuts the joined lines back by the location's offsets. RouteResolver holds the state
 * of one location: it works forward from the first pair of points, and accepting a pair can
 * replace the end of the route before it. The routes are then joined, checked for connection and
 * measured, in that order, because the offsets are counted along the untrimmed lines. A step that
 * gives up returns a default result, while an empty text, a null data access or a disconnected
 * path throws.
 */
#include "travexor/traffic/openlr/decode/line_decoder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "travexor/traffic/openlr/decode/data_access.h"
#include "travexor/traffic/openlr/decode/route_search.h"

namespace kovu::openlr {
namespace {

/// The route from one reference point to the next, kept under the first point's index.
struct ResolvedRoute {
  // Can be empty, as when both points share a line that another route carries, so check before
  // taking the front or back.
  std::vector<Line> path;
  CandidateLine start;
  CandidateLine end;
};

struct CandidatePair {
  // `from` indexes the candidates of a point, `to` those of the point after it.
  size_t from = 0;
  size_t to = 0;
  int64_t score = 0;
};

/// Finds the routes between the candidates of consecutive points; the state of one location.
class RouteResolver {
 public:
  // Keeps references to the parameters, the location and the candidates, so all three must outlive
  // the resolver.
  RouteResolver(const DecoderParameters& parameters, const LineLocation& location,
                const std::vector<std::vector<CandidateLine>>& candidates, std::shared_ptr<DataAccess> access)
      : parameters_(parameters), location_(location), candidates_(candidates), access_(std::move(access)) {}

  /// False when some pair of points found no route.
  bool Resolve();

  const std::map<size_t, ResolvedRoute>& routes() const { return routes_; }
  bool same_line() const { return same_line_; }

 private:
  // kFailed lets the next ranked pair be tried, whereas kAbandoned ends the search for the whole
  // location.
  enum class Attempt { kSucceeded, kFailed, kAbandoned };

  bool ResolveOnOneLine();
  std::vector<CandidatePair> RankPairs(size_t point) const;
  Attempt TryPair(size_t point, const CandidateLine& from, const CandidateLine& to);
  bool RerouteToward(size_t point, const CandidateLine& to);
  int32_t ProjectedLength(const CandidateLine& candidate) const {
    return candidate.IsProjected() ? access_->LineLength(candidate.line.key) : 0;
  }
  bool IsLast(size_t point) const { return point + 1 == location_.points.size(); }

  const DecoderParameters& parameters_;
  const LineLocation& location_;
  const std::vector<std::vector<CandidateLine>>& candidates_;
  std::shared_ptr<DataAccess> access_;
  std::map<size_t, ResolvedRoute> routes_;
  bool same_line_ = false;
};

// Shortcut without a search, for points whose first candidates are all valid and on one line. It
// takes front() of every list, so no list may be empty, which FindCandidatesOfPoints ensures.
bool RouteResolver::ResolveOnOneLine() {
  const CandidateLine& first = candidates_.front().front();
  for (const auto& point : candidates_) {
    if (!point.front().valid || !point.front().OnSameLine(first)) return false;
  }
  same_line_ = true;
  for (size_t i = 0; i + 1 < candidates_.size(); ++i) {
    ResolvedRoute& route = routes_[i];
    route.start = candidates_[i].front();
    route.end = candidates_[i + 1].front();
    // Only route 0 holds the line: three points give the paths {line} and {}, so the joined lines
    // contain it once.
    if (i == 0) route.path = {first.line};
  }
  return true;
}

// Multiplies the ratings of both candidates and keeps the max_retries + 1 highest products. A
// `from` on the line where the previous route ended gets a bonus, which favours pairs that need no
// rerouting: with connected_bonus 0.25, a rating of 800 counts as 1000.
std::vector<CandidatePair> RouteResolver::RankPairs(size_t point) const {
  const auto previous = point > 0 ? routes_.find(point - 1) : routes_.end();
  const CandidateLine* previous_end = previous != routes_.end() ? &previous->second.end : nullptr;
  std::vector<CandidatePair> pairs;
  for (size_t a = 0; a < candidates_[point].size(); ++a) {
    const CandidateLine& from = candidates_[point][a];
    int64_t rating = from.rating;
    if (previous_end && from.valid && previous_end->valid && from.OnSameLine(*previous_end)) {
      rating += static_cast<int32_t>(static_cast<float>(from.rating) * parameters_.connected_bonus);
    }
    for (size_t b = 0; b < candidates_[point + 1].size(); ++b) {
      pairs.push_back({.from = a, .to = b, .score = candidates_[point + 1][b].rating * rating});
    }
  }
  // The sort is stable, so pairs of equal score stay in candidate order.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const CandidatePair& x, const CandidatePair& y) { return x.score > y.score; });
  pairs.resize(std::min(pairs.size(), static_cast<size_t>(parameters_.max_retries + 1)));
  return pairs;
}

// Searches the route before `point` again, from its old start to the new candidate. The start
// stays, so routes further back still fit, and path and end change only once both checks pass.
// Needs point > 0 and a route already stored for the point before.
bool RouteResolver::RerouteToward(size_t point, const CandidateLine& to) {
  const size_t previous = point - 1;
  ResolvedRoute& route = routes_[previous];
  const int32_t dnp = location_.points[previous].dnp;
  RouteSearch search(access_);
  const int32_t max_length = parameters_.dnp_variance_m + dnp + ProjectedLength(route.start) + ProjectedLength(to);
  const int32_t lowest = parameters_.LowestAllowedRoadClass(location_.points[previous].lfrcnp);
  if (search.Run(route.start.line, to.line, max_length, lowest, RouteGoal::kAtTargetStart) !=
      RouteSearch::Status::kFound) {
    return false;
  }
  if (search.path_cost() < std::max(0, dnp - parameters_.dnp_variance_m)) return false;
  route.path = search.path();
  route.end = to;
  return true;
}

RouteResolver::Attempt RouteResolver::TryPair(size_t point, const CandidateLine& from, const CandidateLine& to) {
  if (from.OnSameLine(to) || (!from.valid && !to.valid)) {
    // No search is needed here. The path stays empty unless this is the last pair, because the
    // next route begins on the shared line and would otherwise repeat it.
    routes_[point] = {
        .path = IsLast(point + 1) ? std::vector<Line>{from.line} : std::vector<Line>{}, .start = from, .end = to};
    return Attempt::kSucceeded;
  }
  const LocationReferencePoint& lrp = location_.points[point];
  // A projected candidate lies partway along its line, so the limit grows by that line's length:
  // dnp 500, variance 100 and one projected line of 80 m allow 680 m.
  const int32_t max_length = lrp.dnp + parameters_.dnp_variance_m + ProjectedLength(from) + ProjectedLength(to);
  RouteSearch search(access_);
  // Only the last route runs through its target line. The next route begins with that line, and
  // CheckConnected rejects the same edge twice in a row.
  const RouteGoal goal = IsLast(point + 1) ? RouteGoal::kThroughTarget : RouteGoal::kAtTargetStart;
  if (search.Run(from.line, to.line, max_length, parameters_.LowestAllowedRoadClass(lrp.lfrcnp), goal) !=
      RouteSearch::Status::kFound) {
    return Attempt::kFailed;
  }
  const int32_t length = search.path_cost() + (to.IsProjected() ? *to.projection_offset_m : 0);
  // A route can also be too short: with dnp 500 and variance 100, one of 390 m fails and one of
  // 400 m passes.
  if (std::max(0, lrp.dnp - parameters_.dnp_variance_m) > length) {
    // Kept in case no later pair fits better; a pair that succeeds replaces it.
    routes_[point] = {.path = search.path(), .start = from, .end = to};
    return Attempt::kFailed;
  }
  if (point > 0) {
    const auto previous = routes_.find(point - 1);
    const CandidateLine& previous_end = previous->second.end;
    // This route leaves on another line than the previous one arrived on, so the previous route
    // has to be moved first or the joined lines would not connect.
    if (!from.valid || !previous_end.valid || !from.OnSameLine(previous_end)) {
      if (!RerouteToward(point, from)) return Attempt::kAbandoned;
    }
  }
  routes_[point] = {.path = search.path(), .start = from, .end = to};
  return Attempt::kSucceeded;
}

bool RouteResolver::Resolve() {
  if (ResolveOnOneLine()) return true;
  for (size_t point = 0; point + 1 < location_.points.size(); ++point) {
    // TryPair dereferences the previous route without a check, so it must exist by now.
    if (point > 0 && !routes_.contains(point - 1)) throw std::runtime_error("Route resolve error.");
    bool resolved = false;
    for (const CandidatePair& pair : RankPairs(point)) {
      const Attempt attempt = TryPair(point, candidates_[point][pair.from], candidates_[point + 1][pair.to]);
      // The pair itself fitted but the route before it could not be moved, and lower ranked pairs
      // are not tried.
      if (attempt == Attempt::kAbandoned) return false;
      if (attempt == Attempt::kSucceeded) {
        resolved = true;
        break;
      }
    }
    if (!resolved) return false;
  }
  return true;
}

int32_t PathLength(const std::vector<Line>& path, DataAccess& access) {
  int32_t length = 0;
  for (const Line& line : path) length += access.LineLength(line.key);
  return length;
}

// Two zero fields mean no offset. A percentage is taken of `length` and rounded to whole metres:
// 10 percent of 255 m gives 26.
int32_t OffsetMeters(const LineLocation& location, bool positive, int32_t length) {
  const int32_t meters = positive ? location.positive_offset_m : location.negative_offset_m;
  const float percent = positive ? location.positive_offset_pct : location.negative_offset_pct;
  if (meters == 0 && percent == 0) return 0;
  if (location.offset_kind == OffsetKind::kMeters) return meters;
  return static_cast<int32_t>(std::roundf(static_cast<float>(length) * percent / 100.0f));
}

struct Offsets {
  int32_t positive = 0;
  int32_t negative = 0;
};

// The offsets in metres from the ends of the assembled lines, with the stretches before and after the projected end
// points added in.
Offsets ComputeOffsets(const LineLocation& location, const RouteResolver& resolver, DataAccess& access) {
  const size_t count = location.points.size();
  // Routes are keyed by their first point, so the last of `count` points has none and the final
  // route sits at count - 2. Both exist only after Resolve succeeded.
  const ResolvedRoute& first = resolver.routes().at(0);
  const ResolvedRoute& last = resolver.routes().at(count - 2);
  int32_t positive_length = PathLength(first.path, access);
  // Must be read before the corrections below change positive_length. On a shared line the last
  // route's path can be empty, so the line's full length is taken from the first.
  int32_t negative_length = resolver.same_line() ? positive_length : PathLength(last.path, access);
  const int32_t start_correction = first.start.IsProjected() ? *first.start.projection_offset_m : 0;
  const int32_t end_correction =
      last.end.IsProjected() ? access.LineLength(last.end.line.key) - *last.end.projection_offset_m : 0;
  positive_length -= start_correction;
  negative_length -= end_correction;
  // With two points one route carries both ends, so both lengths lose both corrections. A 1000 m
  // path that starts 100 m in and ends 40 m early leaves 860 m; a 10 percent positive offset is
  // then 86 m, returned as 186 m from the start of the first line.
  if (count == 2) {
    positive_length -= end_correction;
    negative_length -= start_correction;
  } else {
    // The first path stops before the line of its end point, so the stretch into that line is
    // added. When both points share a line, the distance between them counts instead: projections
    // at 30 m and 90 m give 60 m.
    if (first.end.IsProjected()) {
      if (first.end.OnSameLine(first.start)) {
        positive_length = *first.end.projection_offset_m - start_correction;
      } else {
        positive_length += *first.end.projection_offset_m;
      }
    }
    // The last path begins with the whole line of its start point, so the stretch before that
    // point is taken off.
    if (last.start.IsProjected()) negative_length -= *last.start.projection_offset_m;
  }
  return {.positive = OffsetMeters(location, true, positive_length) + start_correction,
          .negative = OffsetMeters(location, false, negative_length) + end_correction};
}

// Scales offsets that together exceed the lines, then drops the whole lines that they cover. False when nothing is
// left.
bool TrimLines(std::vector<Line>& lines, Offsets& offsets, DataAccess& access) {
  const int64_t total = PathLength(lines, access);
  int64_t p = offsets.positive;
  int64_t q = offsets.negative;
  // Offsets of twice the length or more are given up rather than scaled; this also catches lines
  // of zero total length.
  if (p + q >= 2 * total) return false;
  // For 1000 m of lines and offsets of 900 and 300, the scale gives 750 and 250. The larger then
  // loses one metre, so 749 and 250 leave 1 m uncovered.
  if (p + q > total) {
    const float scale = static_cast<float>(total) / static_cast<float>(p + q);
    p = static_cast<int64_t>(std::roundf(static_cast<float>(p) * scale));
    q = static_cast<int64_t>(std::roundf(static_cast<float>(q) * scale));
    (p > q ? p : q) -= 1;
  }
  int64_t removed = 0;
  size_t front = 0;
  // A line covered exactly is dropped too, but the last one left always stays. With lines of 100,
  // 200 and 300 m and p = 120, the first goes and p becomes 20, counted from the start of the 200
  // m line.
  while (lines.size() - front > 1 && removed + access.LineLength(lines[front].key) <= p) {
    removed += access.LineLength(lines[front++].key);
  }
  p = p > 0 ? p - removed : 0;
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(front));
  // The front lines are already erased, so this loop cannot count a line that the positive offset
  // removed.
  removed = 0;
  while (lines.size() > 1 && removed + access.LineLength(lines.back().key) <= q) {
    removed += access.LineLength(lines.back().key);
    lines.pop_back();
  }
  q = q > 0 ? q - removed : 0;
  offsets = {.positive = static_cast<int32_t>(p), .negative = static_cast<int32_t>(q)};
  return !lines.empty();
}

// Each line must start at the node where the one before ends, and on another edge, so turning back
// along the same edge is rejected. Keys are compared instead of whole lines because PathOf may
// have changed the fractions.
void CheckConnected(const std::vector<Line>& lines, DataAccess& access) {
  for (size_t k = 1; k < lines.size(); ++k) {
    const Line& previous = lines[k - 1];
    const auto& next = access.LinesAtNode(previous.end_node);
    const bool joins = std::any_of(next.begin(), next.end(), [&](const Line& line) {
      return line.start_node == previous.end_node && !OnSameEdge(line.key, previous.key) && line.key == lines[k].key;
    });
    if (!joins) throw std::runtime_error("DecoderProcessingError.ROUTE_DISCONNECTED");
  }
}

// A length of zero gives 0 instead of a division by zero; 50 m into a 200 m line gives 0.25.
double ClampedFraction(int32_t offset, int32_t length) {
  return length > 0 ? std::clamp(static_cast<double>(offset) / length, 0.0, 1.0) : 0.0;
}

/// The candidate lines of each point, once the candidate junctions of every point are found; none where some point
/// has no candidate line.
std::optional<std::vector<std::vector<CandidateLine>>> FindCandidatesOfPoints(
    const DecoderParameters& parameters, const LineLocation& location, const std::shared_ptr<DataAccess>& access) {
  const size_t count = location.points.size();
  std::vector<std::vector<CandidateNode>> nodes;
  for (const LocationReferencePoint& point : location.points)
    nodes.push_back(FindCandidateNodes(point, parameters, *access));
  std::vector<std::vector<CandidateLine>> candidates;
  for (size_t i = 0; i < count; ++i) {
    candidates.push_back(FindCandidateLines(location.points[i], i + 1 == count, nodes[i], parameters, access));
    // One point without candidates makes the location unmatchable, and stopping here keeps empty
    // lists away from the resolver.
    if (candidates.back().empty()) return std::nullopt;
  }
  return candidates;
}

/// The lines of a resolved route, its first and last cut where the route starts or ends on a point projected onto
/// them.
std::vector<Line> PathOf(const ResolvedRoute& route, DataAccess& access) {
  // Works on a copy, so the resolver's route keeps its own fractions.
  std::vector<Line> path = route.path;
  if (!path.empty() && route.start.IsProjected()) {
    path.front().start_fraction =
        ClampedFraction(*route.start.projection_offset_m, access.LineLength(path.front().key));
  }
  if (!path.empty() && route.end.IsProjected()) {
    path.back().end_fraction = ClampedFraction(*route.end.projection_offset_m, access.LineLength(path.back().key));
  }
  return path;
}

/// The lines of the routes from point to point, one after the other; each route's own lines go to the decoded
/// location's paths, an empty one for a point with no route.
std::vector<Line> JoinRoutes(const RouteResolver& resolver, size_t count, DataAccess& access,
                             DecodedLocation& decoded) {
  std::vector<Line> lines;
  for (size_t i = 0; i < count; ++i) {
    std::vector<Line> path;
    // The last point never has a route, so its empty path brings route_paths up to one entry for
    // each point.
    if (const auto route = resolver.routes().find(i); route != resolver.routes().end()) {
      path = PathOf(route->second, access);
    }
    // Copy the lines out before the path is moved away below.
    lines.insert(lines.end(), path.begin(), path.end());
    decoded.route_paths.push_back(std::move(path));
  }
  return lines;
}

/// The trimmed lines as covered lines: the first starts after the positive offset and the last ends before the
/// negative one.
std::vector<CoveredLine> CoveredLinesOf(const std::vector<Line>& lines, const Offsets& offsets, DataAccess& access) {
  std::vector<CoveredLine> covered_lines;
  for (size_t k = 0; k < lines.size(); ++k) {
    const int32_t length = access.LineLength(lines[k].key);
    CoveredLine covered{.line_key = lines[k].key, .start_fraction = 0.0, .end_fraction = 1.0, .length_meters = length};
    if (k == 0 && offsets.positive >= 1) {
      covered.start_fraction = static_cast<double>(offsets.positive) / length;
      covered.length_meters -= offsets.positive;
    }
    // A single line takes both cuts: 200 m with offsets 20 and 30 runs from 0.1 to 0.85 and keeps
    // 150 m.
    if (k + 1 == lines.size() && offsets.negative >= 1) {
      covered.end_fraction = static_cast<double>(length - offsets.negative) / length;
      covered.length_meters -= offsets.negative;
    }
    covered_lines.push_back(covered);
  }
  return covered_lines;
}

}  // namespace

DecodedLocation LineDecoder::Decode(const DecoderParameters& parameters, const LineLocation& location) const {
  if (location.text.empty()) throw std::runtime_error("Invalid input location.");
  if (!access_) throw std::runtime_error("Invalid data access.");
  DataAccess& access = *access_;
  const size_t count = location.points.size();
  // ComputeOffsets subtracts 2 from the unsigned count, which would wrap for fewer points.
  if (count < 2) return {};

  const std::optional<std::vector<std::vector<CandidateLine>>> candidates =
      FindCandidatesOfPoints(parameters, location, access_);
  if (!candidates) return {};
  RouteResolver resolver(parameters, location, *candidates, access_);
  if (!resolver.Resolve()) return {};

  DecodedLocation decoded;
  std::vector<Line> lines = JoinRoutes(resolver, count, access, decoded);
  CheckConnected(lines, access);
  Offsets offsets = ComputeOffsets(location, resolver, access);
  if (!TrimLines(lines, offsets, access)) return {};

  decoded.lines = CoveredLinesOf(lines, offsets, access);
  // Setting the text is what makes IsMatched() true, so it waits until trimming has succeeded.
  decoded.text = location.text;
  decoded.positive_offset_m = offsets.positive;
  decoded.negative_offset_m = offsets.negative;
  return decoded;
}

}  // namespace kovu::openlr
