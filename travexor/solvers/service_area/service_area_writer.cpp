#include "travexor/solvers/service_area/service_area_writer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>

#include "engines/search/sa_generator.h"
#include "engines/search/sa_index.h"
#include "engines/search/sa_search.h"
#include "platform/framework/number_text.h"
#include "platform/network/network_dataset.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/row_loader.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/solve/engine_solve.h"
#include "travexor/solvers/framework/solve/location_times.h"
#include "travexor/solvers/service_area/network_service_area_index.h"
#include "travexor/solvers/service_area/polygon_sources.h"
#include "travexor/solvers/service_area/source_features.h"

namespace kovu::sa {
namespace {

using rz::Sa_edge_part;

constexpr double kMetersPerDegree = 111319.49;
constexpr size_t kCacheLine = 64;

int RequireField(const Table& table, std::wstring_view name) {
  const int field = table.FindField(name);
  if (field < 0) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  return field;
}

/// The trim in the network's map units; none unless the outer polygon is trimmed.
double TrimInMapUnits(const ServiceAreaSettings& settings, const SpatialReference* reference) {
  if (!settings.trim_outer_polygon) return -1;
  const double meters = ConvertUnits(settings.trim_distance, settings.trim_units, Units::kMeters);
  if (reference && reference->IsGeographic()) return meters / kMetersPerDegree;
  const double per_unit = reference ? reference->MetersPerUnit() : 0;
  return per_unit > 0 ? meters / per_unit : meters;
}

/// The attributes that lines accumulate beside the impedance, each once.
std::vector<const NetworkAttribute*> AccumulatedBesideImpedance(SolveSession& session) {
  std::vector<const NetworkAttribute*> attributes = session.attributes().Reported();
  std::erase(attributes, &session.impedance());
  return attributes;
}

/// Rows of SAPolygons.
class PolygonWriter {
 public:
  PolygonWriter(Table& table, const ClassLocations& facilities, bool name_with_facility)
      : table_(table),
        facilities_(facilities),
        name_with_facility_(name_with_facility),
        facility_field_(RequireField(table, L"FacilityID")),
        name_field_(RequireField(table, kNameField)),
        from_field_(RequireField(table, L"FromBreak")),
        to_field_(RequireField(table, L"ToBreak")),
        cursor_(table) {}

  /// `facility` is the index of the record, or -1 for polygons of all facilities merged.
  void Write(const FacilityPolygonResult& result, bool rings) {
    for (size_t k = 0; k < result.polygons.size() && k < result.breaks.size(); ++k) {
      const Ref<Geometry>& polygon = result.polygons[k];
      if (!polygon || polygon->IsEmpty()) continue;
      const double from = rings && k > 0 ? result.breaks[k - 1] : 0;
      const double to = result.breaks[k];
      Row& row = cursor_.buffer();
      const std::wstring range = FormatDouble(from) + L" - " + FormatDouble(to);
      if (result.facility >= 0) {
        const LocationRecord& record = facilities_.records[result.facility];
        row.Set(facility_field_, record.object_id);
        const Ref<Row> facility = facilities_.table->GetRow(record.object_id);
        row.Set(name_field_, name_with_facility_ && facility ? LocationName(*facility) + L" : " + range : range);
      } else {
        row.Set(facility_field_, Variant::Null());
        row.Set(name_field_, range);
      }
      row.Set(from_field_, from);
      row.Set(to_field_, to);
      polygon->SetSpatialReference(table_.GetSpatialReference());
      row.SetShape(polygon);
      cursor_.Insert();
    }
  }

  void Flush() { cursor_.Flush(); }

