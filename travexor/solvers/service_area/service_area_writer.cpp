#include "travexor/solvers/service_area/service_area_writer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "engines/search/sa_generator.h"
#include "engines/search/sa_index.h"
#include "engines/search/sa_search.h"
#include "platform/com/error.h"
#include "platform/framework/text.h"
#include "platform/framework/thread_start.h"
#include "platform/network/network_dataset.h"
#include "travexor/base/conversions.h"
#include "travexor/base/stopwatch.h"
#include "travexor/solvers/framework/solve/engine_solve.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/service_area/allocation/messages.h"
#include "travexor/solvers/service_area/messages.h"
#include "travexor/solvers/service_area/part_stream.h"
#include "travexor/solvers/service_area/polygon_sources.h"
#include "travexor/solvers/service_area/runtime_row_writer.h"
#include "travexor/solvers/service_area/service_area_index_store.h"
#include "travexor/solvers/service_area/service_area_lines.h"
#include "travexor/solvers/service_area/stored_index_cells.h"
#include "travexor/solvers/service_area/street_shapes.h"

namespace kovu::sa {
namespace {

using rz::ServiceAreaEdge;
using PartsTaker = std::function<void(std::vector<ServiceAreaEdge>)>;

/// The trim in the network's map units, which are those of its ground frame north; none unless the outer polygon is
/// trimmed. Degrees are converted as a stored index converts its cells, so that a trim of four cells is four and not
/// a hair more, which the builder would round up to five.
double TrimInMapUnits(const ServiceAreaSettings& settings, const SpatialReference* reference) {
  if (!settings.trim_outer_polygon) return -1;
  const double meters = ConvertUnits(settings.trim_distance, settings.trim_units, Units::kMeters);
  if (reference && reference->IsGeographic()) return ConvertMetersToNative(reference, meters);
  const double per_unit = reference ? reference->MetersPerUnit() : 0;
  return per_unit > 0 ? meters / per_unit : meters;
}

/// Merged polygons are drawn at these breaks from a search that goes `extra` past the last of them, so that network
/// reached only beyond it can leave a hole.
struct MergedBreaks {
  std::vector<double> values;
  double extra = 0;
};

/// How far past the last break a merged search goes: as far as a trimmed polygon reaches, as time at the speed of a car
/// or a walker, or as distance; without units, the first break. Detailed polygons need no more.
double MergedExtraReach(SolveSession& session, const ServiceAreaSettings& settings,
                        const std::vector<double>& merged_breaks) {
  if (settings.output_polygons == OutputPolygonType::kDetailed) return 0;
  const Meters trim(settings.trim_outer_polygon
                        ? std::max(ConvertUnits(settings.trim_distance, settings.trim_units, Units::kMeters), 0.0)
                        : 0);
  const Units units = session.impedance().units;
  if (units == Units::kUnknown) {
    const ImpedanceUnits first_break(merged_breaks.empty() ? 0 : merged_breaks.front());
    return rz::Sa_generator::derive_extra_impedance_in_unknown_units(first_break).value;
  }
  if (IsTimeUnit(units)) {
    const Ref<TravelMode>& mode = session.definition().applied_travel_mode;
    const TrimCrossing crossing = mode && mode->type == L"WALK" ? TrimCrossing::kWalking : TrimCrossing::kDriving;
    const Minutes crossing_time = rz::Sa_generator::derive_extra_impedance_in_minutes(trim, crossing);
    return ConvertUnits(crossing_time.value, Units::kMinutes, units);
  }
  if (IsLengthUnit(units) && units != Units::kPoints && units != Units::kDecimalDegrees) {
    return ConvertUnits(rz::Sa_generator::derive_extra_impedance_in_meters(trim).value, Units::kMeters, units);
  }
  return 0;
}

/// Whether a cost reached is a break: costs cut at a break may miss it by a rounding.
bool ReachesBreak(double reached, double wanted) { return reached >= wanted - 1e-9 * std::max(1.0, std::abs(wanted)); }

/// What every search of the solve is given: the direction of travel and the attributes to add up beside the impedance.
rz::ServiceAreaSearchSettings BuildServiceAreaSearchOverrides(const ServiceAreaEngineContext& context) {
  return {.from_facility = context.settings.FromFacility(), .accumulate = context.accumulate};
}

/// Where a facility's service area ends short of its breaks.
struct Shortfall {
  /// The largest cost reached; none where the facility reached nothing or has no polygon.
  std::optional<double> reached;
  /// Whether it makes the solve partial.
  bool partial = true;
};

/// What a facility of a job is when the others take every place that it reaches first: without a service area of its
/// own, or, where polygons are merged, still within them.
enum class Outrun { kFallsShort, kWithinMerged };

/// The searches of one solve: one per facility where outputs may overlap, one per job where they may not. Searches
/// may run on any thread; what they tell of the solve is gathered here under a lock.
class Searches {
 public:
  /// The search of a whole job cuts its edges into parts on `threads` threads; the solve makes `searches` searches in
  /// all, one for each of its tasks.
  Searches(const std::vector<ServiceAreaFacility>& facilities, const std::vector<BreakValues>& breaks,
           ServiceAreaEngineContext& context, int threads, size_t searches)
      : facilities_(facilities),
        breaks_(breaks),
        engine_(context.engine),
        settings_(BuildServiceAreaSearchOverrides(context)),
        impedance_(engine_.impedance_id()),
        days_per_unit_(TimeUnitsToDaysFactor(context.session.impedance().units)),
        threads_(threads),
        huge_pages_(searches <= static_cast<size_t>(threads) ? rz::Huge_pages::once_long : rz::Huge_pages::at_once) {}

  std::vector<ServiceAreaEdge> OfFacility(uint32_t facility) {
    const double limit = breaks_[facility].largest;
    std::vector<ServiceAreaEdge> parts = Run({facility}, {&limit, 1}, 1, {});
    if (parts.empty()) MarkPartial(facility);
    return parts;
  }

  /// One search from all facilities of a job, which share a time zone: each place goes to the facility that reaches
  /// it first among those that reach it within their own largest break, or that far and `extra` beyond. Given `take`,
  /// the parts go to it while the search goes on, and none are answered.
  std::vector<ServiceAreaEdge> OfJob(const ServiceAreaJob& job, const PartsTaker& take = {}, double extra = 0,
                                     Outrun outrun = Outrun::kFallsShort) {
    std::vector<double> limits;
    for (const uint32_t f : job) limits.push_back(breaks_[f].largest + extra);
    // Only what lies within a facility's breaks serves it.
    std::vector<bool> reached(facilities_.size(), false);
    const auto note_reached = [&](const std::vector<ServiceAreaEdge>& parts) {
      for (const ServiceAreaEdge& part : parts) {
        if (part.from_cost.value < breaks_[part.facility].largest) reached[part.facility] = true;
      }
    };
    std::vector<ServiceAreaEdge> parts = Run(job, limits, threads_, take ? [&](std::vector<ServiceAreaEdge> batch) {
      note_reached(batch);
      take(std::move(batch));
    } : PartsTaker());
    note_reached(parts);
    for (const uint32_t f : job) {
      if (!reached[f] && !(outrun == Outrun::kWithinMerged && ReachesAlone(f))) MarkPartial(f);
    }
    return parts;
  }

