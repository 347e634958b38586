#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "engines/search/sa_generator.h"
#include "engines/search/sa_search.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/row_loader.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/service_area/service_area_engine_context.h"
#include "travexor/solvers/service_area/service_area_lines.h"
#include "travexor/solvers/service_area/service_area_settings.h"

namespace kovu::sa {

/// The fields of SALines that the engine's lines fill.
struct LineFieldIndexes {
  /// Throws E_UNEXPECTED for a field that the table lacks.
  static LineFieldIndexes Find(SolveSession& session, const Table& table);

  int facility = -1;
  int source_id = -1;
  int source_oid = -1;
  int from_position = -1;
  int to_position = -1;
  /// FromCumul_ and ToCumul_ of the impedance.
  int from_cost = -1;
  int to_cost = -1;
  /// FromCumul_ and ToCumul_ of each accumulated attribute beside the impedance, in the order of the search's totals.
  std::vector<std::pair<int, int>> totals;
};

/// The fields of SAPolygons.
struct PolygonFieldIndexes {
  static PolygonFieldIndexes Find(const Table& table);

  int facility = -1;
  int name = -1;
  int from_break = -1;
  int to_break = -1;
};

/// One polygon as it becomes a row of SAPolygons: the area of one range of breaks.
struct ServiceAreaPolygonRecord {
  Ref<Geometry> polygon;
  double to_break = 0;
  /// 0 for the first polygon, or where polygons are disks; else the break of the polygon before.
  double from_break = 0;
  /// The facility's place in the solve's facilities; -1 for polygons of all facilities merged.
  int32_t facility = -1;
};

/// Writes the rows of the engine's service areas into SAPolygons and SALines, on the solve's own thread and in the
/// order given, so that any number of search threads gives the same rows. The rows are held back in groups: Flush
/// reports a group that fails.
class RuntimeServiceAreaRowWriter {
 public:
  /// Opens SAPolygons where the settings ask for polygons and SALines where they ask for lines.
  RuntimeServiceAreaRowWriter(SolveSession& session, const ServiceAreaSettings& settings,
                              const std::vector<ServiceAreaFacility>& facilities);

  /// The polygons of one facility searched alone.
  void WriteFacilityPolygons(const rz::Sa_facility_info& info);
  /// Those of the facilities of one search that share no area, facility by facility.
  void WriteJobPolygons(const FacilityPolygonResults& infos);
  /// Those of all facilities of one search merged.
  void WriteMergedPolygons(const FacilityPolygonResults& infos);

  /// In their order; their shapes go to the rows as they are.
  void WriteServiceAreaLines(CutLines& cut);
  /// The "UnreachableLines" output: each feature that the edges reach, once and whole, measured from 0 to 1 and under
  /// the facility ID 1; a feature that an earlier call wrote, as the search of another time zone's facilities may
  /// reach it, is not written again. Their streets must be read.
  void WriteUnreachableLines(std::span<const std::vector<rz::ServiceAreaEdge>* const> edges, const Graph& graph,
                             const LineCutter& cutter);

  void Flush();

  /// The accumulated attributes beside the impedance, whose totals the lines carry.
  size_t AccumulatedCount() const { return lines_->fields.totals.size(); }
  const Ref<SpatialReference>& LinesReference() const { return lines_->reference; }
  bool LinesStoreMeasures() const { return lines_->stores_measures; }
  /// How the threads that cut the lines fill their rows ahead, where the table takes them so; null where it does not.
  const LineRowsAhead* LinesAhead() const { return lines_->ahead ? &*lines_->ahead : nullptr; }

 private:
  struct PolygonRows {
    explicit PolygonRows(Table& table);

    Table& table;
    PolygonFieldIndexes fields;
    InsertCursor cursor;
  };
  struct LineRows {
    LineRows(SolveSession& session, const ServiceAreaSettings& settings, Table& table);

    LineFieldIndexes fields;
    /// A group of rows to a statement: nothing reads them back before the solve ends. Each row is handed over as plain
    /// values of these fields, in this order: the facility, the two costs, the totals, then the source's four fields
    /// where the settings include them.
    RowLoader rows;
    /// The values of the row being handed over.
    std::vector<PlainValue> values;
    std::optional<LineRowsAhead> ahead;
    Ref<SpatialReference> reference;
    bool stores_measures;
  };

  /// The plain values of a line's row, in the loader's order; any thread may ask.
  void LineValues(const CutLines::Line& line, std::span<const double> totals, std::vector<PlainValue>& values) const;
  /// From the largest break down; equal breaks in the order given.
  void WritePolygons(std::vector<ServiceAreaPolygonRecord> records);
  void WritePolygon(const ServiceAreaPolygonRecord& record);

  const ServiceAreaSettings& settings_;
  const std::vector<ServiceAreaFacility>& facilities_;
  std::optional<PolygonRows> polygons_;
  std::optional<LineRows> lines_;
  /// The features that the "UnreachableLines" output wrote, by source and object ID.
  std::set<std::pair<int32_t, int64_t>> features_written_;
};

}  // namespace kovu::sa
