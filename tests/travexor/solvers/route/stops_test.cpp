/*
 * Checks which stops a route solver accepts, how it groups and orders them into routes, and what
 * it reports about the rest, then checks a text comparator whose order matches that of the solved
 * route names. The fixture gives each test a street network and an analysis on it; a test adds
 * stops, edits their rows by ObjectID, solves, and reads fields, totals and messages back. Edits
 * and settings stay in force from one solve to the next, so the order of steps within a test
 * matters. The comparator tests need no network.
 */
#include <limits>
#include <map>
#include <string>
#include <tuple>

#include "platform/com/utf8.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "travexor/solvers/route/errors.h"
#include "travexor/solvers/route/stops/space_string_comparator.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

class RouteStops : public testing::Test {
 protected:
  std::vector<std::wstring> RouteNames() const { return route_.Column<std::wstring>(L"Routes", L"Name"); }
  int32_t Estimate() { return Get(route_.solver(), &IRZSolver::EstimateOutputCount, &route_.context()); }

  // Must stay declared before route_, whose initializer reads the network from it: members are
  // built in declaration order.
  const TestNetwork town_ = Streets(kHighStreet).Build();
  RouteAnalysis route_{town_.network()};
};

TEST_F(RouteStops, AreNumberedAnewInTheirOrderAndUnlocatedOnesAreLeftOut) {
  // The stops land on C, A, B and B, as 9 / 4 is 2, 0 / 4 is 0 and 5 / 4 is 1. A sequence of 0
  // goes behind the positive ones, and equal ones keep their row order: 5, 5, 9, 0 become 1, 2, 3,
  // 4.
  for (const int32_t sequence : {9, 0, 5, 5})
    route_.AddStop(town_.Point('A' + sequence / 4), {{L"Sequence", sequence}});
  route_.AddStopOffTheMap({{L"Sequence", 1}});
  ASSERT_OK(route_.Solve());
  EXPECT_TRUE(route_.partial());
  EXPECT_THAT(route_.OfStops(L"Sequence"), ElementsAre(3, 4, 1, 2, -1));
  EXPECT_THAT(route_.OfStops(L"Status"), ElementsAre(0, 0, 0, 0, 1));
  EXPECT_EQ(route_.CountMessages(L"Location \"Unnamed (ObjectID = 5)\" in \"Stops\" is unlocated."), 1);

  // The same unlocated stop that was left out with a warning now fails the whole solve.
  route_->put_IgnoreInvalidLocations(false);
  EXPECT_EQ(route_.Solve(), solver_error::kInvalidLocations);
}

TEST_F(RouteStops, AreGroupedByName) {
  route_.AddStops(town_, "AB");
  EXPECT_EQ(Estimate(), 1);
  route_.AddStops(town_, "AB", L"bus");
  route_.AddStops(town_, "CD", L"Bus");
  route_.AddStops(town_, "E", L"cab");
  // Unnamed stops make a route of their own while no stop has a name; beside named ones they are
  // left unassigned. "bus" and "Bus" count as one route, and "cab" has too few stops.
  EXPECT_EQ(Estimate(), 1);
  ASSERT_OK(route_.Solve());
  EXPECT_THAT(RouteNames(), ElementsAre(L"bus"));
  EXPECT_EQ(route_.CountMessages(L"have not been assigned to any route"), 1);
  EXPECT_EQ(route_.CountMessages(L"Need at least 2 valid stops for route \"cab\"."), 1);

  route_->put_RouteNamesCaseSensitive(true);
  ASSERT_OK(route_.Solve());
  // An upper-case B (0x42) sorts before a lower-case b (0x62).
  EXPECT_THAT(RouteNames(), ElementsAre(L"Bus", L"bus"));
}

TEST_F(RouteStops, AreSolvedInTheOrderOfTheirRouteNames) {
  route_.AddStops(town_, "AB", L"RouteA");
  route_.AddStops(town_, "CD", L"Route_2");
  route_.AddStops(town_, "E", L"KIRMIZI");
  route_.AddStops(town_, "AB", L"Kj");
  // This stop and the one at E need each other to reach two stops: the names differ in lower case
  // but share the upper-case form KIRMIZI. The route keeps the spelling of the row added first.
  route_.AddStops(town_, "D", L"K\u0131rm\u0131z\u0131");
  ASSERT_OK(route_.Solve());
  EXPECT_THAT(RouteNames(), ElementsAre(L"KIRMIZI", L"Kj", L"Route_2", L"RouteA"));
}