  /// Whether the facility, searched alone, reaches some place within its largest break. Only a facility that took no
  /// place of its job's search is asked, such as one at the place of another.
  bool ReachesAlone(uint32_t facility) {
    const double limit = breaks_[facility].largest;
    return std::ranges::any_of(Run({facility}, {&limit, 1}, 1, {}),
                               [&](const ServiceAreaEdge& part) { return part.from_cost.value < limit; });
  }

  /// The facility's service area falls short of what its breaks ask for: it ends at `reached`, or reaches nothing or
  /// has no polygon.
  void MarkPartial(uint32_t facility, std::optional<double> reached = std::nullopt) {
    const std::lock_guard lock(mutex_);
    short_.try_emplace(facility, Shortfall{.reached = reached}).first->second.partial = true;
  }
  /// The facility's network ends at `reached`, before its largest break, but its service area still gives what the
  /// solve counts as served.
  void NoteEndedEarly(uint32_t facility, double reached) {
    const std::lock_guard lock(mutex_);
    short_.try_emplace(facility, Shortfall{.reached = reached, .partial = false});
  }
  /// Whether a facility reached nothing within its breaks, or fell short of them.
  bool partial() const {
    return std::ranges::any_of(short_, [](const auto& entry) { return entry.second.partial; });
  }
  /// The facilities that fell short or ended early, in order.
  const std::map<uint32_t, Shortfall>& ShortFacilities() const { return short_; }

 private:
  /// `limits` holds the limit of each member.
  std::vector<ServiceAreaEdge> Run(const std::vector<uint32_t>& members, std::span<const double> limits, int threads,
                                   const PartsTaker& take) {
    std::vector<rz::Search_location> chosen;
    for (const uint32_t member : members) chosen.push_back(facilities_[member].location);
    // Searched alone, a facility starts at no cost and its delay shifts all of its costs; searched with others, each
    // sets out once its delay is spent, so that the one that arrives first keeps a place.
    ImpedanceUnits delay;
    if (members.size() == 1) {
      delay = chosen.front().added_cost;
      chosen.front().added_cost = ImpedanceUnits{};
    }
    const auto as_of_solve = [&](std::vector<ServiceAreaEdge>& parts) {
      for (ServiceAreaEdge& part : parts) {
        part.facility = members[part.facility];
        part.from_cost += delay;
        part.to_cost += delay;
      }
    };
    const double limit = *std::ranges::max_element(limits);
    std::vector<ImpedanceUnits> own_limits;
    for (const double each : limits) own_limits.push_back(ImpedanceUnits{each} - delay);
    std::vector<ServiceAreaEdge> parts;
    if (ImpedanceUnits{limit} > delay) {
      rz::Sa_search search(engine_.view(), impedance_, engine_.cancel(), huge_pages_);
      rz::ServiceAreaSearchSettings settings = settings_;
      settings.time = SetOutAfter(facilities_[members.front()].time, delay);
      settings.limits = own_limits;
      settings.threads = threads;
      if (take) {
        settings.take = [&](std::vector<ServiceAreaEdge> batch) {
          as_of_solve(batch);
          take(std::move(batch));
        };
      }
      parts = search.run(chosen, ImpedanceUnits{limit} - delay, settings);
      const std::lock_guard lock(mutex_);
      engine_.AddMetrics(search.metrics());
    }
    as_of_solve(parts);
    return parts;
  }

  /// A facility searched alone meets the traffic of the time at which its delay is spent: later where it sets out,
  /// earlier where travel arrives there.
  rz::Search_time SetOutAfter(const rz::Search_time& time, ImpedanceUnits delay) const {
    if (!time.is_given() || delay.value <= 0 || days_per_unit_ <= 0) return time;
    const TimeOfDay shifted = time.at(Days{delay.value * days_per_unit_});
    return time.is_arrival() ? rz::Search_time::arrive_by(shifted) : rz::Search_time::depart_at(shifted);
  }

  const std::vector<ServiceAreaFacility>& facilities_;
  const std::vector<BreakValues>& breaks_;
  Solve_base& engine_;
  /// What every search is given, apart from its time and threads.
  rz::ServiceAreaSearchSettings settings_;
  /// The session finds it on first asking, which only its own thread may do.
  int32_t impedance_;
  /// Negative where the impedance is no time.
  double days_per_unit_;
  int threads_;
  /// Each search is made for its run. Where a thread searches once at most, no search finds the pages that one before
  /// it gave back, and a short one would wait longer for fresh huge pages than it searches; where threads search many
  /// times, huge pages from the start serve them best. A job's facilities share one search where their outputs do.
  rz::Huge_pages huge_pages_;
  std::mutex mutex_;
  std::map<uint32_t, Shortfall> short_;
};

/// The network's stored service-area index on the grid that the polygons take; null where the network has none. Its
/// chains are read on the calling thread for all threads to share: for detailed polygons, whose outlines stop at the
/// unreached network, all of them here, else those that the searches reach, as they reach them (`JobRunner`). The
/// engine's polygons need no index: one whose metadata cannot be read, or places no grid on which the data has cells,
/// is passed over, where the classic cell path fails.
std::unique_ptr<StoredIndexCells> ReadStoredIndex(NetworkDataset& network, const ServiceAreaSettings& settings) {
  if (!ReadSAIndexMetadata(network)) return nullptr;
  std::unique_ptr<StoredIndexCells> stored;
  try {
    stored = StoredIndexCells::Open(network, nullptr);
  } catch (const DamagedIndexError&) {
    return nullptr;
  }
  if (!stored) return nullptr;
  const double trim_meters =
      settings.trim_outer_polygon ? ConvertUnits(settings.trim_distance, settings.trim_units, Units::kMeters) : -1;
  if (!IndexDrawsTrim(trim_meters, *stored)) return nullptr;
  SelectIndexCellSize(settings, trim_meters, *stored);
  if (settings.output_polygons == OutputPolygonType::kDetailed) stored->LoadAll();
  return stored;
}

/// What every raster of a solve draws alike.
struct PolygonSettings {
  GroundFrame frame;
  /// In the frame's units.
  double trim = -1;
  rz::Cancel cancel;
  std::vector<uint32_t> excluded_sources;
  /// Left out of detailed polygons; the rasters of all threads read them.
  std::vector<Ref<Geometry>> closed_areas;
};

/// The raster that polygons are drawn on, and their builder. Each thread has its own.
struct Raster {
  /// On a grid laid for the solve, with the cells of the streets' shapes.
  Raster(const Graph& graph, double cell, const StreetShapes& streets, const PolygonSettings& settings)
      : street_cells(std::in_place, streets, rz::Sa_index::grid_around(graph, cell, settings.frame), settings.frame),
        index(graph, street_cells->Grid(), *street_cells, settings.frame),
        generator(graph, index, settings.trim, 0.0, settings.cancel, settings.excluded_sources) {
    AddBarriers(settings);
  }
  /// On the stored index's grid, with the cells of its rows. The engine places the ends of parts on the straight line
  /// between an edge's junctions, which a curved street does not follow: they are found on its chain by position.
  Raster(const Graph& graph, const StoredIndexCells& stored, const PolygonSettings& settings)
      : cells(std::in_place, stored.LoadedReader(settings.frame), stored.Grid(settings.frame),
              IndexedEdgeCells::Ends::kByPosition),
        held_chains(stored.HeldReader(settings.frame)),
        index(graph, cells->Grid(), *cells, settings.frame),
        generator(graph, index, settings.trim, 0.0, settings.cancel, settings.excluded_sources) {
    AddBarriers(settings);
  }

