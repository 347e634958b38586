/*
 * Wraps the virtual `build_tour` with timing and keeps the travel time and duration of the latest
 * run for the diagnostics.
 */
#include "travexor/vrp/tsp/construction_algo.h"

#include "travexor/base/diagnostics_record.h"
#include "travexor/base/stopwatch.h"

namespace VRP::General::Simple_TSP {

double Construction_algo::construct(std::span<const int32_t> nodes, Tour& tour) {
  const auto stopwatch = kovu::Stopwatch::Started();
  // Emptied first, so that `build_tour` never sees nodes of an earlier tour.
  tour.clear();
  travel_time_ = build_tour(nodes, tour);
  elapsed_seconds_ = stopwatch.Seconds();
  return travel_time_;
}

std::wstring Construction_algo::get_diagnostics() const {
  kovu::DiagnosticsRecord record;
  record.AddString(L"Component", get_name());
  record.AddString(L"Caller", L"SimpleTSP");
  record.AddDouble(L"ElapsedTimeInSeconds", elapsed_seconds_);
  record.AddDouble(L"TourTravelTime", travel_time_);
  return record.ToStringWithHeader();
}

}  // namespace VRP::General::Simple_TSP
