/*
 * Polygons are made in two stages: reached parts of arcs become straight line records in the
 * index's frame, and a builder made for that one call draws from them. The generating methods
 * differ in which builder method gets the records. The graph and the index are held by reference
 * and must outlive the generator.
 */
#include "engines/search/sa_generator.h"

namespace kovu::rz {

Sa_generator::Sa_generator(const Graph& graph, const Sa_index& index, double trim, double tolerance, Cancel cancel,
                           std::vector<uint32_t> excluded_sources)
    : graph_(graph),
      index_(index),
      trim_(trim),
      tolerance_(tolerance),
      cancel_(cancel),
      excluded_sources_(std::move(excluded_sources)) {}

std::vector<ServiceAreaLineRecord> Sa_generator::records_of(std::span<const ServiceAreaEdge> parts) const {
  std::vector<ServiceAreaLineRecord> records;
  records.reserve(parts.size());
  for (const ServiceAreaEdge& part : parts) {
    const JunctionPoint& tail = graph_.junction_point[graph_.Tail(part.arc)];
    const JunctionPoint& head = graph_.junction_point[graph_.head[part.arc]];
    const EdgeIndex edge = graph_.EdgeOf(part.arc);
    // Where the arc's fractions lie on the source feature.
    const double start = graph_.IsAgainst(part.arc) ? graph_.edge_to[edge] : graph_.edge_from[edge];
    // An arc against its edge runs from edge_to back to edge_from, so its positions fall as its
    // fractions rise. On an edge from 0.2 to 0.6, such an arc has start 0.6 and end 0.2, and a
    // part from 0.25 to 1 gets the positions 0.5 and 0.2.
    const double end = graph_.IsAgainst(part.arc) ? graph_.edge_from[edge] : graph_.edge_to[edge];
    ServiceAreaLineRecord record;
    record.from_source_position = start + part.from * (end - start);
    record.to_source_position = start + part.to * (end - start);
    record.from_cost = part.from_cost.value;
    record.to_cost = part.to_cost.value;
    // The ends are placed on the straight line between the two junctions, whatever bends the
    // feature has.
    record.from_x = tail.x + part.from * (head.x - tail.x);
    record.from_y = tail.y + part.from * (head.y - tail.y);
    record.to_x = tail.x + part.to * (head.x - tail.x);
    record.to_y = tail.y + part.to * (head.y - tail.y);
    // Comes after the ends are placed, since the junctions are in the graph's coordinates and the
    // builder works in the index's frame.
    index_.frame().In(record);
    record.facility_id = record.sequence = part.facility;
    record.source_id = static_cast<uint32_t>(graph_.SourceOf(part.arc));
    record.source_oid = static_cast<uint32_t>(graph_.edge_oid[edge]);
    records.push_back(record);
  }
  return records;
}

// A new builder for each call takes the barriers as they stand then, so a barrier added later
// counts only for the calls that follow.
CellPolygonBuilder Sa_generator::builder(size_t helpers) const {
  return CellPolygonBuilder({.frame = index_.frame(),
                             .grid = index_.grid(),
                             .trim_distance = trim_,
                             .generalization = tolerance_,
                             .excluded_source_ids = excluded_sources_,
                             .edge_cells = &index_,
                             .keep_going =
                                 [cancel = cancel_] {
                                   // Cancelling leaves by an exception; the callback itself never
                                   // answers false.
                                   cancel.throw_if_cancelled();
                                   return true;
                                 },
                             .polygon_barriers = polygon_barriers_,
                             .helper_threads = helpers});
}

void Sa_generator::generate_facility(std::span<const ServiceAreaEdge> parts, bool split, bool detailed,
                                     Sa_facility_info& info) const {
  std::vector<ServiceAreaLineRecord> records = records_of(parts);
  builder().GenerateOverlapping(records, split, detailed, info);
}

void Sa_generator::generate_non_overlapping(std::span<const ServiceAreaEdge> parts, bool split,
                                            FacilityPolygonResults& infos, size_t helpers) const {
  std::vector<ServiceAreaLineRecord> records = records_of(parts);
  // Only this method passes helpers on; the others keep the default of 0 and ask for no threads
  // beside the caller's.
  builder(helpers).GenerateNonOverlapping(records, split, infos);
}

void Sa_generator::generate_merged(std::span<const ServiceAreaEdge> parts, bool split, bool detailed,
                                   FacilityPolygonResults& infos) const {
  std::vector<ServiceAreaLineRecord> records = records_of(parts);
  // For merged polygons the level of detail picks the builder method, whereas `generate_facility`
  // hands it on as an argument.
  if (detailed) {
    builder().GenerateMergedDetailed(records, split, infos);
  } else {
    builder().GenerateMergedSimplified(records, split, infos);
  }
}

}  // namespace kovu::rz