 private:
  Table& table_;
  const ClassLocations& facilities_;
  bool name_with_facility_;
  int facility_field_;
  int name_field_;
  int from_field_;
  int to_field_;
  InsertCursor cursor_;
};

/// Rows of SALines: the reached stretches of edges, cut where the facility's largest break ends them and, when the
/// settings say so, at every break between.
class LineWriter {
 public:
  LineWriter(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities, Table& table,
             const Graph& graph)
      : settings_(settings),
        facilities_(facilities),
        graph_(graph),
        facility_field_(RequireField(table, L"FacilityID")),
        source_id_field_(RequireField(table, kSourceIDField)),
        source_oid_field_(RequireField(table, kSourceOIDField)),
        from_position_field_(RequireField(table, L"FromPosition")),
        to_position_field_(RequireField(table, L"ToPosition")),
        from_cost_field_(RequireField(table, L"FromCumul_" + std::wstring(session.impedance().name))),
        to_cost_field_(RequireField(table, L"ToCumul_" + std::wstring(session.impedance().name))),
        rows_(table),
        reference_(table.GetSpatialReference()),
        stores_measures_(table.GetGeometryDef() && table.GetGeometryDef()->has_m),
        features_(session.network()) {
    for (const NetworkAttribute* attribute : AccumulatedBesideImpedance(session)) {
      total_fields_.push_back(
          {RequireField(table, L"FromCumul_" + attribute->name), RequireField(table, L"ToCumul_" + attribute->name)});
    }
  }

  /// Writes the parts in their order, each cut at the breaks that `breaks_of(part)` gives. One part's street lies
  /// anywhere in memory from the one before, so what a part reads is asked for a few parts ahead.
  template <class BreaksOf>
  void Write(std::span<const Sa_edge_part> parts, const BreaksOf& breaks_of) {
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i + kArcAhead < parts.size()) __builtin_prefetch(&graph_.arc_edge[parts[i + kArcAhead].arc]);
      if (i + kEdgeAhead < parts.size()) PrefetchEdge(graph_.EdgeOf(parts[i + kEdgeAhead].arc));
      if (i + kShapeAhead < parts.size()) PrefetchShape(graph_.EdgeOf(parts[i + kShapeAhead].arc), false);
      if (i + kVerticesAhead < parts.size()) PrefetchShape(graph_.EdgeOf(parts[i + kVerticesAhead].arc), true);
      Write(parts[i], breaks_of(parts[i]));
    }
  }

  /// The "UnreachableLines" output: each feature that the parts of a job reach, once and whole, measured from 0 to 1
  /// and under the facility ID 1.
  void WriteReachedFeatures(std::span<const std::vector<Sa_edge_part>* const> parts) {
    std::vector<std::pair<int32_t, int64_t>> features;
    for (const std::vector<Sa_edge_part>* list : parts) {
      for (const Sa_edge_part& part : *list) {
        const EdgeIndex edge = graph_.EdgeOf(part.arc);
        features.emplace_back(static_cast<int32_t>(graph_.edge_source[edge]), graph_.edge_oid[edge]);
      }
    }
    std::ranges::sort(features);
    features.erase(std::unique(features.begin(), features.end()), features.end());
    for (const auto& [source, oid] : features) {
      Row& row = rows_.buffer();
      row.Set(facility_field_, 1);
      row.Set(from_cost_field_, 0.0);
      row.Set(to_cost_field_, 1.0);
      for (const auto& [from, to] : total_fields_) {
        row.Set(from, Variant::Null());
        row.Set(to, Variant::Null());
      }
      if (settings_.include_source_information) {
        row.Set(source_id_field_, source);
        row.Set(source_oid_field_, static_cast<int32_t>(oid));
        row.Set(from_position_field_, 0.0);
        row.Set(to_position_field_, 1.0);
      }
      // A feature without a shape gives a row without one, not the shape of the row before.
      rows_.Insert(Shape(features_.Shape(source, oid), 0, 1, 0, 1));
    }
  }

  void Flush() { rows_.Flush(); }

 private:
  // How many parts ahead each of the reads that depend on one another is asked for.
  static constexpr size_t kArcAhead = 12;
  static constexpr size_t kEdgeAhead = 8;
  static constexpr size_t kShapeAhead = 4;
  static constexpr size_t kVerticesAhead = 2;

  static void Prefetch(const Column& column, size_t index) {
    if (column.doubles) __builtin_prefetch(&column.doubles[index]);
    if (column.bytes) __builtin_prefetch(&column.bytes[index]);
  }

  void PrefetchEdge(EdgeIndex edge) const {
    __builtin_prefetch(&graph_.edge_oid[edge]);
    Prefetch(graph_.edge_source, edge);
    Prefetch(graph_.edge_from, edge);
    Prefetch(graph_.edge_to, edge);
    if (!shape_of_edge_.empty()) __builtin_prefetch(&shape_of_edge_[edge]);
  }

