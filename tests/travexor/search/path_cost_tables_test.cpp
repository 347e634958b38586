/*
 * Writes small cost matrices through PathCostTablesWriter to a pair of Arrow tables, one of
 * locations and one of costs, and reads them back through read_table_pairs. Matrices are compared
 * as text made by Rows, so one string covers pairs, order and converted costs. Write runs the
 * writer's steps in their needed order: IDs first, then both tables, then the commit that puts
 * them in the folder. Tables from elsewhere are imitated by WriteTable, which can leave out,
 * reorder or retype columns to provoke each error message. Failures are expected as HrException
 * and matched by their full description.
 */
#include "travexor/search/path_cost_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/arrow/arrow_file.h"
#include "platform/framework/files.h"
#include "travexor/search/od_cost_matrix_result.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

// Source 1 and the left side are fixed here, so keys made by this helper can differ only in object
// ID, position and curb approach.
LocationKey At(int32_t source_oid, double position, CurbApproach approach = CurbApproach::kEitherSide) {
  return {1, source_oid, position, SideOfEdge::kLeft, approach};
}

/// Three origins and three destinations; the first destination lies where the second origin does. Costs are in
/// minutes and kilometres, and origin 2 reaches nothing.
Ref<RZODCostMatrixResult> MakeMatrix() {
  const Ref<RZODCostMatrixResult> matrix = Make<RZODCostMatrixResult>();
  matrix->Setup({L"Minutes", L"Kilometers"}, -1);
  for (const LocationKey& key : {At(10, 0.5), At(11, 0.25), At(12, 1.0, CurbApproach::kRightSide)}) {
    matrix->AddOriginIndex(key);
  }
  // At(11, 0.25) equals the second origin in every field, curb approach included, which is what
  // lets the two share one location ID later.
  for (const LocationKey& key : {At(11, 0.25), At(20, 0.0), At(21, 0.75)}) matrix->AddDestinationIndex(key);
  // The outer list goes by attribute and the inner one by destination: the first pair costs 1
  // minute and 0.5 kilometres, the third 3 minutes and 1.5 kilometres.
  matrix->SetOriginCosts(0, std::vector<uint32_t>{0, 1, 2}, {{1.0, 2.0, 3.0}, {0.5, 1.0, 1.5}}, RowOverlap::kNone);
  // The list of destinations may be sparse. Here the only entry is index 2, At(21, 0.75), so each
  // cost list holds a single value.
  matrix->SetOriginCosts(1, std::vector<uint32_t>{2}, {{4.5}, {2.25}}, RowOverlap::kNone);
  return matrix;
}

// The leading number is the index of the cost list that the conversion applies to, in the order
// given to Setup.
const std::vector<AttributeUnitConversion> kToSecondsAndMeters{{0, Units::kMinutes, Units::kSeconds},
                                                               {1, Units::kKilometers, Units::kMeters}};

/// Writes the matrix as loc.arrow and costs.arrow in the folder, a batch at most `capacity` rows.
void Write(const HybridRows& matrix, const fs::path& folder, uint64_t capacity, std::optional<int32_t> build_time) {
  // Appending an empty name makes the folder path end in a separator.
  PathCostTablesWriter writer(matrix, kToSecondsAndMeters, folder / "", L"loc.arrow", L"costs.arrow", capacity,
                              build_time);
  writer.populate_location_ids_and_lookups();
  writer.write_locations_table();
  writer.write_costs_table();
  writer.commit_tables();
}

// Gives "from@position>to@position:cost,cost " for each pair, with a space after the last one too.
// Side and curb approach are left out, and an origin that reaches nothing adds no text.
std::string Rows(const HybridRows& matrix) {
  std::string text;
  std::vector<uint32_t> destinations;
  CostLists costs;
  for (uint32_t origin = 0; origin < matrix.GetOriginCount(); ++origin) {
    // The two vectors are reused for each origin. The position i runs over the costs of this row,
    // while destinations[i] is the index into the matrix's whole list of destinations.
    matrix.GetRow(origin, destinations, costs);
    for (size_t i = 0; i < destinations.size(); ++i) {
      const LocationKey& from = matrix.Origins()[origin];
      const LocationKey& to = matrix.Destinations()[destinations[i]];
      text += fmt::format("{}@{}>{}@{}:{},{} ", from.SourceOID, from.PosAlong, to.SourceOID, to.PosAlong, costs[0][i],
                          costs[1][i]);
    }
  }
  return text;
}