  std::optional<StreetCells> street_cells;
  std::optional<IndexedEdgeCells> cells;
  /// Reads the stored index's loaded chains for `cells` while they are held, on several threads at once.
  IndexedEdgeCells::ChainReader held_chains;
  /// Where the stored index's chains are not all loaded, makes those of the parts' edges ready before they are drawn.
  std::function<void(std::span<const ServiceAreaEdge>)> ready;
  /// Where the run has threads that no task takes, lends them to `work` while it runs; `work` is given how many.
  std::function<void(const std::function<void(size_t)>& work)> lend_idle_threads;
  rz::Sa_index index;
  rz::Sa_generator generator;
  /// How long this raster's thread spent drawing polygons.
  Stopwatch drawing;

 private:
  void AddBarriers(const PolygonSettings& settings) {
    for (const Ref<Geometry>& area : settings.closed_areas) generator.add_polygon_barrier(area);
  }
};
using MakeRaster = std::function<std::unique_ptr<Raster>()>;

/// Which of a solve's outputs come from searches of single facilities, and which from one search of a job.
struct Outputs {
  bool alone_polygons = false;
  bool alone_lines = false;
  bool shared_polygons = false;
  bool shared_lines = false;
  bool merged = false;
  bool rings = false;
  bool detailed = false;
  /// Whether the lines of a job's search are stored while it goes on.
  bool streamed_lines = false;
};

/// What the searches of one job give. Facilities searched alone keep the job's order.
struct JobResult {
  std::vector<std::vector<ServiceAreaEdge>> parts;
  std::vector<rz::Sa_facility_info> polygons;
  /// Lines cut out of `parts` by the threads, whose parts are then dropped.
  std::vector<CutLines> lines;
  std::vector<ServiceAreaEdge> shared_parts;
  /// The parts of the job's search as it gives them, where its lines are stored while it goes on.
  std::unique_ptr<PartStream> shared_stream;
  FacilityPolygonResults shared_polygons;
};

/// A share of a job that one thread takes at a time: a facility searched alone, or the one search of all the job's
/// facilities. A job's facilities come before its search, in the job's order.
struct Task {
  size_t job = 0;
  /// The facility's place in the job; none for the search of the whole job.
  std::optional<size_t> member;
  /// Whether the job is done with this task.
  bool last = false;

