/*
 * Keeps a table of the best costs between canonical destinations and origins, one row per
 * destination. BeginRow picks the row, the two Match methods lower its costs as the search reaches
 * origins, and SettleBefore marks what is final. BeginRow must come first, because the other steps
 * address the table through row_.
 */
#include "travexor/search/engine/found_origins.h"

namespace kovu::astar {

FoundOrigins::FoundOrigins(SearchRun& run, uint32_t canonical_count)
    : run_(run),
      stats_(run.statistics.DestStats),
      evaluator_(run.network, !run.request.TravelFromOrigins),
      entries_(run),
      costs_(canonical_count * run.origins.size(), run.width),
      settled_(canonical_count * run.origins.size()),
      arrival_(run.width) {
  for (uint32_t origin = 0; origin < run.origins.size(); ++origin) {
    OriginEntryBound.push_back(entries_.AddLocation(run.origins[origin], origin, evaluator_));
  }
}

void FoundOrigins::BeginRow(uint32_t destination) {
  row_ = IndexOf(destination, 0);
  unfound_count_ = run_.origins.size();
  largest_open_bound_ = kNoCost;
}

double FoundOrigins::BoundOf(size_t origin) const {
  // The entry bound is 0 or negative, so subtracting it raises the limit: with a best cost of 10
  // and an entry bound of -6, a record that ends at 16 may still improve the origin.
  return costs_.IsReached(row_ + origin) ? costs_[row_ + origin][kOrder] - OriginEntryBound[origin] : kNoCost;
}

bool FoundOrigins::Improve(uint32_t origin, const double* costs) {
  if (costs[kOrder] >= costs_[row_ + origin][kOrder]) return false;
  // Must precede Set, after which the origin would already look reached and never leave the count.
  unfound_count_ -= !costs_.IsReached(row_ + origin);
  costs_.Set(row_ + origin, costs);
  // Until each origin has a cost, the bound stays at kNoCost. From then on each improvement can
  // lower it, so it is taken anew over the whole row.
  if (unfound_count_ == 0) {
    ++stats_.UpdateMaxBoundCount;
    largest_open_bound_ = 0;
    for (size_t each = 0; each < run_.origins.size(); ++each) {
      largest_open_bound_ = std::max(largest_open_bound_, BoundOf(each));
    }
  }
  return true;
}

void FoundOrigins::MatchEdgeOrigin(const SearchRecord& record) {
  if (!HasOriginOn(record.arc)) return;
  ++stats_.MatchEdgeCalls;
  bool useful = false;
  for (const Entry* entry = entries_.OnArc(record.arc); entry; entry = entry->next) {
    ++stats_.MatchedEdgeCount;
    if (record.Cost() > BoundOf(entry->target)) {
      ++stats_.MatchedEdgeSettledCount;
    } else if (entries_.CostsThrough(*entry, record, evaluator_, arrival_.data())) {
      const bool improved = Improve(entry->target, arrival_.data());
      if (improved) run_.log.Found("origin", run_.origins[entry->target].LocationID, arrival_[kOrder], record, true);
      stats_.MatchedEdgeIncreaseCount += !improved;
      useful |= improved;
    }
  }
  stats_.UsefulMatchEdgeCalls += useful;
}

void FoundOrigins::MatchJunctionOrigin(JunctionIndex junction, const double* costs, const SearchRecord* record) {
  for (const Entry* entry = entries_.AtJunction(junction); entry; entry = entry->next) {
    ++stats_.MatchedJunctionCount;
    if (costs[kOrder] > BoundOf(entry->target)) {
      ++stats_.MatchedJunctionSettledCount;
    } else if (!Improve(entry->target, costs)) {
      ++stats_.MatchedJunctionIncreaseCount;
    } else if (record) {
      run_.log.Found("origin", run_.origins[entry->target].LocationID, costs[kOrder], *record, false);
    }
  }
}

void FoundOrigins::SettleBefore(double cost) {
  for (size_t origin = 0; origin < run_.origins.size(); ++origin) {
    // An unfound origin has the bound kNoCost, which is not below itself, so the final call needs
    // the separate test to settle it too.
    if (cost == kNoCost || BoundOf(origin) < cost) settled_[row_ + origin] = true;
  }
}

}  // namespace kovu::astar
