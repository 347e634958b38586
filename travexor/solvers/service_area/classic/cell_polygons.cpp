#include "travexor/solvers/service_area/classic/cell_polygons.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engines/polygons/cell_polygon_builder.h"
#include "engines/polygons/service_area_index.h"
#include "engines/search/sa_index.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "platform/store/insert_cursor.h"
#include "travexor/base/stopwatch.h"
#include "travexor/base/walking.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/service_area/classic/facility_preparation.h"
#include "travexor/solvers/service_area/classic/first_reached.h"
#include "travexor/solvers/service_area/classic/service_area_network_search.h"
#include "travexor/solvers/service_area/classic/timed_restrictions.h"
#include "travexor/solvers/service_area/messages.h"
#include "travexor/solvers/service_area/polygon_sources.h"
#include "travexor/solvers/service_area/service_area_index_store.h"
#include "travexor/solvers/service_area/stored_index_cells.h"
#include "travexor/solvers/service_area/street_shapes.h"

namespace kovu::sa {
namespace {

/// Overlapping polygons with excluded sources search this much beyond the largest break, so that the polygons of the
/// pieces left can close.
constexpr double kExcludedSourcesReach = 1.2;
/// The cell of a stored index's coarse grid, which a trim closer than it is too fine for.
constexpr double kCoarseCellMeters = 25;
/// Outlines on the fine grid are generalized by this many of its cells.
constexpr double kFineCellsOfGeneralization = 1.333;

enum class PolygonMode { kOverlapping, kNotOverlapping, kMerged };

PolygonMode ModeOf(const ServiceAreaSettings& settings) {
  if (settings.overlap_polygons) return PolygonMode::kOverlapping;
  return settings.merge_similar_ranges ? PolygonMode::kMerged : PolygonMode::kNotOverlapping;
}

double TrimMeters(const ServiceAreaSettings& settings) {
  return settings.trim_outer_polygon ? ConvertUnits(settings.trim_distance, settings.trim_units, Units::kMeters) : -1;
}

/// How far past the largest break a single search goes, so that the polygons can be closed beyond it: the time or
/// distance of one and a half trims (twice for a distance), or else a twentieth of the break.
double ExtraReach(SolveSession& session, double trim_meters, double largest) {
  const Units units = session.impedance().units;
  const double trim = std::max(trim_meters, 0.0);
  if (IsLengthUnit(units) && units != Units::kPoints && units != Units::kDecimalDegrees) {
    return ConvertUnits(2 * trim, Units::kMeters, units);
  }
  if (IsTimeUnit(units)) {
    std::vector<std::wstring> restrictions;
    if (const Ref<StringArray>& names = session.definition().restriction_names) restrictions = names->Items();
    const TrimCrossing crossing = HasWalkingAttribute(restrictions) ? TrimCrossing::kWalking : TrimCrossing::kDriving;
    return ConvertUnits(TrimDistanceToMinutes(Meters(trim), crossing).value, Units::kMinutes, units);
  }
  return 0.05 * largest;
}

/// The grid that polygons are drawn on, with the cells of the network's edges: the stored index's where the network
/// has one, else one laid over the network for this solve, with the cells of the streets where they run. It lies in
/// the network's ground frame.
class PolygonGrid {
 public:
  PolygonGrid(SolveSession& session, const ServiceAreaSettings& settings, double trim_meters) {
    const Graph& graph = session.forward_star().graph();
    const Ref<SpatialReference> reference = session.network().GetSpatialReference();
    frame_ = PolygonFrame(graph, reference.get());
    const auto native = [&](double meters) {
      const double value = reference ? ConvertMetersToNative(reference.get(), meters) : meters;
      return value > 0 ? value : meters;
    };
    trim_ = trim_meters > 0 ? native(trim_meters) : -1;
    if (settings.output_polygons == OutputPolygonType::kDetailed) {
      barriers_ = AreasClosedToTravel(session, reference);
    }
    // Detailed polygons, and simplified ones trimmed closer than a coarse cell, take the fine grid.
    const bool fine = settings.output_polygons == OutputPolygonType::kDetailed ||
                      (trim_meters > 0 && trim_meters < kCoarseCellMeters);
    // The frame keeps the map's units north, in which the tolerance is measured.
    generalization_ = session.definition().GeneralizationTolerance(reference.get(), reference.get());
    stored_ = StoredIndexCells::Open(session.network(), session.cancel());
    if (stored_ && !IndexDrawsTrim(trim_meters, *stored_)) stored_.reset();
    if (stored_) {
      stored_->SelectGrid(fine);
      if (fine) generalization_ = stored_->FineCellSize() * kFineCellsOfGeneralization;
      // The search places the ends of records on the straight line between an edge's junctions, which a curved
      // street does not follow: they are found on its chain by position.
      cells_.emplace(stored_->Reader(frame_), stored_->Grid(frame_), IndexedEdgeCells::Ends::kByPosition);
      index_ = std::make_unique<rz::Sa_index>(graph, cells_->Grid(), *cells_, frame_);
    } else {
      const double cell = rz::Sa_index::cell_size_for_trim(graph, trim_, trim_ > 0 ? trim_ : native(100), frame_,
                                                           FullTurnOfLongitude(reference.get()));
      // Streets that do not run straight between their junctions are read now, as the engine's polygons read them.
      // Every edge is looked at, on the solve's threads: on one, New York's took three times the rest of the solve of
      // one facility at 15 minutes.
      streets_.emplace(session.network(), graph);
      streets_->ReadBent(reference ? reference->RadiansPerUnit() : 0,
                         ThreadCount(session, std::numeric_limits<size_t>::max()));
      street_cells_.emplace(*streets_, rz::Sa_index::grid_around(graph, cell, frame_), frame_);
      index_ = std::make_unique<rz::Sa_index>(graph, street_cells_->Grid(), *street_cells_, frame_);
    }
  }

