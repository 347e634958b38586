/*
 * Checks the cost matrix at three depths: a single table that switches rows between sparse and
 * dense, the numbered rows built on it, and the result object with its HRESULT answers and its
 * stream format. The rows are driven by random writes and compared with a plain std::map, in which
 * a missing key means that the pair has no cost. Locations are numbered in the order they are
 * added, and costs are then written by those numbers after Setup.
 */
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <random>

#include "platform/framework/arrays.h"
#include "platform/framework/object_stream.h"
#include "tests/support/basics/failures.h"
#include "travexor/search/od_cost_matrix_result.h"

namespace kovu {
namespace {

using PlainMatrix = std::map<std::pair<uint32_t, uint32_t>, std::vector<double>>;

void ExpectSame(const HybridRows& rows, const PlainMatrix& plain) {
  for (uint32_t origin = 0; origin < rows.GetOriginCount(); ++origin) {
    std::vector<std::pair<double, uint32_t>> ranked;
    for (uint32_t destination = 0; destination < rows.GetDestinationCount(); ++destination) {
      const auto found = plain.find({origin, destination});
      ASSERT_EQ(rows.GetCost(origin, destination, 0),
                found == plain.end() ? std::nullopt : std::optional(found->second[0]));
      if (found != plain.end()) ranked.emplace_back(found->second[0], destination);
    }
    // Sorting pairs ranks by cost on the first attribute and then by destination number, so GetRow
    // must break ties by the lower number.
    std::ranges::sort(ranked);
    std::vector<uint32_t> destinations;
    CostLists costs;
    rows.GetRowUnsorted(origin, destinations, costs);
    ASSERT_TRUE(std::ranges::is_permutation(destinations, ranked | std::views::values));
    // The vectors still hold the unsorted row, so GetRow must replace their content and not append
    // to it.
    rows.GetRow(origin, destinations, costs);
    ASSERT_TRUE(std::ranges::equal(destinations, ranked | std::views::values));
    ASSERT_EQ(rows.GetRowSize(origin), ranked.size());
    ASSERT_EQ(rows.GetRowMinimum(origin, 0), ranked.empty() ? INFINITY : ranked.front().first);
    // The last attribute shows that the cost lists were reordered together with the destinations,
    // since the ranking itself looks only at the first.
    for (size_t i = 0; i < destinations.size(); ++i)
      ASSERT_EQ(costs.back()[i], plain.at({origin, destinations[i]}).back());
  }
}

TEST(HybridRows, AgreesWithAPlainMapUnderWritesAndTransposition) {
  std::mt19937 random(1);
  for (const size_t attributes : {1, 3, 16, 17}) {
    for (const uint32_t most_per_write : {3, 60}) {
      HybridRows rows;
      rows.Setup(std::vector<std::wstring>(attributes), -1);
      PlainMatrix plain;
      for (int32_t step = 0; step < 300; ++step) {
        // Step 0 adds both an origin and a destination, so the remainders below never divide by
        // zero. Later additions make the matrix grow between writes.
        if (step % 4 == 0) rows.AddOriginIndex({1, step});
        if (step % 4 == 0 || step % 7 == 0) rows.AddDestinationIndex({2, step});
        const uint32_t origin = random() % rows.GetOriginCount();
        std::vector<uint32_t> destinations(random() % most_per_write);
        CostLists costs(attributes);
        for (uint32_t& destination : destinations) {
          destination = random() % rows.GetDestinationCount();
          // A destination drawn twice in one write starts again from an empty list here, so its
          // last values are the ones expected.
          std::vector<double>& values = plain[{origin, destination}] = {};
          for (std::vector<double>& list : costs) values.push_back(list.emplace_back(random() % 20));
        }
        // The map is updated in the same way for both overlap values, so they must not lead to
        // different costs.
        rows.SetOriginCosts(origin, destinations, costs, step % 2 ? RowOverlap::kPossible : RowOverlap::kNone);
        if (step % 50 != 49) continue;
        ExpectSame(rows, plain);
        rows.Transpose();
        // The map is emptied before it is refilled with swapped keys, as a swapped key could
        // otherwise overwrite a pair not yet visited. The following steps write to the transposed
        // matrix.
        for (auto& [pair, values] : std::exchange(plain, {})) plain[{pair.second, pair.first}] = values;
        ExpectSame(rows, plain);
      }
    }
  }
}

TEST(HybridRowTable, ARowTurnsDenseWhenHalfFull) {
  HybridRowTable table(1);
  table.EnsureCapacity(3, 1000);
  // Returns whether the row is dense after the write, which shows as a non-null contiguous view.
  const auto write = [&](uint32_t origin, uint32_t first, size_t count, bool added) {
    std::vector<uint32_t> destinations(count);
    std::iota(destinations.begin(), destinations.end(), first);
    table.SetRow(origin, destinations, {std::vector<double>(count, 1)}, added);
    return table.RowOf(origin)->as_contiguous() != nullptr;
  };
  EXPECT_TRUE(write(0, 0, 500, true));
  // Of 1000 columns 499 are too few. Ten further columns leave the row sparse when added is false,
  // whereas the same writes to row 2 with true bring it to 509 and make it dense.
  EXPECT_FALSE(write(1, 0, 499, true) || write(1, 600, 10, false));
  EXPECT_TRUE(!write(2, 0, 499, true) && write(2, 600, 10, true));
  table.EnsureCapacity(3, 1001);
  // One column too many grows the capacity by half, from 1000 to 1500, rather than to 1001.
  EXPECT_EQ(table.column_capacity(), 1500u);
}

TEST(HybridRows, NumbersLocationsAndChecksItsArguments) {
  HybridRows rows;
  const LocationKey key{1, 2, 0.5};
  EXPECT_EQ(rows.AddOriginIndex(key), 0u);
  EXPECT_EQ(rows.AddOriginIndex(key), 0u);
  // Side and curb approach belong to the key, so the same position with other values gets a number
  // of its own.
  EXPECT_EQ(rows.AddOriginIndex({1, 2, 0.5, SideOfEdge::kRight, CurbApproach::kLeftSide}), 1u);
  rows.SetAllowDuplicateLocations(true);
  EXPECT_EQ(rows.AddOriginIndex(key), 2u);
  // Once duplicates are allowed a key no longer stands for one number, and the lookup finds
  // nothing.
  EXPECT_EQ(rows.GetOriginIndex(key), -1);

  const std::vector<uint32_t> first{0};
  EXPECT_THROW(rows.GetRowSize(0), std::logic_error);
  EXPECT_THROW(rows.Setup({}, -1), std::invalid_argument);
  rows.Setup({L"Minutes"}, -1);
  // There is an origin but no destination yet, so destination 0 is out of range. Once it exists,
  // two costs for one destination fail on length instead.
  EXPECT_THROW(rows.SetOriginCosts(0, first, {{1.0}}, RowOverlap::kNone), std::out_of_range);
  rows.AddDestinationIndex(key);
  EXPECT_THROW(rows.SetOriginCosts(0, first, {{1.0, 2.0}}, RowOverlap::kNone), std::length_error);
  EXPECT_THROW(rows.GetCost(0, 0, 1), std::out_of_range);
}

TEST(RZODCostMatrixResult, AnswersValuesAndIsSavedEmpty) {
  const auto result = Make<RZODCostMatrixResult>();
  double value = 0;
  EXPECT_EQ(result->get_Value(0, 0, 0, &value), E_INVALIDARG);
  result->AddOriginIndex({});
  for (const int32_t oid : {1, 2}) result->AddDestinationIndex({1, oid});
  // The same call gave E_INVALIDARG while there were no locations: the indexes are checked before
  // the missing setup.
  EXPECT_EQ(result->get_Value(0, 0, 0, &value), E_UNEXPECTED);
  result->Setup(L"Matrix", nullptr, {L"Minutes"}, -1);
  result->SetOriginCosts(0, std::vector<uint32_t>{1}, {{7.0}}, RowOverlap::kNone);
  // Only destination 1 was written, so destination 0 answers with the -1 given to Setup for pairs
  // without a cost.
  EXPECT_EQ(Get(result, &IRZODCostMatrix::get_Value, 0, 0, 0), -1);
  EXPECT_EQ(Get(result, &IRZODCostMatrix::get_Value, 0, 1, 0), 7);
  EXPECT_EQ(result->get_Value(0, 1, 1, &value), E_INVALIDARG);

  ObjectStream stream;
  result->Save(stream);
  // Loading into the object that still holds the matrix must also clear it, not just read the
  // stream to its end.
  result->Load(stream);
  EXPECT_EQ(stream.Remaining(), 0u);
  EXPECT_FALSE(result->IsSetUp() || result->GetOriginCount() > 0);
  ObjectStream too_old(2);
  result->Save(too_old);
  EXPECT_TRUE(too_old.Data().empty());
}

TEST(RZODCostMatrixResult, SkipsTheMatrixOfAnOlderDocument) {
  ObjectStream stream;
  stream.Write(int16_t{1}, std::wstring(L"Old"), int16_t{0}, int16_t{0});
  stream.WriteObject(nullptr);
  Make<StringArray>(std::vector<std::wstring>{L"Minutes", L"Meters"})->Save(stream);
  stream.Write(1, -1.0, -1.0);
  for (int side = 0; side < 2; ++side) stream.Write(1, 1, 2, 0.5, 1, 0, 0);
  // The two values at the end match the two attribute names, Minutes and Meters.
  stream.Write(1, 0, 1, 0, 3.0, 400.0);

  const auto result = Make<RZODCostMatrixResult>();
  result->Load(stream);
  EXPECT_EQ(stream.Remaining(), 0u);
  EXPECT_EQ(result->RankingAttributeIndex(), 1u);
  // The missing byte belongs to the last cost, which is skipped and not kept, yet its absence must
  // still be noticed.
  ObjectStream cut(Bytes(stream.Data().begin(), stream.Data().end() - 1));
  EXPECT_FAILS(E_FAIL, result->Load(cut));
}

}  // namespace
}  // namespace kovu
