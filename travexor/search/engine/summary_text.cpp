/*
 * Turns the settings and counters of a solve into the text of the summary log. Both public
 * functions fill a Lines object, which gathers the text in one stream and returns itself, so that
 * calls chain in printing order. The Write helpers each append one block. Blank lines are shared
 * out between neighbours: some blocks end with one and others begin with one, so moving a block
 * can double a gap or close it.
 */
#include "travexor/search/engine/summary_text.h"

#include <iomanip>
#include <numeric>
#include <sstream>

namespace kovu::astar {
namespace {

/// Lines of the form "name = value".
class Lines {
 public:
  // Doubles get six decimals, so 2.5 prints as 2.500000. The indent is a view, and its text has to
  // outlive the object. With the default level count of 0, PerLevel prints a name and no values.
  explicit Lines(std::string_view indent, int32_t level_count = 0) : indent_(indent), level_count_(level_count) {
    text_ << std::fixed << std::setprecision(6) << std::boolalpha;
  }

  template <class Value>
  Lines& operator()(std::string_view name, const Value& value) {
    text_ << indent_ << name << " = " << value << '\n';
    return *this;
  }

  // Each value brings its own leading space, so an empty list leaves just the name and the equals
  // sign.
  template <class Values>
  Lines& List(std::string_view name, const Values& values) {
    text_ << indent_ << name << " =";
    for (const auto value : values) text_ << ' ' << value;
    return Plain();
  }

  // Levels count from 1, so slot 0 is passed over, and the array must hold at least level_count_ +
  // 1 entries.
  template <class T>
  Lines& PerLevel(std::string_view name, const ByLevel<T>& values) {
    return List(name, std::span(values).subspan(1, level_count_));
  }

  Lines& TotalAndPerLevel(const std::string& name, const ByLevel<int64_t>& counts) {
    // The int64_t start value keeps the sum in 64 bits. The sum also takes in slot 0 and slots
    // past the level count, which the list leaves out. Counts of 0, 5, 2, 1 with three levels give
    // a total of 8, then the list 5 2 1.
    return (*this)(name, std::accumulate(counts.begin(), counts.end(), int64_t{0}))
        .PerLevel(name + "ByHierLevels", counts);
  }

  // Leaves out the indent, because callers put the spaces that show the nesting into the name.
  Lines& Time(std::string_view name, const Stopwatch& timer) {
    text_ << name << " time = " << timer.Seconds() << " seconds";
    return Plain();
  }

  // Without an argument it writes an empty line, or ends the line that List or Time has begun.
  Lines& Plain(std::string_view line = {}) {
    text_ << line << '\n';
    return *this;
  }

