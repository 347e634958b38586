#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engines/polygons/service_area_line_record.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/forward_star.h"
#include "travexor/search/location_record.h"
#include "travexor/solvers/framework/solver_output.h"

namespace kovu::sa {

/// Where one facility enters the search: a junction, or a place along an edge with the sides it may leave by.
struct FacilityLocationRecord {
  int32_t facility_id = 0;
  ElementType element_type = ElementType::kEdge;
  ElementId element_id = 0;
  /// Along the edge's digitized direction, 0 to 1; ignored at a junction.
  double position = 0;
  bool may_leave_along = true;
  bool may_leave_against = true;
  /// The facility's largest break, in impedance units.
  double cutoff = 0;
  /// Its delay: the cost already spent when it sets out.
  double start_cost = 0;
};

/// A located facility as the search takes it; `facility_id` is the record's index, which the records give back.
FacilityLocationRecord FacilityLocationOf(const LocationRecord& record, uint32_t index, double cutoff);

/// How a hierarchical search thins out far from a facility.
enum class HierarchyPruning : int32_t {
  /// Once the facility's search has climbed from the lowest rank often enough and settled enough edges, it leaves
  /// the lowest rank out of its further expansions. Every settled range keeps its record.
  kLeaveLowestRank = 3,
};

struct NetworkSearchSettings {
  int32_t impedance_id = -1;
  /// Attributes added up along each facility's least-impedance paths beside it, in the order of a record's totals.
  std::vector<int32_t> accumulated_ids;
  /// -1 for none; then records have no length.
  int32_t length_id = -1;
  /// -1 for a search without hierarchy.
  int32_t hierarchy_id = -1;
  HierarchyPruning hierarchy_pruning = HierarchyPruning::kLeaveLowestRank;
  /// The highest rank of the hierarchy; with a hierarchy it must be above 1.
  int32_t top_rank = 1;
  /// The climbs and settled edges after which a facility leaves the lowest rank.
  int32_t transitions_to_top = 16;
  int32_t min_scanned_edges = 2000;
  /// Restriction attributes that depend on the time of day, asked on each kind of element on which they do at the
  /// time the search reaches it. Each must depend on it somewhere. Without a start time they are asked at no time.
  std::vector<int32_t> timed_restrictions;
  /// The largest cutoff of all facilities: no junction beyond it is expanded.
  double largest_cutoff = 0;
  /// Ascending. An edge that one facility reaches from both ends with all costs inside one band is kept whole.
  std::vector<double> breaks;
  /// Network sources whose records start a new route piece where the search leaves them; sorted here.
  std::vector<int32_t> piece_sources;
  /// Whether barriers change costs on parts of edges: then records are cut where the cost changes, and ranges that
  /// meet on an edge are settled by exact cost rather than by straight interpolation.
  bool partial_edge_costs = false;
  /// Days since 1899-12-30 at which the facilities set out (or are reached); 0 or less for no time.
  double start_time = -1;
  /// Whether the start time is UTC and must be converted into each element's time zone.
  bool start_time_is_utc = false;
};

/// What one facility covers of one edge, as its traversal rows hold it: the search's tree, cut at the facility's own
/// cutoff. Pieces set out from a facility's place or go on from the piece that reached the junction they leave.
struct ReachedPiece {
  /// The step in the direction of travel: toward the facilities, `to` is the end nearer the facility.
  PathStep step;
  /// Index of the piece it goes on from; kFromFacility or kFromJunction.
  int64_t predecessor = kFromFacility;
  /// Whether it runs to the junction farther from the facility and passes it within the cutoff; else it ends at a
  /// point of its edge, even at the edge's end.
  bool reaches_end = true;
  uint32_t facility = 0;  ///< The facility's `facility_id`.
  /// Where the piece leaves a junction that no piece reaches, the search's totals there (impedance first).
  std::vector<double> start_totals;
  /// The junction that a kFromJunction piece leaves.
  Junction start_junction;

  static constexpr int64_t kFromFacility = -1;
  /// Its predecessor's range was given to a cheaper arrival, or was not kept, or is not the one the search went on
  /// from; it starts at `start_junction`.
  static constexpr int64_t kFromJunction = -2;
};

/// What one run tells besides its records.
struct NetworkSearchOutcome {
  double seconds = 0;
  int32_t junction_expansions = 0;
  /// A facility whose delay exceeds its cutoff or whose location is restricted.
  bool some_facility_unreachable = false;
};

/// The classic service-area search: from every facility at once (or toward all of them), it settles edge pieces in
/// order of cost up to each facility's cutoff and gives one `ServiceAreaLineRecord` per reached range of an edge,
/// with the accumulated cost at both ends. Each reached point of the network lies on the range of the facility that
/// reaches it first; an edge reached from both ends is cut where the two costs meet, and an edge that holds
/// facilities is divided between them and the ends it is entered by.
///
/// Records run in the order of the search: the from end is the one nearer the facility, and from cost <= to cost.
/// Travelling toward the facilities, a record's from position is therefore the greater one.
///
/// The forward star decides the direction (`ForwardStar::IsForward`: away from the facilities), restrictions, turns,
/// U-turns and barriers. One object serves one run.
class ServiceAreaNetworkSearch {
 public:
  /// `track_cancel` and its progressor may be null; the progressor is stepped `progress_steps` times in all.
  ServiceAreaNetworkSearch(ForwardStar& star, TrackCancel* track_cancel = nullptr, int32_t progress_steps = 0);
  ~ServiceAreaNetworkSearch();
  ServiceAreaNetworkSearch(const ServiceAreaNetworkSearch&) = delete;
  ServiceAreaNetworkSearch& operator=(const ServiceAreaNetworkSearch&) = delete;

  /// Appends the records to `lines`, and for each of them to `totals` the accumulated attributes of the settings at
  /// its from end and then at its to end; `totals` may be null when there are none. Throws E_INVALIDARG for settings
  /// that do not fit the network, E_ABORT when cancelled and E_OUTOFMEMORY when memory runs out.
  NetworkSearchOutcome Run(std::span<const FacilityLocationRecord> facilities, const NetworkSearchSettings& settings,
                           std::vector<ServiceAreaLineRecord>& lines, std::vector<double>* totals = nullptr);
  /// The same run, which also appends the pieces of the search's tree to `pieces`. A piece may come before the
  /// piece it goes on from.
  NetworkSearchOutcome Run(std::span<const FacilityLocationRecord> facilities, const NetworkSearchSettings& settings,
                           std::vector<ServiceAreaLineRecord>& lines, std::vector<double>* totals,
                           std::vector<ReachedPiece>& pieces);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kovu::sa
