#include "travexor/solvers/service_area/service_area_solve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/network/network_dataset.h"
#include "travexor/base/stopwatch.h"
#include "travexor/interfaces/result.h"
#include "travexor/schema/class_names.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/solve_report.h"
#include "travexor/solvers/framework/solve/travel_attributes.h"
#include "travexor/solvers/service_area/break_values.h"
#include "travexor/solvers/service_area/classic/cell_polygons.h"
#include "travexor/solvers/service_area/classic/classic_lines.h"
#include "travexor/solvers/service_area/classic/tin_polygons.h"
#include "travexor/solvers/service_area/errors.h"
#include "travexor/solvers/service_area/messages.h"
#include "travexor/solvers/service_area/service_area_engine_context.h"
#include "travexor/solvers/service_area/service_area_writer.h"

namespace kovu::sa {
namespace {

void CheckOutputs(SolveSession& session, const ServiceAreaSettings& settings) {
  if (settings.WantsLines() || settings.WantsPolygons()) return;
  if (!settings.create_traversal_result) throw HrException(sa_error::kNoOutput, Message::NoServiceAreaOutput);
  session.Warn(S_OK, Message::OnlyTraversalResult);
}

/// The Facilities fields of each facility's delay and of its own breaks. A missing one is warned of, and fails the
/// solve once the context is checked.
struct CutoffFields {
  int added_cost;
  int breaks;
};

CutoffFields CheckCutoffFields(SolveSession& session, const Table& table) {
  return {.added_cost = session.FindAttributeField(table, kFacilitiesClass, L"Attr_"),
          .breaks = session.FindAttributeField(table, kFacilitiesClass, L"Breaks_")};
}

/// Whether facilities keep their own breaks. The classic searches give every facility the default breaks wherever
/// similar ranges are merged; the engine's search does so only for merged polygons, which do not overlap (an overlap
/// that merged polygons would keep is switched off before). Lines alone, with overlap and merging both on, keep them.
bool ReadsOwnBreaks(const ServiceAreaSettings& settings, bool classic) {
  if (!settings.merge_similar_ranges) return true;
  return !classic && settings.overlap_polygons;
}

/// What becomes of a facility whose own breaks hold a word that is no number.
enum class UnreadableBreaks {
  kTakeTheDefaults,  ///< On the classic searches, without a word.
  kFailTheSolve,     ///< On the engine's search, which then does not start.
};

/// Every facility's breaks: its own field's where it has one, else the default ones.
std::vector<BreakValues> ReadFacilityBreaks(const ClassLocations& facilities, int breaks_field,
                                            const BreakValues& defaults, UnreadableBreaks unreadable) {
  std::vector<BreakValues> breaks;
  for (const LocationRecord& record : facilities.records) {
    BreakValues own = defaults;
    if (breaks_field >= 0) {
      const Ref<Row> row = facilities.table->GetRow(record.object_id);
      if (row && !row->IsNull(breaks_field)) {
        const std::wstring text = row->Text(breaks_field);
        const std::optional<BreakValues> parsed = ParseBreakValues(text);
        if (parsed && parsed->largest > 0) {
          own = *parsed;
        } else if (!parsed && !Trim(text).empty() && unreadable == UnreadableBreaks::kFailTheSolve) {
          throw HrException(sa_error::kInvalidBreaks,
                            Format(L"\"{}\" of \"{}\" in \"{}\" holds \"{}\", which is no list of numbers.",
                                   row->GetFields()[breaks_field].name, LocationName(*row), facilities.Name(), text));
        }
      }
    }
    breaks.push_back(std::move(own));
  }
  return breaks;
}

void CheckTimeZones(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities) {
  const TimeSettings& time = session.solver().time();
  if (!time.IsUsed() || time.is_utc) return;
  const bool shared_polygons =
      settings.WantsPolygons() && (!settings.overlap_polygons || settings.merge_similar_ranges);
  const bool shared_lines = settings.WantsLines() && !settings.overlap_lines;
  if ((shared_polygons || shared_lines) && !session.LocationsShareTimeZone(facilities)) {
    throw HrException(sa_error::kSeveralTimeZones, Message::FacilitiesInSeveralZones(facilities.Name()));
  }
}

/// The classic path draws detailed polygons only from a search without the hierarchy; the engine draws them either way.
void CheckHierarchyWithDetailedPolygons(SolveSession& session, const ServiceAreaSettings& settings) {
  if (session.definition().hierarchy.use && settings.output_polygons == OutputPolygonType::kDetailed &&
      !session.UseRuntime()) {
    throw HrException(E_INVALIDARG, Message::DetailedPolygonsWithHierarchy);
  }
}

void CheckExcludedSources(SolveSession& session, const ServiceAreaSettings& settings) {
  if (settings.excluded_sources.empty() || !settings.WantsPolygons()) return;
  for (const NetworkSource& source : session.network().schema().sources) {
    if (source.type != NetworkSourceType::kEdgeFeature) continue;
    const bool excluded = std::ranges::any_of(
        settings.excluded_sources, [&](const std::wstring& name) { return EqualsNoCase(name, source.name); });
    if (!excluded) return;
  }
  throw HrException(E_INVALIDARG, Message::AllEdgeSourcesExcluded);
}

/// The delay of a facility counts against its breaks; one that uses them all up still gets its polygons' names.
void CheckFacilityDelays(SolveSession& session, const ClassLocations& facilities,
                         const std::vector<BreakValues>& breaks) {
  for (size_t f = 0; f < facilities.records.size(); ++f) {
    if (facilities.records[f].added_cost <= breaks[f].largest) continue;
    const Ref<Row> row = facilities.table->GetRow(facilities.records[f].object_id);
    session.Warn(S_OK, Message::DelayExceedsCutoff(row ? LocationName(*row) : L"", facilities.Name()));
  }
}

/// As far as the network goes: the largest finite cost, beyond any cost that a search sums up.
BreakValues BreaksOfWholeNetwork() {
  constexpr double kLargest = std::numeric_limits<double>::max();
  return {.values = {kLargest}, .largest = kLargest};
}

/// Lines follow no hierarchy: where one is set, a facility's lines go no further than the largest default break.
std::vector<BreakValues> LineBreaks(SolveSession& session, const std::vector<BreakValues>& breaks,
                                    const BreakValues& defaults) {
  if (!session.definition().hierarchy.use) return breaks;
  std::vector<BreakValues> lowered = breaks;
  for (BreakValues& own : lowered) own.largest = std::min(own.largest, defaults.largest);
  return lowered;
}

/// The solve's metrics where they are asked for, with the time that the searches and the polygons took, and the line
/// of the statistics file. Unlike the other solvers' metrics, they hold no hierarchy level and no engine counts
/// beyond the adjacency queries.
void WriteStatistics(SolveSession& session, const Stopwatch& polygon_generation) {
  if (std::optional<DiagnosticsRecord> metrics = CollectSolveTimes(session)) {
    metrics->AddDouble(L"GraphSearchTimeInSeconds", session.metrics().search.Seconds());
    if (session.UseRuntime()) metrics->AddInt64(L"NetworkAdjacencyQueries", session.metrics().adjacency_queries);
    metrics->AddDouble(L"PolygonGenerationTimeInSeconds", polygon_generation.Seconds());
    ReportMetrics(session, *metrics);
  }
  WriteStatsFile(session);
}

/// Which search makes the service areas.
enum class SearchPath {
  kEngine,
  /// Without the engine every search is a classic one.
  kClassic,
  /// The hierarchy with simplified polygons takes the TIN path, whichever search would serve otherwise.
  kTin,
};

SearchPath ChooseSearchPath(SolveSession& session, const ServiceAreaSettings& settings) {
  // Generalized polygons come from a hierarchical search.
  const bool classic = !session.UseRuntime();
  if (session.definition().hierarchy.use && settings.output_polygons == OutputPolygonType::kSimplified) {
    return SearchPath::kTin;
  }
  return classic ? SearchPath::kClassic : SearchPath::kEngine;
}

/// The facilities that the solve serves: located, with barriers loaded for the direction of travel, and each one
/// valid. Fails when none is.
ClassLocations LocateFacilities(SolveSession& session, const ServiceAreaSettings& settings, Table& table,
                                const CutoffFields& fields, const BreakValues& defaults) {
  ClassLocations facilities = session.ValidateLocationsBeforeSolve(
      table, {.added_cost = fields.added_cost, .default_cutoff = defaults.largest});
  session.RequireValidLocations();
  session.LoadBarriersForSearch(settings.FromFacility() ? SearchDirection::kAlongTravel
                                                        : SearchDirection::kAgainstTravel);
  session.ValidateLocationsBeforeEngineSolve(facilities);
  session.RequireValidLocations();
  facilities.DropInvalidLocations();
  if (facilities.records.empty()) {
    throw HrException(solver_error::kTooFewLocations, Message::InsufficientValidLocations(facilities.Name()));
  }
  return facilities;
}

/// The checks of the settings that need the facilities; polygons of similar ranges merged cannot overlap.
void CheckSettingsForFacilities(SolveSession& session, ServiceAreaSettings& settings,
                                const ClassLocations& facilities) {
  CheckHierarchyWithDetailedPolygons(session, settings);
  CheckTimeZones(session, settings, facilities);
  CheckExcludedSources(session, settings);
  if (settings.overlap_polygons && settings.merge_similar_ranges && settings.WantsPolygons()) {
    settings.overlap_polygons = false;
    session.solver().SetModified();
  }
}

/// The breaks of each facility. The engine's features reached at all are searched as far as the network goes; the
/// facilities' own breaks are still read first, so that one which holds no number fails the solve there as well.
std::vector<BreakValues> BreaksOfFacilities(SolveSession& session, const ServiceAreaSettings& settings,
                                            const ClassLocations& facilities, const CutoffFields& fields,
                                            const BreakValues& defaults, SearchPath path) {
  const bool classic_or_tin = path != SearchPath::kEngine;
  std::vector<BreakValues> breaks =
      ReadFacilityBreaks(facilities, ReadsOwnBreaks(settings, classic_or_tin) ? fields.breaks : -1, defaults,
                         classic_or_tin ? UnreadableBreaks::kTakeTheDefaults : UnreadableBreaks::kFailTheSolve);
  if (!classic_or_tin && WantsReachedFeatures(session)) breaks.assign(breaks.size(), BreaksOfWholeNetwork());
  return breaks;
}

/// The facilities of a solve and the breaks that their areas reach.
struct FacilityBreaks {
  const ClassLocations& facilities;
  const std::vector<BreakValues>& breaks;
  const BreakValues& defaults;
};

/// Makes the polygons and lines along the chosen path; `polygon_generation` gains the time that polygons took.
void GenerateServiceAreas(SolveSession& session, ServiceAreaSettings& settings, const FacilityBreaks& areas,
                          SearchPath path, Stopwatch& polygon_generation) {
  // The classic polygon paths search as they go; their searches are reported apart.
  const auto time_polygons = [&](auto write) {
    const double searched = session.metrics().search.Seconds();
    {
      const Stopwatch::Lap lap(polygon_generation);
      write(session, settings, areas.facilities, areas.breaks);
    }
    polygon_generation.Add(searched - session.metrics().search.Seconds());
  };
  if (path == SearchPath::kTin) {
    time_polygons(WriteTinPolygons);
  } else if (path == SearchPath::kClassic && settings.WantsPolygons()) {
    time_polygons(WriteCellPolygons);
  }
  if (path != SearchPath::kEngine) {
    if (settings.WantsLines()) {
      SolveLines(session, settings, areas.facilities, LineBreaks(session, areas.breaks, areas.defaults),
                 areas.defaults);
    }
    return;
  }
  ServiceAreaEngineContext engine(session, settings);
  const RuntimeServiceAreaResult searched = RunRuntimeServiceArea(engine, areas.facilities, areas.breaks);
  if (searched.incomplete) session.MarkPartial();
  polygon_generation.Add(searched.timer.Seconds());
}

}  // namespace

void SolveContext(SolveSession& session, ServiceAreaSettings& settings) {
  IRZContext& context = session.context();
  const Ref<IRZResult> result = TakeContextResult(context);
  PrepareContextForSolve(context);
  CheckOutputs(session, settings);

  const Ref<Table> table = session.GetInputClass(kFacilitiesClass);
  if (GetLargestDefaultBreak(settings.default_breaks) <= 0) {
    throw HrException(sa_error::kInvalidBreaks, Message::InvalidBreakValues);
  }
  const BreakValues defaults = SortedBreaks(settings.default_breaks);
  const CutoffFields fields = CheckCutoffFields(session, *table);
  session.RequireValidContext();
  CheckAccumulateAttributes(session);

  TimeSettings& time = session.solver().time();
  if (time.IsUsed()) time.usage = settings.FromFacility() ? TimeOfDayUsage::kStartTime : TimeOfDayUsage::kEndTime;

  const ClassLocations facilities = LocateFacilities(session, settings, *table, fields, defaults);
  CheckSettingsForFacilities(session, settings, facilities);
  if (result) Check(Require<IRZContextEdit>(&context)->putref_Result(result));

  const SearchPath path = ChooseSearchPath(session, settings);
  const std::vector<BreakValues> breaks = BreaksOfFacilities(session, settings, facilities, fields, defaults, path);
  CheckFacilityDelays(session, facilities, breaks);
  Stopwatch polygon_generation;
  SearchAndReport(
      context,
      [&] {
        GenerateServiceAreas(session, settings, {facilities, breaks, defaults}, path, polygon_generation);
        // The engine's search records nothing of what it reaches: the traversal of an earlier solve would pass for
        // this one's.
        if (!settings.create_traversal_result || path == SearchPath::kEngine) TakeContextResult(context);
      },
      [&] { WriteStatistics(session, polygon_generation); });
}

}  // namespace kovu::sa