  bool GivesLines(const Outputs& outputs) const { return member ? outputs.alone_lines : outputs.shared_lines; }
  bool Streams(const Outputs& outputs) const { return !member && outputs.streamed_lines; }
};

std::vector<Task> TasksOf(const std::vector<ServiceAreaJob>& jobs, const Outputs& outputs) {
  std::vector<Task> tasks;
  for (size_t j = 0; j < jobs.size(); ++j) {
    if (outputs.alone_polygons || outputs.alone_lines) {
      for (size_t k = 0; k < jobs[j].size(); ++k) tasks.push_back({.job = j, .member = k});
    }
    if (outputs.shared_polygons || outputs.shared_lines) tasks.push_back({.job = j});
    if (!tasks.empty() && tasks.back().job == j) tasks.back().last = true;
  }
  return tasks;
}

/// The largest break that the polygons were built to; none where no polygon was.
std::optional<double> LargestBuilt(const rz::Sa_facility_info& polygons) {
  std::optional<double> largest;
  for (size_t k = 0; k < polygons.polygons.size() && k < polygons.polygon_breaks.size(); ++k) {
    const Ref<Geometry>& polygon = polygons.polygons[k];
    if (polygon && !polygon->IsEmpty()) largest = std::max(largest.value_or(0), polygons.polygon_breaks[k]);
  }
  return largest;
}

/// Whether some polygon reaches the facility's smallest break: one whose network ends before it does not.
bool ReachesSmallestBreak(const rz::Sa_facility_info& polygons, const BreakValues& breaks) {
  const std::optional<double> largest = LargestBuilt(polygons);
  return largest && ReachesBreak(*largest, breaks.values.empty() ? 0 : breaks.values.front());
}

/// Whether some part ends at the facility's largest break: one whose network ends before it does not.
bool ReachesLargestBreak(std::span<const ServiceAreaEdge> parts, const BreakValues& breaks) {
  return std::ranges::any_of(
      parts, [&](const ServiceAreaEdge& part) { return ReachesBreak(part.to_cost.value, breaks.largest); });
}

/// Names each facility that made the solve partial, as the classic paths do, and each whose network ends before its
/// largest break: where its polygons or, without polygons, its lines end, or that it has no polygon or reached
/// nothing.
void WarnOfShortFacilities(SolveSession& session, const Searches& searches, const ClassLocations& facilities,
                           const std::vector<ServiceAreaFacility>& located, const std::vector<BreakValues>& breaks,
                           bool polygons) {
  for (const auto& [f, shortfall] : searches.ShortFacilities()) {
    const Ref<Row> row = facilities.table->GetRow(located[f].object_id);
    const std::wstring name = row ? LocationName(*row) : located[f].name;
    if (const std::optional<double>& reached = shortfall.reached) {
      const std::wstring at = Format(L"{:g}", *reached), largest = Format(L"{:g}", breaks[f].largest);
      session.Warn(S_OK, polygons ? Message::NetworkEndsBeforeBreak(name, at, largest)
                                  : Message::NetworkEndsBeforeBreakOfLines(name, at, largest));
    } else if (polygons) {
      session.Warn(S_OK, Message::PolygonsNotCreated(name));
    } else {
      session.Warn(S_OK, Message::AllEdgesExcluded(name, facilities.Name()));
    }
  }
}

/// One facility searched alone: its edges, and where polygons may overlap, its own polygons. A facility whose service
/// area the network cuts short makes the solve partial: by its polygons where it has any, else, where the solve asks
/// for no polygons, by its lines.
void GenerateOverlappingServiceAreas(size_t member, const ServiceAreaJob& job, const Outputs& outputs,
                                     Searches& searches, const std::vector<BreakValues>& breaks, Raster* raster,
                                     JobResult& result) {
  const uint32_t f = job[member];
  std::vector<ServiceAreaEdge> parts = searches.OfFacility(f);
  if (outputs.alone_polygons) {
    rz::Sa_facility_info& polygons = result.polygons[member] =
        rz::Sa_facility_info{.facility = static_cast<int32_t>(f), .breaks = breaks[f].values};
    if (raster->ready) raster->ready(parts);
    {
      const Stopwatch::Lap lap(raster->drawing);
      raster->generator.generate_facility(parts, outputs.rings, outputs.detailed, polygons);
    }
    // Short of its smallest break the facility is not served; short of its largest it is, and is only named.
    if (!parts.empty() && !ReachesSmallestBreak(polygons, breaks[f])) {
      searches.MarkPartial(f, LargestBuilt(polygons));
    } else if (const std::optional<double> built = LargestBuilt(polygons);
               built && !breaks[f].values.empty() && !ReachesBreak(*built, breaks[f].largest)) {
      searches.NoteEndedEarly(f, *built);
    }
  } else if (!outputs.shared_polygons && !parts.empty() && !breaks[f].values.empty() &&
             !ReachesLargestBreak(parts, breaks[f])) {
    searches.MarkPartial(
        f, std::ranges::max(parts, {}, [](const ServiceAreaEdge& part) { return part.to_cost.value; }).to_cost.value);
  }
  if (outputs.alone_lines) result.parts[member] = std::move(parts);
}

/// The one search of a job's facilities, handed on as it goes, for lines that are stored while it goes on.
void StreamJobServiceAreas(const ServiceAreaJob& job, Searches& searches, PartStream& stream) {
  // A failure closes the stream as well.
  searches.OfJob(job, [&](std::vector<ServiceAreaEdge> parts) { stream.Put(std::move(parts)); });
  stream.Close();
}

/// The one search of a job's facilities, and where polygons may not overlap, the polygons of each facility, which
/// share no area.
void GenerateJobServiceAreas(const ServiceAreaJob& job, const Outputs& outputs, Searches& searches,
                             const std::vector<BreakValues>& breaks, Raster* raster, JobResult& result) {
  result.shared_parts = searches.OfJob(job);
  if (outputs.shared_polygons) {
    if (raster->ready) raster->ready(result.shared_parts);
    const Stopwatch::Lap lap(raster->drawing);
    for (const uint32_t f : job) {
      result.shared_polygons[static_cast<int32_t>(f)] = {.facility = static_cast<int32_t>(f),
                                                         .breaks = breaks[f].values};
    }
    const auto draw = [&](size_t helpers) {
      raster->generator.generate_non_overlapping(result.shared_parts, outputs.rings, result.shared_polygons, helpers);
    };
    if (raster->lend_idle_threads) {
      raster->lend_idle_threads(draw);
    } else {
      draw(0);
    }
    // A facility that reached network but is left no polygon, as where it reached only streets left out of the
    // polygons, is named as getting none, as on the classic paths.
    for (const uint32_t f : job) {
      const auto polygons = result.shared_polygons.find(static_cast<int32_t>(f));
      if (!breaks[f].values.empty() && (polygons == result.shared_polygons.end() || !LargestBuilt(polygons->second))) {
        searches.MarkPartial(f);
      }
    }
  }
  if (!outputs.shared_lines) result.shared_parts = {};
}

/// The one search of a job's facilities, and their polygons merged, at the default breaks. The search goes past the
/// last break; the lines are cut at each facility's own.
void GenerateMergedServiceAreas(const ServiceAreaJob& job, const Outputs& outputs, Searches& searches,
                                const MergedBreaks& merged, Raster* raster, JobResult& result) {
  result.shared_parts = searches.OfJob(job, {}, merged.extra, Outrun::kWithinMerged);
  if (raster->ready) raster->ready(result.shared_parts);
  {
    const Stopwatch::Lap lap(raster->drawing);
    result.shared_polygons[-1] = {.facility = -1, .breaks = merged.values};
    raster->generator.generate_merged(result.shared_parts, outputs.rings, outputs.detailed, result.shared_polygons);
  }
  if (!outputs.shared_lines) result.shared_parts = {};
}

/// The jobs of a solve, and what the searches of their tasks read.
struct FacilityJobs {
  const std::vector<ServiceAreaJob>& jobs;
  const Outputs& outputs;
  Searches& searches;
  const std::vector<BreakValues>& breaks;
  const MergedBreaks& merged;
};

/// Runs one task of a job in the mode of generation that the settings choose, and fills the task's share of `result`,
/// which other threads' tasks of the job fill beside it.
void RunFacilityJob(const Task& task, const FacilityJobs& run, Raster* raster, JobResult& result) {
  const ServiceAreaJob& job = run.jobs[task.job];
  const Outputs& outputs = run.outputs;
  if (task.member) {
    GenerateOverlappingServiceAreas(*task.member, job, outputs, run.searches, run.breaks, raster, result);
  } else if (result.shared_stream) {
    StreamJobServiceAreas(job, run.searches, *result.shared_stream);
  } else if (outputs.shared_polygons && outputs.merged) {
    GenerateMergedServiceAreas(job, outputs, run.searches, run.merged, raster, result);
  } else {
    GenerateJobServiceAreas(job, outputs, run.searches, run.breaks, raster, result);
  }
}

/// How far the search of a task has come.
enum class SearchState { kGoing, kDone, kFailed };

/// What is done with each task beside its searches and polygons.
struct TaskHandlers {
  using Handler = std::function<void(const Task&, JobResult&)>;
  /// On the calling thread, once: with the first task that gives lines, as soon as its search starts and before any
  /// task with lines is finished. It may look at the task's results once `searched` answers kDone, and should stop
  /// once it answers kFailed, as another thread may still be writing them.
  std::function<void(const Task&, JobResult&, const std::function<SearchState()>& searched)> survey;
  /// On the thread that searched the task, once the writer has come near it, so that few tasks wait to be written.
  Handler finish;
  /// On the calling thread, with a task whose lines are stored while it is searched, in order and before `take`, as
  /// soon as the tasks before it are taken. It returns once the task's search has given all its parts.
  Handler stream;
  /// On the calling thread, with each finished task in order.
  Handler take;
};

/// Streets are read in one pass where the first search foretells that at least this share of them will be reached.
constexpr size_t kStreetsReachedToReadAll = 8;
/// How many tasks past the last one written may be finished.
constexpr size_t kTasksFinishedAhead = 16;

/// Runs the tasks on a few threads, each with a raster of its own, and hands them to `take` on the calling thread, in
/// their order, as each is done: any number of threads writes the same rows, and the first rows are written while the
/// later tasks are still searched. `drawing` gains the time that the threads spent drawing polygons, summed.
class JobRunner {
 public:
  /// `stored` is the network's index, whose chains are loaded as the polygons need them; null where it has none.
  JobRunner(SolveSession& session, Solve_base& engine, const FacilityJobs& run, const TaskHandlers& handlers,
            StoredIndexCells* stored)
      : session_(session),
        engine_(engine),
        run_(run),
        outputs_(run.outputs),
        handlers_(handlers),
        tasks_(TasksOf(run.jobs, run.outputs)),
        results_(run.jobs.size()),
        unfinished_(run.jobs.size(), 0),
        surveyed_task_(FirstSurveyedTask()),
        searched_(tasks_.size(), false),
        done_(tasks_.size(), false),
        surveyed_(surveyed_task_ == tasks_.size()),
        stored_(stored && !stored->AllLoaded() ? stored : nullptr) {
    for (const Task& task : tasks_) ++unfinished_[task.job];
    drawing_tasks_ = static_cast<size_t>(std::ranges::count_if(
        tasks_, [&](const Task& task) { return task.member ? outputs_.alone_polygons : outputs_.shared_polygons; }));
    for (size_t j = 0; j < run.jobs.size(); ++j) {
      if (outputs_.alone_polygons || outputs_.alone_lines) results_[j].parts.resize(run.jobs[j].size());
      if (outputs_.alone_polygons) results_[j].polygons.resize(run.jobs[j].size());
      if (outputs_.alone_lines) results_[j].lines.resize(run.jobs[j].size());
      if (outputs_.streamed_lines) results_[j].shared_stream = std::make_unique<PartStream>(engine.view().graph());
    }
  }

