#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engines/polygons/service_area_line_record.h"
#include "travexor/interfaces/allocation_polygons.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/service_area/break_values.h"
#include "travexor/solvers/service_area/service_area_settings.h"

namespace kovu::sa {

/// A stretch of a reached range as fractions of its cost span, 0 at its cheaper end.
struct LineSpan {
  double from = 0;
  double to = 1;
};

/// Where a range that costs `low` to `high` is cut by the ascending `breaks`: one span per band it passes. A break
/// within 0.0001 of `high` does not cut it; a range that lies wholly beyond every break stays whole, and of one that
/// only crosses some, the part beyond the last break is left out.
std::vector<LineSpan> ComputeBreakSplitFractions(std::span<const double> breaks, double low, double high);

/// A reached range as its traversal row holds it: positions along the source feature in the direction of travel, and
/// the impedance at its cheaper end (`low`, nearer the facility) and at its dearer one (`high`).
struct TraversedRange {
  double from_position = 0;
  double to_position = 0;
  double low = 0;
  double high = 0;
  /// The share of the record's cost span that the range keeps.
  double kept = 1;
};

/// The part of a record of the classic search up to the facility's `cutoff`, past which the search's last records
/// run on; none when it lies wholly beyond.
std::optional<TraversedRange> RangeUpToCutoff(const ServiceAreaLineRecord& record, double cutoff, bool from_facility);

/// One SALines row of a traversed range, in the direction of travel: toward the facilities it starts at the far end.
struct LinePiece {
  double from_cost = 0;
  double to_cost = 0;
  /// Along the source feature's digitized direction.
  double from_position = 0;
  double to_position = 0;
  /// The stretch of the range's cost span that the row covers.
  LineSpan span;
};

/// The rows that a traversed range gives; `breaks` are its facility's, and they cut it only when `split` is set.
std::vector<LinePiece> LinePiecesOf(const TraversedRange& range, std::span<const double> breaks, bool split,
                                    bool from_facility);

/// The break values of the facilities as the line pass reads them: one object a facility, keyed by its object ID,
/// or, where similar ranges are merged, one for all of them with the ID -1 and the default breaks.
std::vector<Ref<IPartitionAccumulationRanges>> FacilityBreakRanges(const ServiceAreaSettings& settings,
                                                                   const ClassLocations& facilities,
                                                                   const std::vector<BreakValues>& breaks,
                                                                   const BreakValues& defaults);

/// The SALines rows of a solve on the classic search, read from the traversal result that the search leaves in the
/// context. Where lines overlap, every facility is searched alone; otherwise each reached place goes to the facility
/// that reaches it first among those that reach it within their own cutoff: one search from all facilities of a
/// cutoff, and where the cutoffs differ, the stretches that several searches reach go to the cheapest. `breaks` holds
/// each facility's breaks and cutoff, in the order of the records; no hierarchy is used.
void SolveLines(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                const std::vector<BreakValues>& breaks, const BreakValues& defaults);

}  // namespace kovu::sa