  /// A builder of the polygons of the records, whose cells it makes ready; the records, found on the map, are taken
  /// into the frame, and the builder's polygons come out on the map.
  CellPolygonBuilder Builder(std::vector<ServiceAreaLineRecord>& records, std::vector<uint32_t> excluded,
                             TrackCancel* cancel) {
    if (stored_) stored_->Prepare(RecordsEnvelope(records));
    frame_.In(records);
    return CellPolygonBuilder({.frame = frame_,
                               .grid = index_->grid(),
                               .trim_distance = trim_,
                               .generalization = generalization_,
                               .excluded_source_ids = std::move(excluded),
                               .edge_cells = index_.get(),
                               .keep_going = [cancel] { return !IsCancelled(cancel); },
                               .polygon_barriers = barriers_});
  }

 private:
  GroundFrame frame_;
  double trim_ = -1;
  double generalization_ = 0;
  std::unique_ptr<StoredIndexCells> stored_;
  std::optional<IndexedEdgeCells> cells_;
  std::optional<StreetShapes> streets_;
  std::optional<StreetCells> street_cells_;
  std::unique_ptr<rz::Sa_index> index_;
  std::vector<Ref<Geometry>> barriers_;
};

int RequireField(const Table& table, std::wstring_view name) {
  const int field = table.FindField(name);
  if (field < 0) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  return field;
}

/// SAPolygons rows, from the largest break down.
class CellPolygonRows {
 public:
  CellPolygonRows(Table& table, const ClassLocations& facilities,
                  const std::unordered_map<int32_t, std::wstring>& names, PolygonMode mode, bool rings)
      : table_(table),
        facilities_(facilities),
        names_(names),
        mode_(mode),
        rings_(rings),
        facility_field_(RequireField(table, L"FacilityID")),
        name_field_(RequireField(table, kNameField)),
        from_field_(RequireField(table, L"FromBreak")),
        to_field_(RequireField(table, L"ToBreak")),
        cursor_(table) {}

  void Write(const FacilityPolygonResult& result) {
    const bool built_breaks = result.polygon_breaks.size() == result.polygons.size();
    const auto built = [&](size_t k) { return built_breaks ? result.polygon_breaks[k] : result.breaks[k]; };
    for (size_t k = result.polygons.size(); k-- > 0;) {
      const Ref<Geometry>& polygon = result.polygons[k];
      if (!polygon || polygon->IsEmpty()) continue;
      const double to = built(k);
      double from = 0;
      if (rings_ && k > 0) {
        from =
            mode_ == PolygonMode::kOverlapping || k - 1 >= result.breaks.size() ? built(k - 1) : result.breaks[k - 1];
      }
      Row& row = cursor_.buffer();
      const std::wstring range = FormatDoubleForDisplay(from) + L" - " + FormatDoubleForDisplay(to);
      if (mode_ == PolygonMode::kMerged || result.facility < 0) {
        row.Set(facility_field_, Variant::Null());
        row.Set(name_field_, range);
      } else {
        const LocationRecord& record = facilities_.records[result.facility];
        row.Set(facility_field_, record.object_id);
        const auto name = names_.find(record.object_id);
        row.Set(name_field_, (name != names_.end() ? name->second : L"") + L" : " + range);
      }
      row.Set(from_field_, from);
      row.Set(to_field_, to);
      polygon->SetSpatialReference(table_.GetSpatialReference());
      row.SetShape(polygon);
      cursor_.Insert();
    }
  }

