/*
 * Turns the records of a service-area search into polygons by way of a triangulated surface of
 * costs. Generate checks that there is something to build from and then hands over to one of three
 * drivers, chosen by the mode. Each driver summarizes the records per facility, loads them into a
 * TIN, closes it with a frame, contours it at the breaks and moves the result onto the map before
 * appending it. The summaries stay in a member because the progress arithmetic counts facilities
 * from them, so they must be filled before any stage asks for its steps.
 */
#include "travexor/solvers/service_area/tin/tin_polygon_builder.h"

#include <algorithm>
#include <cmath>

#include "platform/geometry/tin.h"

namespace kovu::sa {
namespace {

// A record shorter than this share of its edge holds no piece.
constexpr double kLeastPositionSpan = 1e-6;
// The refinement's length factor where the drivers refine.
constexpr double kRefinementFactor = 20.0;
// The share of the facilities' steps that each stage of merged polygons takes.
constexpr double kStageShareOfSteps = 0.333;

/// The rank at or below which pieces are low-rank: 2 where the ranks climb above 3, else 1.
int32_t LevelThreshold(const std::vector<ServiceAreaLineRecord>& records) {
  int32_t highest = -1;
  for (const ServiceAreaLineRecord& record : records) {
    highest = std::max(highest, record.hierarchy_rank);
    if (highest >= 3) break;
  }
  return highest > 3 ? 2 : 1;
}

// These two failures end the whole call; other failures caught in the facility loop cost only that
// facility.
bool OutOfMemoryOrCancelled(const HrException& failure) {
  return failure.Code() == E_OUTOFMEMORY || failure.Code() == E_ABORT;
}

}  // namespace

void TinPolygonBuilder::ToMap(PolygonEntries& entries) const {
  for (PolygonEntry& entry : entries) {
    if (entry.polygon) settings_.frame.Out(*entry.polygon);
  }
}

void TinPolygonBuilder::CheckCancel() const {
  if (settings_.keep_going && !settings_.keep_going()) throw HrException(E_ABORT);
}

void TinPolygonBuilder::StepProgress() const {
  if (settings_.step) settings_.step(step_);
}

double TinPolygonBuilder::StageSteps() const { return static_cast<double>(summaries_.size()) * kStageShareOfSteps; }

// With 30 facilities a stage takes 9.99 steps: 300 items give a step at every 30th item, while 3
// items give one step of 3 at each item. The guard on empty summaries also keeps the division from
// having a zero divisor.
int64_t TinPolygonBuilder::StepsEvery(size_t count) const {
  step_ = 1;
  if (!settings_.step || count == 0 || summaries_.empty()) return 0;
  const auto every = static_cast<int64_t>(static_cast<double>(count) / StageSteps());
  if (every > 0) return every;
  // Fewer items than steps: each goes further.
  step_ = static_cast<int64_t>(StageSteps() / static_cast<double>(count));
  return 1;
}

TinPolygonOutcome TinPolygonBuilder::Generate(std::vector<ServiceAreaLineRecord> records, PolygonEntries& polygons,
                                              std::vector<int32_t>& failed) {
  if (records.empty()) return TinPolygonOutcome::kNoRecords;
  // Set before the usability test, so the threshold is current even when nothing gets built; an
  // empty record list leaves the former value.
  level_threshold_ = LevelThreshold(records);
  // One usable record is enough. A record from 0.2 to 0.7 of its edge counts, one from 0.4 to 0.4
  // does not, nor does any from an excluded source.
  const bool usable = std::any_of(records.begin(), records.end(), [&](const ServiceAreaLineRecord& record) {
    return std::abs(record.from_source_position - record.to_source_position) >= kLeastPositionSpan &&
           !IsExcluded(record.source_id);
  });
  if (!usable) {
    if (no_edges_reported_) return TinPolygonOutcome::kNoRecords;
    // Never reset, so later calls on this object answer kNoRecords and the caller raises the
    // message once.
    no_edges_reported_ = true;
    return TinPolygonOutcome::kNoEdgesTraversed;
  }
  switch (settings_.mode) {
    case TinPolygonMode::kOverlapping:
      BuildOverlapping(records, polygons);
      break;
    case TinPolygonMode::kNonOverlapping:
      BuildNonOverlapping(records, polygons, failed);
      break;
    case TinPolygonMode::kMerged:
      BuildMerged(records, polygons);
      break;
  }
  // Also returned when every facility failed or no polygon came out; callers must look at the
  // lists.
  return TinPolygonOutcome::kBuilt;
}

void TinPolygonBuilder::BuildOverlapping(std::vector<ServiceAreaLineRecord>& records, PolygonEntries& polygons) {
  summaries_ = SummarizeFacilities(records, settings_.min_piece_length);
  if (summaries_.size() > 1) {
    throw HrException(E_UNEXPECTED, L"Overlapping service-area polygons are built one facility at a time.");
  }
  const FacilityEdgeSummary& summary = summaries_.begin()->second;
  if (settings_.announce) settings_.announce(summary.facility);
  const std::vector<double> breaks = CollectBreaks(summary);
  Tin tin = CreateTin(summary);
  SplitRecordsAtBreaks(records, breaks);
  PrepareEdgeGeometry(records);
  try {
    LoadEdgesAsPoints(tin, records, summary, breaks);
  } catch (const std::logic_error&) {
    // Mass points that the surface cannot take: it starts again from lines.
    tin = CreateTin(summary);
    LoadEdgesAsLines(tin, records, summary, -1);
  }
  // The frame has to stand before refinement, which works in the triangles between it and the
  // network.
  const Vertex frame_point = AddTinFrame(tin, summary);
  RefineTin(tin, summary, frame_point, kRefinementFactor, breaks.back());
  PolygonEntries entries = BuildFacilityBreakPolygons(tin, summary, breaks);
  ToMap(entries);
  if (settings_.rings) MakeRings(entries);
  std::move(entries.begin(), entries.end(), std::back_inserter(polygons));
}

void TinPolygonBuilder::BuildNonOverlapping(std::vector<ServiceAreaLineRecord>& records, PolygonEntries& polygons,
                                            std::vector<int32_t>& failed) {
  summaries_ = SummarizeFacilities(records, settings_.min_piece_length);
  PolygonEntries all;
  for (const auto& [facility, summary] : summaries_) {
    if (settings_.announce) settings_.announce(facility);
    const auto found = settings_.facility_breaks.find(facility);
    // A facility without breaks is skipped silently: it is not listed as failed.
    if (found == settings_.facility_breaks.end() || found->second.empty()) continue;
    try {
      const std::vector<double> breaks = CollectBreaks(summary);
      Tin tin = CreateTin(summary);
      PrepareEdgeGeometry(records);
      // The records are shared by the whole loop, so cuts made here remain for the facilities that
      // follow.
      SplitRecordsAtBreaks(records, breaks);
      LoadEdgesAsLines(tin, records, summary, facility);
      AddTinFrame(tin, summary);
      PolygonEntries entries = BuildFacilityBreakPolygons(tin, summary, breaks);
      ToMap(entries);
      if (settings_.rings && breaks.size() >= 2) MakeRings(entries);
      // Entries join the others only once every step for the facility has succeeded, so a failure
      // while building leaves no half-finished set behind.
      std::move(entries.begin(), entries.end(), std::back_inserter(all));
      StepProgress();
    } catch (const HrException& failure) {
      if (OutOfMemoryOrCancelled(failure)) throw;
      failed.push_back(facility);
    } catch (const std::logic_error&) {
      failed.push_back(facility);
    }
  }
  // A facility that failed, the last one too, only loses its own polygons; the caller warns of it.
  SplitOverlapsBetweenFacilities(all);
  std::move(all.begin(), all.end(), std::back_inserter(polygons));
}

void TinPolygonBuilder::BuildMerged(std::vector<ServiceAreaLineRecord>& records, PolygonEntries& polygons) {
  summaries_ = SummarizeFacilities(records, settings_.min_piece_length);
  step_ = 1;
  const FacilityEdgeSummary combined = CombineSummaries(summaries_);
  const std::vector<double> breaks = CollectBreaks(combined);
  Tin tin = CreateTin(combined);
  PrepareEdgeGeometry(records);
  LoadEdgesAsLines(tin, records, combined, -1);
  // The surface now carries the costs, and nothing below reads the records.
  records.clear();
  const Vertex frame_point = AddTinFrame(tin, combined);
  RefineTin(tin, combined, frame_point, kRefinementFactor, breaks.back());
  PolygonEntries entries = BuildMergedBreakPolygons(tin, combined, breaks);
  // The join yields the smallest break first, while Generate promises the largest first.
  std::reverse(entries.begin(), entries.end());
  ToMap(entries);
  std::move(entries.begin(), entries.end(), std::back_inserter(polygons));
}

}  // namespace kovu::sa
