#include "travexor/scripting/od/od_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <tuple>

#include "platform/framework/arrow/arrow_file.h"
#include "platform/framework/files.h"
#include "tests/support/solving/analysis.h"
#include "travexor/search/od_cost_matrix_result.h"
#include "travexor/solvers/od_matrix/od_cost_matrix_solver.h"

namespace kovu::test {
namespace {

using Line = std::tuple<int32_t, int32_t, int32_t, double>;  // origin, destination, rank, minutes

const TestNetwork& Town() {
  static const TestNetwork town = Streets(R"(
      A---B---C---D
      |       |
      E---F---G   X---Y)")
                                      .Minutes("BC", 3)
                                      .Build();
  return town;
}

/// The solver's default count of destinations, the count of the first row at C, the path of the solve, whether a
/// fifth origin at C has a count that the solve refuses, and the split count that a solver of another analysis gives
/// the matrix solver it owns; the solver's default cutoff and a cutoff of the first row at C.
struct Counts {
  std::optional<int32_t> by_default;
  std::optional<int32_t> second_origin;
  SolvePath path = SolvePath::kEngine;
  bool refused_origin = false;
  int32_t split = 0;
  std::optional<double> default_cutoff;
  std::optional<double> second_cutoff;
};

/// Origins at A, C, C and X; destinations at B, D, D, E and Y, with a limit of two lines on the third origin.
struct Matrix : Analysis {
  explicit Matrix(bool populate_lines, Counts counts = {})
      : Analysis(Town().network(), Make<RZODCostMatrixSolver>(), counts.path), counts(counts) {
    const Ref<RZODCostMatrixSolver> solver = settings<RZODCostMatrixSolver>();
    Check(solver->put_PopulateODLines(populate_lines));
    Check(solver->put_MatrixResultType(populate_lines ? ODCostMatrixType::kNone : ODCostMatrixType::kFull));
    if (counts.by_default) Check(solver->put_DefaultTargetDestinationCount(Variant(*counts.by_default)));
    Check(solver->put_SplitCount(counts.split));
    if (counts.default_cutoff) Check(solver->put_DefaultCutoff(Variant(*counts.default_cutoff)));
    for (const char letter : std::string("ACCX")) AddPlace(L"Origins", Town(), Town().At(letter));
    for (const char letter : std::string("BDDEY")) AddPlace(L"Destinations", Town(), Town().At(letter));
    Edit(L"Origins", 3, {{L"TargetDestinationCount", 2}});
    if (counts.second_origin) Edit(L"Origins", 2, {{L"TargetDestinationCount", *counts.second_origin}});
    Edit(L"Origins", 1, {{L"Cutoff_Minutes", 5.0}});
    if (counts.second_cutoff) Edit(L"Origins", 2, {{L"Cutoff_Minutes", *counts.second_cutoff}});
    if (counts.refused_origin) AddPlace(L"Origins", Town(), Town().At('C'), {{L"TargetDestinationCount", -1}});
    Check(Solve());
  }

  Ref<RZODCostMatrixResult> Store() const { return As<RZODCostMatrixResult>(Get(context(), &IRZContext::get_Result)); }
  ODLineLookups Lookups() const {
    return MakeODLineLookups(
        *Store(), *table(L"Origins"), *table(L"Destinations"), L"Cutoff_Minutes",
        {.by_default = counts.by_default ? static_cast<uint32_t>(*counts.by_default) : kNoLineLimit,
         .zero_is_default = counts.path == SolvePath::kEngine,
         .split_count = counts.split,
         .default_cutoff = counts.default_cutoff.value_or(kNoLineCutoff)});
  }

