#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engines/polygons/service_area_line_record.h"
#include "platform/store/insert_cursor.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/framework/solver_output.h"

namespace kovu::sa {

/// The ID under which the traversal result records the network source of that name; none when it does not.
std::optional<int32_t> GetTraversalSourceID(RZTraversalResult& result, std::wstring_view network_source);

/// The ranges that the classic search reached, as Edges rows of the context's traversal result: one row a range, in
/// the direction of travel, with "FacilityID" (the facility's object ID) and, for the impedance and then each
/// accumulated attribute, "Attr_" (what the range costs) and "Cumul_" (the total at the end farther from the
/// facility). The service-area lines are read from these rows.
class RZServiceAreaOutput : public RZSolverOutput {
 public:
  RZServiceAreaOutput(SolveSession& session, bool from_facility);

  /// The attributes that the search must add up beside the impedance, in the order that Write takes their totals.
  std::vector<int32_t> AccumulatedIds() const;
  /// Writes the part of `record` up to `cutoff`. `totals` holds the accumulated attributes at the record's from end and
  /// then at its to end; `facility_oid` is the object ID of the record's facility.
  void Write(const ServiceAreaLineRecord& record, std::span<const double> totals, int32_t facility_oid, double cutoff);
  /// Flushes the rows, so that a failed write is seen, and marks the result solved.
  void Finish();

 private:
  bool from_facility_;
  Ref<RZTraversalResult> traversal_;
  /// The result's source for each network source ID.
  std::vector<int32_t> sources_;
  std::optional<InsertCursor> cursor_;
  int facility_field_ = -1;
  std::vector<int> attr_fields_;
  std::vector<int> cumul_fields_;
};

}  // namespace kovu::sa
