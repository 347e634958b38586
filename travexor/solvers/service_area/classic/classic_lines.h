#pragma once

#include <span>
#include <vector>

#include "engines/polygons/service_area_line_record.h"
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
std::vector<LineSpan> SplitAtBreaks(std::span<const double> breaks, double low, double high);

/// One SALines row of a reached range, in the direction of travel: toward the facilities it starts at the far end.
struct LinePiece {
  uint32_t facility = 0;
  double from_cost = 0;
  double to_cost = 0;
  /// Along the source feature's digitized direction.
  double from_position = 0;
  double to_position = 0;
};

/// The rows that a record of the classic search gives, as far as the facility's `cutoff`; `breaks` are its
/// facility's, and they cut it only when `split` is set.
std::vector<LinePiece> LinePiecesOf(const ServiceAreaLineRecord& record, std::span<const double> breaks, double cutoff,
                                    bool split, bool from_facility);

/// The SALines rows of a solve on the classic search. Where lines overlap, every facility is searched alone;
/// otherwise one search from all of them gives each reached place to the facility that reaches it first. `breaks`
/// holds each facility's breaks, in the order of the records; no hierarchy is used.
void WriteClassicLines(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                       const std::vector<BreakValues>& breaks);

}  // namespace kovu::sa