  /// The shape's object, or its vertices once the object is at hand.
  void PrefetchShape(EdgeIndex edge, bool vertices) const {
    if (shape_of_edge_.empty() || !shape_read_[edge] || !shape_of_edge_[edge]) return;
    const Geometry& shape = *shape_of_edge_[edge];
    if (vertices) {
      __builtin_prefetch(shape.Vertices().data());
    } else {
      __builtin_prefetch(&shape);
      __builtin_prefetch(reinterpret_cast<const char*>(&shape) + kCacheLine);
    }
  }

  void Write(const Sa_edge_part& part, const BreakValues& breaks) {
    // Breaks are in the impedance's units.
    const double from_cost = part.from_cost.value, to_cost = part.to_cost.value;
    if (from_cost >= breaks.largest) return;
    cuts_.assign(1, from_cost);
    if (settings_.split_lines_at_breaks) {
      for (const double value : breaks.values) {
        if (value > from_cost && value < to_cost && value < breaks.largest) cuts_.push_back(value);
      }
    }
    cuts_.push_back(std::min(to_cost, breaks.largest));
    for (size_t k = 0; k + 1 < cuts_.size(); ++k) WritePiece(part, cuts_[k], cuts_[k + 1]);
  }

  /// Where along the arc of the part its cost is `cost`.
  static double FractionAt(const Sa_edge_part& part, double cost) {
    const double span = (part.to_cost - part.from_cost).value;
    const double t = span > 0 ? (cost - part.from_cost.value) / span : 0;
    return part.from + std::clamp(t, 0.0, 1.0) * (part.to - part.from);
  }

  /// A fraction along the arc as a fraction of the edge's feature.
  double FeaturePosition(Arc arc, double fraction) const {
    const EdgeIndex edge = graph_.EdgeOf(arc);
    const double along = graph_.IsAgainst(arc) ? 1 - fraction : fraction;
    const double first = graph_.edge_from[edge];
    return first + along * (graph_.edge_to[edge] - first);
  }

  void WritePiece(const Sa_edge_part& part, double from_cost, double to_cost) {
    const EdgeIndex edge = graph_.EdgeOf(part.arc);
    const int32_t source = static_cast<int32_t>(graph_.edge_source[edge]);
    const int64_t oid = graph_.edge_oid[edge];
    const double from = FeaturePosition(part.arc, FractionAt(part, from_cost));
    const double to = FeaturePosition(part.arc, FractionAt(part, to_cost));

    Row& row = rows_.buffer();
    row.Set(facility_field_, facilities_.records[part.facility].object_id);
    row.Set(from_cost_field_, from_cost);
    row.Set(to_cost_field_, to_cost);
    // Every attribute grows evenly along a part, as its cost does.
    const double span = (part.to_cost - part.from_cost).value;
    const auto total_at = [&](size_t k, double cost) {
      const double from = part.totals[2 * k].value, to = part.totals[2 * k + 1].value;
      return span > 0 ? from + (cost - part.from_cost.value) / span * (to - from) : from;
    };
    for (size_t k = 0; k < total_fields_.size() && 2 * k + 1 < part.totals.size(); ++k) {
      row.Set(total_fields_[k].first, total_at(k, from_cost));
      row.Set(total_fields_[k].second, total_at(k, to_cost));
    }
    if (settings_.include_source_information) {
      row.Set(source_id_field_, source);
      row.Set(source_oid_field_, static_cast<int32_t>(oid));
      row.Set(from_position_field_, from);
      row.Set(to_position_field_, to);
    }
    // A row without a shape must not keep the shape of the row before.
    rows_.Insert(Shape(FeatureShape(edge), from, to, from_cost, to_cost));
  }

  /// The shape of the edge's feature. Many facilities' lines pass one street: after the first, the edge finds it at
  /// once.
  const Geometry* FeatureShape(EdgeIndex edge) {
    if (shape_read_.empty()) {
      shape_read_.resize(graph_.EdgeCount());
      shape_of_edge_.resize(graph_.EdgeCount());
    }
    if (!shape_read_[edge]) {
      shape_of_edge_[edge] = features_.Shape(static_cast<int32_t>(graph_.edge_source[edge]), graph_.edge_oid[edge]);
      shape_read_[edge] = true;
    }
    return shape_of_edge_[edge];
  }

