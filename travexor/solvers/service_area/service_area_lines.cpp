/*
 * Cuts the stretches of edges that a search reached into lines with costs, feature positions,
 * totals and a shape. Both forms of Cut run CutAll, which takes the parts in order; CutPart
 * divides a part's costs at the breaks, and AddLine makes a line of each interval. The line stays
 * in CutLines or, where rows are filled ahead, is encoded as a row at once and taken off again.
 */
#include "travexor/solvers/service_area/service_area_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovu::sa {
namespace {

using rz::ServiceAreaEdge;

constexpr size_t kCacheLine = 64;
// How many parts ahead each of the reads that depend on one another is asked for.
constexpr size_t kArcAhead = 12;
// The distances shrink because each read needs what the one before it brought. Part 20 has its arc
// entry asked for at part 8, its edge columns at 12, its shape object at 16 and its vertices at
// 18.
constexpr size_t kEdgeAhead = 8;
constexpr size_t kShapeAhead = 4;
constexpr size_t kVerticesAhead = 2;
/// A total that the search did not give.
constexpr double kNoTotal = std::numeric_limits<double>::quiet_NaN();

void Prefetch(const Column& column, size_t index) {
  if (column.doubles) __builtin_prefetch(&column.doubles[index]);
  if (column.bytes) __builtin_prefetch(&column.bytes[index]);
}

/// How far along the part, from 0 to 1, its cost is `cost`; `flat` where its cost does not grow, as on a stretch that
/// costs nothing, which a line then covers whole.
double ShareAt(const ServiceAreaEdge& part, double cost, double flat) {
  // Costs from 2 to 10 with a cut at 4 give (4 - 2) / 8 = 0.25. Testing the span first keeps a
  // zero out of the division.
  const double span = (part.to_cost - part.from_cost).value;
  return span > 0 ? std::clamp((cost - part.from_cost.value) / span, 0.0, 1.0) : flat;
}

}  // namespace

std::vector<const NetworkAttribute*> ReadAccumulateAttributes(SolveSession& session) {
  std::vector<const NetworkAttribute*> attributes = session.attributes().Reported();
  std::erase(attributes, &session.impedance());
  return attributes;
}

// The settings, the graph, the streets and what `rows.ahead` points to are not copied, so they
// must outlive the cutter.
LineCutter::LineCutter(const ServiceAreaSettings& settings, const Graph& graph, const StreetShapes& streets,
                       LineRowShapes rows)
    : settings_(settings),
      graph_(graph),
      streets_(streets),
      reference_(std::move(rows.reference)),
      stores_measures_(rows.stores_measures),
      accumulated_(rows.accumulated),
      ahead_(rows.ahead),
      generalization_(rows.generalization) {}

CutLines LineCutter::Cut(std::span<const ServiceAreaEdge> parts, const BreakValues& breaks) const {
  return CutAll(
      parts, [&](const ServiceAreaEdge&) -> auto& { return breaks; });
}

// A part's facility number is the index into the span, which therefore needs an entry for each
// facility that occurs in the parts.
CutLines LineCutter::Cut(std::span<const ServiceAreaEdge> parts,
                         std::span<const BreakValues> breaks_of_facility) const {
  return CutAll(
      parts, [&](const ServiceAreaEdge& part) -> auto& { return breaks_of_facility[part.facility]; });
}

// One part's street lies anywhere in memory from the one before, so what a part reads is asked for a few parts ahead.
template <class BreaksOf>
CutLines LineCutter::CutAll(std::span<const ServiceAreaEdge> parts, const BreaksOf& breaks_of) const {
  CutLines out;
  if (ahead_) {
    out.rows.emplace(ahead_->loader->NewPlainRows());
  } else {
    out.lines.reserve(parts.size());
    out.totals.reserve(parts.size() * 2 * accumulated_);
  }
  // Local to the call, so that concurrent calls on one cutter share no buffers.
  Scratch scratch;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i + kArcAhead < parts.size()) __builtin_prefetch(&graph_.arc_edge[parts[i + kArcAhead].arc]);
    if (i + kEdgeAhead < parts.size()) PrefetchEdge(graph_.EdgeOf(parts[i + kEdgeAhead].arc));
    if (i + kShapeAhead < parts.size()) PrefetchShape(graph_.EdgeOf(parts[i + kShapeAhead].arc), false);
    if (i + kVerticesAhead < parts.size()) PrefetchShape(graph_.EdgeOf(parts[i + kVerticesAhead].arc), true);
    CutPart(parts[i], breaks_of(parts[i]), scratch, out);
  }
  return out;
}

void LineCutter::PrefetchEdge(EdgeIndex edge) const {
  __builtin_prefetch(&graph_.edge_oid[edge]);
  Prefetch(graph_.edge_source, edge);
  Prefetch(graph_.edge_from, edge);
  Prefetch(graph_.edge_to, edge);
}

/// The shape's object, or its vertices once the object is at hand.
void LineCutter::PrefetchShape(EdgeIndex edge, bool vertices) const {
  const Geometry* street = streets_.IsRead(edge) ? streets_.Of(edge) : nullptr;
  if (!street) return;
  if (vertices) {
    // Vertices() reads the street object itself, which is why that object is asked for two parts
    // earlier.
    __builtin_prefetch(street->Vertices().data());
  } else {
    __builtin_prefetch(street);
    __builtin_prefetch(reinterpret_cast<const char*>(street) + kCacheLine);
  }
}

