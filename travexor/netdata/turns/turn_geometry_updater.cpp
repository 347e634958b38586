#include "travexor/netdata/turns/turn_geometry_updater.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "platform/framework/text.h"
#include "platform/geometry/vertex.h"

namespace kovu {
namespace {

/// Where a point lies from a line: how far off, and how far along from its start.
struct Projection {
  double off = std::numeric_limits<double>::infinity();
  double along = 0;
};

double LengthOf(std::span<const Vertex> line) {
  double length = 0;
  for (size_t i = 1; i < line.size(); ++i) length += Distance(line[i - 1], line[i]);
  return length;
}

Projection Project(std::span<const Vertex> line, const Vertex& point) {
  Projection best;
  double start = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    const Vertex& a = line[i - 1];
    const Vertex& b = line[i];
    const double length = Distance(a, b);
    double t = 0;
    if (length > 0)
      t = std::clamp(((point.x - a.x) * (b.x - a.x) + (point.y - a.y) * (b.y - a.y)) / (length * length), 0.0, 1.0);
    const Vertex nearest{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    if (const double off = Distance(point, nearest); off < best.off) best = {off, start + t * length};
    start += length;
  }
  return best;
}

/// One edge as the features stand: a stretch of an edge feature between two points where it connects.
struct Piece {
  int32_t class_id;
  int32_t feature_id;
  /// On the feature, from 0 at its start to 1 at its end.
  double from;
  double to;
  std::vector<Vertex> line;
  double length;
};

/// A point where a feature may connect: an end of any feature, or a vertex of a feature that connects at any vertex.
struct ConnectionPoint {
  Vertex point;
  size_t feature;
};

struct CandidateFeature {
  int32_t class_id;
  int32_t feature_id;
  bool at_any_vertex;
  std::vector<Vertex> line;
};

/// The edges into which the features fall where they connect to each other.
std::vector<Piece> SplitIntoPieces(const std::vector<CandidateFeature>& features, double tolerance) {
  std::vector<ConnectionPoint> points;
  for (size_t f = 0; f < features.size(); ++f) {
    const std::vector<Vertex>& line = features[f].line;
    if (features[f].at_any_vertex) {
      for (const Vertex& vertex : line) points.push_back({vertex, f});
    } else {
      points.push_back({line.front(), f});
      points.push_back({line.back(), f});
    }
  }
  const auto met_by_another = [&](const Vertex& vertex, size_t feature) {
    return std::ranges::any_of(points, [&](const ConnectionPoint& point) {
      return point.feature != feature && Distance(point.point, vertex) <= tolerance;
    });
  };

  std::vector<Piece> pieces;
  for (size_t f = 0; f < features.size(); ++f) {
    const CandidateFeature& feature = features[f];
    const double total = LengthOf(feature.line);
    if (total <= 0) continue;
    double along = 0;
    double piece_start = 0;
    std::vector<Vertex> line = {feature.line.front()};
    for (size_t i = 1; i < feature.line.size(); ++i) {
      along += Distance(feature.line[i - 1], feature.line[i]);
      line.push_back(feature.line[i]);
      const bool last = i + 1 == feature.line.size();
      if (last || (feature.at_any_vertex && met_by_another(feature.line[i], f))) {
        pieces.push_back(
            {feature.class_id, feature.feature_id, piece_start / total, along / total, line, LengthOf(line)});
        piece_start = along;
        line = {feature.line[i]};
      }
    }
  }
  return pieces;
}

/// How a stretch of the turn's line runs along a piece.
struct Run {
  size_t piece;
  bool along;
  /// The middle of the stretch, as a position on the piece's feature.
  double position;
};

/// The run of the turn's vertices `first` to `last` on a piece, if they lie on it in one direction.
std::optional<Run> RunOn(const Piece& piece, size_t index, std::span<const Vertex> turn, size_t first, size_t last,
                         double tolerance) {
  std::vector<double> along;
  for (size_t i = first; i <= last; ++i) {
    const Projection projection = Project(piece.line, turn[i]);
    if (projection.off > tolerance) return std::nullopt;
    along.push_back(projection.along);
    if (i > first) {
      const Vertex middle{(turn[i - 1].x + turn[i].x) / 2, (turn[i - 1].y + turn[i].y) / 2};
      if (Project(piece.line, middle).off > tolerance) return std::nullopt;
    }
  }
  // On a loop an end of the turn's stretch at the loop's junction is at 0 or at its length, whichever goes on.
  const bool loop = Distance(piece.line.front(), piece.line.back()) <= tolerance;
  if (loop && along.size() > 1) {
    const auto settle = [&](double& end, double neighbour) {
      if (Distance(turn[&end == &along.front() ? first : last], piece.line.front()) <= tolerance) {
        end = neighbour < piece.length / 2 ? 0 : piece.length;
      }
    };
    settle(along.front(), along[1]);
    settle(along.back(), along[along.size() - 2]);
  }
  const double rise = along.back() - along.front();
  if (std::abs(rise) <= tolerance) return std::nullopt;
  const bool forward = rise > 0;
  for (size_t i = 1; i < along.size(); ++i) {
    if ((along[i] - along[i - 1]) * (forward ? 1 : -1) < -tolerance) return std::nullopt;
  }
  const double middle = (along.front() + along.back()) / 2 / piece.length;
  return Run{index, forward, piece.from + middle * (piece.to - piece.from)};
}

bool IsEndOf(const Piece& piece, const Vertex& point, double tolerance) {
  return Distance(piece.line.front(), point) <= tolerance || Distance(piece.line.back(), point) <= tolerance;
}

/// The turn's line with a vertex wherever it passes an end of a piece between two of its vertices, so that a line
/// drawn straight through a junction, or over a street that was split since, can change edges there.
std::vector<Vertex> WithJunctionVertices(const std::vector<Vertex>& turn, const std::vector<Piece>& pieces,
                                         double tolerance) {
  std::vector<Vertex> dense = {turn.front()};
  for (size_t i = 1; i < turn.size(); ++i) {
    const std::span<const Vertex> segment(&turn[i - 1], 2);
    std::vector<std::pair<double, Vertex>> passed;
    for (const Piece& piece : pieces) {
      for (const Vertex& end : {piece.line.front(), piece.line.back()}) {
        const Projection projection = Project(segment, end);
        if (projection.off <= tolerance && Distance(end, segment[0]) > tolerance &&
            Distance(end, segment[1]) > tolerance) {
          passed.emplace_back(projection.along, end);
        }
      }
    }
    std::ranges::sort(passed, {}, &std::pair<double, Vertex>::first);
    for (const auto& [along, end] : passed) {
      if (Distance(dense.back(), end) > tolerance) dense.push_back(end);
    }
    dense.push_back(turn[i]);
  }
  return dense;
}

/// The vertices of a line, less each that lies within the tolerance of the one before it.
std::vector<Vertex> WithoutRepeatedVertices(std::span<const Vertex> line, double tolerance) {
  std::vector<Vertex> kept;
  for (const Vertex& vertex : line) {
    if (kept.empty() || Distance(kept.back(), vertex) > tolerance) kept.push_back(vertex);
  }
  return kept;
}

/// The runs along the pieces that follow the turn from its first vertex to its last, in order; none when no way
/// follows it. Of the ways that reach each vertex of the turn at a junction, the one of the fewest pieces, of those
/// the fewest on features that the turn does not name, then the fewest where it names another feature at that place
/// in its order, as for a U-turn from one of two streets on one line onto the other.
std::vector<Run> FewestRuns(const std::vector<Vertex>& turn, const std::vector<Piece>& pieces,
                            std::span<const TurnEdgeRef> named, double tolerance) {
  struct Step {
    int count = std::numeric_limits<int>::max();
    int unnamed = 0;
    int misplaced = 0;
    size_t from = 0;
    Run run{};
    auto Cost() const { return std::tuple(count, unnamed, misplaced); }
  };
  const auto names = [](const TurnEdgeRef& edge, const Piece& piece) {
    return edge.class_id == piece.class_id && edge.feature_id == piece.feature_id;
  };
  const auto is_named = [&](const Piece& piece) {
    return std::ranges::any_of(named, [&](const TurnEdgeRef& edge) { return names(edge, piece); });
  };
  const auto is_named_at = [&](const Piece& piece, int index) {
    return static_cast<size_t>(index) < named.size() && names(named[static_cast<size_t>(index)], piece);
  };
  std::vector<Step> best(turn.size());
  best[0].count = 0;
  const size_t last = turn.size() - 1;
  for (size_t first = 0; first < last; ++first) {
    if (best[first].count == std::numeric_limits<int>::max()) continue;
    for (size_t p = 0; p < pieces.size(); ++p) {
      if (first > 0 && !IsEndOf(pieces[p], turn[first], tolerance)) continue;
      for (size_t end = first + 1; end <= last; ++end) {
        const std::optional<Run> run = RunOn(pieces[p], p, turn, first, end, tolerance);
        if (!run) break;
        if (end != last && !IsEndOf(pieces[p], turn[end], tolerance)) continue;
        const Step& before = best[first];
        const Step step{before.count + 1, before.unnamed + (is_named(pieces[p]) ? 0 : 1),
                        before.misplaced + (is_named_at(pieces[p], before.count) ? 0 : 1), first, *run};
        if (step.Cost() < best[end].Cost()) best[end] = step;
      }
    }
  }
  std::vector<Run> runs;
  if (best[last].count == std::numeric_limits<int>::max()) return runs;
  for (size_t at = last; at != 0; at = best[at].from) runs.push_back(best[at].run);
  std::ranges::reverse(runs);
  return runs;
}

}  // namespace

TurnGeometryUpdater::TurnGeometryUpdater(const Table& turns) : reader_(turns) {
  const Ref<Workspace> workspace = turns.GetWorkspace();
  for (const CatalogEntry& entry : workspace->Datasets(DatasetType::kNetworkDataset)) {
    const Ref<NetworkDataset> network = OpenNetworkDataset(*workspace, entry.name);
    const auto is_this = [&](const NetworkSource& source) {
      return source.type == NetworkSourceType::kTurnFeature && EqualsNoCase(source.name, turns.Name());
    };
    if (std::ranges::none_of(network->schema().sources, is_this)) continue;
    for (const NetworkSource& source : network->schema().sources) {
      if (source.type != NetworkSourceType::kEdgeFeature) continue;
      sources_.push_back({network->SourceTable(source.id), source.edge_connectivity == EdgeConnectivity::kAnyVertex});
    }
    break;
  }
  if (sources_.empty()) {
    throw HrException(E_INVALIDARG, Format(L"\"{}\" is the turn source of no network.", turns.Name()));
  }
  const double tolerance = sources_.front().table->GetSpatialReference()->XYTolerance();
  tolerance_ = tolerance > 0 ? tolerance : 1e-6;
}

std::optional<TurnGeometryUpdater::Match> TurnGeometryUpdater::Find(const Geometry& line,
                                                                    std::span<const TurnEdgeRef> named,
                                                                    std::wstring& reason) const {
  if (line.PartCount() != 1) {
    reason = L"The shape of the turn is not a line of one part.";
    return std::nullopt;
  }
  std::vector<Vertex> turn = WithoutRepeatedVertices(line.Part(0), tolerance_);
  if (turn.size() < 2) {
    reason = L"The shape of the turn has no length.";
    return std::nullopt;
  }

  std::vector<CandidateFeature> features;
  const Envelope around = Envelope::Of(turn).Expanded(tolerance_);
  for (const EdgeSource& source : sources_) {
    for (const Row& edge : source.table->Search({.envelope = around})) {
      const Ref<Geometry> shape = edge.Shape();
      if (!shape || shape->PartCount() != 1) continue;
      const std::span<const Vertex> vertices = shape->Part(0);
      features.push_back(
          {source.table->ClassId(), edge.Id32(), source.at_any_vertex, {vertices.begin(), vertices.end()}});
    }
  }
  const std::vector<Piece> pieces = SplitIntoPieces(features, tolerance_);
  turn = WithJunctionVertices(turn, pieces, tolerance_);

  const std::vector<Run> runs = FewestRuns(turn, pieces, named, tolerance_);
  if (runs.empty()) {
    reason = L"No way along the edges of the network follows the shape of the turn.";
    return std::nullopt;
  }
  if (runs.size() < 2 || static_cast<int32_t>(runs.size()) > reader_.MaximumEdges()) {
    const std::wstring follows = runs.size() == 1 ? L"one edge" : Format(L"{} edges", runs.size());
    reason = Format(L"The shape of the turn follows {}, where the turn feature class takes 2 to {}.", follows,
                    reader_.MaximumEdges());
    return std::nullopt;
  }
  Match match{.leaves_first_edge_by_end = runs.front().along};
  for (const Run& run : runs) {
    const Piece& piece = pieces[run.piece];
    match.edges.push_back({piece.class_id, piece.feature_id, run.position});
  }
  return match;
}

std::wstring TurnGeometryUpdater::Update(Row& turn) const {
  const Ref<Geometry> line = turn.Shape();
  if (!line) return L"The turn has no shape.";
  // Fields that hold no feature ID of 32 bits name nothing to keep, and the line alone tells the edges.
  std::vector<TurnEdgeRef> named;
  try {
    named = reader_.EdgesOf(turn);
  } catch (const HrException&) {
  }
  std::wstring reason;
  const std::optional<Match> match = Find(*line, named, reason);
  if (match) reader_.Write(turn, match->leaves_first_edge_by_end, match->edges);
  return reason;
}

}  // namespace kovu
