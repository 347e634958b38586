/*
 * Finds the nearest facilities of each incident and writes their routes, working through the job
 * in one or more chunks. Each chunk is searched over the route index where one is open, or else by
 * the matrix search, which also steps in when the index fails. Its rows are then written and given
 * shapes before the next chunk is searched. The search leaves its answer in index_found_ or
 * search_, and chunk_on_index_ tells the writing step which to read. Divided jobs go through
 * scratch tables, whose routes are ranked across all chunks at the end.
 */
#include "travexor/solvers/closest_facility/search/classic_search.h"

#include <algorithm>

#include "platform/framework/settings.h"
#include "travexor/routeindex/closest_facility_search.h"
#include "travexor/routeindex/index_error.h"
#include "travexor/search/multi_astar_search.h"
#include "travexor/solvers/closest_facility/messages.h"
#include "travexor/solvers/closest_facility/output/facility_output.h"
#include "travexor/solvers/closest_facility/output/route_shapes.h"
#include "travexor/solvers/closest_facility/output/scratch_routes.h"
#include "travexor/solvers/framework/solve/classic_setup.h"
#include "travexor/solvers/framework/solve/progress_texts.h"
#include "travexor/solvers/framework/solve/route_index_solve.h"

namespace kovu::cf {
namespace {

using Records = std::span<const LocationRecord>;

constexpr std::wstring_view kChunkKey = L"Software\\KOVU\\Travexor\\ClosestFacility";
constexpr int32_t kDefaultChunkSize = 500;

/// What one run of the search takes.
struct PairChunk {
  Records incidents;
  Records facilities;
};

/// With a hierarchy the facilities are divided, and without one the incidents.
std::vector<PairChunk> PlanChunks(const FacilityJob& job) {
  const PairChunk whole{job.incidents.records, job.facilities.records};
  const bool by_facilities = job.session.definition().hierarchy.use;
  const int32_t size =
      GetRegInt(kChunkKey, by_facilities ? L"FacilityChunkSize" : L"IncidentChunkSize", kDefaultChunkSize);
  // Run clears the context's traversal result after each chunk of a divided job, so a job that
  // wants this result stays whole unless ForceChunking is set. A job that uses time is not divided
  // either, and a size below 1 turns division off.
  const bool allowed = !job.settings.create_traversal_result || GetRegInt(kChunkKey, L"ForceChunking", 0) != 0;
  if (!allowed || job.time().IsUsed() || size < 1) return {whole};

  Records PairChunk::*const divided = by_facilities ? &PairChunk::facilities : &PairChunk::incidents;
  std::vector<PairChunk> chunks;
  // With 1200 records and a size of 500 the chunks hold 500, 500 and 200. An empty list gives no
  // chunks at all, which SolveClassic sends through the scratch tables as it does several.
  for (Records rest = whole.*divided; !rest.empty();) {
    const size_t count = std::min<size_t>(size, rest.size());
    chunks.emplace_back(whole).*divided = rest.first(count);
    rest = rest.subspan(count);
  }
  return chunks;
}

class ClassicFacilitySearch {
 public:
  ClassicFacilitySearch(const FacilityJob& job, Table& routes, const RouteIndexSolve* index)
      : job_(job),
        index_(index),
        routes_(routes),
        progressor_(job.session.cancel()),
        search_(job.session.LoadBarriersForSearch(job.SearchesAlongTravel() ? SearchDirection::kAlongTravel
                                                                            : SearchDirection::kAgainstTravel),
                ClassicSearchSettings(job.session, {job.session.impedance().id})),
        request_(ClassicSearchRequest(job.session)),
        // The search meets an arrival by a time from the end, and the routes are priced as it met them.
        output_(job, routes, {.honour_partial_edge_costs = job.session.barriers().changes_costs},
                ArrivalPricing::kBackFromTheEnd),
        overflows_(output_.FindOwnCostOverflows()),
        shapes_(job) {
    request_.TravelFromOrigins = job.SearchesAlongTravel();
    request_.KeepPairPaths = true;
    request_.StartTime = TimeOfDay{job.UtcTime()};
    request_.progressor = progressor_.get();
  }