  /// A buffered row that fails is only seen here.
  void Flush() { cursor_.Flush(); }

 private:
  Table& table_;
  const ClassLocations& facilities_;
  const std::unordered_map<int32_t, std::wstring>& names_;
  PolygonMode mode_;
  bool rings_;
  int facility_field_;
  int name_field_;
  int from_field_;
  int to_field_;
  InsertCursor cursor_;
};

class CellPolygonSolve {
 public:
  CellPolygonSolve(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                   const std::vector<BreakValues>& breaks)
      : session_(session),
        settings_(settings),
        facilities_(facilities),
        breaks_(breaks),
        mode_(ModeOf(settings)),
        rings_(settings.split_polygons_at_breaks),
        detailed_(settings.output_polygons == OutputPolygonType::kDetailed),
        star_(session.forward_star()),
        excluded_(SourcesLeftOutOfPolygons(session.network().schema(), settings.excluded_sources)),
        trim_meters_(TrimMeters(settings)),
        names_(ReadFacilityNames(*facilities.table)),
        grid_(session, settings, trim_meters_),
        rows_(*session.GetInputClass(kSAPolygonsClass), facilities, names_, mode_, rings_),
        progressor_(session.cancel()) {}

  void Run() {
    star_.SetHierarchyLimit(ForwardStar::kNoHierarchyLimit);
    SetupProgressor(progressor_, facilities_.records.size(), mode_ == PolygonMode::kOverlapping);
    if (mode_ == PolygonMode::kOverlapping) {
      for (uint32_t f = 0; f < facilities_.records.size(); ++f) SolveFacility(f);
    } else {
      progressor_->SetMessage(Message::ComputingServiceArea);
      SolveAllFacilities();
    }
    rows_.Flush();
  }

 private:
  NetworkSearchSettings SearchSettings(double limit, std::vector<double> breaks, const LocationRecord& first) {
    const double time = session_.UtcTimeOfDay(facilities_.Name(), first);
    std::vector<int32_t> pieces(excluded_.begin(), excluded_.end());
    return {.impedance_id = session_.impedance().id,
            .timed_restrictions = TimedRestrictions(session_),
            .largest_cutoff = limit,
            .breaks = std::move(breaks),
            .piece_sources = std::move(pieces),
            .partial_edge_costs = session_.barriers().changes_costs,
            .start_time = time > 0 ? time : -1,
            .start_time_is_utc = time > 0};
  }

  std::vector<ServiceAreaLineRecord> Search(std::span<const FacilityLocationRecord> at,
                                            const NetworkSearchSettings& search) {
    std::vector<ServiceAreaLineRecord> records;
    const Stopwatch::Lap lap(session_.metrics().search);
    ServiceAreaNetworkSearch(star_, session_.cancel()).Run(at, search, records);
    return records;
  }

  /// One facility alone. A facility that fails for any reason but lack of memory or a cancel gets no polygons and a
  /// warning, and the solve is partial.
  void SolveFacility(uint32_t f) {
    const LocationRecord& record = facilities_.records[f];
    const BreakValues& own = breaks_[f];
    if (own.values.empty()) return;
    const double largest = std::max(own.largest, 0.0);
    const double limit = excluded_.empty() ? largest : largest * kExcludedSourcesReach;
    FacilityPolygonResult result{.facility = static_cast<int32_t>(f), .breaks = own.values};
    try {
      const FacilityLocationRecord at[] = {FacilityLocationOf(record, f, limit)};
      std::vector<ServiceAreaLineRecord> records = Search(at, SearchSettings(limit, own.values, record));
      if (!records.empty()) {
        grid_.Builder(records, excluded_, session_.cancel()).GenerateOverlapping(records, rings_, detailed_, result);
      }
    } catch (const HrException& failure) {
      if (failure.Code() == E_OUTOFMEMORY || failure.Code() == E_ABORT) throw;
      result.polygons.clear();
    }
    session_.ThrowIfCancelled();
    progressor_->Step();
    const bool any = std::ranges::any_of(result.polygons, [](const Ref<Geometry>& p) { return p && !p->IsEmpty(); });
    if (!any) {
      WarnNoPolygons(record);
    } else if (result.polygon_breaks != own.values &&
               (result.polygon_breaks.empty() || result.polygon_breaks.back() < own.largest)) {
      // Breaks that the facility's delay passed before it set out are left out too, and do not make it short.
      WarnShortOfBreaks(record, result.polygon_breaks, own.largest);
    }
    rows_.Write(result);
    progressor_->Step();
  }

