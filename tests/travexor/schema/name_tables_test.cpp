/*
 * Pins down lookups over the schema's name tables, the decoding of a constraint mask, the colour
 * cycle shared by threads, and the per-input field names read from a service. The table tests call
 * stateless functions, while the colour and service tests build one object and depend on the order
 * of calls on it.
 */
#include <gmock/gmock.h>

#include <thread>

#include "tests/support/basics/failures.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/layer_colors.h"
#include "travexor/schema/service_input_fields.h"
#include "travexor/schema/violated_constraints.h"
#include "travexor/schema/words.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

TEST(NameTables, ClassNamesMatchWithoutRegardToCase) {
  // The two lookups run in opposite directions, and case is ignored in both. What they return is
  // spelled as in the table, not as the caller wrote it.
  EXPECT_EQ(FindClassOfJsonName(L"Point_Barriers"), L"Barriers");
  EXPECT_EQ(FindClassJsonName(L"DEMANDPOINTS"), L"demand_points");
  EXPECT_FALSE(FindClassJsonName(L"Routes"));
  EXPECT_FALSE(FindClassCamelCaseName(L"DemandPoints"));
  EXPECT_FALSE(FindClassOfJsonName(L""));
}

TEST(NameTables, FieldNamesMatchExactly) {
  EXPECT_EQ(GetVRPArrayFieldIndex(L"Capacity_9"), 9);
  // Near misses: an index past the last field, a wrong case, and prefixes that do not belong to
  // the array. They give -1, so 0 and up stay free for real indexes.
  for (const auto name : {L"Capacity_10", L"capacity_1", L"ViolatedConstraint_5", L"LoadedQuantity_1"}) {
    EXPECT_EQ(GetVRPArrayFieldIndex(name), -1);
  }
  EXPECT_TRUE(HasSublayerFieldPrefix(L"TotalWeighted_Cost"));
  EXPECT_FALSE(HasSublayerFieldPrefix(L"total_Minutes") || HasSublayerFieldPrefix(L"Total"));
}

TEST(NameTables, EveryFieldTypeKeywordReadsBack) {
  for (const auto& [word, type] : FieldTypeKeywords) EXPECT_EQ(FindKeywordValue(FieldTypeNames, word), type);
}

TEST(ViolatedConstraints, ComeInOrderOfImportance) {
  // The result follows importance, not bit position: bits 0, 5, 6 and 10 come out as 10, 0, 6, 5.
  EXPECT_THAT(DecodeViolatedConstraintMask(1 << 0 | 1 << 5 | 1 << 6 | 1 << 10), ElementsAre(10, 0, 6, 5));
  // Bits 17 to 31 have no constraint and are dropped without an error.
  EXPECT_THAT(DecodeViolatedConstraintMask(0xFFFE0000), IsEmpty());
  EXPECT_EQ(DecodeViolatedConstraintMask(0xFFFFFFFF).size(), std::size(kViolatedConstraintTexts));
}

TEST(LayerColorCycle, ShufflesOnceAndThenGoesRound) {
  LayerColorCycle cycle;
  cycle.MovePast(2);
  // A copy, so the later checks would notice if another call reshuffled the cycle.
  const LayerColorCycle::Colors colors = cycle.colors();
  EXPECT_THAT(colors, UnorderedElementsAreArray(DefaultColorPalette.data(), 4));
  EXPECT_EQ(cycle.Current(), colors[0]);
  cycle.MovePast(2);
  EXPECT_EQ(cycle.Current(), colors[3]);

  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int step = 0; step < 10'000; ++step) cycle.MovePast(-1);
    });
  }
  // Destroying a jthread joins it, so the 40,000 calls have ended before the colour is read.
  threads.clear();
  EXPECT_EQ(cycle.Current(), colors[3]);
}

TEST(ServiceInputFieldNames, AddTheNamesThatAServiceDoesNotListAndSurviveAFailedRead) {
  ServiceInputFieldNames names;
  // The reader ignores its argument, so Stops and Polygon_Barriers get the same reply. What
  // differs below is what Fill adds: the four location fields for Stops, nothing for the barriers.
  names.Fill(SolverKind::kRoute,
             [](std::wstring_view) { return LR"({"defaultValue": {"fields": [{"name": "Name"}]}})"; });
  // Both refused fills must leave the names of the first one in place, which the checks after them
  // read.
  EXPECT_FAILS(E_FAIL, names.Fill(SolverKind::kRoute, [](std::wstring_view) { return L""; }));
  EXPECT_FAILS(E_INVALIDARG, names.Fill(SolverKind::kVRP, nullptr));

  EXPECT_THAT(names.Of(L"Stops"), UnorderedElementsAre(L"Name", L"SourceID", L"SourceOID", L"PosAlong", L"SideOfEdge"));
  EXPECT_THAT(names.Of(L"Polygon_Barriers"), ElementsAre(L"Name"));
  EXPECT_THAT(names.Of(L"Facilities"), IsEmpty());
}

}  // namespace
}  // namespace kovu