  void Run(const MakeRaster& make_raster, Stopwatch& drawing) {
    try {
      const auto count = static_cast<size_t>(ThreadCount(session_, tasks_.size()));
      // Threads that no task takes help the rasters read the chains that they ask for.
      idle_threads_ = static_cast<size_t>(ThreadCount(session_, std::numeric_limits<size_t>::max())) - count;
      if (StartThreads(threads_, count, [&](size_t) { Work(make_raster, drawing); }) == 0) {
        RunInTurn(make_raster, drawing);
      } else {
        HandOverInOrder();
      }
    } catch (...) {
      Stop();
      throw;
    }
    Stop();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  size_t FirstSurveyedTask() const {
    if (!handlers_.survey) return tasks_.size();
    return static_cast<size_t>(
        std::ranges::find_if(tasks_, [&](const Task& task) { return task.GivesLines(outputs_); }) - tasks_.begin());
  }

  /// Under the lock. Lines are cut only once the survey has chosen how the streets are read.
  bool MayFinish(size_t t) const {
    const bool cuts_lines = handlers_.finish && tasks_[t].GivesLines(outputs_);
    return stopping_ || (t < written_ + kTasksFinishedAhead && (surveyed_ || !cuts_lines));
  }

  /// Under the lock.
  void KeepDrawingTime(std::unique_ptr<Raster>& raster, Stopwatch& drawing) {
    if (raster) drawing.Add(raster->drawing.Seconds());
    raster.reset();
  }

  /// One thread's share: tasks one after another, until there are none or one fails.
  void Work(const MakeRaster& make_raster, Stopwatch& drawing) {
    std::unique_ptr<Raster> raster;
    try {
      if (outputs_.alone_polygons || outputs_.shared_polygons) raster = make_raster();
      if (raster) {
        raster->lend_idle_threads = [this](const std::function<void(size_t)>& work) { LendIdleThreads(work); };
      }
      if (raster && stored_) {
        raster->ready = [this, drawn = raster.get()](std::span<const ServiceAreaEdge> parts) {
          const std::vector<SourceFeature> features = AskForChains(parts);
          // The idle threads go to one raster at a time, and come back once it has read its chains.
          LendIdleThreads([&](size_t helpers) {
            if (helpers == 0) return;
            const auto hold = stored_->HoldLoaded();
            drawn->cells->ReadAhead(stored_->Loaded(features), helpers, drawn->held_chains,
                                    [this] { engine_.cancel().throw_if_cancelled(); });
          });
        };
      }
      for (size_t t = next_++; t < tasks_.size(); t = next_++) {
        if (!RunTask(t, raster, drawing)) return;
      }
      const std::lock_guard lock(mutex_);
      KeepDrawingTime(raster, drawing);
    } catch (...) {
      const std::lock_guard lock(mutex_);
      KeepDrawingTime(raster, drawing);
      if (!failure_) failure_ = std::current_exception();
      stopping_ = true;
      next_ = tasks_.size();
      changed_.notify_all();
      // The writer may wait for the parts of a task that fails, or that no thread will start now.
      for (JobResult& result : results_) {
        if (result.shared_stream) result.shared_stream->Close();
      }
    }
  }

  /// Hands `work` the threads that are idle now, none where another raster has them, and takes them back after.
  void LendIdleThreads(const std::function<void(size_t)>& work) {
    const size_t helpers = idle_threads_.exchange(0);
    try {
      work(helpers);
    } catch (...) {
      idle_threads_ += helpers;
      throw;
    }
    idle_threads_ += helpers;
  }

  /// Searches a task and finishes it once the writer has come near it; false when the run stops first. A thread goes
  /// on to the next task only then, so that the rows of few tasks are left to write once the last is searched, and a
  /// cancel while the rows are written still finds searches to stop.
  bool RunTask(size_t t, std::unique_ptr<Raster>& raster, Stopwatch& drawing) {
    engine_.cancel().throw_if_cancelled();
    const Task& task = tasks_[t];
    JobResult& result = results_[task.job];
    RunFacilityJob(task, run_, raster.get(), result);
    {
      std::unique_lock lock(mutex_);
      searched_[t] = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return MayFinish(t); });
      if (stopping_) {
        KeepDrawingTime(raster, drawing);
        return false;
      }
      if (handlers_.finish) {
        lock.unlock();
        handlers_.finish(task, result);
      }
    }
    const std::lock_guard lock(mutex_);
    done_[t] = true;
    changed_.notify_all();
    return true;
  }

  /// Where no thread can start, as under a tight memory limit, the calling thread searches each task in turn and
  /// then surveys, finishes, streams and takes it, as the threads and the writer would one after the other.
  void RunInTurn(const MakeRaster& make_raster, Stopwatch& drawing) {
    std::unique_ptr<Raster> raster;
    if (outputs_.alone_polygons || outputs_.shared_polygons) raster = make_raster();
    if (raster && stored_) {
      raster->ready = [this](std::span<const ServiceAreaEdge> parts) { LoadChains(ChainsNear(parts)); };
    }
    for (size_t t = 0; t < tasks_.size(); ++t) {
      session_.ThrowIfCancelled();
      const Task& task = tasks_[t];
      JobResult& result = results_[task.job];
      RunFacilityJob(task, run_, raster.get(), result);
      if (t == surveyed_task_) handlers_.survey(task, result, [] { return SearchState::kDone; });
      if (handlers_.finish) handlers_.finish(task, result);
      if (task.Streams(outputs_)) handlers_.stream(task, result);
      handlers_.take(task, result);
      Written(task);
    }
    KeepDrawingTime(raster, drawing);
  }

  /// On the calling thread: surveys, streams and takes the tasks in their order, each once it is ready. The tasks heed
  /// a cancel as they search and draw, and the writing before each task that it takes: the rows of those finished
  /// ahead of it, no more than kTasksFinishedAhead and one a thread, can take seconds to write.
  void HandOverInOrder() {
    for (size_t t = 0; t < tasks_.size(); ++t) {
      const Task& task = tasks_[t];
      JobResult& result = results_[task.job];
      if (t == surveyed_task_ && !Survey(t)) break;
      if (task.Streams(outputs_)) handlers_.stream(task, result);
      if (!WaitFor(done_, t)) break;
      session_.ThrowIfCancelled();
      handlers_.take(task, result);
      Note([&] { written_ = t + 1; });
      Written(task);
    }
  }

  /// A job is done once the rows of all its tasks are written: a cancel after the last step comes too late to heed.
  void Written(const Task& task) {
    if (--unfinished_[task.job] == 0) engine_.progressor()->Step();
  }

  /// False when the run failed before the task was searched.
  bool Survey(size_t t) {
    const auto is_searched = [&] {
      const std::lock_guard lock(mutex_);
      if (searched_[t]) return SearchState::kDone;
      return failure_ ? SearchState::kFailed : SearchState::kGoing;
    };
    handlers_.survey(tasks_[t], results_[tasks_[t].job], is_searched);
    if (!tasks_[t].Streams(outputs_) && !WaitFor(searched_, t)) return false;
    Note([&] { surveyed_ = true; });
    return true;
  }

