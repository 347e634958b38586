#pragma once

#include <fmt/core.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "travexor/search/engine/search_network.h"
#include "travexor/search/engine/search_record.h"
#include "travexor/search/search_statistics.h"

namespace kovu::astar {

/// The summary log and the details log. Without WriteLogs, and for a file that cannot be opened, it does nothing; a
/// file that the settings ask for and that cannot be started is told of by `unwritten`.
class SearchLog {
 public:
  /// Starts both files afresh.
  SearchLog(const SearchNetwork& network, const MultiAStarSettings& settings, const MultiAStarEnvironment& environment);

  /// Keeps the details log open for one run.
  class SolveScope {
   public:
    explicit SolveScope(SearchLog& log) : log_(log) { log.BeginSolve(); }
    SolveScope(const SolveScope&) = delete;
    ~SolveScope() { log_.details_.close(); }

   private:
    SearchLog& log_;
  };

  void WriteSolveStatistics(const SearchStatistics& statistics) const;

  const std::optional<UnwrittenLog>& unwritten() const { return unwritten_; }

  /// Whether lines go anywhere; ask before making costly ones.
  bool IsOn() const { return details_.is_open(); }

  template <class... Arguments>
  void Line(fmt::format_string<const Arguments&...> pattern, const Arguments&... arguments) {
    if (IsOn()) WriteDetailsLine(fmt::format(pattern, arguments...), false);
  }

  template <class... Arguments>
  void Stamped(fmt::format_string<const Arguments&...> pattern, const Arguments&... arguments) {
    if (IsOn()) WriteDetailsLine(fmt::format(pattern, arguments...), true);
  }

  /// Such as "EID 12 Along".
  std::string EdgeText(Arc arc) const;
  /// `kind` is "Boundary" and the like.
  void Transition(std::string_view kind, const SearchRecord& record);
  /// From the record's previous one onto it.
  void Transition(const SearchRecord& record);
  /// `what` is "origin" or "destination", met on the record's edge or else at its junction.
  void Found(std::string_view what, uint32_t location_id, double cost, const SearchRecord& record, bool on_edge);

 private:
  void BeginSolve();
  void WriteDetailsLine(std::string_view line, bool timestamped);
  std::string RecordText(const SearchRecord& record) const;

  const Graph& graph_;
  std::filesystem::path summary_path_;
  std::filesystem::path details_path_;
  std::ofstream details_;
  std::optional<UnwrittenLog> unwritten_;
};

}  // namespace kovu::astar
