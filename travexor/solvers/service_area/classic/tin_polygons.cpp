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

void WriteTinPolygons(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                      const std::vector<BreakValues>& breaks) {
  ForwardStar& star = session.forward_star();
  star.SetHierarchyLimit(ForwardStar::kNoHierarchyLimit);
  const Ref<SpatialReference> reference = session.network().GetSpatialReference();
  NetworkDataset& network = session.network();

  TinPolygonRequest request;
  request.overlap = settings.overlap_polygons;
  request.merge = settings.merge_similar_ranges;
  request.rings = settings.split_polygons_at_breaks;
  request.default_breaks = settings.default_breaks;
  std::map<int32_t, size_t> record_of;
  const std::unordered_map<int32_t, std::wstring> names = ReadFacilityNames(*facilities.table);
  for (size_t f = 0; f < facilities.records.size(); ++f) {
    const LocationRecord& record = facilities.records[f];
    const auto id = static_cast<int32_t>(record.object_id);
    const auto name = names.find(id);
    request.facilities.push_back({id, name != names.end() ? name->second : L"", breaks[f].values});
    record_of[id] = f;
  }
  TinPolygonSettings& surface = request.surface;
  surface.spatial_reference = reference;
  // 2 divided by the XY units: twice the resolution.
  surface.min_piece_length = reference ? 2 * reference->XYResolution() : 0;
  surface.geographic = reference && reference->IsGeographic();
  // The solver's output precision, where one is set; else the builder takes half the mean piece length.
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
  request.frame = PolygonFrame(star.graph(), reference.get());
  request.output_name = std::wstring(kSAPolygonsClass);
  DetachedProgressor progressor(session.cancel());
  progressor->Start(static_cast<int64_t>(facilities.records.size()));
  request.progress = [&progressor](const std::wstring& text) {
    progressor->SetMessage(text);
    progressor->Step();
  };

  const std::vector<int32_t> pieces(surface.excluded_sources.begin(), surface.excluded_sources.end());
  const int32_t length_id = PieceLengthAttribute(network.schema(), session.impedance().id);
  const auto search = [&](std::span<const size_t> chosen, double limit, double reach) {
    // A search gives each place to the facility that gets there first, which may go no further than its own breaks:
    // facilities that may go further are searched apart, so that they go on where the others stop, and what several
    // reach goes to the one that gets there first. The records name the facilities by their place in `chosen` until
    // then.
    std::map<double, std::vector<FacilityLocationRecord>> by_cutoff;
    std::vector<double> cutoffs;
    for (size_t k = 0; k < chosen.size(); ++k) {
      const LocationRecord& record = facilities.records[chosen[k]];
      // A facility with breaks of its own stops at them, and leaves the ground beyond them to its neighbours.
      const std::vector<double>& own = request.facilities[chosen[k]].breaks;
      cutoffs.push_back(own.empty() ? limit : own.back() * reach);
      by_cutoff[cutoffs.back()].push_back(FacilityLocationOf(record, static_cast<uint32_t>(k), cutoffs.back()));
    }
    const double time = session.UtcTimeOfDay(facilities.Name(), facilities.records[chosen.front()]);
    NetworkSearchSettings search_settings{.impedance_id = session.impedance().id,
                                          .length_id = length_id,
                                          .timed_restrictions = TimedRestrictions(session),
                                          .largest_cutoff = limit,
                                          .piece_sources = pieces,
                                          .partial_edge_costs = session.barriers().changes_costs,
                                          .start_time = time > 0 ? time : -1,
                                          .start_time_is_utc = time > 0};
    SetHierarchy(session, star, search_settings);
    std::vector<ServiceAreaLineRecord> records;
    for (const auto& [cutoff, at] : by_cutoff) {
      const Stopwatch::Lap lap(session.metrics().search);
      ServiceAreaNetworkSearch(star, session.cancel()).Run(at, search_settings, records);
    }
    if (by_cutoff.size() > 1) records = FirstReached(records, cutoffs);
    for (ServiceAreaLineRecord& line : records)
      line.facility_id = static_cast<uint32_t>(facilities.records[chosen[line.facility_id]].object_id);
    return records;
  };
  const TinPolygonReport report =
      RunTinPolygons(request, search, *session.GetInputClass(kSAPolygonsClass),
                     [&](const std::wstring& facility) { session.Warn(S_OK, Message::PolygonsNotCreated(facility)); });
  for (const ShortServiceArea& area : report.short_of_breaks) {
    session.Warn(S_OK, Message::NetworkEndsBeforeBreak(area.facility, Format(L"{:g}", area.reached),
                                                       Format(L"{:g}", area.largest_break)));
  }
  if (report.partial) session.MarkPartial();
  session.ThrowIfCancelled();
}

}  // namespace kovu::sa
