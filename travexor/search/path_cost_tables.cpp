/*
 * Writes a cost matrix as a pair of Arrow tables, one of locations with IDs and one of costs
 * between those IDs, and reads such pairs back into one matrix. The writer has to number the
 * locations first, since both tables are built from that numbering, then write both tables, then
 * commit them. The reader takes the locations of a pair before its costs: read_locations returns
 * the map from ID to location and leaves in `kept_ids` what passed the filter, and
 * select_cost_rows relies on both.
 */
#include "travexor/search/path_cost_tables.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <tuple>
#include <unordered_map>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/arrow/arrow_file.h"
#include "travexor/search/hybrid_rows.h"
#include "travexor/search/od_cost_matrix_result.h"

namespace kovu {

namespace fs = std::filesystem;
namespace field = path_cost_fields;

namespace {

/// The order in which location records are compared: the five fields in turn, the position as a double.
struct LocationOrder {
  // Positions are compared exactly, without a tolerance: 0.5 and 0.5000001 are two locations and
  // get two IDs.
  bool operator()(const LocationKey& a, const LocationKey& b) const {
    return std::tuple(a.SourceID, a.SourceOID, a.PosAlong, static_cast<int32_t>(a.SideOfEdge),
                      static_cast<int32_t>(a.CurbApproach)) < std::tuple(b.SourceID, b.SourceOID, b.PosAlong,
                                                                         static_cast<int32_t>(b.SideOfEdge),
                                                                         static_cast<int32_t>(b.CurbApproach));
  }
};

// Being noreturn, it can end a function that must return a value, as in Column. The message is
// taken as UTF-8, which table names are converted to before they go in.
[[noreturn]] void Fail(const std::string& message) { throw HrException(E_FAIL, FromUtf8(message)); }

/// Codes are stored as the 32-bit pattern of their signed value.
uint32_t AsStored(int32_t code) { return static_cast<uint32_t>(code); }
// Undoes AsStored: a code of -1 lies in the file as 4294967295 and comes back as -1.
int32_t AsCode(uint32_t stored) { return static_cast<int32_t>(stored); }

// The writer hands over its columns without names, so a change of order here needs the same change
// in write_locations_table. The reader finds columns by name and does not depend on the order.
const ArrowSchema& LocationsSchema() {
  static const ArrowSchema schema{{{field::kId, ArrowType::kUInt32},
                                   {field::kSourceId, ArrowType::kUInt32},
                                   {field::kSourceOid, ArrowType::kUInt32},
                                   {field::kPosAlong, ArrowType::kFloat64},
                                   {field::kSideOfEdge, ArrowType::kUInt32},
                                   {field::kCurbApproach, ArrowType::kUInt32}},
                                  {{"Version", "1"}}};
  return schema;
}

// The column order is bound to the one in `flush` of write_costs_table.
const ArrowSchema& CostsSchema() {
  static const ArrowSchema schema{{{field::kOriginId, ArrowType::kUInt32},
                                   {field::kDestinationId, ArrowType::kUInt32},
                                   {field::kSeconds, ArrowType::kFloat64},
                                   {field::kMeters, ArrowType::kFloat64}},
                                  {{"Version", "1"}}};
  return schema;
}

// Without a build time the key is left out altogether, so that a reader can tell an absent time
// from a time of 0.
ArrowMetadata BuildTimeMetadata(std::optional<int32_t> build_time) {
  if (!build_time) return {};
  return {{kNetworkBuildTimeKey, std::to_string(*build_time)}};
}

/// As a C library's string-to-long reads it: blanks skipped, digits up to the first other character. Absent when
/// nothing reads or the value leaves the 32-bit range.
std::optional<int32_t> ParseBuildTime(const std::string& text) {
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would spoil
  // a good value.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // "12ab" gives 12 and "ab" gives nothing. "3000000000" fits a long long without ERANGE, so the
  // 32-bit range needs its own test.
  if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

/// The filter compares locations without their curb approach.
LocationKey WithoutApproach(LocationKey key) {
  // Both sides of a comparison must pass through here, the filter's keys as well as the table's,
  // or keys with another approach would never match.
  key.CurbApproach = CurbApproach::kEitherSide;
  return key;
}

std::string Utf8(const std::wstring& text) { return ToUtf8(text); }

/// A column that the reader needs, by name; a missing one, or one of another type, fails with `missing`.
template <class T>
const std::vector<T>& Column(const ArrowBatch& batch, const ArrowSchema& schema, const char* name,
                             const std::string& missing) {
  const int index = schema.FieldIndex(name);
  // A missing name is caught here and a wrong type by the exception below; both end in the
  // caller's message, which names the table. The returned reference belongs to the batch, which
  // must outlive it.
  if (index < 0) Fail(missing);
  try {
    return batch.Values<T>(name);
  } catch (const HrException&) {
    Fail(missing);
  }
}

/// Takes the network's build time from the first locations table that holds it.
void TakeBuildTime(PathCostTablesReader& reader, const ArrowFileReader& file) {
  // A value that does not parse leaves the time absent, so a later table can still supply it.
  if (reader.build_time) return;
  for (const auto& [key, value] : file.file_metadata()) {
    if (key == kNetworkBuildTimeKey) reader.build_time = ParseBuildTime(value);
  }
}

/// The IDs and locations of one batch of a locations table, none of which two rows may share.
struct BatchLocations {
  std::unordered_set<uint32_t> ids;
  std::set<LocationKey, LocationOrder> locations;

  // The ID is tested first, so a row that repeats both is reported for its ID. The location counts
  // with its curb approach: two rows that differ in nothing else are both accepted.
  void Add(const std::string& table, uint32_t id, const LocationKey& key) {
    if (!ids.insert(id).second) {
      Fail("The locations table " + table + " has a duplicate ID value of " + std::to_string(id) + ".");
    }
    if (!locations.insert(key).second) {
      Fail(
          fmt::format("The locations table {} has multiple rows with the same combination of location field "
                      "values ({}, {}, {:.6f}, {}, {}).",
                      table, key.SourceID, key.SourceOID, key.PosAlong, static_cast<int32_t>(key.SideOfEdge),
                      static_cast<int32_t>(key.CurbApproach)));
    }
  }
};

/// Reads the rows of a costs table into the matrix batch by batch, the row of each origin of a batch at once.
class CostsReading {
 public:
  CostsReading(const PathCostTablesReader& reader, const std::string& name, const std::string& locations_name,
               const PathCostLocationMap& locations, HybridRows& matrix)
      : reader_(reader), name_(name), locations_name_(locations_name), locations_(locations), matrix_(matrix) {}

  void ReadBatch(const ArrowBatch& batch, const ArrowSchema& schema) {
    const std::string missing = "Unexpected schema for costs table " + name_ + ".";
    const auto& origins = Column<uint32_t>(batch, schema, field::kOriginId, missing);
    const auto& destinations = Column<uint32_t>(batch, schema, field::kDestinationId, missing);
    const auto& seconds = Column<double>(batch, schema, field::kSeconds, missing);
    const auto& meters = Column<double>(batch, schema, field::kMeters, missing);
    // Numbers of the rows to take, in ascending order of origin; with a filter many rows of the
    // batch may be left out.
    const std::vector<uint64_t> rows = select_cost_rows(reader_, origins, destinations, locations_);

    // Starts empty for each batch, so the check of the order below holds within a batch and not
    // from one batch to the next.
    std::optional<uint32_t> current;  // The OriginID whose row is being built.
    uint32_t origin_index = 0;
    std::vector<uint32_t> row_destinations;
    // The first list is seconds and the second meters, in the order of the attribute names that
    // read_table_pairs sets up.
    CostLists row_costs(2);
    for (size_t i = 0; i < rows.size(); ++i) {
      const uint64_t row = rows[i];
      const uint32_t origin = origins[row];
      // Rows of one origin must lie together, or its row would be built in pieces. Origins 1, 1,
      // 3, 2 fail at the 2.
      if (current && origin < *current) Fail("The costs table " + name_ + " is not sorted by OriginID.");
      // An empty `current` differs from any ID, 0 included, so the first row always starts an
      // origin.
      if (origin != current) {
        origin_index = matrix_.AddOriginIndex(Location("OriginID", origin));
        current = origin;
      }
      row_destinations.push_back(DestinationIndex(destinations[row]));
      row_costs[0].push_back(seconds[row]);
      row_costs[1].push_back(meters[row]);
      // Looks one selected row ahead: origins 4, 4, 9 hand over a row of two costs at the second 4
      // and a row of one at the 9. Overlap is left possible because the same origin can come again
      // in a later batch or another pair of tables.
      if (i + 1 == rows.size() || origins[rows[i + 1]] != origin) {
        matrix_.SetOriginCosts(origin_index, row_destinations, row_costs, RowOverlap::kPossible);
        row_destinations.clear();
        row_costs[0].clear();
        row_costs[1].clear();
      }
    }
  }

 private:
  /// The location of an ID of the column `column`, which the locations table must have.
  const LocationKey& Location(const char* column, uint32_t id) const {
    // With a filter the lookup finds its ID, since the selected rows have both ends among the kept
    // ones. Without a filter this is where an ID that is unknown to the locations table stops the
    // reading.
    const auto found = locations_.find(id);
    if (found == locations_.end()) {
      Fail("The costs table " + name_ + " has an invalid " + column + " value of " + std::to_string(id) +
           " that does not match any value in the ID field in the locations table " + locations_name_ + ".");
    }
    return found->second;
  }
  // Adds a destination to the matrix when its ID is first met and answers from the cache after
  // that. IDs have a meaning in one pair of tables only, so the cache must not be carried over to
  // another pair.
  uint32_t DestinationIndex(uint32_t destination) {
    auto cached = destination_indexes_.find(destination);
    if (cached == destination_indexes_.end()) {
      cached =
          destination_indexes_.emplace(destination, matrix_.AddDestinationIndex(Location("DestinationID", destination)))
              .first;
    }
    return cached->second;
  }

  // These refer to the caller's objects, so a CostsReading must not outlive the call that makes
  // it.
  const PathCostTablesReader& reader_;
  const std::string& name_;
  const std::string& locations_name_;
  const PathCostLocationMap& locations_;
  HybridRows& matrix_;
  /// The matrix's index of each destination ID, for the whole file.
  std::unordered_map<uint32_t, uint32_t> destination_indexes_;
};

}  // namespace

// Converts the lists in place and needs one conversion for each list, also for those whose unit
// stays the same. After a false some values may already be converted, so the caller has to drop
// the lists.
bool convert_units(const std::vector<AttributeUnitConversion>& conversions, CostLists& costs) {
  if (conversions.size() != costs.size()) return false;
  for (const AttributeUnitConversion& conversion : conversions) {
    if (conversion.from == conversion.to) continue;
    if (conversion.attribute < 0 || static_cast<size_t>(conversion.attribute) >= costs.size()) return false;
    try {
      for (double& value : costs[conversion.attribute]) value = ConvertUnits(value, conversion.from, conversion.to);
    } catch (const HrException&) {
      return false;
    }
  }
  return true;
}

// Writing.

PathCostTablesWriter::PathCostTablesWriter(const HybridRows& matrix, std::vector<AttributeUnitConversion> conversions,
                                           fs::path folder, std::wstring locations_table, std::wstring costs_table,
                                           uint64_t batch_capacity, std::optional<int32_t> build_time)
    : matrix_(matrix),
      conversions_(std::move(conversions)),
      folder_(std::move(folder)),
      locations_table_(std::move(locations_table)),
      costs_table_(std::move(costs_table)),
      batch_capacity_(batch_capacity),
      build_time_(build_time) {}

// Numbers the locations from 1 in the order in which they are recorded, so that an ID is its
// record's place plus one. Origins A, B and destinations B, C give the records A, B, C, origin IDs
// 1, 2 and destination IDs 2, 3. To be called once for a writer, before the tables are written,
// because records are appended to what is there.
void PathCostTablesWriter::populate_location_ids_and_lookups() {
  try {
    std::map<LocationKey, uint32_t, LocationOrder> ids;
    uint32_t counter = 0;
    // Every origin gets an ID of its own: the origins of a matrix are distinct locations.
    origin_ids_.assign(matrix_.GetOriginCount(), 0);
    for (uint32_t origin = 0; origin < matrix_.GetOriginCount(); ++origin) {
      const LocationKey& key = matrix_.Origins()[origin];
      ids.emplace(key, ++counter);
      location_records_.push_back(key);
      origin_ids_[origin] = counter;
    }
    // A destination at the place of an origin, or of an earlier destination, shares its row.
    destination_ids_.assign(matrix_.GetDestinationCount(), 0);
    for (uint32_t destination = 0; destination < matrix_.GetDestinationCount(); ++destination) {
      const LocationKey& key = matrix_.Destinations()[destination];
      // The lookup takes in all five fields, so a destination that differs from an origin in its
      // curb approach alone gets a row of its own.
      if (const auto found = ids.find(key); found != ids.end()) {
        destination_ids_[destination] = found->second;
        continue;
      }
      ids.emplace(key, ++counter);
      location_records_.push_back(key);
      destination_ids_[destination] = counter;
    }
  } catch (const std::exception&) {
    Fail("Failed to populate_location_ids_and_lookups().");
  }
}

void PathCostTablesWriter::write_locations_table() {
  const size_t count = location_records_.size();
  std::vector<uint32_t> ids(count);
  std::vector<uint32_t> sources(count);
  std::vector<uint32_t> source_oids(count);
  std::vector<double> positions(count);
  std::vector<uint32_t> sides(count);
  std::vector<uint32_t> approaches(count);
  for (size_t row = 0; row < count; ++row) {
    const LocationKey& key = location_records_[row];
    // Must agree with the counter in populate_location_ids_and_lookups, as the costs table refers
    // to these numbers.
    ids[row] = static_cast<uint32_t>(row + 1);
    sources[row] = AsStored(key.SourceID);
    source_oids[row] = AsStored(key.SourceOID);
    positions[row] = key.PosAlong;
    sides[row] = AsStored(static_cast<int32_t>(key.SideOfEdge));
    approaches[row] = AsStored(static_cast<int32_t>(key.CurbApproach));
  }
  // Folder and name are joined as they are, so the folder has to end with its separator.
  ArrowFileWriter& writer = locations_file_.emplace(folder_.native() + ToUtf8(locations_table_), LocationsSchema(),
                                                    BuildTimeMetadata(build_time_));
  const ArrowColumnView columns[] = {std::span<const uint32_t>(ids),         std::span<const uint32_t>(sources),
                                     std::span<const uint32_t>(source_oids), std::span<const double>(positions),
                                     std::span<const uint32_t>(sides),       std::span<const uint32_t>(approaches)};
  writer.WriteBatch(columns);
  // The file is finished but not committed; that waits until both tables are written.
  writer.Finish();
}

void PathCostTablesWriter::write_costs_table() {
  const uint32_t origins = matrix_.GetOriginCount();
  // A batch takes at least the longest row, so an origin is never split between two batches, which
  // lets the reader set its costs at once. With a given capacity of 100 and rows of 60, 50 and 130
  // the capacity becomes 130: the first two rows share a batch, and the third gets the next.
  uint64_t longest = 0;
  for (uint32_t origin = 0; origin < origins; ++origin)
    longest = std::max<uint64_t>(longest, matrix_.GetRowSize(origin));
  const uint64_t capacity = std::max(batch_capacity_, longest);

  ArrowFileWriter& writer =
      costs_file_.emplace(folder_.native() + ToUtf8(costs_table_), CostsSchema(), BuildTimeMetadata(build_time_));
  std::vector<uint32_t> origin_column;
  std::vector<uint32_t> destination_column;
  std::vector<double> seconds_column;
  std::vector<double> meters_column;
  const auto flush = [&] {
    // Keeps empty batches out of the file; a matrix without costs gives a table with no batch.
    if (origin_column.empty()) return;
    const ArrowColumnView columns[] = {std::span<const uint32_t>(origin_column),
                                       std::span<const uint32_t>(destination_column),
                                       std::span<const double>(seconds_column), std::span<const double>(meters_column)};
    writer.WriteBatch(columns);
    origin_column.clear();
    destination_column.clear();
    seconds_column.clear();
    meters_column.clear();
  };

  std::vector<uint32_t> destinations;
  CostLists costs;
  // Going through the origins by index keeps the OriginID column ascending, since their IDs were
  // given in the same order. The reader depends on that. Destinations within an origin may come in
  // any order.
  for (uint32_t origin = 0; origin < origins; ++origin) {
    matrix_.GetRowUnsorted(origin, destinations, costs);
    if (destinations.empty()) continue;
    if (!convert_units(conversions_, costs)) Fail("Failed to convert_units()");
    // Flushed before the row is added, so that the whole row goes into the next batch.
    if (origin_column.size() + destinations.size() > capacity) flush();
    // `at` throws if the IDs have not been given out before.
    origin_column.insert(origin_column.end(), destinations.size(), origin_ids_.at(origin));
    for (const uint32_t destination : destinations) destination_column.push_back(destination_ids_.at(destination));
    // The first conversion must be the one for seconds and the second the one for meters. Other
    // attributes are converted as well but not written.
    const std::vector<double>& seconds = costs[conversions_[0].attribute];
    const std::vector<double>& meters = costs[conversions_[1].attribute];
    seconds_column.insert(seconds_column.end(), seconds.begin(), seconds.end());
    meters_column.insert(meters_column.end(), meters.begin(), meters.end());
  }
  flush();
  writer.Finish();
}

void PathCostTablesWriter::commit_tables() {
  // Both tables are looked for before either is committed, so a call with one of them unwritten
  // commits nothing.
  if (!locations_file_ || !costs_file_) throw HrException(E_UNEXPECTED);
  locations_file_->Commit();
  costs_file_->Commit();
}

// Reading.

Ref<RZODCostMatrixResult> read_table_pairs(PathCostTablesReader& reader) {
  const Ref<RZODCostMatrixResult> result = Make<RZODCostMatrixResult>();
  // Infinity stands for a pair without a cost. All pairs of tables go into this one matrix, each
  // with its own numbering of locations.
  result->Setup({L"Seconds", L"Meters"}, std::numeric_limits<double>::infinity());
  for (const auto& [locations, costs] : reader.table_pairs) read_table_pair(reader, locations, costs, *result);
  return result;
}

void read_table_pair(PathCostTablesReader& reader, const std::wstring& locations_table, const std::wstring& costs_table,
                     HybridRows& matrix) {
  // An HrException goes on with its own message, which says more; other exceptions, such as a
  // failed allocation, become E_FAIL with the names of the tables.
  try {
    const PathCostLocationMap locations = read_locations(reader, locations_table);
    read_costs(reader, costs_table, locations_table, locations, matrix);
  } catch (const HrException&) {
    throw;
  } catch (const std::exception&) {
    Fail("Failed to read_table_pair " + Utf8(locations_table) + " and " + Utf8(costs_table) + ".");
  }
}

PathCostLocationMap read_locations(PathCostTablesReader& reader, const std::wstring& locations_table) {
  const std::string name = Utf8(locations_table);
  try {
    const ArrowFileReader file(reader.folder.native() + name);
    TakeBuildTime(reader, file);
    // IDs left from the pair before would let select_cost_rows keep rows of unrelated locations.
    reader.kept_ids.clear();
    std::unordered_set<LocationKey, NetworkLocationHash> wanted;
    for (const LocationKey& key : reader.location_filter) wanted.insert(WithoutApproach(key));
    const std::string missing = "Unexpected schema for locations table " + name + ".";
    PathCostLocationMap locations;
    for (size_t index = 0; index < file.BatchCount(); ++index) {
      const ArrowBatch batch = file.ReadBatch(index);
      const auto& ids = Column<uint32_t>(batch, file.schema(), field::kId, missing);
      const auto& sources = Column<uint32_t>(batch, file.schema(), field::kSourceId, missing);
      const auto& source_oids = Column<uint32_t>(batch, file.schema(), field::kSourceOid, missing);
      const auto& positions = Column<double>(batch, file.schema(), field::kPosAlong, missing);
      const auto& sides = Column<uint32_t>(batch, file.schema(), field::kSideOfEdge, missing);
      const auto& approaches = Column<uint32_t>(batch, file.schema(), field::kCurbApproach, missing);

      // Made anew for each batch, so that duplicates are looked for within a batch only.
      BatchLocations batch_locations;
      for (size_t row = 0; row < ids.size(); ++row) {
        const LocationKey key{AsCode(sources[row]), AsCode(source_oids[row]), positions[row],
                              static_cast<SideOfEdge>(AsCode(sides[row])),
                              static_cast<CurbApproach>(AsCode(approaches[row]))};
        // Comes before the filter, so a duplicate fails the table even where the filter would drop
        // its rows.
        batch_locations.Add(name, ids[row], key);
        if (!wanted.empty()) {
          // Rows outside the filter get into neither the map nor `kept_ids`, which leaves both
          // with the same IDs.
          if (!wanted.contains(WithoutApproach(key))) continue;
          reader.kept_ids.insert(ids[row]);
        }
        locations.emplace(ids[row], key);  // An ID of an earlier batch keeps its first record.
      }
    }
    return locations;
  } catch (const HrException&) {
    throw;
  } catch (const std::exception&) {
    Fail("Failed to read_locations " + name + ".");
  }
}

std::vector<uint64_t> select_cost_rows(const PathCostTablesReader& reader, const std::vector<uint32_t>& origins,
                                       const std::vector<uint32_t>& destinations,
                                       const PathCostLocationMap& locations) {
  std::vector<uint64_t> rows;
  const uint64_t count = origins.size();
  // Without a filter all rows are taken in the order of the file, and the check for sorted origins
  // is left to ReadBatch.
  if (reader.location_filter.empty()) {
    rows.resize(count);
    for (uint64_t row = 0; row < count; ++row) rows[row] = row;
    return rows;
  }
  // Moves forward only, which needs ascending origins in the batch and ascending IDs in the map.
  // With kept IDs 2 and 5, origins 1, 2, 5, 5 and destinations 2, 5, 2, 9 give rows 1 and 2: row 0
  // has another origin, and row 3 another destination.
  auto from = origins.begin();
  for (const auto& [id, key] : locations) {
    from = std::lower_bound(from, origins.end(), id);
    while (from != origins.end() && *from == id) {
      const auto row = static_cast<uint64_t>(from - origins.begin());
      // Destinations are not sorted, so each is looked up by itself. A row stays when both of its
      // ends passed the filter.
      if (reader.kept_ids.contains(destinations[row])) rows.push_back(row);
      ++from;
    }
  }
  return rows;
}

void read_costs(const PathCostTablesReader& reader, const std::wstring& costs_table,
                const std::wstring& locations_table, const PathCostLocationMap& locations, HybridRows& matrix) {
  const std::string name = Utf8(costs_table);
  const std::string locations_name = Utf8(locations_table);
  // Also reached when the filter has kept no row of the locations table.
  if (locations.empty()) Fail("locations should not be empty.");
  try {
    const ArrowFileReader file(reader.folder.native() + name);
    CostsReading costs(reader, name, locations_name, locations, matrix);
    // The batch is a temporary that lasts for the whole call, and the columns that ReadBatch
    // refers to last with it.
    for (size_t index = 0; index < file.BatchCount(); ++index) costs.ReadBatch(file.ReadBatch(index), file.schema());
  } catch (const HrException&) {
    throw;
  } catch (const std::exception&) {
    Fail("Failed to read_costs " + name + ".");
  }
}

}  // namespace kovu