TEST(PathCostTables, AWrittenMatrixReadsBackInSecondsAndMeters) {
  TemporaryFolder folder;
  const Ref<RZODCostMatrixResult> matrix = MakeMatrix();
  // The capacity of 0 and the negative build time are both edge values that must survive the round
  // trip.
  PathCostTablesWriter writer(*matrix, kToSecondsAndMeters, folder.path() / "", L"loc.arrow", L"costs.arrow", 0, -42);
  writer.populate_location_ids_and_lookups();
  // Each origin has its own ID; the destination at the second origin shares that origin's.
  EXPECT_THAT(writer.origin_location_ids(), ElementsAre(1, 2, 3));
  // The first destination takes ID 2 from the second origin. The new places go on counting after
  // the three origins, at 4 and 5, and no ID is spent on the shared one.
  EXPECT_THAT(writer.destination_location_ids(), ElementsAre(2, 4, 5));
  writer.write_locations_table();
  writer.write_costs_table();
  EXPECT_TRUE(fs::is_empty(folder.path())) << "neither table takes its place before the other is whole";
  writer.commit_tables();

  const ArrowFileReader costs(folder.path() / "costs.arrow");
  // The build time is kept as decimal text in the file's metadata, so the sign must be written and
  // parsed as well.
  EXPECT_EQ(costs.file_metadata(), (ArrowMetadata{{"NetworkBuildTime", "-42"}}));
  // A capacity of 0 is raised to the longest row, so that no origin spans two batches.
  ASSERT_EQ(costs.BatchCount(), 2U);
  EXPECT_THAT(costs.ReadBatch(0).Values<uint32_t>("DestinationID"), ElementsAre(2, 4, 5));
  // The second batch holds the one row of origin 1: 4.5 minutes times 60 is 270 seconds.
  EXPECT_THAT(costs.ReadBatch(1).Values<double>("Seconds"), ElementsAre(270.0));

  // The reader carries both input and output: folder, table pairs and filter go in, and build_time
  // is filled in by the call.
  PathCostTablesReader reader{.folder = folder.path() / "", .table_pairs = {{L"loc.arrow", L"costs.arrow"}}};
  const Ref<RZODCostMatrixResult> read = read_table_pairs(reader);
  EXPECT_EQ(reader.build_time, -42);
  // One minute and 0.5 kilometres come back as 60 and 500. The origin at 12 is absent from the
  // text because it has no costs.
  EXPECT_EQ(Rows(*read),
            "10@0.5>11@0.25:60,500 10@0.5>20@0:120,1000 10@0.5>21@0.75:180,1500 11@0.25>21@0.75:270,2250 ");
}

TEST(PathCostTables, AFilterKeepsOnlyPairsBetweenChosenLocations) {
  TemporaryFolder folder;
  // A capacity of 100 is well above the four rows of the matrix, and no build time is handed to
  // the writer.
  Write(*MakeMatrix(), folder.path(), 100, std::nullopt);
  // The curb approach does not count in the filter.
  PathCostTablesReader reader{.folder = folder.path() / "",
                              .table_pairs = {{L"loc.arrow", L"costs.arrow"}},
                              .location_filter = {At(10, 0.5, CurbApproach::kLeftSide), At(21, 0.75)}};
  const Ref<RZODCostMatrixResult> read = read_table_pairs(reader);
  // Without a build time in the tables the field stays empty rather than becoming 0.
  EXPECT_FALSE(reader.build_time);
  // Both ends must be chosen. The pair from 11 to 21 is dropped although 21 is in the filter,
  // because 11 is not.
  EXPECT_EQ(Rows(*read), "10@0.5>21@0.75:180,1500 ");

  // No location in the table matches this key, so nothing is left to read. That is an error, not
  // an empty matrix.
  reader.location_filter = {At(99, 0.5)};
  try {
    read_table_pairs(reader);
    ADD_FAILURE() << "read a pair without locations";
  } catch (const HrException& error) {
    EXPECT_EQ(ToUtf8(error.GetErrorDescription()), "locations should not be empty.");
  }
}