  Ref<Geometry> Shape(const Geometry* shape, double from, double to, double from_cost, double to_cost) {
    if (!shape || shape->IsEmpty()) return nullptr;
    const Ref<Geometry> line = shape->SubCurve(std::min(from, to), std::max(from, to));
    if (from > to) line->Reverse();
    line->SetSpatialReference(reference_);
    if (settings_.output_lines == OutputLineType::kTrueShapeWithMeasure) {
      line->SetHasM(true);
      line->SetMeasures(from_cost, to_cost);
    } else {
      line->DropMeasures();
      // As the table stores it, so that the store takes the shape as it is.
      line->SetHasM(stores_measures_);
    }
    return line;
  }

  const ServiceAreaSettings& settings_;
  const ClassLocations& facilities_;
  const Graph& graph_;
  int facility_field_;
  int source_id_field_;
  int source_oid_field_;
  int from_position_field_;
  int to_position_field_;
  int from_cost_field_;
  int to_cost_field_;
  /// FromCumul_ and ToCumul_ of each accumulated attribute beside the impedance, in the order of the search's totals.
  std::vector<std::pair<int, int>> total_fields_;
  /// A group of rows to a statement: nothing reads them back before the solve ends.
  RowLoader rows_;
  const Ref<SpatialReference> reference_;
  bool stores_measures_;
  SourceFeatures features_;
  std::vector<bool> shape_read_;
  /// The shapes that `features_` holds, by edge.
  std::vector<const Geometry*> shape_of_edge_;
  /// The costs at which the part at hand is cut.
  std::vector<double> cuts_;
};

/// The searches of one solve: one per facility where outputs may overlap, one per job where they may not. Searches
/// may run on any thread; what they tell of the solve is gathered here under a lock.
class Searches {
 public:
  Searches(const ClassLocations& facilities, const std::vector<BreakValues>& breaks, bool from_facility,
           Solve_base& engine, std::vector<int32_t> accumulate)
      : facilities_(facilities),
        breaks_(breaks),
        from_facility_(from_facility),
        engine_(engine),
        impedance_(engine.impedance_id()),
        locations_(engine.ToSearchLocations(facilities.records)),
        accumulate_(std::move(accumulate)) {
    // Finding a facility's time zone reads the session, which serves one thread.
    for (const LocationRecord& record : facilities.records)
      times_.push_back(engine.SearchTime(facilities.Name(), record));
  }

  std::vector<Sa_edge_part> OfFacility(uint32_t facility) {
    std::vector<Sa_edge_part> parts = Run({facility}, breaks_[facility].largest);
    if (parts.empty()) MarkPartial();
    return parts;
  }

  /// One search from all facilities of a job, which share a time zone.
  std::vector<Sa_edge_part> OfJob(const FacilityJob& job) {
    double limit = 0;
    for (const uint32_t f : job) limit = std::max(limit, breaks_[f].largest);
    std::vector<Sa_edge_part> parts = Run(job, limit);
    std::vector<bool> reached(facilities_.records.size(), false);
    for (const Sa_edge_part& part : parts) reached[part.facility] = true;
    if (std::ranges::any_of(job, [&](uint32_t f) { return !reached[f]; })) MarkPartial();
    return parts;
  }

  /// Whether a facility reached nothing within its breaks.
  bool partial() const { return partial_; }

 private:
  void MarkPartial() {
    const std::lock_guard lock(mutex_);
    partial_ = true;
  }

  std::vector<Sa_edge_part> Run(const std::vector<uint32_t>& members, double limit) {
    std::vector<rz::Search_location> chosen;
    for (const uint32_t member : members) chosen.push_back(locations_[member]);
    // Searched alone, a facility starts at no cost and its delay shifts all of its costs; searched with others, each
    // sets out once its delay is spent, so that the one that arrives first keeps a place.
    ImpedanceUnits delay;
    if (members.size() == 1) {
      delay = chosen.front().added_cost;
      chosen.front().added_cost = ImpedanceUnits{};
    }
    std::vector<Sa_edge_part> parts;
    if (ImpedanceUnits{limit} > delay) {
      rz::Sa_search search(engine_.view(), impedance_, engine_.cancel());
      parts = search.run(chosen, ImpedanceUnits{limit} - delay,
                         {.from_facility = from_facility_, .time = times_[members.front()], .accumulate = accumulate_});
      const std::lock_guard lock(mutex_);
      engine_.AddMetrics(search.metrics());
    }
    for (Sa_edge_part& part : parts) {
      part.facility = members[part.facility];
      part.from_cost += delay;
      part.to_cost += delay;
    }
    return parts;
  }