  /// Waits for the task's flag, loading the chains that the threads ask for meanwhile; false when the run failed
  /// first.
  bool WaitFor(const std::vector<bool>& flags, size_t t) {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return flags[t] || failure_ || !chains_asked_.empty(); });
      if (chains_asked_.empty() || failure_) return !failure_;
      const AskedChains asked = std::move(chains_asked_.front());
      chains_asked_.pop_front();
      lock.unlock();
      LoadChains(asked);
      lock.lock();
      ++chains_served_;
      changed_.notify_all();
    }
  }

  /// The chains that a raster asks for before it draws parts: those of the parts' edges' features, which lie in
  /// `area`.
  struct AskedChains {
    Envelope area;
    size_t edges = 0;
    std::vector<SourceFeature> features;
  };

  AskedChains ChainsNear(std::span<const ServiceAreaEdge> parts) const {
    const Graph& graph = engine_.view().graph();
    AskedChains asked;
    std::vector<EdgeIndex> edges;
    for (const ServiceAreaEdge& part : parts) {
      for (const JunctionIndex end : {graph.Tail(part.arc), graph.head[part.arc]}) {
        const JunctionPoint& point = graph.junction_point[end];
        asked.area.Add(Envelope{point.x, point.y, point.x, point.y});
      }
      edges.push_back(graph.EdgeOf(part.arc));
    }
    std::ranges::sort(edges);
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    asked.edges = edges.size();
    asked.features.reserve(edges.size());
    for (const EdgeIndex edge : edges) {
      asked.features.push_back({.source_id = static_cast<int32_t>(graph.edge_source[edge]),
                                .oid = static_cast<int32_t>(graph.edge_oid[edge])});
    }
    std::ranges::sort(asked.features);
    asked.features.erase(std::ranges::unique(asked.features).begin(), asked.features.end());
    return asked;
  }

  /// On a drawing thread: has the calling thread, which alone reads the network's workspace, load the chains near the
  /// parts, and waits for them. Gives the features asked for, where idle threads may read them ahead.
  std::vector<SourceFeature> AskForChains(std::span<const ServiceAreaEdge> parts) {
    if (parts.empty() || (stored_->AllLoaded() && idle_threads_ == 0)) return {};
    AskedChains asked = ChainsNear(parts);
    if (stored_->AllLoaded()) return std::move(asked.features);
    std::vector<SourceFeature> features = asked.features;
    std::unique_lock lock(mutex_);
    chains_asked_.push_back(std::move(asked));
    // Counted over all asks: one that the calling thread is loading has left the queue and is not served yet.
    const size_t ticket = ++chains_ever_asked_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return chains_served_ >= ticket || stopping_ || failure_; });
    if (chains_served_ < ticket) throw HrException(E_ABORT);
    return features;
  }

  /// On the calling thread. As with the streets, all chains are read in one pass where the first polygons tell that an
  /// eighth of the network's edges or more will be drawn, or once those asked for come to that; else those of the
  /// parts' features, each row once.
  void LoadChains(const AskedChains& asked) {
    if (stored_->AllLoaded() || asked.area.IsEmpty()) return;
    const size_t most = engine_.view().graph().EdgeCount() / kStreetsReachedToReadAll;
    edges_asked_ += asked.edges;
    if (asked.edges * drawing_tasks_ >= most || edges_asked_ >= most) {
      stored_->LoadAll();
    } else {
      // The idle threads read the rows beside this one, as they read chains ahead for a raster.
      LendIdleThreads([&](size_t helpers) { stored_->LoadFeatures(asked.features, asked.area, 1 + helpers); });
    }
  }

  template <class Change>
  void Note(Change change) {
    const std::lock_guard lock(mutex_);
    change();
    changed_.notify_all();
  }

  void Stop() {
    Note([&] { stopping_ = true; });
    next_ = tasks_.size();
    for (std::thread& thread : threads_) thread.join();
  }

  SolveSession& session_;
  Solve_base& engine_;
  const FacilityJobs& run_;
  const Outputs& outputs_;
  const TaskHandlers& handlers_;
  const std::vector<Task> tasks_;
  std::vector<JobResult> results_;
  std::vector<size_t> unfinished_;
  const size_t surveyed_task_;
  std::atomic<size_t> next_ = 0;
  /// How many of the solve's threads no task takes, and no raster is reading its chains with.
  std::atomic<size_t> idle_threads_ = 0;
  // Guard all that follows.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> searched_;
  std::vector<bool> done_;
  size_t written_ = 0;
  bool surveyed_;
  bool stopping_ = false;
  std::exception_ptr failure_;
  /// The chains that the threads asked for and the calling thread has not loaded yet, how many were asked for in all,
  /// and how many it has loaded. An ask is served once as many as its place in that count are.
  std::deque<AskedChains> chains_asked_;
  size_t chains_ever_asked_ = 0;
  size_t chains_served_ = 0;
  std::vector<std::thread> threads_;
  /// Null where the chains are all loaded before the run.
  StoredIndexCells* const stored_;
  size_t drawing_tasks_ = 0;
  /// On the calling thread alone.
  size_t edges_asked_ = 0;
};

/// The lines of the parts cut on a few threads, a run of parts each, and handed to `take` in order: the first run as
/// soon as it is cut, while the others still are.
void CutOnThreads(const LineCutter& cutter, std::span<const ServiceAreaEdge> parts, std::span<const BreakValues> breaks,
                  int threads, const std::function<void(CutLines&)>& take) {
  // Fewer are not worth a thread.
  constexpr size_t kLeastPartsToAThread = 10'000;
  const size_t runs = std::clamp<size_t>(parts.size() / kLeastPartsToAThread, 1, static_cast<size_t>(threads));
  const size_t run = (parts.size() + runs - 1) / runs;
  const auto run_of = [&](size_t k) { return parts.subspan(k * run, std::min(run, parts.size() - k * run)); };
  std::vector<std::future<CutLines>> others;
  for (size_t k = 1; k < runs; ++k) {
    others.push_back(StartTask([&, k] { return cutter.Cut(run_of(k), breaks); }));
  }
  // A failure leaves the others to finish before it goes on: they read the parts. One that no thread took is not cut.
  const auto wait_for_others = [&] {
    for (std::future<CutLines>& other : others) {
      if (other.valid() && other.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) other.wait();
    }
  };
  try {
    CutLines first = cutter.Cut(run_of(0), breaks);
    take(first);
    for (std::future<CutLines>& other : others) {
      CutLines more = other.get();
      take(more);
    }
  } catch (...) {
    wait_for_others();
    throw;
  }
}

/// The lines of the parts as a search gives them, cut on a few threads, a batch of parts each, and handed to `take`
/// in order. `ready` makes the streets of a batch ready to cut, on the calling thread.
void CutAsTheyCome(const LineCutter& cutter, PartStream& stream, std::span<const BreakValues> breaks, size_t threads,
                   const std::function<void(std::span<const ServiceAreaEdge>)>& ready,
                   const std::function<void(CutLines&)>& take) {
  // A large batch, such as the last of a search, is cut in several.
  constexpr size_t kPartsToACut = 8'192;
  // They wait for their threads when they go, also on a failure.
  std::deque<std::future<CutLines>> cutting;
  const auto start = [&](std::vector<ServiceAreaEdge> parts) {
    ready(parts);
    for (size_t first = 0; first < parts.size(); first += kPartsToACut) {
      const auto from = parts.begin() + static_cast<std::ptrdiff_t>(first);
      std::vector<ServiceAreaEdge> run(
          std::make_move_iterator(from),
          std::make_move_iterator(from + static_cast<std::ptrdiff_t>(std::min(kPartsToACut, parts.size() - first))));
      cutting.push_back(StartTask([&cutter, breaks, run = std::move(run)] { return cutter.Cut(run, breaks); }));
    }
  };
  for (;;) {
    while (cutting.size() < threads) {
      std::optional<std::vector<ServiceAreaEdge>> parts = cutting.empty() ? stream.Next() : stream.NextIfCome();
      if (!parts) break;
      start(std::move(*parts));
    }
    if (cutting.empty()) return;
    CutLines lines = cutting.front().get();
    cutting.pop_front();
    take(lines);
  }
}

