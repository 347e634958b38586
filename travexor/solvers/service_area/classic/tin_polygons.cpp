#include "travexor/solvers/service_area/classic/tin_polygons.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/network_dataset.h"
#include "travexor/base/stopwatch.h"
#include "travexor/schema/class_names.h"
#include "travexor/solvers/framework/definition/network_binding.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/service_area/classic/facility_preparation.h"
#include "travexor/solvers/service_area/classic/first_reached.h"
#include "travexor/solvers/service_area/classic/service_area_network_search.h"
#include "travexor/solvers/service_area/classic/timed_restrictions.h"
#include "travexor/solvers/service_area/messages.h"
#include "travexor/solvers/service_area/polygon_sources.h"
#include "travexor/solvers/service_area/tin/tin_polygon_run.h"

namespace kovu::sa {
namespace {

constexpr std::wstring_view kServiceAreaKey = L"Software\\KOVU\\Travexor\\ServiceArea";
/// Above it, a generated hierarchy leaves its two lowest levels out of a search far from the facility.
constexpr int32_t kDeepestGeneratedTop = 10;

/// The hierarchy of the search: the forward star's attribute with its top rank.
void SetHierarchy(SolveSession& session, ForwardStar& star, NetworkSearchSettings& search) {
  const HierarchySettings& hierarchy = session.definition().hierarchy;
  if (!hierarchy.use || star.hierarchy_attribute() < 0) return;
  const int32_t top = TinSearchTopRank(hierarchy, session.network());
  // A hierarchy of one rank thins nothing out, so the search goes without it rather than refuse it.
  if (top < 2) return;
  search.hierarchy_id = star.hierarchy_attribute();
  search.top_rank = top;
  search.transitions_to_top = GetRegInt(kServiceAreaKey, L"NumTransitions", 16);
  search.min_scanned_edges = GetRegInt(kServiceAreaKey, L"MinScannedEdgesFactor", 2000);
}

}  // namespace

int32_t GetGeneratedTopHierarchyLevel(const NetworkDataset& network, std::wstring_view hierarchy_attribute) {
  const NetworkSchema& schema = network.schema();
  const NetworkAttribute* hierarchy = schema.HierarchyAttribute();
  if (hierarchy_attribute.empty() || !HasKovuHFAttribute(schema) || !hierarchy ||
      !EqualsNoCase(hierarchy->name, hierarchy_attribute)) {
    return -1;
  }
  return network.HierarchyTopRank();
}

int32_t TinSearchTopRank(const HierarchySettings& hierarchy, const NetworkDataset& network) {
  int32_t top = hierarchy.level_count < 2 ? 1 : hierarchy.MaxValue(hierarchy.level_count - 1) + 1;
  // A build that did not record the level keeps the one of the level settings.
  if (const int32_t generated = GetGeneratedTopHierarchyLevel(network, hierarchy.attribute); generated >= 0) {
    top = generated > kDeepestGeneratedTop ? generated - 1 : generated;
  }
  return top;
}

int32_t PieceLengthAttribute(const NetworkSchema& network, int32_t impedance_id) {
  for (const NetworkAttribute& attribute : network.attributes) {
    // Any unit of length up to decimetres, degrees among them, but not typographic points.
    const Units units = attribute.units;
    if (IsLengthUnit(units) && units != Units::kPoints && units <= Units::kDecimeters) return attribute.id;
  }
  return impedance_id;
}

namespace {

/// The facilities of the request, with their names and breaks, in the order of their records.
std::vector<TinFacility> TinFacilities(const ClassLocations& facilities, const std::vector<BreakValues>& breaks) {
  std::vector<TinFacility> listed;
  const std::unordered_map<int32_t, std::wstring> names = ReadFacilityNames(*facilities.table);
  for (size_t f = 0; f < facilities.records.size(); ++f) {
    const auto id = static_cast<int32_t>(facilities.records[f].object_id);
    const auto name = names.find(id);
    listed.push_back({id, name != names.end() ? name->second : L"", breaks[f].values});
  }
  return listed;
}

/// How the surface is built: in the network's coordinates, to the solver's output precision where one is set (else
/// the builder takes half the mean piece length), without the sources left out of polygons.
void SetSurface(SolveSession& session, const ServiceAreaSettings& settings, const Ref<SpatialReference>& reference,
                TinPolygonSettings& surface) {
  NetworkDataset& network = session.network();
  surface.spatial_reference = reference;
  // 2 divided by the XY units: twice the resolution.
  surface.min_piece_length = reference ? 2 * reference->XYResolution() : 0;
  surface.geographic = reference && reference->IsGeographic();
  if (session.definition().output_precision_units != Units::kUnknown) {
    surface.generalize_tolerance = session.definition().GeneralizationTolerance(reference.get(), reference.get());
  }
  surface.excluded_sources = SourcesLeftOutOfPolygons(network.schema(), settings.excluded_sources);
  surface.keep_going = [&session] { return !IsCancelled(session.cancel()); };
  surface.source_shape = [&network](uint32_t source, uint32_t oid) -> Ref<Geometry> {
    const Ref<Table> table = network.SourceTable(static_cast<int32_t>(source));
    const Ref<Row> row = table ? table->GetRow(oid) : nullptr;
    return row ? row->ShapeCopy() : nullptr;
  };
}

/// The classic search of the facilities that the surface is built over.
class TinNetworkSearch {
 public:
  TinNetworkSearch(SolveSession& session, ForwardStar& star, const ClassLocations& facilities,
                   const TinPolygonRequest& request)
      : session_(session),
        star_(star),
        facilities_(facilities),
        request_(request),
        pieces_(request.surface.excluded_sources.begin(), request.surface.excluded_sources.end()),
        length_id_(PieceLengthAttribute(session.network().schema(), session.impedance().id)) {}

