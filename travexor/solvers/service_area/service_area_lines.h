#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engines/search/sa_search.h"
#include "platform/store/row_loader.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/service_area/break_values.h"
#include "travexor/solvers/service_area/service_area_settings.h"
#include "travexor/solvers/service_area/street_shapes.h"

namespace kovu::sa {

/// The lines of some parts, cut out of their streets and ready to be stored in their order: as lines, or where the
/// cutter fills the table's rows ahead, as those rows.
struct CutLines {
  struct Line {
    uint32_t facility = 0;  ///< The index of its record.
    double from_cost = 0;
    double to_cost = 0;
    int32_t source = 0;
    int64_t oid = 0;
    double from_position = 0;  ///< Fractions of the street's feature.
    double to_position = 0;
    /// Null where the street has no shape.
    Ref<Geometry> shape;
  };

  std::vector<Line> lines;
  /// For each line, the totals of each attribute accumulated beside the impedance at its two ends.
  std::vector<double> totals;
  /// The rows of all lines, with their shapes encoded, where the cutter fills them; `lines` is empty then.
  std::optional<PlainRows> rows;
};

/// How a line becomes a row of the lines' table where its loader takes rows filled ahead: the loader, and the plain
/// values of a line with its totals. Both may be called on any thread.
struct LineRowsAhead {
  const RowLoader* loader = nullptr;
  std::function<void(const CutLines::Line& line, std::span<const double> totals, std::vector<PlainValue>& values)>
      values_of;
};

/// How the lines' table takes the rows of lines.
struct LineRowShapes {
  Ref<SpatialReference> reference;
  bool stores_measures = false;
  /// The number of attributes accumulated beside the impedance.
  size_t accumulated = 0;
  /// Where the table takes rows filled ahead; none when it does not.
  const LineRowsAhead* ahead = nullptr;
  /// In the units of `reference`; 0 leaves the shapes as the streets give them.
  double generalization = 0;
};

/// Cuts the reached stretches of edges out of their streets: where the facility's largest break ends them and, when
/// the settings say so, at every break between. It only reads, so any number of threads may share one once the
/// streets of their parts are read. Where the lines' table takes rows filled ahead, it also fills them, their shapes
/// encoded as the table stores them, so that the thread that writes the rows has only to hand them over.
class LineCutter {
 public:
  LineCutter(const ServiceAreaSettings& settings, const Graph& graph, const StreetShapes& streets, LineRowShapes rows);

  /// The lines of the parts, each cut at `breaks`, or where one is given per facility, at those of its facility.
  CutLines Cut(std::span<const rz::ServiceAreaEdge> parts, const BreakValues& breaks) const;
  CutLines Cut(std::span<const rz::ServiceAreaEdge> parts, std::span<const BreakValues> breaks_of_facility) const;
  /// The whole of the edge's street, measured from 0 to 1.
  Ref<Geometry> WholeStreet(EdgeIndex edge) const;

 private:
  template <class BreaksOf>
  CutLines CutAll(std::span<const rz::ServiceAreaEdge> parts, const BreaksOf& breaks_of) const;
  /// What the cutting of one run of parts reuses from part to part.
  struct Scratch {
    std::vector<double> cuts;
    Bytes blob;
    std::vector<PlainValue> values;
  };

  void CutPart(const rz::ServiceAreaEdge& part, const BreakValues& breaks, Scratch& scratch, CutLines& out) const;
  void AddLine(const rz::ServiceAreaEdge& part, double from_cost, double to_cost, Scratch& scratch,
               CutLines& out) const;
  double FeaturePosition(Arc arc, double fraction) const;
  Ref<Geometry> Shape(const Geometry* street, double from, double to, double from_cost, double to_cost) const;
  void PrefetchEdge(EdgeIndex edge) const;
  void PrefetchShape(EdgeIndex edge, bool vertices) const;

  const ServiceAreaSettings& settings_;
  const Graph& graph_;
  const StreetShapes& streets_;
  Ref<SpatialReference> reference_;
  bool stores_measures_;
  size_t accumulated_;
  const LineRowsAhead* ahead_;
  double generalization_;
};

/// The stretch of a street between two fractions of its feature, running from `from` to `to`; null for a street
/// without a shape.
Ref<Geometry> ExtractSubCurve(const Geometry* street, double from, double to);
/// Measures from `from_m` at the line's first vertex to `to_m` at its last, in proportion to the length between.
void SetLineMeasures(double from_m, double to_m, Geometry& line);

/// The attributes that lines accumulate beside the impedance, each once.
std::vector<const NetworkAttribute*> ReadAccumulateAttributes(SolveSession& session);

}  // namespace kovu::sa
