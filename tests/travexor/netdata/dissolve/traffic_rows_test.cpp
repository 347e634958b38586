/*
 * Carries traffic rows from original edges to dissolved ones and checks where neighbouring rows
 * fuse and where they stay apart. A test fills a join table, constructs DissolvedTraffic from it,
 * feeds it edges through AlongJoinedEdge or AlongSingleEdge, and then has the gathered rows
 * written to a second table and read back. The split array is shared between test and code in both
 * directions: a flag set beforehand forces a break at that junction, and the code sets flags where
 * rows fail to continue.
 */
#include "travexor/netdata/dissolve/traffic_rows.h"

#include <gmock/gmock.h>

#include <tuple>

#include "platform/store/catalog.h"

namespace kovu {
namespace {

/// A stretch of a dissolved edge: its object ID, positions, free-flow minutes and weekday profile.
using Stretch = std::tuple<int32_t, double, double, double, int32_t>;

/// A join table of historical traffic, rows given as (edge, from, to, minutes, weekday profile), and the rows that
/// dissolving writes for it.
class DissolvedTrafficRows : public ::testing::Test {
 protected:
  // The counter gives each table a name of its own, since a test creates both its input and its
  // output in the same workspace.
  Ref<Table> JoinTable(const std::vector<std::tuple<int32_t, double, double, double, int32_t>>& rows) {
    TableDefinition definition{.name = L"Traffic" + std::to_wstring(++tables_), .fields = {MakeIdField()}};
    for (const wchar_t* name : {L"EdgeFCID", L"EdgeFID", L"Weekday"})
      definition.fields.push_back({name, FieldType::kInteger});
    for (const wchar_t* name : {L"EdgeFrmPos", L"EdgeToPos", L"Minutes"})
      definition.fields.push_back({name, FieldType::kDouble});
    const Ref<Table> table = workspace_->CreateTable(definition);
    for (const auto& [edge, from, to, minutes, profile] : rows) {
      table->Insert({{L"EdgeFCID", 1},
                     {L"EdgeFID", edge},
                     {L"EdgeFrmPos", from},
                     {L"EdgeToPos", to},
                     {L"Minutes", minutes},
                     {L"Weekday", profile}});
    }
    return table;
  }

  // Starts from an empty table with the same fields. Input rows carry class ID 1, so finding 7 in
  // the output proves that the ID passed to Write() replaced it. The order of the rows is not
  // promised, which is why the tests compare without regard to it.
  std::vector<Stretch> Written(const DissolvedTraffic& traffic) {
    const Ref<Table> output = JoinTable({});
    traffic.Write(*output, 7);
    std::vector<Stretch> rows;
    for (Row& row : output->Search()) {
      EXPECT_EQ(row.Int(output->FieldIndex(L"EdgeFCID")), 7);
      rows.emplace_back(row.Int(output->FieldIndex(L"EdgeFID")), row.Double(output->FieldIndex(L"EdgeFrmPos")),
                        row.Double(output->FieldIndex(L"EdgeToPos")), row.Double(output->FieldIndex(L"Minutes")),
                        row.Int(output->FieldIndex(L"Weekday")));
    }
    return rows;
  }