std::vector<EdgeIndex> EachOnce(std::vector<EdgeIndex> edges) {
  std::ranges::sort(edges);
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

/// The edges that the parts lie on, each once.
std::vector<EdgeIndex> EdgesOf(const Graph& graph, std::span<const std::vector<ServiceAreaEdge>* const> parts) {
  std::vector<EdgeIndex> edges;
  for (const std::vector<ServiceAreaEdge>* list : parts) {
    for (const ServiceAreaEdge& part : *list) edges.push_back(graph.EdgeOf(part.arc));
  }
  return EachOnce(std::move(edges));
}

std::vector<EdgeIndex> EdgesOf(const Graph& graph, std::span<const ServiceAreaEdge> parts) {
  std::vector<EdgeIndex> edges;
  for (const ServiceAreaEdge& part : parts) edges.push_back(graph.EdgeOf(part.arc));
  return EachOnce(std::move(edges));
}

/// Which outputs the settings ask for, and which of them come from searches of single facilities.
Outputs ChooseOutputs(const ServiceAreaSettings& settings, bool reached_features) {
  const bool polygons_overlap = settings.overlap_polygons && !settings.merge_similar_ranges;
  // What some facility reaches at all is what the one search of all of them reaches: each facility's search would
  // only reach it again.
  const bool lines_alone = settings.overlap_lines && !reached_features;
  return {.alone_polygons = settings.WantsPolygons() && polygons_overlap,
          .alone_lines = settings.WantsLines() && lines_alone,
          .shared_polygons = settings.WantsPolygons() && !polygons_overlap,
          .shared_lines = settings.WantsLines() && !lines_alone,
          .merged = settings.merge_similar_ranges,
          .rings = settings.split_polygons_at_breaks,
          .detailed = settings.output_polygons == OutputPolygonType::kDetailed,
          .streamed_lines = settings.WantsLines() && !settings.overlap_lines && !reached_features &&
                            !(settings.WantsPolygons() && !polygons_overlap)};
}

/// How the rasters of a solve draw: on the cells of the stored index where the network has one, else on cells of a
/// size for the trim.
struct PolygonDrawing {
  PolygonSettings settings;
  double cell = 0;
  std::unique_ptr<StoredIndexCells> stored;
};

PolygonDrawing PreparePolygonDrawing(SolveSession& session, const ServiceAreaSettings& settings, const Outputs& outputs,
                                     const Graph& graph, Solve_base& engine) {
  const Ref<SpatialReference> reference = session.network().GetSpatialReference();
  const GroundFrame frame = PolygonFrame(graph, reference.get());
  const double trim = TrimInMapUnits(settings, reference.get());
  PolygonDrawing drawing{
      .settings = {.frame = frame, .trim = trim, .cancel = engine.cancel()},
      .cell = rz::Sa_index::cell_size_for_trim(
          graph, trim, trim > 0 ? trim : TrimInMapUnits({.trim_outer_polygon = true}, reference.get()), frame,
          FullTurnOfLongitude(reference.get())),
      .stored = settings.WantsPolygons() ? ReadStoredIndex(session.network(), settings) : nullptr};
  if (settings.WantsPolygons()) {
    drawing.settings.excluded_sources = SourcesLeftOutOfPolygons(session.network().schema(), settings.excluded_sources);
    if (outputs.detailed) drawing.settings.closed_areas = AreasClosedToTravel(session, reference);
  }
  return drawing;
}

/// The cutter of the lines, where the settings ask for lines.
std::optional<LineCutter> MakeLineCutter(SolveSession& session, const ServiceAreaSettings& settings, const Graph& graph,
                                         std::optional<StreetShapes>& streets, RuntimeServiceAreaRowWriter& writer) {
  std::optional<LineCutter> cutter;
  if (!settings.WantsLines()) return cutter;
  const Ref<SpatialReference> reference = session.network().GetSpatialReference();
  cutter.emplace(
      settings, graph, *streets,
      LineRowShapes{.reference = writer.LinesReference(),
                    .stores_measures = writer.LinesStoreMeasures(),
                    .accumulated = writer.AccumulatedCount(),
                    .ahead = writer.LinesAhead(),
                    .generalization = session.definition().GeneralizationTolerance(nullptr, reference.get())});
  return cutter;
}

/// What the writing of a solve's tasks reads and writes to.
struct RuntimeRun {
  const ServiceAreaSettings& settings;
  const Outputs& outputs;
  const std::vector<ServiceAreaJob>& jobs;
  const std::vector<BreakValues>& breaks;
  const Graph& graph;
  int threads = 1;
  /// Whether the lines are the whole features that the facilities reach at all.
  bool reached_features = false;
  RuntimeServiceAreaRowWriter& writer;
  std::optional<StreetShapes>& streets;
  std::optional<LineCutter>& cutter;
};

/// What is done with each task beside its search: its lines cut and written, and its polygons written. `line_tasks`
/// is the number of tasks that give lines.
class TaskWriting {
 public:
  TaskWriting(const RuntimeRun& run, size_t line_tasks) : run_(run), line_tasks_(line_tasks) {}

  TaskHandlers Handlers() {
    TaskHandlers handlers;
    if (run_.settings.WantsLines()) {
      handlers.survey = [this](const Task& task, JobResult& result, const std::function<SearchState()>& searched) {
        Survey(task, result, searched);
      };
    }
    if (run_.settings.WantsLines() && !run_.reached_features) {
      handlers.finish = [this](const Task& task, JobResult& result) { Finish(task, result); };
    }
    handlers.stream = [this](const Task&, JobResult& result) { Stream(result); };
    handlers.take = [this](const Task& task, JobResult& result) { Take(task, result); };
    return handlers;
  }

 private:
  static std::vector<ServiceAreaEdge>& PartsOf(const Task& task, JobResult& result) {
    return task.member ? result.parts[*task.member] : result.shared_parts;
  }

  /// Reading a street by its ID costs several times what one pass over all of them costs a street, and most solves
  /// reach enough streets to read them all. So the pass runs while the first search does, and stops once that search
  /// tells that few will be reached.
  void Survey(const Task& task, JobResult& result, const std::function<SearchState()>& searched) {
    const auto reaches_most = [&](size_t edges) {
      return edges * line_tasks_ >= run_.graph.EdgeCount() / kStreetsReachedToReadAll;
    };
    // A search whose parts come as it goes tells early when it reaches most.
    const PartStream* stream = task.Streams(run_.outputs) ? result.shared_stream.get() : nullptr;
    if (run_.streets->AllRead()) return;
    std::optional<bool> decided;
    run_.streets->ReadAll([&] {
      if (!decided && stream && reaches_most(stream->EdgesPut())) decided = true;
      if (decided) return *decided;
      const SearchState state = searched();
      if (state == SearchState::kFailed) return false;
      if (state == SearchState::kDone) {
        const std::vector<ServiceAreaEdge>* parts = &PartsOf(task, result);
        decided = reaches_most(stream ? stream->EdgesPut() : EdgesOf(run_.graph, {&parts, 1}).size());
      }
      return decided.value_or(true);
    });
  }

  /// Once all streets are read, the threads cut the lines of the facilities they searched.
  void Finish(const Task& task, JobResult& result) {
    if (task.member && run_.outputs.alone_lines && run_.streets->AllRead()) Cut(task, result);
  }

  void Stream(JobResult& result) {
    CutAsTheyCome(
        *run_.cutter, *result.shared_stream, run_.breaks, static_cast<size_t>(run_.threads),
        [&](std::span<const ServiceAreaEdge> parts) {
          if (!run_.streets->AllRead()) run_.streets->Read(EdgesOf(run_.graph, parts));
        },
        [&](CutLines& lines) { run_.writer.WriteServiceAreaLines(lines); });
  }

  void Take(const Task& task, JobResult& result) {
    const Outputs& outputs = run_.outputs;
    if (task.member && outputs.alone_polygons) run_.writer.WriteFacilityPolygons(result.polygons[*task.member]);
    if (!task.member && outputs.shared_polygons && outputs.merged) {
      run_.writer.WriteMergedPolygons(result.shared_polygons);
    } else if (!task.member && outputs.shared_polygons) {
      run_.writer.WriteJobPolygons(result.shared_polygons);
    }
    if (run_.settings.WantsLines() && run_.reached_features && task.last) {
      WriteReachedFeatures(result);
    } else if (run_.settings.WantsLines() && !run_.reached_features && task.GivesLines(outputs) &&
               !task.Streams(outputs)) {
      WriteLines(task, result);
    }
    if (task.last) result = {};
  }

  /// Each feature once for the whole job.
  void WriteReachedFeatures(JobResult& result) {
    std::vector<const std::vector<ServiceAreaEdge>*> parts{&result.shared_parts};
    for (const std::vector<ServiceAreaEdge>& own : result.parts) parts.push_back(&own);
    run_.streets->Read(EdgesOf(run_.graph, parts));
    run_.writer.WriteUnreachableLines(parts, run_.graph, *run_.cutter);
  }

  void WriteLines(const Task& task, JobResult& result) {
    if (const std::vector<ServiceAreaEdge>* parts = &PartsOf(task, result);
        !run_.streets->AllRead() && !parts->empty()) {
      run_.streets->Read(EdgesOf(run_.graph, {&parts, 1}));
    }
    if (task.member) {
      if (!result.parts[*task.member].empty()) Cut(task, result);
      run_.writer.WriteServiceAreaLines(result.lines[*task.member]);
      result.lines[*task.member] = {};
    } else {
      CutAndWriteJob(result);
    }
  }

  /// A facility's lines are cut beside the writing, by the thread that searched it; those of a whole job are cut on
  /// all threads and written as each run of them is cut.
  void Cut(const Task& task, JobResult& result) {
    std::vector<ServiceAreaEdge>& parts = PartsOf(task, result);
    result.lines[*task.member] = run_.cutter->Cut(parts, run_.breaks[run_.jobs[task.job][*task.member]]);
    parts = {};
  }

  void CutAndWriteJob(JobResult& result) {
    CutOnThreads(*run_.cutter, result.shared_parts, run_.breaks, run_.threads,
                 [&](CutLines& lines) { run_.writer.WriteServiceAreaLines(lines); });
    result.shared_parts = {};
  }

  const RuntimeRun& run_;
  const size_t line_tasks_;
};

}  // namespace

