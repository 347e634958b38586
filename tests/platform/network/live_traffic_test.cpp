#include "platform/network/live_traffic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "platform/framework/files.h"
#include "tests/support/streets/live_codes.h"

namespace kovu::test {
namespace {

constexpr double kMinute = 1.0 / 1440;

/// 2026-01-05 was a Monday; no time zone, so local times are UTC.
double Monday(int hour, double minute = 0) { return OleDate::FromCivil({2026, 1, 5, hour})->days + minute * kMinute; }

/// "AB" and its reverse carry TMC codes; the live tables lie in `folder`/v1. From `slow_from` on, AB goes at half
/// its free-flow speed.
TestNetwork LiveTown(const std::filesystem::path& folder, const wchar_t* reverse_code = L"105-00001",
                     int slow_from = 24) {
  std::array<double, 24> free_flow;
  free_flow.fill(1);
  std::array<double, 24> ab_factors = free_flow;
  std::fill(ab_factors.begin() + slow_from, ab_factors.end(), 0.5);
  Streets streets("A---B---C");  // 100 m each, a minute in free flow
  streets.Traffic("AB", ab_factors).Traffic("BC", free_flow);
  const int64_t ab = streets.map().streets[LinkOf(streets.map(), "AB").street].oid;
  JoinLiveTraffic(streets, folder, {{"AB", L"105+00001"}, {"BA", reverse_code}});
  streets.Adapt([=](NetworkSchema&, Workspace& workspace) {  // and a row without a code
    const int32_t streets_class = workspace.OpenTable(L"Streets")->ClassId();
    const Ref<Table> table = workspace.OpenTable(L"LiveTMC");
    table->Insert({{L"EdgeFCID", streets_class}, {L"EdgeFID", ab}, {L"TMC", Variant::Null()}});
  });
  return streets.Build();
}

class LiveTraffic : public testing::Test {
 protected:
  double Minutes(std::string_view edge, When when) {
    town_->SetParameterValues({});  // as a solve begins: takes the tables there now
    return town_->values().Value(town_.EdgeOf(edge), town_.AttributeId(L"TravelTime"), when);
  }