  // Decides the treatment of each field: Minutes is added up when rows fuse, whereas Weekday must
  // be equal for them to fuse at all.
  const HistoricalTraffic settings_{
      .join_table = L"Traffic", .free_flow_minutes_field = L"Minutes", .day_profile_fields = {L"Weekday"}};
  Ref<Workspace> workspace_ = CreateMemoryWorkspace();
  int tables_ = 0;
};

// Three members of one dissolved edge, the middle one digitized against it, between the junctions 5 and 6.
const std::vector<JoinedMember> kMembers = {{1, 0, 0.5}, {2, 0.75, 0.5}, {3, 0.75, 1}};
// One junction fewer than members: 5 lies between members 1 and 2 at position 0.5, 6 between
// members 2 and 3 at 0.75.
const std::vector<int32_t> kJunctions = {5, 6};

TEST_F(DissolvedTrafficRows, AgreeingRowsOfConsecutiveMembersBecomeOneAndAddTheirMinutes) {
  // Both ways on every member; the middle one's rows run against its own digitizing direction.
  DissolvedTraffic traffic(
      *JoinTable(
          {{1, 0, 1, 2, 9}, {1, 1, 0, 2, 9}, {2, 1, 0, 1, 9}, {2, 0, 1, 1, 9}, {3, 0, 1, 3, 9}, {3, 1, 0, 3, 9}}),
      settings_);
  // Indexed by junction ID, not by place along the edge, so 8 entries are enough for junctions 5
  // and 6.
  std::vector<uint8_t> split(8, 0);
  traffic.AlongJoinedEdge(40, kMembers, kJunctions, split);
  // Member 2 runs from 0.75 to 0.5, so its row from 1 to 0 lands on 0.5 to 0.75 and continues
  // member 1. Along the edge that gives 2 + 1 + 3 = 6 minutes, and the way back gives the same.
  EXPECT_THAT(Written(traffic), ::testing::UnorderedElementsAre(Stretch{40, 0, 1, 6, 9}, Stretch{40, 1, 0, 6, 9}));
  EXPECT_THAT(split, ::testing::Each(0));
}

TEST_F(DissolvedTrafficRows, LiveRowsAgreeByTheirCodeAndAddNothing) {
  // The weekday field stands for the location code here.
  DissolvedTraffic traffic(*JoinTable({{1, 0, 1, 2, 9}, {2, 1, 0, 1, 9}, {3, 0, 1, 3, 4}}),
                           std::vector<std::wstring>{L"Weekday"});
  std::vector<uint8_t> split(8, 0);
  traffic.AlongJoinedEdge(40, kMembers, kJunctions, split);
  // The first two rows share code 9 and fuse, but Minutes stays at the 2 of the first row instead
  // of becoming 3.
  EXPECT_THAT(Written(traffic),
              ::testing::UnorderedElementsAre(Stretch{40, 0, 0.75, 2, 9}, Stretch{40, 0.75, 1, 3, 4}));
}

TEST_F(DissolvedTrafficRows, RowsThatDisagreeOrLeaveAGapSplitTheEdgeAtTheirJunctions) {
  {
    DissolvedTraffic traffic(*JoinTable({{1, 0, 1, 2, 9}, {2, 1, 0, 1, 9}, {3, 0, 1, 3, 4}}), settings_);
    std::vector<uint8_t> split(8, 0);
    traffic.AlongJoinedEdge(40, kMembers, kJunctions, split);
    EXPECT_THAT(Written(traffic),
                ::testing::UnorderedElementsAre(Stretch{40, 0, 0.75, 3, 9}, Stretch{40, 0.75, 1, 3, 4}));
    // Members 1 and 2 agree and add up to 3 minutes; member 3 has another profile, so the break
    // falls at 0.75 and only junction 6 is flagged.
    EXPECT_EQ(split, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 0}));
  }
  {
    DissolvedTraffic traffic(*JoinTable({{1, 0, 1, 2, 9}, {3, 0, 1, 3, 9}}), settings_);
    std::vector<uint8_t> split(8, 0);
    traffic.AlongJoinedEdge(40, kMembers, kJunctions, split);
    EXPECT_THAT(Written(traffic),
                ::testing::UnorderedElementsAre(Stretch{40, 0, 0.5, 2, 9}, Stretch{40, 0.75, 1, 3, 9}));
    // Member 2 has no row at all, which leaves 0.5 to 0.75 uncovered. Equal profiles on both sides
    // do not bridge the gap, and both of its junctions are flagged.
    EXPECT_EQ(split, (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 1, 0}));
  }
}

TEST_F(DissolvedTrafficRows, ASplitJunctionEndsTheRowsOfBothDirections) {
  DissolvedTraffic traffic(*JoinTable({{1, 0, 1, 2, 9}, {1, 1, 0, 2, 9}, {2, 1, 0, 1, 9}, {2, 0, 1, 1, 9}}), settings_);
  std::vector<uint8_t> split(8, 0);
  // Has to be set before the call. The profiles agree, so without this flag the rows would fuse
  // into one for each direction.
  split[5] = 1;
  // The first two members with the one junction between them, so the edge covers 0 to 0.75 only.
  traffic.AlongJoinedEdge(40, {kMembers.begin(), 2}, {kJunctions.begin(), 1}, split);
  EXPECT_THAT(Written(traffic),
              ::testing::UnorderedElementsAre(Stretch{40, 0, 0.5, 2, 9}, Stretch{40, 0.5, 0.75, 1, 9},
                                              Stretch{40, 0.75, 0.5, 1, 9}, Stretch{40, 0.5, 0, 2, 9}));
}

TEST_F(DissolvedTrafficRows, EveryRowOfAnEdgeIsCarried) {
  // Two stretches of one edge in one direction, kept whole and joined.
  DissolvedTraffic traffic(*JoinTable({{1, 0, 0.4, 1, 9}, {1, 0.4, 1, 1.5, 3}, {4, 0, 0.4, 1, 9}, {4, 0.4, 1, 1.5, 9}}),
                           settings_);
  traffic.AlongSingleEdge(1, 30);
  std::vector<uint8_t> split(8, 0);
  // A single member has no inner junction, hence the empty list. Its two stretches share profile 9
  // and become one of 1 + 1.5 = 2.5 minutes, while those of edge 1 differ in profile and stay
  // apart.
  traffic.AlongJoinedEdge(41, std::vector<JoinedMember>{{4, 0, 1}}, {}, split);
  EXPECT_THAT(Written(traffic), ::testing::UnorderedElementsAre(Stretch{30, 0, 0.4, 1, 9}, Stretch{30, 0.4, 1, 1.5, 3},
                                                                Stretch{41, 0, 1, 2.5, 9}));
}

}  // namespace
}  // namespace kovu
