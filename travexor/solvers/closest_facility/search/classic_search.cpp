#include "travexor/solvers/closest_facility/search/classic_search.h"

#include <algorithm>
#include <optional>

#include "platform/framework/settings.h"
#include "travexor/routeindex/od_search.h"
#include "travexor/routeindex/point_to_point_search.h"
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
  const bool allowed = !job.settings.create_traversal_result || GetRegInt(kChunkKey, L"ForceChunking", 0) != 0;
  if (!allowed || job.time().IsUsed() || size < 1) return {whole};

  Records PairChunk::*const divided = by_facilities ? &PairChunk::facilities : &PairChunk::incidents;
  std::vector<PairChunk> chunks;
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
        search_(job.session.LoadBarriersForSearch(job.SearchesAlongTravel()),
                ClassicSearchSettings(job.session, {job.session.impedance().id})),
        request_(ClassicSearchRequest(job.session)),
        output_(job, routes, {.honour_partial_edge_costs = job.session.barriers().changes_costs}),
        shapes_(job) {
    request_.TravelFromOrigins = job.SearchesAlongTravel();
    request_.KeepPairPaths = true;
    request_.StartTime = job.UtcTime();
    request_.progressor = progressor_.get();
  }

  /// `scratch` is null for a single chunk.
  void Run(std::span<const PairChunk> chunks, ScratchRoutes* scratch) {
    int64_t steps = 0;
    for (const PairChunk& chunk : chunks) steps += StepsOf(chunk);
    progressor_->Start(steps);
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
    if (index_) return SearchIndex(chunk);
    const std::vector<SearchLocation> origins = ToSearchLocations(OriginsOf(chunk));
    const std::vector<SearchLocation> goals = ToSearchLocations(GoalsOf(chunk));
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

  /// The costs between every start and every end of travel in one search over the route index.
  void SearchIndex(const PairChunk& chunk) {
    const bool to_facility = job_.settings.TravelsToFacility();
    const Records starts = to_facility ? chunk.incidents : chunk.facilities;
    const Records ends = to_facility ? chunk.facilities : chunk.incidents;
    index_starts_ = index_->Locations(starts);
    index_ends_ = index_->Locations(ends);
    view_.emplace(index_->View(index_starts_, index_ends_));
    std::vector<RouteIndex::ODSearchLocation> from;
    for (const RouteIndex::IndexLocation& location : index_starts_)
      from.push_back({.targetCount = static_cast<uint32_t>(ends.size()), .positions = location});
    std::vector<RouteIndex::ODSearchLocation> to;
    for (const RouteIndex::IndexLocation& location : index_ends_) to.push_back({.positions = location});
    RouteIndex::CostMatrixSet matrices(1, RouteIndex::CostMatrix(starts.size(), ends.size()));
    {
      const Stopwatch::Lap lap(job_.session.metrics().search);
      const uint32_t weights[] = {index_->ImpedanceWeight()};
      RouteIndex::RouteIndexODSearch(*view_, index_->index().id_map()).Run(from, to, weights, matrices, 0);
    }
    job_.session.metrics().index_searches += 1;
    job_.session.ThrowIfCancelled();
    index_costs_ = std::move(matrices.front());
  }

  /// Start and end of travel in the index search.
  std::pair<size_t, size_t> IndexPair(size_t incident, size_t facility) const {
    return job_.settings.TravelsToFacility() ? std::pair(incident, facility) : std::pair(facility, incident);
  }

  /// With the added costs of both; kNoCost where there is no way.
  double PairCost(const PairChunk& chunk, size_t incident, size_t facility) const {
    if (!index_) {
      const auto [origin, goal] = PlacesInSearch(incident, facility);
      return search_.PairCost(origin, goal);
    }
    const auto [start, end] = IndexPair(incident, facility);
    const double cost = index_costs_->At(start, end);
    if (cost >= RouteIndex::kImpassable) return kNoCost;
    return cost + chunk.incidents[incident].added_cost + chunk.facilities[facility].added_cost;
  }

  std::vector<PathStep> PairPath(const PairChunk& chunk, size_t incident, size_t facility) {
    if (!index_) {
      const auto [origin, goal] = PlacesInSearch(incident, facility);
      return ToPathSteps(search_.PairPath(origin, goal));
    }
    const auto [start, end] = IndexPair(incident, facility);
    const bool to_facility = job_.settings.TravelsToFacility();
    const LocationRecord& from = to_facility ? chunk.incidents[incident] : chunk.facilities[facility];
    const LocationRecord& to = to_facility ? chunk.facilities[facility] : chunk.incidents[incident];
    RouteIndex::RouteIndexSearchSpace search(*view_, index_->index().id_map());
    std::vector<uint32_t> path;
    const Stopwatch::Lap lap(job_.session.metrics().search);
    search.Query(index_starts_[start], index_ends_[end], index_->ImpedanceWeight(), &path);
    job_.session.metrics().index_searches += 1;
    return index_->ExpandIndexPath(path, from, to);
  }

  void WriteRoutesFromMatrix(const PairChunk& chunk) {
    const ProgressRange range = ProgressRange::Of(chunk.incidents, job_.incidents.records);
    output_.BeginTraversal();
    for (size_t incident = 0; incident < chunk.incidents.size(); ++incident) {
      progressor_->SetMessage(Message::WritingForIncident(
          job_.routes->AliasName(), range.first + static_cast<int64_t>(incident), range.total, job_.incidents.Name()));
      int32_t rank = 0;
      for (const auto& [cost, facility] : NearestFacilities(chunk, incident)) {
        output_.WriteRoute(
            {chunk.incidents[incident], chunk.facilities[facility], ++rank, cost, PairPath(chunk, incident, facility)});
      }
      progressor_->Step();
    }
    output_.EndTraversal();
  }

  std::pair<size_t, size_t> PlacesInSearch(size_t incident, size_t facility) const {
    return job_.IncidentsAreOrigins() ? std::pair(incident, facility) : std::pair(facility, incident);
  }

  /// Costs and places in the chunk, in ascending order.
  std::vector<std::pair<double, size_t>> NearestFacilities(const PairChunk& chunk, size_t incident) const {
    const LocationRecord& wanting = chunk.incidents[incident];
    std::vector<std::pair<double, size_t>> nearest;
    for (size_t facility = 0; facility < chunk.facilities.size(); ++facility) {
      const double cost = PairCost(chunk, incident, facility);
      if (cost != kNoCost && cost <= std::min(wanting.cutoff, chunk.facilities[facility].cutoff)) {
        nearest.emplace_back(cost, facility);
      }
    }
    std::ranges::sort(nearest);
    nearest.resize(std::min<size_t>(nearest.size(), std::max(0, wanting.target_count)));
    return nearest;
  }

  void BuildShapes() {
    const bool takes_long = job_.settings.WritesTrueShapes();
    if (takes_long) progressor_->SetMessage(Message::GeneratingShapes(job_.routes->AliasName()));
    shapes_.BuildRouteShapes(routes_);
    if (takes_long) progressor_->Step();
  }

  const FacilityJob& job_;
  const RouteIndexSolve* index_;
  std::vector<RouteIndex::IndexLocation> index_starts_;
  std::vector<RouteIndex::IndexLocation> index_ends_;
  std::optional<RouteIndex::RouteIndexBarrierView> view_;
  std::optional<RouteIndex::CostMatrix> index_costs_;
  Table& routes_;
  DetachedProgressor progressor_;
  MultiAStarSearch search_;
  SearchRequest request_;
  RZClosestFacilityOutput output_;
  RouteShapes shapes_;
};

}  // namespace

void SolveClassic(const FacilityJob& job) {
  const std::unique_ptr<RouteIndexSolve> index = RouteIndexSolve::Open(job.session, {});
  const std::vector<PairChunk> chunks = PlanChunks(job);
  if (chunks.size() == 1) return ClassicFacilitySearch(job, *job.routes, index.get()).Run(chunks, nullptr);
  ScratchRoutes scratch(job);
  ClassicFacilitySearch(job, scratch.current(), index.get()).Run(chunks, &scratch);
  scratch.FinishRoutes();
}

}  // namespace kovu::cf