TEST_F(RouteStops, WaypointsRejectOnlyTheirOwnRoute) {
  route_.AddStops(town_, "ABC", L"first");
  route_.AddStops(town_, "CDE", L"second");
  // Row 2 is B in the route "first"; the rows of "second" begin at 4, so its C is another stop.
  route_.Edit(L"Stops", 2, {{L"LocationType", 1}});
  ASSERT_OK(route_.Solve());
  EXPECT_FALSE(route_.partial());

  // Solves anew and expects a partial result with one such warning. The count of routes tells a
  // mere warning (2) from a rejected "first" (1).
  const auto expect = [&](std::wstring_view warning, size_t routes) {
    ASSERT_OK(route_.Solve());
    EXPECT_TRUE(route_.partial());
    EXPECT_EQ(route_.CountMessages(warning), 1) << std::wstring(warning);
    EXPECT_EQ(RouteNames().size(), routes);
  };
  // While time windows are used a waypoint has them, though its fields are empty or the route arrives by its start.
  route_->put_UseTimeWindows(true);
  for (const SolvePath path : kBothPaths) {
    route_.UsePath(path);
    expect(L"Waypoint \"B\" has time windows.", 2);
  }
  route_.StartAt(Clock(8).days);
  route_.Override(L"StartTimeIsArriveTime", 1);
  expect(L"Waypoint \"B\" has time windows.", 2);
  route_.Override(L"StartTimeIsArriveTime", 0);
  Check(route_->put_UseStartTime(false));
  route_.Edit(L"Stops", 2, {{L"TimeWindowStart", Clock(8)}});
  expect(L"Waypoint \"B\" has time windows.", 2);
  route_.Edit(L"Stops", 2, {{L"Attr_Minutes", 1.0}});
  expect(L"Waypoint \"B\" cannot have an additional cost in the field \"Attr_Minutes\".", 1);
  route_.Edit(L"Stops", 3, {{L"LocationType", 1}});
  expect(L"First or last stop is a waypoint.", 1);
  route_->put_FindBestSequence(true);
  expect(L"Find Best Sequence is not supported", 1);
}

// B and C would still make a route, but both ends are to be preserved here, so losing them leaves
// no valid one.
TEST_F(RouteStops, AnInvalidStopCannotBePreserved) {
  route_.AddStops(town_, "ABCD");
  route_.Edit(L"Stops", 1, {{L"Attr_Minutes", -1.0}});
  route_.Edit(L"Stops", 4, {{L"Attr_Minutes", -1.0}});
  route_->put_FindBestSequence(true);
  EXPECT_EQ(route_.Solve(), route_error::kNoValidRoute);
  EXPECT_EQ(route_.CountMessages(L"Cannot preserve first location \"A\""), 1);
  EXPECT_EQ(route_.CountMessages(L"Cannot preserve last location \"D\""), 1);
}

// A route's total would be infinite, and still reported as solved, where its stops' own costs add up beyond the
// largest number, of the impedance or of another accumulated attribute.
TEST_F(RouteStops, WhoseOwnCostsAddUpBeyondTheLargestNumberAreInvalid) {
  route_.Accumulate({L"Meters"});
  route_.AddStops(town_, "ABCD");
  ASSERT_OK(route_.Solve());
  const std::map<std::wstring, double> travel{{L"Minutes", route_.Total()}, {L"Meters", route_.Total(L"Meters")}};
  // Two costs of 1e308 are finite, but their sum passes the largest double, about 1.8e308. The
  // infinite one is invalid by itself, whatever stands before it.
  const std::tuple<std::wstring, double, double> cases[] = {
      {L"Minutes", 1e308, 1e308}, {L"Minutes", 0, std::numeric_limits<double>::infinity()}, {L"Meters", 1e308, 1e308}};
  for (const auto& [attribute, b, c] : cases) {
    SCOPED_TRACE(testing::Message() << ToUtf8(attribute) << " " << c);
    const std::wstring field = L"Attr_" + attribute;
    route_.Edit(L"Stops", 2, {{field, b}});
    route_.Edit(L"Stops", 3, {{field, c}});
    ASSERT_OK(route_.Solve());
    EXPECT_TRUE(route_.partial());
    EXPECT_EQ(route_.CountMessages(L"Invalid value in field " + field + L" while loading Stops (ObjectID 3)."), 1);
    EXPECT_THAT(route_.OfStops(L"Status"), ElementsAre(0, 0, 4, 0));
    // B keeps its cost, since the stop that tips the sum is the one left out. With b at 0 this
    // also shows that skipping C leaves the travel cost unchanged.
    EXPECT_DOUBLE_EQ(route_.Total(attribute), travel.at(attribute) + b);

    route_->put_IgnoreInvalidLocations(false);
    EXPECT_EQ(route_.Solve(), solver_error::kInvalidLocations);
    route_->put_IgnoreInvalidLocations(true);
    // Both costs go back to zero because the next case may edit another field, and the infinite
    // minutes would otherwise spoil the case for meters.
    route_.Edit(L"Stops", 2, {{field, 0.0}});
    route_.Edit(L"Stops", 3, {{field, 0.0}});
  }
}