  /// `scratch` is null for a single chunk.
  void Run(std::span<const PairChunk> chunks, ScratchRoutes* scratch) {
    int64_t steps = 0;
    for (const PairChunk& chunk : chunks) steps += StepsOf(chunk);
    progressor_->Start(steps);
    // The order matters: true shapes come from the context's traversal result, so they are built
    // before it is cleared, and rows are flushed only once they have their shapes. Clearing keeps
    // the traversal of the next chunk apart from this one. A single chunk leaves its result in the
    // context.
    for (const PairChunk& chunk : chunks) {
      Search(chunk);
      WriteRoutesFromMatrix(chunk);
      BuildShapes();
      if (!scratch) continue;
      scratch->FlushScratchRoutes();
      output_.ClearContextResult();
    }
    shapes_.ReportMissingEdges();
    shapes_.ReportMissingPoints();
    output_.MarkTraversalResultSolved();
  }

 private:
  bool UsesHierarchy() const { return job_.session.definition().hierarchy.use; }
  Records OriginsOf(const PairChunk& chunk) const {
    return job_.IncidentsAreOrigins() ? chunk.incidents : chunk.facilities;
  }
  Records GoalsOf(const PairChunk& chunk) const {
    return job_.IncidentsAreOrigins() ? chunk.facilities : chunk.incidents;
  }

  // The matrix search counts a step for each origin and, with a hierarchy, for each goal; writing
  // counts one for each incident, and true shapes one more. For 3 incidents as origins, 10
  // facilities, a hierarchy and true shapes that is 3 + 10 + 3 + 1 = 17, or 4 with an index.
  int64_t StepsOf(const PairChunk& chunk) const {
    const int64_t searched =
        index_ ? 0 : std::ssize(OriginsOf(chunk)) + (UsesHierarchy() ? std::ssize(GoalsOf(chunk)) : 0);
    return searched + std::ssize(chunk.incidents) + job_.settings.WritesTrueShapes();
  }

  std::vector<std::wstring> OriginTexts(const PairChunk& chunk) const {
    const ClassLocations& origins = job_.Origins();
    const ProgressRange range = ProgressRange::Of(OriginsOf(chunk), origins.records);
    return range.Texts([&](int64_t position) {
      return Message::ComputingRoutesFrom(job_.routes->AliasName(), position, range.total, origins.Name());
    });
  }

  void Search(const PairChunk& chunk) {
    // A failed index search is made up for by the matrix search in this chunk alone; the next
    // chunk tries the index again.
    chunk_on_index_ = index_ && SearchIndex(chunk);
    if (chunk_on_index_) return;
    std::vector<SearchLocation> origins = ToSearchLocations(OriginsOf(chunk));
    std::vector<SearchLocation> goals = ToSearchLocations(GoalsOf(chunk));
    std::vector<SearchLocation>& incidents = job_.IncidentsAreOrigins() ? origins : goals;
    // The target counts to raise are those of the incidents, which may stand on either side of the
    // search. The extra facilities are spares for routes that WriteRoute may refuse.
    for (size_t incident = 0; incident < incidents.size(); ++incident) {
      incidents[incident].TargetCount =
          overflows_.WidenTarget(IndexOf(chunk, incident), incidents[incident].TargetCount);
    }
    std::vector<std::wstring> origin_texts;
    std::vector<std::wstring> goal_texts;
    if (progressor_.get()) {
      const ClassLocations& all_goals = job_.IncidentsAreOrigins() ? job_.facilities : job_.incidents;
      origin_texts = OriginTexts(chunk);
      if (UsesHierarchy())
        goal_texts = ProcessingTexts(all_goals.Name(), ProgressRange::Of(GoalsOf(chunk), all_goals.records));
    }
    SearchRequest request = request_;
    request.origins = origins;
    request.destinations = goals;
    request.origin_messages = origin_texts;
    request.destination_messages = goal_texts;
    RunClassicSearch(job_.session, search_, request);
  }

