/*
 * Translates a solve session into the terms of the search engine, and the engine's counters back
 * into the session's metrics and messages. The constructor builds one view from the session's
 * attributes, barriers and tuning, and location records are resolved against the graph of that
 * view. After a search, its metrics come back through AddMetrics or CountHierarchyUse, which also
 * tell the user why the hierarchy was not used. PartitionIntoChunks needs no session and splits a
 * count of items into ranges for workers.
 */
#include "travexor/solvers/framework/solve/engine_solve.h"

#include <system_error>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/forward_star.h"

namespace kovu {
namespace {

using rz::tn::Backtrack_policy;

// The engine has no policy for dead ends and intersections, and takes the next more lenient one.
Backtrack_policy ToBacktrackPolicy(UTurnPolicy policy) {
  switch (policy) {
    case UTurnPolicy::kNever:
      return Backtrack_policy::never;
    case UTurnPolicy::kAtDeadEnds:
      return Backtrack_policy::at_dead_ends;
    case UTurnPolicy::kAlways:
    case UTurnPolicy::kAtDeadEndsAndIntersections:
      return Backtrack_policy::everywhere;
  }
  // Reached only by a value outside the enumerators above, since each of those returns.
  throw rz::Err::unexpected();
}

rz::tn::View MakeView(SolveSession& session) {
  // This is a copy, so adding the scaled attributes below leaves the session's own list unchanged.
  std::vector<int32_t> restrictions = session.attributes().prohibited;
  for (const auto& [attribute_id, usage] : session.attributes().scaled) restrictions.push_back(attribute_id);
  rz::tn::View view(session.network().values(), ToBacktrackPolicy(session.definition().u_turns), restrictions,
                    std::make_shared<Barriers>(session.barriers().forward_star->barriers()));
  const NetworkDataset& network = session.network();
  // Both functions hold the network by reference and may run after this function has returned, so
  // the dataset has to outlive the view.
  view.set_hierarchy([&network] { return network.SharedHierarchy(); },
                     [&network] { return network.OpenedHierarchy(); });
  const int32_t threads = session.tuning().GetSolverThreadCount();
  if (threads != SolverTuning::kThreadCountNotSet) view.set_threads(threads);
  return view;
}

}  // namespace

// The object keeps a reference to the session and a bare pointer to its cancel tracker; both have
// to outlive it.
Solve_base::Solve_base(SolveSession& session)
    : session_(session), progressor_(session.cancel()), callback_(session.cancel()), view_(MakeView(session)) {}

std::vector<int32_t> Solve_base::AccumulatedIds() const {
  std::vector<int32_t> ids;
  for (const NetworkAttribute* attribute : session_.attributes().Reported()) {
    if (attribute->id != impedance_id()) ids.push_back(attribute->id);
  }
  return ids;
}

rz::Search_location Solve_base::ToSearchLocation(const LocationRecord& record) const {
  // kNoCutoff is a marker and not an amount, so it is exchanged for the engine's own marker
  // instead of being converted to units.
  rz::Search_location location{.on_right_side = record.side == SideOfEdge::kRight,
                               .curb_approach = static_cast<rz::Curb_approach>(record.curb_approach),
                               .cutoff = record.cutoff == kNoCutoff ? rz::no_cutoff : ImpedanceUnits{record.cutoff},
                               .target_count = record.target_count,
                               .added_cost = ImpedanceUnits{record.added_cost}};
  // A record without an element keeps the default position but still carries its cutoff, target
  // count and added cost.
  if (!record.HasElement()) return location;
  if (record.IsOnEdge()) {
    location.position.edge = {Edge::ById(view_.graph(), record.element_id, EdgeDirection::kAlong).arc(),
                              record.position};
  } else {
    location.position.junction = Junction::ById(view_.graph(), record.element_id).index();
  }
  return location;
}

std::vector<rz::Search_location> Solve_base::ToSearchLocations(std::span<const LocationRecord> records) const {
  std::vector<rz::Search_location> locations;
  locations.reserve(records.size());
  for (const LocationRecord& record : records) locations.push_back(ToSearchLocation(record));
  return locations;
}

rz::Search_time Solve_base::SearchTime(std::wstring_view class_name, const LocationRecord& location) const {
  const TimeOfDay time{session_.UtcTimeOfDay(class_name, location)};
  const bool is_arrival = session_.solver().time().usage == TimeOfDayUsage::kEndTime;
  return is_arrival ? rz::Search_time::arrive_by(time) : rz::Search_time::depart_at(time);
}

void Solve_base::PrepareProgressor(int64_t steps) {
  progressor_->Start(steps);
  progressor_->SetMessage(Message::Solving);
}

void Solve_base::WarnRoadClosuresTraversed(bool traversed) {
  // The flag is set only when a closure was traversed, because the exchange is not evaluated
  // otherwise. Calls with false do not use up the one warning.
  if (traversed && !std::exchange(warned_of_closures_, true)) session_.Warn(0, Message::RoadClosuresTraversed);
}

void Solve_base::AddMetrics(const rz::Metrics& metrics) {
  // The solve counts in seconds: 3000 milliseconds of the engine add 3.
  session_.metrics().search.Add(metrics.milliseconds / 1000);
  session_.metrics().adjacency_queries += metrics.adjacency_queries;
  CountHierarchyUse(metrics);
}

void Solve_base::CountHierarchyUse(const rz::Metrics& metrics) {
  SolveMetrics& solve = session_.metrics();
  solve.hierarchy_searches += metrics.hierarchy_searches;
  if (!warned_of_hierarchy_ && session_.network().HierarchyUnreadable()) {
    warned_of_hierarchy_ = true;
    // A file that the user may not read is no fault of the file, and another build would not mend it.
    const NetworkDataset& network = session_.network();
    // An error code means that the file could not be opened; zero leaves contents that could not
    // be used.
    if (const int error = network.HierarchyOpenError()) {
      session_.Warn(0, Message::HierarchyFileNotOpened(PathText(network.HierarchyPath()),
                                                       FromUtf8(std::generic_category().message(error))));
    } else {
      session_.Warn(0, Message::UnreadableHierarchy);
    }
  }
  // The messages depend on the totals before this search, so the additions have to stay below
  // them. If the first search reports 3 plain searches, the total is still 0 and the user is told;
  // a second one with 2 finds 3 and stays silent.
  if (metrics.plain_for_time_of_day > 0 && solve.plain_for_time_of_day == 0)
    session_.Inform(Message::PlainSearchForTimeOfDay);
  if (metrics.plain_for_road_closures > 0 && solve.plain_for_road_closures == 0)
    session_.Inform(Message::PlainSearchForRoadClosures);
  solve.plain_for_time_of_day += metrics.plain_for_time_of_day;
  solve.plain_for_road_closures += metrics.plain_for_road_closures;
}

std::set<int32_t> Solve_base::CheckClassLocations(Table& table) {
  LocationStatusChecker checker(session_.network(), table, nullptr, session_.cancel());
  ClassLocations locations = checker.ValidateClassLocations();
  // The second pass takes the findings of the first and so has to follow it.
  checker.CheckTraversableLocations(session_.forward_star(), impedance_id(), locations);
  if (!locations.invalid.empty()) session_.NoteInvalidLocations();
  session_.RequireValidLocations();
  // A member of a local variable is not moved implicitly on return; without the move the set would
  // be copied.
  return std::move(locations.invalid);
}

std::vector<Chunk> PartitionIntoChunks(int64_t chunk_count, int64_t item_count) {
  // Without items this gives one chunk from 0 to -1, whose `last` lies before its `first`, whereas
  // a larger chunk count gives no chunks at all.
  if (chunk_count <= 1) return {{0, 0, item_count - 1}};
  // The 2 added after the rounded-down division keeps the number of chunks within `chunk_count`,
  // though there may be fewer. 10 items for 3 workers give a size of 10 / 3 + 2 = 5 and only two
  // chunks, 0 to 4 and 5 to 9. With more workers than items, each item is a chunk of its own.
  const int64_t size = chunk_count > item_count ? 1 : item_count / chunk_count + 2;
  std::vector<Chunk> chunks;
  for (int64_t first = 0; first < item_count; first += size) {
    // Cuts the last chunk at the end of the items: 7 items for 2 workers have size 5 and give 0 to
    // 4 and 5 to 6.
    chunks.push_back({std::ssize(chunks), first, std::min(first + size, item_count) - 1});
  }
  return chunks;
}

}  // namespace kovu
