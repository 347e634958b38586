#pragma once

#include <span>
#include <vector>

#include "engines/polygons/cell_polygon_builder.h"
#include "engines/search/cancel.h"
#include "engines/search/sa_index.h"
#include "engines/search/sa_search.h"

namespace kovu::rz {

/// The facility side of one generation: the facility, or -1 for all merged, and its breaks, ascending; the generator
/// adds the polygon of each break.
using Sa_facility_info = FacilityPolygonResult;

/// Turns the parts of a service-area search into polygons on the raster of an index: for one facility, for several
/// that share no area, or merged. They are drawn in the index's ground frame and given in the graph's coordinates, so
/// the results handed in hold no polygons yet.
class Sa_generator {
 public:
  /// `trim` and `tolerance` in units of the index's frame; a trim that is not above 0 trims nothing. The parts on the
  /// sources of `excluded_sources` make no polygon.
  Sa_generator(const Graph& graph, const Sa_index& index, double trim, double tolerance, Cancel cancel = {},
               std::vector<uint32_t> excluded_sources = {});

  /// An area closed to travel, in the graph's coordinates: detailed polygons leave it out.
  void add_polygon_barrier(const Ref<Geometry>& area) { polygon_barriers_.push_back(area); }

  /// The parts as records of reached edge ranges, their ends placed between the arcs' junctions, in the index's frame;
  /// the facility and the group key are the facility's index.
  std::vector<ServiceAreaLineRecord> records_of(std::span<const ServiceAreaEdge> parts) const;

  /// `info` holds the facility's breaks; its facility is the index of the facility of the parts.
  void generate_facility(std::span<const ServiceAreaEdge> parts, bool split, bool detailed,
                         Sa_facility_info& info) const;
  /// `infos` holds a record with the breaks of each facility, under its index. Up to `helpers` threads beside the
  /// calling one share the work.
  void generate_non_overlapping(std::span<const ServiceAreaEdge> parts, bool split, FacilityPolygonResults& infos,
                                size_t helpers = 0) const;
  /// `infos` holds one record with the breaks.
  void generate_merged(std::span<const ServiceAreaEdge> parts, bool split, bool detailed,
                       FacilityPolygonResults& infos) const;

  /// How much further to search so that a trimmed polygon reaches as far as the trim: in metres, in minutes at the
  /// speed of a car or a walker, or, without units, the first break.
  static Meters derive_extra_impedance_in_meters(Meters trim) { return trim; }
  static Minutes derive_extra_impedance_in_minutes(Meters trim, TrimCrossing crossing) {
    return TrimDistanceToMinutes(trim, crossing);
  }
  static ImpedanceUnits derive_extra_impedance_in_unknown_units(ImpedanceUnits first_break) { return first_break; }

 private:
  CellPolygonBuilder builder(size_t helpers = 0) const;

  const Graph& graph_;
  const Sa_index& index_;
  double trim_;
  double tolerance_;
  Cancel cancel_;
  std::vector<uint32_t> excluded_sources_;
  std::vector<Ref<Geometry>> polygon_barriers_;
};

}  // namespace kovu::rz