/// Writes a table of the given columns, all uint32 but those named in `doubles`.
void WriteTable(const fs::path& path, const std::vector<std::pair<std::string, std::vector<double>>>& columns,
                const std::set<std::string>& doubles, const ArrowMetadata& footer = {}) {
  ArrowSchema schema;
  // Values arrive as doubles whatever the column's type, so integer columns need a converted copy.
  // Real columns get one too, unused, to keep index i the same here and in columns.
  std::vector<std::vector<uint32_t>> integers;
  for (const auto& [name, values] : columns) {
    schema.fields.push_back({name, doubles.contains(name) ? ArrowType::kFloat64 : ArrowType::kUInt32});
    integers.emplace_back(values.begin(), values.end());
  }
  // The views are spans that own nothing. Both columns and integers must stay alive and unchanged
  // until WriteBatch has returned.
  std::vector<ArrowColumnView> views;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (doubles.contains(columns[i].first)) {
      views.emplace_back(std::span<const double>(columns[i].second));
    } else {
      views.emplace_back(std::span<const uint32_t>(integers[i]));
    }
  }
  ArrowFileWriter writer(path, schema, footer);
  writer.WriteBatch(views);
  writer.Close();
}

TEST(PathCostTables, OutsideTablesAreCheckedAndTheirFaultsNamed) {
  TemporaryFolder folder;
  const std::set<std::string> doubles{"PosAlong", "Seconds", "Meters"};
  // Columns in another order, IDs not 1 to n, and a build time with letters after its digits.
  WriteTable(folder.path() / "loc",
             {{"CurbApproach", {0, 0}},
              {"PosAlong", {0.5, 0.25}},
              {"ID", {7, 9}},
              {"SourceID", {1, 1}},
              {"SourceOID", {10, 11}},
              {"SideOfEdge", {2, 2}}},
             doubles, {{"NetworkBuildTime", "  17abc"}});
  // Writes the costs anew beside whatever locations table is there at the time, and answers either
  // the rows or the error's text, so success and failure are compared alike. The costs carry no
  // build time, so the 17 comes from the locations' footer. Later locations tables have no footer,
  // which does no harm only because those reads throw first.
  const auto read_costs_as = [&](const std::vector<std::pair<std::string, std::vector<double>>>& costs,
                                 const std::set<std::string>& real = {"Seconds", "Meters"}) {
    WriteTable(folder.path() / "costs", costs, real);
    PathCostTablesReader reader{.folder = folder.path() / "", .table_pairs = {{L"loc", L"costs"}}};
    try {
      const Ref<RZODCostMatrixResult> read = read_table_pairs(reader);
      EXPECT_EQ(reader.build_time, 17);
      return Rows(*read);
    } catch (const HrException& error) {
      return ToUtf8(error.GetErrorDescription());
    }
  };
  EXPECT_EQ(read_costs_as({{"OriginID", {7}}, {"DestinationID", {9}}, {"Seconds", {3}}, {"Meters", {4}}}),
            "10@0.5>11@0.25:3,4 ");
  // Repeated origins in a row are in order. The step from 9 back to 7 in the last row is what
  // breaks it.
  EXPECT_EQ(read_costs_as({{"OriginID", {7, 7, 9, 7}},
                           {"DestinationID", {9, 9, 9, 9}},
                           {"Seconds", {1, 1, 1, 1}},
                           {"Meters", {1, 1, 1, 1}}}),
            "The costs table costs is not sorted by OriginID.");
  // The ID 8 lies between the known 7 and 9, so a check of the range alone would let it through.
  EXPECT_EQ(read_costs_as({{"OriginID", {7}}, {"DestinationID", {8}}, {"Seconds", {1}}, {"Meters", {1}}}),
            "The costs table costs has an invalid DestinationID value of 8 that does not match any value in the ID "
            "field in the locations table loc.");
  EXPECT_EQ(read_costs_as({{"OriginID", {7}}, {"DestinationID", {9}}, {"Seconds", {1}}}),
            "Unexpected schema for costs table costs.");
  // A column of the right name and another type is refused as if it were missing.
  EXPECT_EQ(read_costs_as({{"OriginID", {7}}, {"DestinationID", {9}}, {"Seconds", {1}}, {"Meters", {1}}}, {"Seconds"}),
            "Unexpected schema for costs table costs.");

  // Replaces the locations table. The two rows are different places, so the repeated ID is the
  // only thing to object to.
  WriteTable(folder.path() / "loc",
             {{"ID", {1, 1}},
              {"SourceID", {1, 1}},
              {"SourceOID", {10, 11}},
              {"PosAlong", {0, 0}},
              {"SideOfEdge", {0, 0}},
              {"CurbApproach", {0, 0}}},
             doubles);
  EXPECT_EQ(read_costs_as({{"OriginID", {1}}, {"DestinationID", {1}}, {"Seconds", {1}}, {"Meters", {1}}}),
            "The locations table loc has a duplicate ID value of 1.");
  // Now the IDs differ and the other five fields agree. The message lists those five, with the
  // position printed to six decimals.
  WriteTable(folder.path() / "loc",
             {{"ID", {1, 2}},
              {"SourceID", {1, 1}},
              {"SourceOID", {10, 10}},
              {"PosAlong", {0.5, 0.5}},
              {"SideOfEdge", {0, 0}},
              {"CurbApproach", {0, 0}}},
             doubles);
  EXPECT_EQ(read_costs_as({{"OriginID", {1}}, {"DestinationID", {1}}, {"Seconds", {1}}, {"Meters", {1}}}),
            "The locations table loc has multiple rows with the same combination of location field values (1, 10, "
            "0.500000, 0, 0).");
  // CurbApproach is left out, so the schema is refused before the values matter.
  WriteTable(folder.path() / "loc",
             {{"ID", {1}}, {"SourceID", {1}}, {"SourceOID", {10}}, {"PosAlong", {0.5}}, {"SideOfEdge", {0}}}, doubles);
  EXPECT_EQ(read_costs_as({{"OriginID", {1}}, {"DestinationID", {1}}, {"Seconds", {1}}, {"Meters", {1}}}),
            "Unexpected schema for locations table loc.");
}

