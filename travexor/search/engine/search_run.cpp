/*
 * Prepares the state of one search run from the shared network and the request. Locations are
 * copied and checked first, then the number of hierarchy levels is found from them and the
 * barriers, and from that number the scale and minimum cost of each level. The small methods at
 * the end give the search its cost evaluator, its cancel check and its progress messages.
 */
#include "travexor/search/engine/search_run.h"

#include <cmath>
#include <set>

#include "platform/framework/track_cancel.h"
#include "travexor/base/messages.h"

namespace kovu::astar {
namespace {

/// Junctions, then edges, each by ID.
std::vector<SearchLocation> BarrierElements(const SearchNetwork& network) {
  // An exact search has a single level, so CountLevels would not look at the barriers.
  if (network.ExactSearch()) return {};
  const Barriers& barriers = network.star->barriers();
  // The set sorts the elements and drops duplicates, such as an edge touched in both directions.
  std::set<std::pair<ElementType, ElementId>> elements;
  for (const JunctionIndex junction : barriers.TouchedJunctions()) {
    elements.emplace(ElementType::kJunction, Junction(network.graph, junction).Id());
  }
  for (const Arc arc : barriers.TouchedArcs()) elements.emplace(ElementType::kEdge, Edge(network.graph, arc).Id());
  std::vector<SearchLocation> locations;
  for (const auto& [type, id] : elements) locations.push_back({.ElementType = type, .EID = id});
  return locations;
}

}  // namespace

// Load reads InputInvariantSearch, and CountLevels reads all three location lists, so those
// members must be declared before the ones that are initialized from them. With 3 levels, a
// requested top level of 2 is kept, while 0 and 5 both become 1.
SearchRun::SearchRun(const SearchNetwork& network, const MultiAStarSettings& settings,
                     const MultiAStarEnvironment& environment, const SearchRequest& request,
                     SearchStatistics& statistics, SearchLog& log)
    : network(network),
      settings(settings),
      environment(environment),
      request(request),
      statistics(statistics),
      log(log),
      width(network.width()),
      IsTimeDependent(request.StartTime.days > 0 && network.DependsOnTime()),
      InputInvariantSearch(request.InputInvariantSearch && !IsTimeDependent),
      CanonicalOrigins(InputInvariantSearch && !network.ExactSearch() && !request.KeepPairPaths),
      origins(Load(request.origins)),
      destinations(Load(request.destinations)),
      barriers(BarrierElements(network)),
      HierLevelCount(CountLevels()),
      TopHierarchyLevel(request.TopHierarchyLevel <= HierLevelCount ? std::max(request.TopHierarchyLevel, 1) : 1),
      UnscaledEdges(network.graph.ArcCount()),
      JunctionLevels(network.graph.JunctionCount()),
      BarrierUnscaledEdges(network.graph.ArcCount()),
      BarrierJunctionLevels(network.graph.JunctionCount()) {
  // This must come before the minimum costs are copied into the statistics.
  PrepareHierarchyLevels();
  statistics.HierLevelCount = HierLevelCount;
  statistics.HierMinCosts = HierMinCosts;
  statistics.OriginStats.OriginCount = static_cast<int32_t>(origins.size());
  statistics.DestStats.DestinationCount = static_cast<int32_t>(destinations.size());
}

std::vector<SearchLocation> SearchRun::Load(std::span<const SearchLocation> given) const {
  std::vector<SearchLocation> locations(given.begin(), given.end());
  for (SearchLocation& location : locations) {
    if (location.IsJunction()) {
      // A junction has no sides or fraction, so whatever was given for them is overwritten before
      // the range check.
      location.AlongAllowed = location.AgainstAllowed = true;
      location.PercentAlong = 0;
    }
    // Written as a negation so that NaN is refused too.
    if (!(location.PercentAlong >= 0 && location.PercentAlong <= 1)) {
      throw HrException(E_INVALIDARG, Message::InvalidArgument);
    }
    if (!InputInvariantSearch) network.ComputeLocationCoordinates(location);
  }
  return locations;
}

int32_t SearchRun::CountLevels() const {
  if (network.ExactSearch()) return 1;
  int32_t count = settings.HierMaxAttrValHint;
  for (const std::vector<SearchLocation>* locations : {&barriers, &origins, &destinations}) {
    // A location on a higher level than the hint raises the count: a hint of 3 and a destination
    // on level 4 give 4, within the maximum.
    for (const SearchLocation& location : *locations) count = std::max(count, network.GetLocationHierLevel(location));
  }
  return std::min(count, kMaxHierLevels);
}

void SearchRun::PrepareHierarchyLevels() {
  for (int32_t level = 1; level <= HierLevelCount; ++level) {
    // A scale factor of 2 gives 1, 2 and 4 for levels 1 to 3.
    HierLevelScales[level] = std::pow(settings.HierScaleFactor, level - 1);
    const bool has_minimum = level == HierLevelCount || !InputInvariantSearch;
    // The minimum doubles with each level below the top: a factor of 100 and 3 levels give 400,
    // 200 and 100. An input-invariant search keeps only the last, so it has 0, 0 and 100.
    HierMinCosts[level] = has_minimum ? std::ldexp(settings.HierMinCostsFactor, HierLevelCount - level) : 0;
  }
}

CostEvaluator SearchRun::OriginEvaluator() const {
  // A start time of 0 days stands for a search that does not depend on time.
  return {network, request.TravelFromOrigins, {IsTimeDependent ? request.StartTime.days : 0, request.StartTimeIsUtc}};
}

void SearchRun::CheckCancel() const {
  if (IsCancelled(request.track_cancel)) throw HrException(E_ABORT, Message::SolveCancelled);
}

void SearchRun::ShowMessage(std::span<const std::wstring> messages, size_t index) const {
  // An index past the end leaves the message shown before.
  if (request.progressor && index < messages.size()) request.progressor->SetMessage(messages[index]);
}

void SearchRun::StepProgressor() const {
  if (request.progressor) request.progressor->Step();
}

}  // namespace kovu::astar