  /// A search gives each place to the facility that gets there first, which may go no further than its own breaks:
  /// facilities that may go further are searched apart, so that they go on where the others stop, and what several
  /// reach goes to the one that gets there first. The records name the facilities by their place in `chosen` until
  /// then.
  std::vector<ServiceAreaLineRecord> Search(std::span<const size_t> chosen, double limit, double reach) const {
    std::map<double, std::vector<FacilityLocationRecord>> by_cutoff;
    std::vector<double> cutoffs;
    for (size_t k = 0; k < chosen.size(); ++k) {
      const LocationRecord& record = facilities_.records[chosen[k]];
      // A facility with breaks of its own stops at them, and leaves the ground beyond them to its neighbours.
      const std::vector<double>& own = request_.facilities[chosen[k]].breaks;
      cutoffs.push_back(own.empty() ? limit : own.back() * reach);
      by_cutoff[cutoffs.back()].push_back(FacilityLocationOf(record, static_cast<uint32_t>(k), cutoffs.back()));
    }
    const NetworkSearchSettings search_settings = SettingsFrom(facilities_.records[chosen.front()], limit);
    std::vector<ServiceAreaLineRecord> records;
    for (const auto& [cutoff, at] : by_cutoff) {
      const Stopwatch::Lap lap(session_.metrics().search);
      ServiceAreaNetworkSearch(star_, session_.cancel()).Run(at, search_settings, records);
    }
    if (by_cutoff.size() > 1) records = FirstReached(records, cutoffs);
    for (ServiceAreaLineRecord& line : records)
      line.facility_id = static_cast<uint32_t>(facilities_.records[chosen[line.facility_id]].object_id);
    return records;
  }

 private:
  /// The search sets out at the time of day of its first facility.
  NetworkSearchSettings SettingsFrom(const LocationRecord& first, double limit) const {
    const double time = session_.UtcTimeOfDay(facilities_.Name(), first);
    NetworkSearchSettings search_settings{.impedance_id = session_.impedance().id,
                                          .length_id = length_id_,
                                          .timed_restrictions = TimedRestrictions(session_),
                                          .largest_cutoff = limit,
                                          .piece_sources = pieces_,
                                          .partial_edge_costs = session_.barriers().changes_costs,
                                          .start_time = time > 0 ? time : -1,
                                          .start_time_is_utc = time > 0};
    SetHierarchy(session_, star_, search_settings);
    return search_settings;
  }

  SolveSession& session_;
  ForwardStar& star_;
  const ClassLocations& facilities_;
  const TinPolygonRequest& request_;
  const std::vector<int32_t> pieces_;
  const int32_t length_id_;
};

void ReportTinPolygons(SolveSession& session, const TinPolygonReport& report) {
  for (const ShortServiceArea& area : report.short_of_breaks) {
    session.Warn(S_OK, Message::NetworkEndsBeforeBreak(area.facility, Format(L"{:g}", area.reached),
                                                       Format(L"{:g}", area.largest_break)));
  }
  if (report.partial) session.MarkPartial();
}

}  // namespace

void WriteTinPolygons(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                      const std::vector<BreakValues>& breaks) {
  ForwardStar& star = session.forward_star();
  star.SetHierarchyLimit(ForwardStar::kNoHierarchyLimit);
  const Ref<SpatialReference> reference = session.network().GetSpatialReference();

  TinPolygonRequest request{.overlap = settings.overlap_polygons,
                            .merge = settings.merge_similar_ranges,
                            .rings = settings.split_polygons_at_breaks,
                            .default_breaks = settings.default_breaks};
  request.facilities = TinFacilities(facilities, breaks);
  SetSurface(session, settings, reference, request.surface);
  request.frame = PolygonFrame(star.graph(), reference.get());
  request.output_name = std::wstring(kSAPolygonsClass);
  DetachedProgressor progressor(session.cancel());
  progressor->Start(static_cast<int64_t>(facilities.records.size()));
  request.progress = [&progressor](const std::wstring& text) { progressor->SetMessage(text); };
  // One change of the progressor however far it goes, as one step of a larger step value.
  request.step = [&progressor](int64_t steps) {
    const StepProgressor::State at = progressor->Current();
    progressor->SetPosition(std::min(at.position + steps, at.maximum));
  };
  request.error = [&session](HRESULT code, std::wstring_view text) { session.messages().AddError(code, text); };

  const TinNetworkSearch search(session, star, facilities, request);
  const TinPolygonReport report = RunTinPolygons(
      request,
      [&](std::span<const size_t> chosen, double limit, double reach) { return search.Search(chosen, limit, reach); },
      *session.GetInputClass(kSAPolygonsClass),
      [&](const std::wstring& facility) { session.Warn(S_OK, Message::PolygonsNotCreated(facility)); });
  ReportTinPolygons(session, report);
}

}  // namespace kovu::sa
