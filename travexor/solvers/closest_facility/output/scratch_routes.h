#pragma once

#include "platform/store/workspace.h"
#include "travexor/solvers/closest_facility/facility_job.h"

namespace kovu::cf {

/// Holds the routes of a solve in chunks, each of which has seen only some of the facilities, until all are known.
class ScratchRoutes {
 public:
  explicit ScratchRoutes(const FacilityJob& job);

  /// Where the routes of one chunk are written. It has the fields of CFRoutes.
  Table& current() const { return *scratch_; }

  /// Moves these to the routes of the earlier chunks.
  void FlushScratchRoutes();

  /// Ranks each incident's routes anew, and writes as many as it asks for into CFRoutes.
  void FinishRoutes();

 private:
  Ref<Table> CreateClass(std::wstring name) const;

  const FacilityJob& job_;
  Ref<Workspace> workspace_;
  Ref<Table> scratch_;
  Ref<Table> flushed_;
};

}  // namespace kovu::cf