  std::string Text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::string_view indent_;
  size_t level_count_;
};

void WriteTimes(Lines& lines, const StageTimers& timers) {
  lines.Time("Solve", timers.Solve);
  lines.Time("  BarrierSearch", timers.BarrierSearch);
  lines.Time("  SearchFromDestinations", timers.SearchFromDestinations);
  lines.Time("  SearchFromOrigins", timers.SearchFromOrigins);
  lines.Time("    FullOriginSearch", timers.FullOriginSearch);
  lines.Time("      SearchFromOrigin", timers.SearchFromOrigin);
  lines.Time("    DeriveDestinationSolution", timers.DeriveDestinationSolution);
  lines.Time("    DeriveOriginSolution", timers.DeriveOriginSolution).Plain();
}

// The caller names the loop count, since origins and destinations print it under different names.
void WriteScanCounts(Lines& lines, std::string_view loop_name, const SearchStats& stats) {
  lines(loop_name, stats.LoopCount);
  lines("ScannedEdgeCount", stats.ScannedEdgeCount);
  lines("ExceedCutoffCount", stats.ExceedCutoffCount);
  lines("IsScannedJunctionCount", stats.IsScannedJunctionCount);
  lines("IsScannedEdgeCount", stats.IsScannedEdgeCount);
}

/// `far_side` is "Dest" or "Origin".
void WriteMatchCounts(Lines& lines, const std::string& far_side, const SearchStats& stats) {
  // The far side is spliced into three names: "Dest" gives UpdateMaxDestBoundCount,
  // MatchEdgeDestCalls and UsefulMatchEdgeDestCalls. The other names are the same for both kinds
  // of search, so the heading above has to tell them apart.
  lines("UpdateMax" + far_side + "BoundCount", stats.UpdateMaxBoundCount);
  lines("MatchEdge" + far_side + "Calls", stats.MatchEdgeCalls);
  lines("UsefulMatchEdge" + far_side + "Calls", stats.UsefulMatchEdgeCalls);
  lines("MatchedEdgeCount", stats.MatchedEdgeCount);
  lines("MatchedEdgeSettledCount", stats.MatchedEdgeSettledCount);
  lines("MatchedEdgeIncreaseCount", stats.MatchedEdgeIncreaseCount);
  lines("MatchedJunctionCount", stats.MatchedJunctionCount);
  lines("MatchedJunctionSettledCount", stats.MatchedJunctionSettledCount);
  lines("MatchedJunctionIncreaseCount", stats.MatchedJunctionIncreaseCount).Plain();
}

// Ends without a blank line, so that the origins can append their exclusion counts to the same
// block.
void WriteRecordCounts(Lines& lines, const SearchStats& stats) {
  lines("TotalRecCount", stats.TotalRecCount);
  lines("MinRecCount", stats.RecCount.min)("MaxRecCount", stats.RecCount.max);
  lines("MinRecMemUsageInMB", stats.RecMemUsageInMB.min)("MaxRecMemUsageInMB", stats.RecMemUsageInMB.max).Plain();
  lines("HeapMinSize", stats.HeapSize.min)("HeapMaxSize", stats.HeapSize.max);
  lines("HeapMinFinalSize", stats.HeapFinalSize.min)("HeapMaxFinalSize", stats.HeapFinalSize.max);
  lines.TotalAndPerLevel("HeapInsertCount", stats.HeapInsertCountByHierLevels);
  lines.TotalAndPerLevel("HeapDecreaseCostCount", stats.HeapDecreaseCostCountByHierLevels);
  lines.TotalAndPerLevel("HeapIncreaseCostCount", stats.HeapIncreaseCostCountByHierLevels);
}

// Opens with a blank line of its own and closes with none, so it fits straight after a block that
// ends on a counter.
void WriteForwardStarStats(Lines& lines, std::string_view title, const ForwardStarStats& stats) {
  lines.Plain().Plain(title);
  lines("CacheAdjacencyQueries", stats.CacheAdjacencyQueries);
  lines("EjectCacheCount", stats.EjectCacheCount);
  lines("MaxCacheMemUsageInMB", stats.MaxCacheMemUsageInMB);
  lines("Count", stats.Count).PerLevel("CountByMaxTraversableHierLevels", stats.CountByMaxTraversableHierLevels);
  lines("DemotedJunctionCount", stats.DemotedJunctionCount);
  lines("HasTurnRestrictionCount", stats.HasTurnRestrictionCount);
  lines("SetScannedCount", stats.SetScannedCount);
  lines("RawCount", stats.RawCount);
  lines("RawJunctionOnlyCount", stats.RawJunctionOnlyCount);
  lines("RawJunctionEdgeCount", stats.RawJunctionEdgeCount);
  lines("RawSameLastFromEdgeCount", stats.RawSameLastFromEdgeCount);
  lines("RawDiffLastFromEdgeCount", stats.RawDiffLastFromEdgeCount);
  lines("RawHasTurnRestrictionCount", stats.RawHasTurnRestrictionCount);
}

// Writes no blank line before the heading, because StatisticsText has just put one after the
// minimum costs.
void WriteOriginStats(Lines& lines, const OriginSearchStats& stats) {
  lines.Plain("OriginStats:")("Count", stats.OriginCount);
  lines("FullOriginSearchCount", stats.FullOriginSearchCount);
  lines("DeriveSolnCount", stats.DeriveSolnCount).Plain();
  WriteScanCounts(lines, "SearchFromLoopCount", stats);
  // Plain runs before the call and so sets a blank line between the scan counts and the match
  // counts.
  WriteMatchCounts(lines.Plain(), "Dest", stats);
  WriteRecordCounts(lines, stats);
  lines.PerLevel("HeapExcludeCountByHierLevels", stats.HeapExcludeCountByHierLevels);
  WriteForwardStarStats(lines, "OriginFStarStats:", stats.FStarStats);
}

// The forward star block printed before this one ends without a blank line, so the heading brings
// its own.
void WriteDestinationStats(Lines& lines, const DestSearchStats& stats) {
  lines.Plain().Plain("DestStats:")("Count", stats.DestinationCount);
  lines("CanonicalCount", stats.CanonicalCount);
  lines("FullAscentCount", stats.FullAscentCount);
  lines("CoverExtentCount", stats.CoverExtentCount);
  lines("ExhaustedSearchCount", stats.ExhaustedSearchCount).Plain();
  lines("MinDestSearchHierLevel", stats.MinDestSearchHierLevel);
  lines("TransitionCount", stats.TransitionCount);
  lines("DestEdgePoolMemUsageInMB", stats.DestEdgePoolMemUsageInMB);
  lines("UnscaledEdgeCount", stats.UnscaledEdgeCount);
  lines("UnscaledEdgeCount (barriers only)", stats.BarrierUnscaledEdgeCount);
  lines("HierBoundaryCount", stats.HierBoundaryCount);
  lines("HierUnrolledBoundaryCount", stats.HierUnrolledBoundaryCount).Plain();
  WriteScanCounts(lines, "LoopCount", stats);
  lines("AppendExtentCount", stats.AppendExtentCount).Plain();
  WriteMatchCounts(lines, "Origin", stats);
  WriteRecordCounts(lines, stats);
  WriteForwardStarStats(lines, "DestFStarStats:", stats.FStarStats);
}

}  // namespace

std::string SettingsText(const SearchNetwork& network, const MultiAStarSettings& settings,
                         const MultiAStarEnvironment& environment) {
  // Gives Yes or No where the stream itself would write true or false.
  const auto yes_no = [](bool value) { return value ? "Yes" : "No"; };
  Lines lines("");
  lines("ExactSearch", yes_no(network.ExactSearch()));
  lines("HierAttributeID", network.HierAttributeID);
  lines("HierMaxAttrValHint", settings.HierMaxAttrValHint);
  lines("HierScaleFactor", settings.HierScaleFactor);
  lines("HierMinToTransitions", settings.HierMinToTransitions);
  lines("HierMinScannedEdges", settings.HierMinScannedEdges);
  lines("HierMinCostsFactor", settings.HierMinCostsFactor);
  lines("BarrierMinScannedEdgeCount", settings.BarrierMinScannedEdgeCount).Plain();
  lines("AttributeCount", settings.AttributeIDs.size()).List("AttributeIDs", settings.AttributeIDs);
  lines("MaxJunctionEID", network.graph.JunctionCount());
  lines("MaxEdgeEID", network.graph.EdgeCount());
  lines("CanSkipImplicitTurns", yes_no(network.CanSkipImplicitTurns));
  lines("IsProjectedCoordSystem", yes_no(network.IsProjectedCoordSystem));
  lines("MaxAdjacenciesCacheSizeInMB", environment.MaxAdjacenciesCacheSizeInMB);
  return lines.Text();
}

std::string StatisticsText(const SearchStatistics& statistics) {
  // The level count given here decides how many values each PerLevel list below prints, so it must
  // stay within the size of the arrays by level.
  Lines lines("  ", statistics.HierLevelCount);
  WriteTimes(lines, statistics.timers);
  lines.Plain("Hierarchy definitions:")("HierLevelCount", statistics.HierLevelCount);
  lines.PerLevel("MinCosts", statistics.HierMinCosts).Plain();
  WriteOriginStats(lines, statistics.OriginStats);
  WriteDestinationStats(lines, statistics.DestStats);
  WriteForwardStarStats(lines, "BarrierFStarStats:", statistics.BarrierFStarStats);
  return lines.Text();
}

}  // namespace kovu::astar