  const ClassLocations& facilities_;
  const std::vector<BreakValues>& breaks_;
  bool from_facility_;
  Solve_base& engine_;
  /// The session finds it on first asking, which only its own thread may do.
  int32_t impedance_;
  std::vector<rz::Search_location> locations_;
  std::vector<int32_t> accumulate_;
  std::vector<rz::Search_time> times_;
  std::mutex mutex_;
  bool partial_ = false;
};

/// The network's stored service-area index, read once and shared by the threads: the rows of every edge source, on
/// the grid nearest the solve's cell size.
struct StoredIndex {
  IndexGrids grids;
  IndexedEdgeCells::Resolution resolution = IndexedEdgeCells::Resolution::kFine;
  std::map<uint32_t, IndexTable> tables;

  std::unordered_map<uint32_t, const IndexTable*> Tables() const {
    std::unordered_map<uint32_t, const IndexTable*> pointers;
    for (const auto& [source, table] : tables) pointers.emplace(source, &table);
    return pointers;
  }
};

std::optional<StoredIndex> ReadStoredIndex(NetworkDataset& network, double cell) {
  const NetworkServiceAreaIndex index(network);
  if (!index.Grids()) return std::nullopt;
  StoredIndex stored{.grids = *index.Grids()};
  if (cell >= stored.grids.coarse) stored.resolution = IndexedEdgeCells::Resolution::kCoarse;
  for (const NetworkSource& source : network.schema().sources) {
    if (source.type == NetworkSourceType::kEdgeFeature) {
      stored.tables.emplace(static_cast<uint32_t>(source.id), index.Rows(source.id));
    }
  }
  return stored;
}

/// The raster that polygons are drawn on, and their builder. Each thread has its own.
struct Raster {
  Raster(const Graph& graph, double cell, double trim, rz::Cancel cancel, const std::vector<uint32_t>& excluded)
      : index(graph, cell), generator(graph, index, trim, 0.0, cancel, excluded) {}
  /// On the stored index's grid, with the cells of its rows.
  Raster(const Graph& graph, const StoredIndex& stored, double trim, rz::Cancel cancel,
         const std::vector<uint32_t>& excluded)
      : cells(std::in_place, stored.Tables(), stored.grids, stored.resolution),
        index(graph, cells->Grid(), *cells),
        generator(graph, index, trim, 0.0, cancel, excluded) {}

  std::optional<IndexedEdgeCells> cells;
  rz::Sa_index index;
  rz::Sa_generator generator;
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

  bool SearchedAlone() const { return !shared_polygons && !shared_lines; }
};

/// What the searches of one job give. Facilities searched alone keep the job's order.
struct JobResult {
  std::vector<std::vector<Sa_edge_part>> parts;
  std::vector<FacilityPolygonResult> polygons;
  std::vector<Sa_edge_part> shared_parts;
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
};