TEST_F(RouteStops, WithABadTimeWindowAreLeftOut) {
  const OleDate dated{Date(1, 5, 9)};
  // A Clock holds a bare time of day, so it cannot be paired with a dated bound. As OLE dates, 3.5
  // is noon on 2 January 1900 and 2958465.5 is noon on 31 December 9999.
  const std::tuple<Variant, Variant, std::wstring> cases[] = {
      {Clock(10), Clock(9), L"start value later than end value"},
      {Clock(8), dated, L"start value without date"},
      {dated, Clock(10), L"end value without date"},
      {OleDate{3.5}, Variant::Null(), L"start value before Jan. 1, 1970"},
      {Variant::Null(), OleDate{2958465.5}, L"end value after Dec. 30, 9999"},
  };
  route_.AddStops(town_, "AEB");
  route_->put_UseTimeWindows(true);
  for (const auto& [start, end, warning] : cases) {
    // Both bounds are written each time, so that a null clears what the case before left.
    route_.Edit(L"Stops", 2, {{L"TimeWindowStart", start}, {L"TimeWindowEnd", end}});
    ASSERT_OK(route_.Solve());
    EXPECT_EQ(route_.CountMessages(warning), 1) << warning;
    EXPECT_THAT(route_.OfStops(L"Status"), ElementsAre(0, 4, 0));
    // With E left out the route goes from A straight to B.
    EXPECT_EQ(route_.Total(), 1);
  }
}

TEST_F(RouteStops, TimesMustFitEachOther) {
  route_.AddStops(town_, "ABC");
  route_->put_UseTimeWindows(true);
  const auto expect = [&](HRESULT code, std::wstring_view warning) {
    EXPECT_EQ(route_.Solve(), code);
    EXPECT_EQ(route_.CountMessages(warning), 1) << std::wstring(warning);
  };
  route_.Edit(L"Stops", 1, {{L"TimeWindowStart", OleDate{Date(1, 5, 9)}}});
  route_.StartAt(1.3);
  expect(route_error::kNoValidRoute, L"Route does not have a start date but location \"A\"");
  route_.Edit(L"Stops", 2, {{L"TimeWindowStart", Clock(9)}});
  expect(route_error::kNoValidRoute, L"\"A\" in \"Stops\" has a time window with dates but location \"B\" does not");
  // A dated start lets A's dated window and B's bare time stand together, so the mix that failed
  // above now solves with a warning.
  route_.StartAt(Date(1, 5, 8));
  route_->put_TimeOfDayIsUTC(true);
  expect(S_OK, L"in local time, but without a date");
  route_->put_ImpedanceAttributeName(L"Meters");
  expect(solver_error::kInvalidContext, L"Time windows can only be used with a time-based impedance attribute.");

  route_->put_TimeOfDayIsUTC(false);
  route_->put_InputDateTimeFieldsAreUTC(true);
  // The impedance is still Meters, yet this error is returned rather than the one about time-based
  // impedance.
  EXPECT_EQ(route_.Solve(), route_error::kLocalStartWithUtcWindows);
}

TEST(SpaceStringComparator, PutsEmptyTextsWhereItIsTold) {
  const auto comparator = Make<SpaceStringComparator>();
  comparator->put_StringFieldIndex(1);
  const auto compare = [&](const Variant& a, const Variant& b) { return comparator->Compare(a, b, 1, 0); };
  // A null is empty and comes first, while blanks count as text until told otherwise.
  EXPECT_EQ(compare(Variant::Null(), L"  "), -1);
  comparator->put_WhitespaceIsEmpty(true);
  EXPECT_EQ(compare(Variant::Null(), L"  "), 0);
  comparator->put_EmptyFirst(false);
  EXPECT_EQ(compare(L"  ", L"a"), 1);
  // Field 5 is not the one set above, so the comparator leaves its order to the table sort.
  EXPECT_EQ(comparator->Compare(1, 2, 5, 0), ITableSortCallBack::kUsualOrder);
}

TEST(SpaceStringComparator, OrdersTextsAsTheCLibraryDoes) {
  const auto comparator = Make<SpaceStringComparator>();
  comparator->put_StringFieldIndex(1);
  // The underscore (0x5F) and the bracket (0x5B) lie between upper-case A (0x41) and lower-case a
  // (0x61), so these pairs show which case form is compared. The last pair starts with 0xD83D
  // against 0xFF22, though its code point is the larger.
  const std::tuple<bool, std::wstring, std::wstring, int> cases[] = {
      // Without regard to case, by the lower-case forms.
      {false, L"Route_2", L"RouteA", -1},
      {false, L"route[1]", L"ROUTEA", -1},
      {false, L"bus", L"BUS", 0},
      {false, L"Bus", L"bus 2", -1},
      // Names of one route, which the upper-case forms tell, are next to each other.
      {false, L"K\u0131rm\u0131z\u0131", L"KIRMIZI", 0},
      {false, L"K\u0131rm\u0131z\u0131", L"Kj", -1},
      // By UTF-16 code units: a character beyond U+FFFF starts with a surrogate.
      {true, L"B", L"a", -1},
      {true, L"Route_2", L"RouteA", 1},
      {true, L"\U0001F68C", L"\uFF22", -1},
  };
  for (const auto& [case_sensitive, a, b, expected] : cases) {
    comparator->put_CaseSensitive(case_sensitive);
    EXPECT_EQ(comparator->Compare(a, b, 1, 0), expected) << a << L" " << b;
    // Swapped arguments must give the opposite sign, or a sort could not rely on the order.
    EXPECT_EQ(comparator->Compare(b, a, 1, 0), -expected) << b << L" " << a;
  }
}

}  // namespace
}  // namespace kovu::test