  Counts counts;
};

std::vector<Line> Walk(const Matrix& matrix) {
  const Ref<RZODCostMatrixResult> store = matrix.Store();
  const ODLineLookups lookups = matrix.Lookups();
  std::vector<Line> lines;
  ODLineWalk walk(*store, lookups);
  while (walk.Next()) lines.emplace_back(walk.origin_id(), walk.destination_id(), walk.rank(), walk.cost(0));
  return lines;
}

TEST(ODLines, AreTheLinesThatTheSolverWouldHaveWritten) {
  // For the search engine a count of 0 in a row, or one above the number of destinations, stands for the default; the
  // classic search takes a row's count as it stands. A default of 0 finds nothing for an origin without a count of its
  // own; with a default of 2 the two rows at D are C's two lines. An origin that the solve refused has no lines,
  // though it stands where two others do. When the search engine splits the origins, each has every destination.
  // A row without a cutoff keeps the solver's default, though a row at its location searched further.
  std::vector<Counts> cases;
  for (const SolvePath path : kBothPaths) {
    for (Counts counts : {Counts{}, Counts{2}, Counts{0}, Counts{{}, 0}, Counts{1, 9}, Counts{.refused_origin = true},
                          Counts{.split = 2}, Counts{.by_default = 1, .second_origin = 0, .split = 2},
                          Counts{.default_cutoff = 0.5, .second_cutoff = 9.0}, Counts{.default_cutoff = 2.0}}) {
      counts.path = path;
      cases.push_back(counts);
    }
  }
  for (const Counts& counts : cases) {
    SCOPED_TRACE(testing::Message() << counts.path << " " << counts.by_default.value_or(-1) << " "
                                    << counts.second_origin.value_or(-1) << " " << counts.refused_origin << " "
                                    << counts.split << " " << counts.default_cutoff.value_or(-1) << " "
                                    << counts.second_cutoff.value_or(-1));
    std::vector<Line> expected;
    const Matrix written(true, counts);
    for (const Ref<Row>& row : written.Rows(L"ODLines")) {
      expected.emplace_back(row->Value(L"OriginID").ToInt32(), row->Value(L"DestinationID").ToInt32(),
                            row->Value(L"DestinationRank").ToInt32(), row->Value(L"Total_Minutes").ToDouble());
    }
    std::ranges::sort(expected);
    const Matrix solved(false, counts);
    std::vector<Line> walked = Walk(solved);
    std::ranges::sort(walked);
    ASSERT_EQ(walked.size(), expected.size());
    EXPECT_EQ(solved.Lookups().CountReached(*solved.Store()), std::ssize(walked));
    for (size_t i = 0; i < walked.size(); ++i) {
      EXPECT_EQ(std::get<0>(walked[i]), std::get<0>(expected[i]));
      EXPECT_EQ(std::get<1>(walked[i]), std::get<1>(expected[i]));
      EXPECT_EQ(std::get<2>(walked[i]), std::get<2>(expected[i]));
      EXPECT_NEAR(std::get<3>(walked[i]), std::get<3>(expected[i]), 1e-9);
    }
  }
}

TEST(ODLines, KeepTheLimitsOfEachOriginAndGiveCoincidentRowsALineEach) {
  const std::vector<Line> lines = Walk(Matrix(false));
  std::map<int32_t, std::vector<int32_t>> by_origin;
  for (const auto& [origin, destination, rank, minutes] : lines) {
    by_origin[origin].push_back(destination);
    EXPECT_EQ(rank, static_cast<int32_t>(by_origin[origin].size()));
  }
  // A reaches B (1), D twice (5), E (1) within its cutoff of 5; C's second row stops at two; X reaches Y only.
  EXPECT_THAT(by_origin[1], testing::UnorderedElementsAre(1, 4, 2, 3));
  EXPECT_EQ(by_origin[2].size(), 4u);
  EXPECT_THAT(by_origin[3], testing::ElementsAre(2, 3));
  EXPECT_THAT(by_origin[4], testing::ElementsAre(5));
}

TEST(ODLines, WriteAnArrowTableInBatchesOfWholeOrigins) {
  const Matrix matrix(false);
  const Ref<RZODCostMatrixResult> store = matrix.Store();
  const ODLineLookups lookups = matrix.Lookups();
  const InputIds origin_ids{{1, 101}, {2, 103}, {3, 107}, {4, 109}};
  const TemporaryFolder folder;
  using Kind = ODLineColumn::Kind;
  const std::vector<ODLineColumn> columns{{"OriginOID", Kind::kOriginOid},
                                          {"DestinationID", Kind::kDestinationId},
                                          {"Total_Time", Kind::kCost, 0, Units::kMinutes, Units::kSeconds},
                                          {"DestinationRank", Kind::kDestinationRank},
                                          {"DestinationOID", Kind::kDestinationOid}};
  const int64_t written =
      WriteODLinesArrowTable(*store, lookups, &origin_ids, nullptr, columns, folder.path() / "lines.arrow", 3);

  const std::vector<Line> lines = Walk(matrix);
  ASSERT_EQ(written, static_cast<int64_t>(lines.size()));
  const ArrowFileReader file(folder.path() / "lines.arrow");
  std::vector<int32_t> oids, destinations, ranks, destination_oids;
  std::vector<double> seconds;
  std::vector<int64_t> batch_rows;
  for (size_t b = 0; b < file.BatchCount(); ++b) {
    const ArrowBatch batch = file.ReadBatch(b);
    batch_rows.push_back(batch.rows());
    for (const int32_t oid : batch.Values<int32_t>("OriginOID")) oids.push_back(oid);
    for (const int32_t id : batch.Values<int32_t>("DestinationID")) destinations.push_back(id);
    for (const int32_t rank : batch.Values<int32_t>("DestinationRank")) ranks.push_back(rank);
    for (const int32_t oid : batch.Values<int32_t>("DestinationOID")) destination_oids.push_back(oid);
    for (const double value : batch.Values<double>("Total_Time")) seconds.push_back(value);
  }
  // A, C and C hold four, four and two lines, more than a batch of three: each origin has a batch of its own.
  EXPECT_THAT(batch_rows, testing::ElementsAre(4, 4, 3));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(oids[i], origin_ids.at(std::get<0>(lines[i])));
    EXPECT_EQ(destinations[i], std::get<1>(lines[i]));
    EXPECT_EQ(ranks[i], std::get<2>(lines[i]));
    EXPECT_EQ(destination_oids[i], -1);
    EXPECT_DOUBLE_EQ(seconds[i], 60 * std::get<3>(lines[i]));
  }
}

}  // namespace
}  // namespace kovu::test