std::vector<Task> TasksOf(const std::vector<FacilityJob>& jobs, const Outputs& outputs) {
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

int ThreadCount(SolveSession& session, size_t tasks) {
  const int32_t asked = session.tuning().GetSolverThreadCount();
  const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int count = asked == SolverTuning::kThreadCountNotSet || asked <= 0 ? hardware : std::min(asked, hardware);
  return static_cast<int>(std::clamp<size_t>(tasks, 1, static_cast<size_t>(count)));
}

/// Fills the task's share of `result`, which other threads' tasks of the job fill beside it.
void RunTask(const Task& task, const FacilityJob& job, const Outputs& outputs, Searches& searches,
             const std::vector<BreakValues>& breaks, const std::vector<double>& merged_breaks, Raster* raster,
             JobResult& result) {
  if (task.member) {
    const uint32_t f = job[*task.member];
    std::vector<Sa_edge_part> parts = searches.OfFacility(f);
    if (outputs.alone_polygons) {
      FacilityPolygonResult& polygons = result.polygons[*task.member] =
          FacilityPolygonResult{.facility = static_cast<int32_t>(f), .breaks = breaks[f].values};
      raster->generator.generate_facility(parts, outputs.rings, outputs.detailed, polygons);
    }
    if (outputs.alone_lines) result.parts[*task.member] = std::move(parts);
    return;
  }
  result.shared_parts = searches.OfJob(job);
  if (outputs.shared_polygons && outputs.merged) {
    result.shared_polygons[-1] = {.facility = -1, .breaks = merged_breaks};
    raster->generator.generate_merged(result.shared_parts, outputs.rings, outputs.detailed, result.shared_polygons);
  } else if (outputs.shared_polygons) {
    for (const uint32_t f : job) {
      result.shared_polygons[static_cast<int32_t>(f)] = {.facility = static_cast<int32_t>(f),
                                                         .breaks = breaks[f].values};
    }
    raster->generator.generate_non_overlapping(result.shared_parts, outputs.rings, result.shared_polygons);
  }
  if (!outputs.shared_lines) result.shared_parts = {};
}

/// Hands each finished task's job to the writer.
using TakeTask = std::function<void(const Task&, JobResult&)>;

/// Runs the tasks on a few threads, each with a raster of its own, and hands them to `take` on the calling thread, in
/// their order, as each is done: any number of threads writes the same rows, and the first rows are written while the
/// later tasks are still searched.
void RunJobs(SolveSession& session, Solve_base& engine, const std::vector<FacilityJob>& jobs, const Outputs& outputs,
             Searches& searches, const std::vector<BreakValues>& breaks, const std::vector<double>& merged_breaks,
             const MakeRaster& make_raster, const TakeTask& take) {
  const std::vector<Task> tasks = TasksOf(jobs, outputs);
  std::vector<JobResult> results(jobs.size());
  std::vector<size_t> unfinished(jobs.size(), 0);
  for (const Task& task : tasks) ++unfinished[task.job];
  for (size_t j = 0; j < jobs.size(); ++j) {
    if (outputs.alone_polygons || outputs.alone_lines) results[j].parts.resize(jobs[j].size());
    if (outputs.alone_polygons) results[j].polygons.resize(jobs[j].size());
  }
  const bool with_polygons = outputs.alone_polygons || outputs.shared_polygons;
  std::atomic<size_t> next = 0;
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<bool> done(tasks.size(), false);
  std::exception_ptr failure;
  const auto work = [&] {
    try {
      const std::unique_ptr<Raster> raster = with_polygons ? make_raster() : nullptr;
      for (size_t t = next++; t < tasks.size(); t = next++) {
        engine.cancel().throw_if_cancelled();
        const Task& task = tasks[t];
        RunTask(task, jobs[task.job], outputs, searches, breaks, merged_breaks, raster.get(), results[task.job]);
        // The progressor is shared by the threads.
        const std::lock_guard lock(mutex);
        done[t] = true;
        if (--unfinished[task.job] == 0) engine.progressor()->Step();
        finished.notify_one();
      }
    } catch (...) {
      const std::lock_guard lock(mutex);
      if (!failure) failure = std::current_exception();
      next = tasks.size();
      finished.notify_one();
    }
  };
  std::vector<std::thread> threads;
  const auto stop = [&] {
    next = tasks.size();
    for (std::thread& thread : threads) thread.join();
  };
  try {
    const int count = ThreadCount(session, tasks.size());
    for (int t = 0; t < count; ++t) threads.emplace_back(work);
    for (size_t t = 0; t < tasks.size(); ++t) {
      {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done[t] || failure; });
        if (failure) break;
      }
      take(tasks[t], results[tasks[t].job]);
    }
  } catch (...) {
    stop();
    throw;
  }
  stop();
  if (failure) std::rethrow_exception(failure);
  session.ThrowIfCancelled();
}

}  // namespace

std::vector<FacilityJob> BuildFacilityJobs(SolveSession& session, const ServiceAreaSettings& settings,
                                           const ClassLocations& facilities) {
  const bool polygons_overlap = settings.overlap_polygons && !settings.merge_similar_ranges;
  const bool searched_alone =
      (!settings.WantsPolygons() || polygons_overlap) && (!settings.WantsLines() || settings.overlap_lines);
  const uint64_t size = JobSize(searched_alone, JobBudget(session.impedance().units),
                                SortedBreaks(settings.default_breaks).values, facilities.records.size());
  std::vector<int32_t> zones;
  for (const LocationRecord& record : facilities.records)
    zones.push_back(QueryLocationTimeZone(session.network(), record));
  return SplitIntoJobs(zones, size);
}