void LineCutter::CutPart(const ServiceAreaEdge& part, const BreakValues& breaks, Scratch& scratch,
                         CutLines& out) const {
  std::vector<double>& cuts = scratch.cuts;
  // Breaks are in the impedance's units.
  const double from_cost = part.from_cost.value, to_cost = part.to_cost.value;
  if (from_cost >= breaks.largest) return;
  cuts.assign(1, from_cost);
  if (settings_.split_lines_at_breaks) {
    for (const double value : breaks.values) {
      // Only breaks strictly inside the part are added, as its ends are cuts already. A part from
      // 2 to 10 with breaks 3, 5 and 8, the largest, gets the cuts 2, 3, 5 and 8, so three lines;
      // without splitting it gets one line from 2 to 8.
      if (value > from_cost && value < to_cost && value < breaks.largest) cuts.push_back(value);
    }
  }
  cuts.push_back(std::min(to_cost, breaks.largest));
  for (size_t k = 0; k + 1 < cuts.size(); ++k) AddLine(part, cuts[k], cuts[k + 1], scratch, out);
}

/// A fraction along the arc as a fraction of the edge's feature.
double LineCutter::FeaturePosition(Arc arc, double fraction) const {
  const EdgeIndex edge = graph_.EdgeOf(arc);
  // An arc against its edge counts from the other end. On an edge that covers 0.2 to 0.6 of its
  // feature, 0.25 becomes 0.75 and the position 0.2 + 0.75 * 0.4 = 0.5.
  const double along = graph_.IsAgainst(arc) ? 1 - fraction : fraction;
  const double first = graph_.edge_from[edge];
  return first + along * (graph_.edge_to[edge] - first);
}

void LineCutter::AddLine(const ServiceAreaEdge& part, double from_cost, double to_cost, Scratch& scratch,
                         CutLines& out) const {
  const EdgeIndex edge = graph_.EdgeOf(part.arc);
  CutLines::Line& line = out.lines.emplace_back();
  line.facility = part.facility;
  line.from_cost = from_cost;
  line.to_cost = to_cost;
  line.source = static_cast<int32_t>(graph_.edge_source[edge]);
  line.oid = graph_.edge_oid[edge];
  // The flat shares 0 and 1 let a part that costs nothing, say from 5 to 5, keep its whole length
  // instead of shrinking to a point.
  const double from_share = ShareAt(part, from_cost, 0), to_share = ShareAt(part, to_cost, 1);
  line.from_position = FeaturePosition(part.arc, part.from + from_share * (part.to - part.from));
  line.to_position = FeaturePosition(part.arc, part.from + to_share * (part.to - part.from));
  // Every attribute grows evenly along a part, as its cost does.
  const auto total_at = [&](size_t k, double share) {
    // A part may carry fewer totals than are accumulated; NaN fills the gap, so that each line
    // still has 2 * accumulated_ values.
    if (2 * k + 1 >= part.totals.size()) return kNoTotal;
    const double from = part.totals[2 * k].value, to = part.totals[2 * k + 1].value;
    return from + share * (to - from);
  };
  for (size_t k = 0; k < accumulated_; ++k) {
    out.totals.push_back(total_at(k, from_share));
    out.totals.push_back(total_at(k, to_share));
  }
  Ref<Geometry> shape = Shape(streets_.Of(edge), line.from_position, line.to_position, from_cost, to_cost);
  if (!ahead_) {
    line.shape = std::move(shape);
    return;
  }
  // A view into `out.totals` of the values just pushed, to be read before the vector is resized
  // below.
  const std::span<const double> totals = std::span(out.totals).last(2 * accumulated_);
  ahead_->values_of(line, totals, scratch.values);
  if (shape) {
    out.rows->Add(scratch.values, ahead_->loader->Encode(std::move(shape), scratch.blob));
  } else {
    out.rows->Add(scratch.values, Ref<Geometry>());
  }
  // The row now holds the line, so both vectors return to their earlier length and do not grow
  // with the number of lines.
  out.lines.pop_back();
  out.totals.resize(out.totals.size() - totals.size());
}

Ref<Geometry> LineCutter::WholeStreet(EdgeIndex edge) const { return Shape(streets_.Of(edge), 0, 1, 0, 1); }

Ref<Geometry> ExtractSubCurve(const Geometry* street, double from, double to) {
  if (!street || street->IsEmpty()) return nullptr;
  // SubCurve gets its fractions in ascending order: 0.8 to 0.3 takes the stretch from 0.3 to 0.8,
  // which is then reversed.
  Ref<Geometry> line = street->SubCurve(std::min(from, to), std::max(from, to));
  if (from > to) line->Reverse();
  return line;
}

void SetLineMeasures(double from_m, double to_m, Geometry& line) {
  line.SetHasM(true);
  line.SetMeasures(from_m, to_m);
}

Ref<Geometry> LineCutter::Shape(const Geometry* street, double from, double to, double from_cost,
                                double to_cost) const {
  const Ref<Geometry> line = ExtractSubCurve(street, from, to);
  if (!line) return nullptr;
  line->SetSpatialReference(reference_);
  if (settings_.output_lines == OutputLineType::kTrueShapeWithMeasure) {
    SetLineMeasures(from_cost, to_cost, *line);
  } else {
    line->DropMeasures();
    // As the table stores it, so that the store takes the shape as it is.
    line->SetHasM(stores_measures_);
  }
  // Comes last, so that measures are spread along the full shape before it is simplified.
  if (generalization_ > 0) line->Generalize(generalization_);
  return line;
}

}  // namespace kovu::sa