  /// The nearest facilities of each incident with their routes, in one search over the route index. False when the
  /// index could not unpack a route, and the chunk is to be searched without it.
  bool SearchIndex(const PairChunk& chunk) {
    const auto locate = [&](Records records, std::vector<RouteIndex::IndexLocation>& places) {
      std::vector<RouteIndex::FacilitySearchLocation> located;
      for (const LocationRecord& record : records) {
        located.push_back({.cutoff = ImpedanceUnits{record.cutoff},
                           .offset = ImpedanceUnits{record.added_cost},
                           .targetCount = static_cast<uint32_t>(std::max(0, record.target_count)),
                           .positions = index_->MapLocationToIndexSeeds(record)});
        places.push_back(located.back().positions);
      }
      return located;
    };
    std::vector<RouteIndex::IndexLocation> incident_places;
    std::vector<RouteIndex::IndexLocation> facility_places;
    std::vector<RouteIndex::FacilitySearchLocation> incidents = locate(chunk.incidents, incident_places);
    for (size_t incident = 0; incident < incidents.size(); ++incident) {
      const int32_t target = static_cast<int32_t>(incidents[incident].targetCount);
      incidents[incident].targetCount = overflows_.WidenTarget(IndexOf(chunk, incident), target);
    }
    const std::vector<RouteIndex::FacilitySearchLocation> facilities = locate(chunk.facilities, facility_places);
    const bool along = job_.settings.TravelsToFacility();
    // The view takes the side where trips start first, while Run below takes incidents before
    // facilities in either case and learns the direction from `along`.
    const RouteIndex::RouteIndexBarrierView view =
        along ? index_->View(incident_places, facility_places) : index_->View(facility_places, incident_places);
    RouteIndex::RouteIndexClosestFacilitySearch search(view, index_->index().id_map());
    try {
      const Stopwatch::Lap lap(job_.session.metrics().search);
      search.Run(incidents, facilities, along, index_->ImpedanceWeight(), index_found_);
    } catch (const RouteIndex::IndexError& error) {
      job_.session.Warn(solver_error::kRouteIndexNotUsed,
                        Format(L"The route index could not answer a route, which is searched without it: {}",
                               FromUtf8(error.what())));
      return false;
    }
    job_.session.metrics().index_searches += 1;
    job_.session.ThrowIfCancelled();
    return true;
  }

  void WriteIndexRoutes(const PairChunk& chunk, size_t incident) {
    int32_t rank = 0;
    const bool to_facility = job_.settings.TravelsToFacility();
    const LocationRecord& wanting = chunk.incidents[incident];
    for (const RouteIndex::FoundFacility& found : index_found_.at(incident)) {
      // The search was asked for a widened count, so the real target is checked here. Only a
      // written route uses up a rank: with a target of 2 and three found, of which the second is
      // refused, the first gets rank 1 and the third rank 2.
      if (rank >= wanting.target_count) break;
      const LocationRecord& facility = chunk.facilities[found.facility];
      if (output_.WriteRoute({wanting, facility, rank + 1, found.cost.value,
                              to_facility ? index_->ExpandIndexPath(found.edges, wanting, facility)
                                          : index_->ExpandIndexPath(found.edges, facility, wanting)}))
        ++rank;
    }
  }

  void WriteRoutesFromMatrix(const PairChunk& chunk) {
    const ProgressRange range = ProgressRange::Of(chunk.incidents, job_.incidents.records);
    output_.BeginTraversal();
    for (size_t incident = 0; incident < chunk.incidents.size(); ++incident) {
      progressor_->SetMessage(Message::WritingForIncident(
          job_.routes->AliasName(), range.first + static_cast<int64_t>(incident), range.total, job_.incidents.Name()));
      if (chunk_on_index_) {
        WriteIndexRoutes(chunk, incident);
        progressor_->Step();
        continue;
      }
      // The routes of the matrix heed a cancel after each one; those of the index, which polled once it was searched,
      // are written whole.
      int32_t rank = 0;
      for (const auto& [cost, facility] : NearestFacilities(chunk, incident)) {
        if (rank >= chunk.incidents[incident].target_count) break;
        const auto [origin, goal] = PlacesInSearch(incident, facility);
        if (output_.WriteRoute({chunk.incidents[incident], chunk.facilities[facility], rank + 1, cost,
                                ToPathSteps(search_.PairPath(origin, goal))}))
          ++rank;
        job_.session.ThrowIfCancelled();
      }
      progressor_->Step();
    }
    output_.EndTraversal();
  }