void WriteServiceAreas(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                       const std::vector<BreakValues>& breaks) {
  const bool reached_features = session.tuning().GetServiceAreaOutputType() == L"UnreachableLines";
  const std::vector<FacilityJob> jobs = BuildFacilityJobs(session, settings, facilities);
  Solve_base engine(session);
  const Graph& graph = engine.view().graph();
  std::vector<int32_t> accumulate;
  if (settings.WantsLines()) {
    for (const NetworkAttribute* attribute : AccumulatedBesideImpedance(session)) accumulate.push_back(attribute->id);
  }
  Searches searches(facilities, breaks, settings.FromFacility(), engine, std::move(accumulate));

  const bool polygons_overlap = settings.overlap_polygons && !settings.merge_similar_ranges;
  const Outputs outputs{.alone_polygons = settings.WantsPolygons() && polygons_overlap,
                        .alone_lines = settings.WantsLines() && settings.overlap_lines,
                        .shared_polygons = settings.WantsPolygons() && !polygons_overlap,
                        .shared_lines = settings.WantsLines() && !settings.overlap_lines,
                        .merged = settings.merge_similar_ranges,
                        .rings = settings.split_polygons_at_breaks,
                        .detailed = settings.output_polygons == OutputPolygonType::kDetailed};
  engine.PrepareProgressor(static_cast<uint32_t>(jobs.size()));

  const Ref<SpatialReference> reference = session.network().GetSpatialReference();
  const double trim = TrimInMapUnits(settings, reference.get());
  const double cell = rz::Sa_index::cell_size_for_trim(
      graph, trim, trim > 0 ? trim : TrimInMapUnits({.trim_outer_polygon = true}, reference.get()));
  const std::optional<StoredIndex> stored = ReadStoredIndex(session.network(), cell);
  const std::vector<uint32_t> excluded =
      settings.WantsPolygons() ? SourcesLeftOutOfPolygons(session.network().schema(), settings.excluded_sources)
                               : std::vector<uint32_t>();
  const MakeRaster make_raster = [&] {
    return stored ? std::make_unique<Raster>(graph, *stored, trim, engine.cancel(), excluded)
                  : std::make_unique<Raster>(graph, cell, trim, engine.cancel(), excluded);
  };
  std::optional<PolygonWriter> polygon_writer;
  if (settings.WantsPolygons()) {
    polygon_writer.emplace(*session.GetInputClass(kSAPolygonsClass), facilities, !settings.merge_similar_ranges);
  }
  std::optional<LineWriter> line_writer;
  if (settings.WantsLines())
    line_writer.emplace(session, settings, facilities, *session.GetInputClass(kSALinesClass), graph);

  const auto write = [&](const Task& task, JobResult& result) {
    const FacilityJob& job = jobs[task.job];
    if (task.member && outputs.alone_polygons) polygon_writer->Write(result.polygons[*task.member], outputs.rings);
    if (!task.member) {
      for (const auto& [key, polygons] : result.shared_polygons) polygon_writer->Write(polygons, outputs.rings);
    }
    if (line_writer && reached_features && task.last) {
      // Each feature once for the whole job.
      std::vector<const std::vector<Sa_edge_part>*> parts{&result.shared_parts};
      for (const std::vector<Sa_edge_part>& own : result.parts) parts.push_back(&own);
      line_writer->WriteReachedFeatures(parts);
    } else if (line_writer && !reached_features && task.member) {
      const BreakValues& of_facility = breaks[job[*task.member]];
      line_writer->Write(
          result.parts[*task.member], [&](const Sa_edge_part&) -> auto& { return of_facility; });
      result.parts[*task.member] = {};
    } else if (line_writer && !reached_features) {
      line_writer->Write(
          result.shared_parts, [&](const Sa_edge_part& part) -> auto& { return breaks[part.facility]; });
    }
    if (task.last) result = {};
  };
  RunJobs(session, engine, jobs, outputs, searches, breaks, SortedBreaks(settings.default_breaks).values, make_raster,
          write);
  if (searches.partial()) session.MarkPartial();

  // A buffered row that fails is only seen here.
  if (polygon_writer) polygon_writer->Flush();
  if (line_writer) line_writer->Flush();
}

}  // namespace kovu::sa