  TemporaryFolder folder_;
  TestNetwork town_ = LiveTown(folder_.path());
};

TEST_F(LiveTraffic, ASpeedHoldsWhileItsSliceLastsAndFreeFlowReturnsAfterwards) {
  EXPECT_DOUBLE_EQ(Minutes("AB", {Monday(8)}), 1) << "no table yet";
  WriteLiveTable(folder_.path(), Monday(8), Monday(8), L"105+00001", {0.6, 3});  // 100 m: 10 minutes, then 2
  EXPECT_NEAR(Minutes("AB", {Monday(8)}), 10, 1e-5);
  EXPECT_NEAR(Minutes("AB", {Monday(8, 10)}), 5 + 50.0 / 50, 1e-5) << "50 m slowly, then 50 m at 3 km/h";
  EXPECT_NEAR(Minutes("AB", {Monday(8, 29)}), 1.5, 1e-5) << "a minute at 3 km/h covers 50 m, free flow the rest";
  EXPECT_NEAR(Minutes("AB", {Monday(7, 59.5)}), 0.5 + 5, 1e-5) << "free flow for 50 m, then slowly";
  EXPECT_DOUBLE_EQ(Minutes("AB", {Monday(8, 30)}), 1) << "expired";
  EXPECT_DOUBLE_EQ(Minutes("AB", {Monday(7, 59)}), 1) << "not yet";
  EXPECT_DOUBLE_EQ(Minutes("BA", {Monday(8)}), 1) << "another direction, another code";
  EXPECT_DOUBLE_EQ(Minutes("BC", {Monday(8)}), 1) << "no code";
  EXPECT_DOUBLE_EQ(Minutes("AB", {}), 1) << "no time of day";
}

TEST_F(LiveTraffic, TheNewestTableThatKnowsTheTimeCountsAndMilesAreConverted) {
  WriteLiveTable(folder_.path(), Monday(8), Monday(8), L"105-00001", {0.6, 0.6, 0.6, 0.6});
  WriteLiveTable(folder_.path(), Monday(8, 20), Monday(8, 30), L"105-00001", {6 / 1.609344, -1},
                 SpeedUnit::kMilesPerHour);
  EXPECT_NEAR(Minutes("BA", {Monday(8)}), 10, 1e-5);
  EXPECT_NEAR(Minutes("BA", {Monday(8, 30)}), 1, 1e-5) << "the newer one, at 6 km/h";
  EXPECT_NEAR(Minutes("BA", {Monday(8, 45)}), 10, 1e-5) << "the newer one has no speed here; the older one has";
  EXPECT_NEAR(Minutes("BA", {Monday(8, 25)}), 5 + 0.5, 1e-5) << "50 m slowly until the newer table begins";
}

TEST_F(LiveTraffic, LeavingLaterNeverMeansArrivingEarlierAndBackwardFindsTheLatestStart) {
  WriteLiveTable(folder_.path(), Monday(8), Monday(8), L"105+00001", {0.3, 6, 0, 1.5});  // standing still from 8:30
  const int32_t id = town_.AttributeId(L"TravelTime");
  town_->SetParameterValues({});
  const AttributeValues& values = town_->values();
  const auto forward = [&](double minute) { return values.Value(town_.EdgeOf("AB"), id, {Monday(8, minute)}); };
  double last_arrival = -std::numeric_limits<double>::infinity();
  for (double minute = -5; minute < 70; minute += 0.35) {
    const double arrival = minute + forward(minute);
    EXPECT_GE(arrival, last_arrival - 1e-6) << minute;
    last_arrival = arrival;
    // Whoever waits out a standstill arrives with those who set off when it ends.
    const double back = values.Value(town_.EdgeOf("AB"), id, {Monday(8, arrival), TimeDirection::kBackward});
    EXPECT_LE(arrival - back, minute + forward(minute)) << minute;
    EXPECT_GE(arrival - back, minute - 1e-6) << minute;
    EXPECT_NEAR(arrival - back + forward(arrival - back), arrival, 1e-5) << minute;
  }
  EXPECT_NEAR(forward(31), 14 + 4, 1e-5) << "waits until 8:45, then 100 m at 1.5 km/h";
}

TEST_F(LiveTraffic, AWayThatEndsAsTrafficStandsStillAtTheLatestStartArrivesBeforeIt) {
  // However the speeds before the standstill from 8:30 round, the latest start to arrive within it leaves AB done
  // as the traffic stands: no tail of the way within the rounding waits the standstill out. Dates round more coarsely
  // as they grow: one step of a date in 2100 is twice that of one in 2026.
  for (const int year : {2026, 2100}) {
    const double eight = OleDate::FromCivil({year, 1, year == 2026 ? 5 : 4, 8})->days;  // a Monday, 8:00
    for (const double speed : {0.37, 0.7, 1.3, 2.9, 3.7, 4.1, 5.3, 6.0, 11.3, 29.0, 47.9, 83.1, 127.7}) {
      WriteLiveTable(folder_.path(), eight, eight, L"105+00001", {speed, speed, 0});
      for (double arrival = 30.05; arrival < 45; arrival += 0.7) {
        const double back = Minutes("AB", {eight + arrival * kMinute, TimeDirection::kBackward});
        EXPECT_LE(arrival - back + Minutes("AB", {eight + (arrival - back) * kMinute}), 30 + 1e-6)
            << year << " " << speed << " " << arrival;
      }
    }
  }
}

TEST(LiveTrafficAfterHistorical, TheHistoricalSpeedsOfEachSliceHoldUntilATableBegins) {
  const TemporaryFolder folder;
  TestNetwork town = LiveTown(folder.path(), L"105-00001", 8);  // AB at half speed from 8:00
  const auto minutes = [&](double start) {
    town->SetParameterValues({});
    return town->values().Value(town.EdgeOf("AB"), town.AttributeId(L"TravelTime"), {start});
  };
  EXPECT_NEAR(minutes(Monday(7, 59.5)), 0.5 + 1, 1e-6) << "no table: 50 m in free flow, 50 m at half speed";
  // From 8:00:30, 6 km/h: 100 m a minute. 50 m in free flow and 25 m at half speed come before it.
  WriteLiveTable(folder.path(), Monday(8), Monday(8, 0.5), L"105+00001", {6});
  EXPECT_NEAR(minutes(Monday(7, 59.5)), 0.5 + 0.5 + 0.25, 1e-6);
  EXPECT_NEAR(minutes(Monday(7, 59.8)), 0.2 + 0.5 + 0.55, 1e-6) << "20 m, 25 m, then 55 m in the table";
  const double back = town->values().Value(town.EdgeOf("AB"), town.AttributeId(L"TravelTime"),
                                           {Monday(8, 0.75), TimeDirection::kBackward});
  EXPECT_NEAR(back, 1.25, 1e-6) << "the same way back from the arrival";
}

TEST(LiveTrafficAfterHistorical, EachSliceAndTableHoldsItsOwnStretchOfTheWay) {
  // AB: 100 m, 100 m a minute in free flow until 8:00 and 50 m a minute after it; 3 km/h is 50 m a minute too.
  // The table's slices of 15 minutes begin at `table_start`; -1 is a slice without a speed.
  struct Case {
    const char* what;
    double table_start;  // minutes after 7:00, as are `at`
    std::vector<double> speeds;
    double from, to;  // the stretch of AB
    double at;
    TimeDirection direction;
    double expected;
  };
  const Case cases[] = {
      {"30 m free, 20 m at half speed, 50 m in the table",
       60.4,
       {3},
       0,
       1,
       59.7,
       TimeDirection::kForward,
       0.3 + 0.4 + 1},
      {"back from 8:01: 30 m in the table, 20 m at half speed, 50 m free",
       60.4,
       {3},
       0,
       1,
       61,
       TimeDirection::kBackward,
       0.6 + 0.4 + 0.5},
      {"back from 8:00:18 after a table until 7:59:48: 15 m at half speed, 20 m free, 65 m in it",
       44.8,
       {3},
       0,
       1,
       60.3,
       TimeDirection::kBackward,
       0.3 + 0.2 + 1.3},
      {"the table begins as the edge is entered", 60.4, {3}, 0, 1, 60.4, TimeDirection::kForward, 2},
      {"the edge is left before the table begins", 65, {3}, 0, 1, 59.5, TimeDirection::kForward, 0.5 + 1},
      {"half the edge: 20 m free, 20 m at half speed, 10 m in the table",
       60.4,
       {3},
       0.5,
       1,
       59.8,
       TimeDirection::kForward,
       0.2 + 0.4 + 0.2},
      {"a slice without a speed goes as the historical slices",
       45.4,
       {-1, 3},
       0,
       1,
       59.7,
       TimeDirection::kForward,
       0.3 + 0.4 + 1},
      {"50 m as before, standing still for the slice of 0, 50 m at half speed",
       45.4,
       {-1, 0},
       0,
       1,
       59.7,
       TimeDirection::kForward,
       0.3 + 0.4 + 15 + 1},
      {"back over the same", 45.4, {-1, 0}, 0, 1, 59.7 + 16.7, TimeDirection::kBackward, 1 + 15 + 0.4 + 0.3},
  };
  for (const Case& c : cases) {
    const TemporaryFolder folder;
    TestNetwork town = LiveTown(folder.path(), L"105-00001", 8);
    const double start = Monday(7, c.table_start);
    WriteLiveTable(folder.path(), start, start, L"105+00001", c.speeds);
    town->SetParameterValues({});
    const double minutes = town->values().Value(town.EdgeOf("AB"), town.AttributeId(L"TravelTime"), c.from, c.to,
                                                {Monday(7, c.at), c.direction});
    EXPECT_NEAR(minutes, c.expected, 1e-6) << c.what;
  }
}

TEST_F(LiveTraffic, ACopyOfTheValuesKeepsTheTablesOfItsSolve) {
  town_->SetParameterValues({});
  const AttributeValues before = town_->values();
  WriteLiveTable(folder_.path(), Monday(8), Monday(8), L"105+00001", {0.6});
  EXPECT_NEAR(Minutes("AB", {Monday(8)}), 10, 1e-5);
  EXPECT_DOUBLE_EQ(before.Value(town_.EdgeOf("AB"), town_.AttributeId(L"TravelTime"), {Monday(8)}), 1);
}

TEST(LiveTrafficJoin, ACodeOfAnotherFormIsAnErrorThatNamesItsRow) {
  const TemporaryFolder folder;
  const TestNetwork town = LiveTown(folder.path(), L"105-4");
  try {
    town->SetParameterValues({});
    ADD_FAILURE() << "a bad code was taken";
  } catch (const HrException& e) {
    EXPECT_EQ(e.GetErrorDescription(),
              L"Row 2 of \"LiveTMC\" holds \"105-4\", which is no TMC code such as 105+04567.");
  }
}

}  // namespace
}  // namespace kovu::test
