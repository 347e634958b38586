#pragma once

#include "travexor/solvers/framework/solve/cost_matrix.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/od_matrix/od_inputs.h"

namespace kovu::od {

/// The origins or the destinations of a solve, with their indexes in its matrix. Rows at one place share an index.
struct Side : ClassLocations {
  RowIndex index;
  /// So many of the records, at the front, were in the matrix before this solve.
  size_t known_count = 0;

  uint32_t IndexOf(const LocationRecord& record) const { return index.at(record.object_id); }
  std::span<const LocationRecord> Known() const { return std::span(records).first(known_count); }
  std::span<const LocationRecord> New() const { return std::span(records).subspan(known_count); }
};

/// What the steps of one cost-matrix solve share.
struct MatrixJob {
  SolveSession& session;
  const ODCostMatrixSettings& settings;
  Side origins;
  Side destinations;
  Ref<RZODCostMatrixResult> matrix;

  // For the statistics.
  double input_seconds = 0;
  /// The impedance of all lines that were written.
  double total_cost = 0;
  /// The metrics of the classic search's last pass, or the code of the engine's last stage.
  std::wstring search_text;

  bool UsesTimeOfDay() const { return session.solver().UsesTimeOfDay(); }
  /// Whether the time of day is the arrival at the destinations rather than the start at the origins.
  bool ArrivesAtTimeOfDay() const { return session.solver().time().usage == TimeOfDayUsage::kEndTime; }
  /// The locations at which the time of day applies.
  const Side& TimedSide() const { return ArrivesAtTimeOfDay() ? destinations : origins; }
  bool UsesHierarchy() const { return session.definition().hierarchy.use; }

  /// Enters the locations that the matrix does not have yet, and fills both indexes.
  void AddLocationsToMatrix() {
    origins.index = AddLocationsToCostMatrix(*matrix, MatrixSide::kOrigins, *origins.table, origins.records);
    destinations.index =
        AddLocationsToCostMatrix(*matrix, MatrixSide::kDestinations, *destinations.table, destinations.records);
  }
};

}  // namespace kovu::od