TEST(PathCostTables, UnitsThatDoNotMatchTheCostsFailTheWrite) {
  CostLists costs{{60.0}, {1.0}};
  // One conversion for two cost lists is refused, though the conversion itself is valid.
  EXPECT_FALSE(convert_units({{0, Units::kMinutes, Units::kSeconds}}, costs));
  // The counts match here, but minutes cannot become metres.
  EXPECT_FALSE(convert_units({{0, Units::kMinutes, Units::kMeters}, {1, Units::kKilometers, Units::kMeters}}, costs));
  // 60 hours become 3600 minutes and 1 mile 1609.344 metres. These results also show that the two
  // refused calls left the costs as they were.
  ASSERT_TRUE(convert_units({{0, Units::kHours, Units::kMinutes}, {1, Units::kMiles, Units::kMeters}}, costs));
  EXPECT_DOUBLE_EQ(costs[0][0], 3600.0);
  EXPECT_DOUBLE_EQ(costs[1][0], 1609.344);

  TemporaryFolder folder;
  const Ref<RZODCostMatrixResult> matrix = MakeMatrix();
  // Only the minutes have a conversion, while the matrix holds kilometres too. The mismatch
  // surfaces as an exception when the costs are written, not when the writer is built.
  PathCostTablesWriter writer(*matrix, {kToSecondsAndMeters[0]}, folder.path() / "", L"loc", L"costs", 10, {});
  writer.populate_location_ids_and_lookups();
  try {
    writer.write_costs_table();
    ADD_FAILURE() << "wrote with too few conversions";
  } catch (const HrException& error) {
    EXPECT_EQ(ToUtf8(error.GetErrorDescription()), "Failed to convert_units()");
  }
}

}  // namespace
}  // namespace kovu