  // Must agree with OriginsOf and GoalsOf, which set the order of the matrix: incident 2 and
  // facility 5 are looked up as (5, 2) where the facilities are the origins.
  std::pair<size_t, size_t> PlacesInSearch(size_t incident, size_t facility) const {
    return job_.IncidentsAreOrigins() ? std::pair(incident, facility) : std::pair(facility, incident);
  }

  /// Costs and places in the chunk, in ascending order.
  std::vector<std::pair<double, size_t>> NearestFacilities(const PairChunk& chunk, size_t incident) const {
    const LocationRecord& wanting = chunk.incidents[incident];
    std::vector<std::pair<double, size_t>> nearest;
    for (size_t facility = 0; facility < chunk.facilities.size(); ++facility) {
      const auto [origin, goal] = PlacesInSearch(incident, facility);
      const double cost = search_.PairCost(origin, goal).value;
      // A pair must keep within the stricter cutoff of its two ends: with 10 for the incident and
      // 8 for the facility, a cost of 9 is dropped and one of 8 is kept.
      if (cost != kNoCost && cost <= std::min(wanting.cutoff, chunk.facilities[facility].cutoff)) {
        nearest.emplace_back(cost, facility);
      }
    }
    // Equal costs are ordered by the facility's place in the chunk.
    std::ranges::sort(nearest);
    // Spares for refused routes are kept here too; WriteRoutesFromMatrix stops at the real target.
    const int32_t wanted = overflows_.WidenTarget(IndexOf(chunk, incident), std::max(0, wanting.target_count));
    nearest.resize(std::min<size_t>(nearest.size(), wanted));
    return nearest;
  }

  /// Among all incidents of the job.
  size_t IndexOf(const PairChunk& chunk, size_t incident) const {
    // A chunk's incidents are a view into the job's own records, so the distance between the
    // addresses is the place there: position 3 of a chunk that starts at 500 gives 503. A chunk of
    // copied records would break this, and with it the lookups in overflows_.
    return static_cast<size_t>(&chunk.incidents[incident] - job_.incidents.records.data());
  }

  void BuildShapes() {
    // StepsOf counts a step for true shapes alone, so other lines are made without one.
    const bool takes_long = job_.settings.WritesTrueShapes();
    if (takes_long) progressor_->SetMessage(Message::GeneratingShapes(job_.routes->AliasName()));
    shapes_.BuildRouteShapes(routes_);
    if (takes_long) progressor_->Step();
  }

  const FacilityJob& job_;
  const RouteIndexSolve* index_;
  bool chunk_on_index_ = false;
  std::vector<std::vector<RouteIndex::FoundFacility>> index_found_;
  Table& routes_;
  DetachedProgressor progressor_;
  MultiAStarSearch search_;
  SearchRequest request_;
  // Must stay declared before overflows_, whose initializer calls it.
  RZClosestFacilityOutput output_;
  OwnCostOverflows overflows_;
  RouteShapes shapes_;
};

}  // namespace

void SolveClassic(const FacilityJob& job) {
  // May be null, which leaves all chunks to the matrix search. It has to outlive the search
  // object, which keeps only a pointer to it.
  const std::unique_ptr<RouteIndexSolve> index = RouteIndexSolve::Open(job.session, {});
  const std::vector<PairChunk> chunks = PlanChunks(job);
  if (chunks.size() == 1) return ClassicFacilitySearch(job, *job.routes, index.get()).Run(chunks, nullptr);
  ScratchRoutes scratch(job);
  ClassicFacilitySearch(job, scratch.current(), index.get()).Run(chunks, &scratch);
  // Run has flushed each chunk by now, so all routes can be compared.
  scratch.FinishRoutes();
}

}  // namespace kovu::cf