  /// The builder closes the polygons at the largest cost reached where the network ends before the last break.
  void WarnShortOfBreaks(const LocationRecord& record, const std::vector<double>& built, double largest) {
    const double reached = built.empty() ? 0 : built.back();
    session_.Warn(S_OK,
                  Message::NetworkEndsBeforeBreak(NameOf(record), Format(L"{:g}", reached), Format(L"{:g}", largest)));
    session_.MarkPartial();
  }

  std::wstring NameOf(const LocationRecord& record) const {
    const auto name = names_.find(record.object_id);
    return name != names_.end() ? name->second : L"";
  }

  void WarnNoPolygons(const LocationRecord& record) {
    session_.Warn(S_OK, Message::PolygonsNotCreated(NameOf(record)));
    session_.MarkPartial();
  }

  void SolveAllFacilities() {
    const std::vector<double> defaults = SortedBreaks(settings_.default_breaks).values;
    double largest = defaults.empty() ? 0 : defaults.back();
    for (const BreakValues& own : breaks_) largest = std::max(largest, own.largest);
    std::vector<double> search_breaks = defaults;
    double extra = 0;
    if (mode_ == PolygonMode::kMerged || !excluded_.empty()) {
      extra = ExtraReach(session_, trim_meters_, largest);
      search_breaks.push_back(largest + extra);
    }
    // A search gives each place to the facility that gets there first, which may go no further than its cutoff: one
    // that may go further is searched apart, so that it goes on where the other stops, and what both reach goes to the
    // one that gets there first.
    std::map<double, std::vector<FacilityLocationRecord>> by_cutoff;
    std::vector<double> cutoffs;
    for (uint32_t f = 0; f < facilities_.records.size(); ++f) {
      cutoffs.push_back(breaks_[f].largest + extra);
      by_cutoff[cutoffs.back()].push_back(FacilityLocationOf(facilities_.records[f], f, cutoffs.back()));
    }
    std::vector<ServiceAreaLineRecord> records;
    for (const auto& [cutoff, at] : by_cutoff) {
      const LocationRecord& first = facilities_.records[static_cast<uint32_t>(at.front().facility_id)];
      std::ranges::move(Search(at, SearchSettings(cutoff, search_breaks, first)), std::back_inserter(records));
    }
    if (by_cutoff.size() > 1) records = FirstReached(records, cutoffs);
    progressor_->Step();

    FacilityPolygonResults results;
    if (mode_ == PolygonMode::kMerged) {
      results[-1] = {.facility = -1, .breaks = defaults};
    } else {
      for (uint32_t f = 0; f < facilities_.records.size(); ++f) {
        results[static_cast<int32_t>(f)] = {.facility = static_cast<int32_t>(f), .breaks = breaks_[f].values};
      }
    }
    CellPolygonBuilder builder = grid_.Builder(records, excluded_, session_.cancel());
    if (mode_ == PolygonMode::kNotOverlapping) {
      builder.GenerateNonOverlapping(records, rings_, results);
    } else if (detailed_) {
      builder.GenerateMergedDetailed(records, rings_, results);
    } else {
      builder.GenerateMergedSimplified(records, rings_, results);
    }
    session_.ThrowIfCancelled();
    progressor_->Step();
    if (mode_ == PolygonMode::kNotOverlapping) {
      // As when each facility is searched alone, one that is left no polygon is told of.
      for (uint32_t f = 0; f < facilities_.records.size(); ++f) {
        const auto result = results.find(static_cast<int32_t>(f));
        const bool any =
            result != results.end() &&
            std::ranges::any_of(result->second.polygons, [](const Ref<Geometry>& p) { return p && !p->IsEmpty(); });
        if (!any && !breaks_[f].values.empty()) WarnNoPolygons(facilities_.records[f]);
      }
    }
    for (const auto& [key, result] : results) rows_.Write(result);
  }

  SolveSession& session_;
  const ServiceAreaSettings& settings_;
  const ClassLocations& facilities_;
  const std::vector<BreakValues>& breaks_;
  PolygonMode mode_;
  bool rings_;
  bool detailed_;
  ForwardStar& star_;
  std::vector<uint32_t> excluded_;
  double trim_meters_;
  std::unordered_map<int32_t, std::wstring> names_;
  PolygonGrid grid_;
  CellPolygonRows rows_;
  DetachedProgressor progressor_;
};

}  // namespace

void WriteCellPolygons(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                       const std::vector<BreakValues>& breaks) {
  CellPolygonSolve(session, settings, facilities, breaks).Run();
}

}  // namespace kovu::sa
