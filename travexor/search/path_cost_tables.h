#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/com/ref.h"
#include "platform/framework/arrow/arrow_file.h"
#include "platform/framework/units.h"
#include "travexor/search/location_index_table.h"
#include "travexor/search/rows/row.h"

// A solved cost matrix stored as a pair of Arrow tables: the locations, each once under a numeric ID, and the time in
// seconds and the distance in meters of every reached pair, by those IDs. A pair that was written can be read back
// into a new matrix, together with the build time of the network it was solved on.
//
// Failures throw HrException(E_FAIL) with the sentence that names the table and the offending value.
namespace kovu {

class HybridRows;
class RZODCostMatrixResult;

/// Column names of the two tables; a reader finds its columns by these.
namespace path_cost_fields {
inline constexpr const char* kId = "ID";
inline constexpr const char* kSourceId = "SourceID";
inline constexpr const char* kSourceOid = "SourceOID";
inline constexpr const char* kPosAlong = "PosAlong";
inline constexpr const char* kSideOfEdge = "SideOfEdge";
inline constexpr const char* kCurbApproach = "CurbApproach";
inline constexpr const char* kOriginId = "OriginID";
inline constexpr const char* kDestinationId = "DestinationID";
inline constexpr const char* kSeconds = "Seconds";
inline constexpr const char* kMeters = "Meters";
}  // namespace path_cost_fields

/// The key of the footer's metadata that holds the network's build time.
inline constexpr const char* kNetworkBuildTimeKey = "NetworkBuildTime";

/// Brings one attribute of a matrix from the units it is stored in to those of the table.
struct AttributeUnitConversion {
  int32_t attribute;
  Units from;
  Units to;
};

/// Converts one origin's cost lists in place, one list per attribute; false when the lists and the conversions do not
/// match one for one, or a pair of units cannot be converted.
bool convert_units(const std::vector<AttributeUnitConversion>& conversions, CostLists& costs);

/// One write of a matrix. Run the steps in order; each throws on failure. The two tables take the place of those of
/// their names only at `commit_tables`, both whole, so that a write that fails leaves the pair before it as it was.
class PathCostTablesWriter {
 public:
  /// The first conversion names the time attribute and must end in seconds, the second the distance in meters. A
  /// batch never splits an origin, so a capacity below the longest row is raised to it.
  PathCostTablesWriter(const HybridRows& matrix, std::vector<AttributeUnitConversion> conversions,
                       std::filesystem::path folder, std::wstring locations_table, std::wstring costs_table,
                       uint64_t batch_capacity, std::optional<int32_t> build_time);

  void populate_location_ids_and_lookups();
  void write_locations_table();
  void write_costs_table();
  void commit_tables();

  const std::vector<LocationKey>& location_records() const { return location_records_; }
  const std::vector<uint32_t>& origin_location_ids() const { return origin_ids_; }
  const std::vector<uint32_t>& destination_location_ids() const { return destination_ids_; }

 private:
  const HybridRows& matrix_;
  std::vector<AttributeUnitConversion> conversions_;
  std::filesystem::path folder_;
  std::wstring locations_table_;
  std::wstring costs_table_;
  uint64_t batch_capacity_;
  std::optional<int32_t> build_time_;

  std::vector<LocationKey> location_records_;  ///< The record at position k has ID k + 1.
  std::vector<uint32_t> origin_ids_;           ///< By origin index.
  std::vector<uint32_t> destination_ids_;      ///< By destination index.
  /// Written whole, and not in place yet.
  std::optional<ArrowFileWriter> locations_file_;
  std::optional<ArrowFileWriter> costs_file_;
};

/// What to read, and what the read found out on the way.
struct PathCostTablesReader {
  std::filesystem::path folder;
  /// Locations and costs table names, read in this order.
  std::vector<std::pair<std::wstring, std::wstring>> table_pairs;
  /// Empty for none. The curb approach is not compared.
  std::unordered_set<LocationKey, NetworkLocationHash> location_filter;
  /// The IDs kept from the locations table of the pair being read, under a filter.
  std::unordered_set<uint32_t> kept_ids;
  /// From the first locations table that carries one.
  std::optional<int32_t> build_time;
};

using PathCostLocationMap = std::map<uint32_t, LocationKey>;

/// A new matrix of two attributes, seconds and meters, from every pair in turn.
Ref<RZODCostMatrixResult> read_table_pairs(PathCostTablesReader& reader);
void read_table_pair(PathCostTablesReader& reader, const std::wstring& locations_table, const std::wstring& costs_table,
                     HybridRows& matrix);
PathCostLocationMap read_locations(PathCostTablesReader& reader, const std::wstring& locations_table);
void read_costs(const PathCostTablesReader& reader, const std::wstring& costs_table,
                const std::wstring& locations_table, const PathCostLocationMap& locations, HybridRows& matrix);
/// The rows of one batch to read: all of them, or under a filter those whose origin is in the map and whose
/// destination was kept. `origins` must be sorted for the filter's binary search.
std::vector<uint64_t> select_cost_rows(const PathCostTablesReader& reader, const std::vector<uint32_t>& origins,
                                       const std::vector<uint32_t>& destinations, const PathCostLocationMap& locations);

}  // namespace kovu
