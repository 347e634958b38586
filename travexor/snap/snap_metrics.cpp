/*
 * Reports how long a solve took and what it matched, to the caller's messages as one JSON record
 * and to the log as "key: value" lines. WriteSnapToRoadsMetrics gathers the count, box and
 * diagonal of the matched points and the HMM time once, then hands the same figures to both
 * writers. Timer values are cut to six decimals on the way out, so the solve's timers must have
 * been stopped and filled in before the call.
 */
#include "travexor/snap/snap_metrics.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <cmath>
#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/com/utf8.h"
#include "platform/geometry/envelope.h"
#include "platform/geometry/geodesic.h"

namespace kovu::snap {
namespace {

// Ticks count ten million to the second, and the division drops the fraction: 25,000,000 ticks are
// second 2. The text is in the machine's local time with the zone's abbreviation, so records from
// machines in different zones don't sort by it.
std::string TimeText(int64_t ticks) {
  const std::time_t seconds = static_cast<std::time_t>(ticks / 10'000'000);
  std::tm local{};
  localtime_r(&seconds, &local);
  std::array<char, 64> buffer{};
  const size_t length = std::strftime(buffer.data(), buffer.size(), "%Y-%m-%dT%H:%M:%S %Z", &local);
  return std::string(buffer.data(), length);
}

double Seconds(const SnapTimer& timer) { return TruncateDecimals(timer.seconds, 6); }

/// Not finite numbers are written as null.
nlohmann::ordered_json Number(double value) {
  return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

// The extra character leaves room for the terminating null of the longest name. A failed call
// gives an empty text, which MetricsRecord takes as a sign to leave the machine out.
std::string MachineName() {
  std::array<char, HOST_NAME_MAX + 1> name{};
  return gethostname(name.data(), name.size()) == 0 ? std::string(name.data()) : std::string();
}

/// What the metrics say of the matched points: how many, their bounding box, and the geodesic length of its diagonal.
struct MatchedPoints {
  uint64_t count = 0;
  double distance = 0;
  std::array<double, 4> box{};
};

MatchedPoints Matched(const SnapToRoadsResultBuilder& builder) {
  Envelope extent;
  MatchedPoints matched;
  for (const SnappedPointResult& result : builder.point_results) {
    // Points without a positive confidence count neither toward the total nor toward the box, so
    // one stray unmatched point cannot stretch the extent.
    if (result.confidence <= 0) continue;
    extent.Add(Vertex{result.location.x, result.location.y});
    ++matched.count;
  }
  // With no matched point the box stays at four zeros and the distance at 0, and both are still
  // written.
  if (!extent.IsEmpty()) {
    if (builder.network_reference) {
      // Zero has to be the first argument: std::max returns it when the comparison fails, so a
      // distance that is not a number becomes 0 just as a negative one does.
      matched.distance = std::max(
          0.0, GeodesicDistance({extent.xmin, extent.ymin}, {extent.xmax, extent.ymax}, *builder.network_reference));
    }
    matched.box = {extent.xmin, extent.ymin, extent.xmax, extent.ymax};
  }
  return matched;
}

nlohmann::ordered_json MetricsRecord(const SnapToRoadsTimings& timings, const SnapToRoadsResultBuilder& builder,
                                     const SnapToRoadsEngine& engine, const MatchedPoints& matched,
                                     double hmm_seconds) {
  // The ordered type keeps the keys in the order they are added here; the plain json type would
  // sort them by name.
  nlohmann::ordered_json record;
  record["Component"] = "SnapToRoads";
  // The process ID means something only beside its machine, so the two are written or left out
  // together.
  if (const std::string machine = MachineName(); !machine.empty()) {
    record["Machine"] = machine;
    record["Process"] = static_cast<uint32_t>(getpid());
  }
  record["StartTime"] = TimeText(timings.solve.start_ticks);
  record["EndTime"] = TimeText(timings.solve.end_ticks);
  record["MatchPoints"] = {{"MatchPointsTotalTimeInSeconds", Number(Seconds(timings.matching))},
                           {"LocateTimeInSeconds", Number(Seconds(timings.locate))},
                           {"HMMTimeInSeconds", Number(TruncateDecimals(hmm_seconds, 6))},
                           {"ODSolverTimeInSeconds", Number(Seconds(timings.search))},
                           {"MatchedPointsCount", matched.count}};
  record["LinesCreationTimeInSeconds"] = Number(Seconds(timings.lines));
  record["QueryInformationFromSources"] = Number(Seconds(timings.source_query));
  record["ElapsedTimeInSeconds"] = Number(Seconds(timings.solve));
  record["LoadLocations"] = {{"PointsLoadTimeInSeconds", Number(Seconds(timings.point_loading))},
                             {"PointsCount", static_cast<uint64_t>(builder.points.size())}};
  record["SolverOverrides"] = {{"DefaultToleranceInMeters", Number(TruncateDecimals(engine.search_tolerance, 6))}};
  nlohmann::ordered_json corners = nlohmann::ordered_json::array();
  for (const double value : matched.box) corners.push_back(Number(TruncateDecimals(value, 3)));
  record["BoundingBox"] = corners;
  record["GeodesicDistance"] = Number(TruncateDecimals(matched.distance, 3));
  return record;
}

// Box and distance are rounded by the format here, while the record truncates them: a coordinate
// of 12.3456 reads 12.346 in the log and 12.345 in the record.
void WriteMetricsLog(const SnapToRoadsTimings& timings, const SnapToRoadsResultBuilder& builder,
                     const MatchedPoints& matched, double hmm_seconds, SnapToRoadsLog& log) {
  const auto line = [&](std::string_view key, const std::string& value) {
    log.Line(fmt::format("{}: {}", key, value));
  };
  const auto seconds = [](const SnapTimer& timer) { return fmt::format("{:f}", Seconds(timer)); };
  const std::array<double, 4>& box = matched.box;
  line("StartTime", TimeText(timings.solve.start_ticks));
  line("EndTime", TimeText(timings.solve.end_ticks));
  line("MatchPointsTotalTimeInSeconds", seconds(timings.matching));
  line("HMMTimeInSeconds", fmt::format("{:.6f}", hmm_seconds));
  line("ODSolverTimeInSeconds", seconds(timings.search));
  line("LocateTimeInSeconds", seconds(timings.locate));
  line("LinesCreationTimeInSeconds", seconds(timings.lines));
  line("QueryInformationFromSources", seconds(timings.source_query));
  line("ElapsedTimeInSeconds", seconds(timings.solve));
  line("PointsLoadTimeInSeconds", seconds(timings.point_loading));
  line("PointsCount", fmt::format("{}", builder.points.size()));
  line("BoundingBox", fmt::format("{:.3f}, {:.3f}, {:.3f}, {:.3f}", box[0], box[1], box[2], box[3]));
  line("GeodesicDistance", fmt::format("{:.3f}", matched.distance));
  line("MatchedPointsCount", fmt::format("{}", matched.count));
}

}  // namespace

double TruncateDecimals(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // Cutting 1.2345678 to six decimals gives 1.234567. As floor goes downward, a negative value
  // moves away from zero: -1.2345 to three decimals is -1.235.
  return std::floor(value * scale) / scale;
}

void WriteSnapToRoadsMetrics(const SnapToRoadsTimings& timings, Messages* messages,
                             const SnapToRoadsResultBuilder& builder, const SnapToRoadsEngine& engine,
                             SnapToRoadsLog& log) {
  if (!messages && !log.IsOpen()) return;
  const MatchedPoints matched = Matched(builder);
  // The search runs within the HMM timer, so its time is taken off to leave the HMM's own: 2.5
  // seconds with 0.75 of search are reported as 1.75.
  const double hmm_seconds = Seconds(timings.hmm) - Seconds(timings.search);
  if (messages) {
    const nlohmann::ordered_json record = MetricsRecord(timings, builder, engine, matched, hmm_seconds);
    // An indent of -1 puts the record on a single line. The replace handler swaps bytes that are
    // not valid UTF-8, which a host name may hold, for a replacement character, where the default
    // handler would throw and lose the record.
    messages->Add(Severity::kInformative, kPerformanceMetricsCode,
                  FromUtf8(record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
  }
  if (log.IsOpen()) WriteMetricsLog(timings, builder, matched, hmm_seconds, log);
}

}  // namespace kovu::snap