std::vector<ServiceAreaJob> BuildFacilityJobs(const ServiceAreaEngineContext& context,
                                              std::span<const ServiceAreaFacility> facilities) {
  const ServiceAreaSettings& settings = context.settings;
  const bool polygons_overlap = settings.overlap_polygons && !settings.merge_similar_ranges;
  const bool searched_alone =
      (!settings.WantsPolygons() || polygons_overlap) && (!settings.WantsLines() || settings.overlap_lines);
  // The features reached at all are one search of a whole time zone, which no budget of breaks can size.
  const FacilitySearch search =
      searched_alone && !context.unreachable_lines ? FacilitySearch::kAlone : FacilitySearch::kTogether;
  const uint64_t size = JobSize(search, context.job_budget, context.default_breaks, facilities.size());
  // Facilities searched together set out at one moment, which in local time only those of one time zone share (the
  // solve refuses others before); in UTC or without a time, the areas of neighbouring zones meet as any others do.
  // What the features reached at all take from the time, the closures of its roads, follows each zone's own clock.
  const bool by_zone = searched_alone || context.unreachable_lines;
  std::vector<int32_t> zones;
  for (const ServiceAreaFacility& facility : facilities) zones.push_back(by_zone ? facility.time_zone : 0);
  return SplitIntoJobs(zones, size);
}

RuntimeServiceAreaResult RunRuntimeServiceArea(ServiceAreaEngineContext& context, const ClassLocations& facilities,
                                               const std::vector<BreakValues>& breaks) {
  SolveSession& session = context.session;
  const ServiceAreaSettings& settings = context.settings;
  Solve_base& engine = context.engine;
  const bool reached_features = context.unreachable_lines;
  std::vector<ServiceAreaFacility> located;
  for (const LocationRecord& record : facilities.records)
    located.push_back(MakeServiceAreaFacility(context, facilities, record));
  const std::vector<ServiceAreaJob> jobs = BuildFacilityJobs(context, located);
  const Graph& graph = engine.view().graph();
  const int threads = ThreadCount(session, std::numeric_limits<size_t>::max());
  const Outputs outputs = ChooseOutputs(settings, reached_features);
  Searches searches(located, breaks, context, threads, TasksOf(jobs, outputs).size());
  engine.PrepareProgressor(static_cast<uint32_t>(jobs.size()));

  const Ref<SpatialReference> reference = session.network().GetSpatialReference();
  const PolygonDrawing drawing = PreparePolygonDrawing(session, settings, outputs, graph, engine);
  RuntimeServiceAreaRowWriter writer(session, settings, located);
  RuntimeServiceAreaResult outcome;
  std::optional<StreetShapes> streets;
  if (settings.WantsLines() || (settings.WantsPolygons() && !drawing.stored)) streets.emplace(session.network(), graph);
  // Without an index, polygons take the cells of the streets where they run, as an index would give them: those that
  // do not run straight between their junctions are read before any thread draws.
  if (settings.WantsPolygons() && !drawing.stored)
    streets->ReadBent(reference ? reference->RadiansPerUnit() : 0, threads);
  const MakeRaster make_raster = [&] {
    return drawing.stored ? std::make_unique<Raster>(graph, *drawing.stored, drawing.settings)
                          : std::make_unique<Raster>(graph, drawing.cell, *streets, drawing.settings);
  };
  std::optional<LineCutter> cutter = MakeLineCutter(session, settings, graph, streets, writer);
  const RuntimeRun run{settings, outputs, jobs, breaks, graph, threads, reached_features, writer, streets, cutter};
  TaskWriting writing(run, outputs.alone_lines ? facilities.records.size() : jobs.size());
  const TaskHandlers handlers = writing.Handlers();
  MergedBreaks merged{.values = SortedBreaks(settings.default_breaks).values};
  if (outputs.merged && outputs.shared_polygons) merged.extra = MergedExtraReach(session, settings, merged.values);
  JobRunner(session, engine, {jobs, outputs, searches, breaks, merged}, handlers, drawing.stored.get())
      .Run(make_raster, outcome.timer);
  // The whole features that the facilities reach make no claim that each facility is served.
  outcome.incomplete = searches.partial() && !context.unreachable_lines;
  if (!context.unreachable_lines) {
    WarnOfShortFacilities(session, searches, facilities, located, breaks, settings.WantsPolygons());
  }

  // A buffered row that fails is only seen here.
  writer.Flush();
  return outcome;
}

}  // namespace kovu::sa
