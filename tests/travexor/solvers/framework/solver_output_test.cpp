#include <gmock/gmock.h>

#include "platform/framework/arrays.h"
#include "tests/support/basics/failures.h"
#include "tests/support/solving/written_routes.h"
#include "tests/support/streets/streets.h"

namespace kovu::test {
namespace {

using enum ElementType;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::Pointwise;

constexpr std::string_view kBlock = R"(
    A---B---C
        |   |
        D---E)";

std::vector<double> Column(Table& table, std::wstring_view field) {
  std::vector<double> values;
  for (const Row& row : table.Search()) values.push_back(row.Value(field).ToDouble());
  return values;
}

auto Are(std::vector<double> values) { return Pointwise(DoubleNear(1e-6), std::move(values)); }

class SolverOutput : public ::testing::Test {
 protected:
  void Open(const Streets& streets, std::wstring_view impedance = L"Minutes") {
    town_.emplace(streets.Build());
    star_ = town()->CreateForwardStar();
    context_ = BoundContext(*solver_, town().network());
    Check(solver_->put_ImpedanceAttributeName(impedance));
    Check(solver_->put_AccumulateAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"Meters", L"Minutes"})));
    Check(solver_->put_RestrictionAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"Oneway", L"Toll"})));
  }

  /// From halfway along the first street to halfway along the last, where 2 minutes are spent.
  void Write(WrittenRoutes& output, std::string_view path, bool forward = true) {
    static constexpr double kService[] = {2, 0};
    const std::vector<PathStep> steps = StepsAlong(town(), path);
    LegEnd first = output.StopOn(steps.front().edge, 0.5);
    LegEnd last = output.StopOn(steps.back().edge, 0.5);
    last.values = kService;
    if (!forward) std::swap(first, last);
    output.BeginRoute(7, first, forward);
    output.WriteLeg(first, last, steps);
    output.CloseTraversalInsertCursors();
  }

  void Adjust(std::string_view edge, Stretch where, AdjustmentKind kind, double value,
              std::wstring_view cost = L"Minutes") {
    star_->Adjust(town().EdgeOf(edge), where.from, where.to, {town().AttributeId(cost), kind, value});
  }

  const TestNetwork& town() const { return *town_; }
  Variant Property(std::wstring_view name) const {
    return Get(Get(context_, &IRZContext::get_Result), &IRZResult::get_Properties)->GetProperty(name);
  }

  std::optional<TestNetwork> town_;
  Ref<RZSolver> solver_ = MakeIdleSolver();
  Ref<ForwardStar> star_;
  Ref<IRZContext> context_;
};

TEST_F(SolverOutput, RowsChainAndTheirSumsEndOnTheTotals) {
  Open(Streets(kBlock).TurnDelays({.right = 30}).JunctionMinutes('C', 0.25).Toll("CE"));
  Adjust("BC", {0.25, 0.25}, AdjustmentKind::kAdded, 3);
  Adjust("BC", {0.25, 0.25}, AdjustmentKind::kAdded, 40, L"Meters");
  WrittenRoutes output(*context_, star_);
  Write(output, "ABCED");

  // 3 minutes of streets, 3 at the barrier, a quarter at C, two right turns and the service.
  EXPECT_THAT(output.Totals(), Are({9.25, 340}));
  Table& edges = *output.ElementClass(kEdge);
  EXPECT_THAT(Column(edges, L"Attr_Minutes"), Are({0.5, 0.25, 3, 0.75, 1, 0.5}));
  EXPECT_THAT(Column(edges, L"Cumul_Minutes"), Are({0.5, 0.75, 3.75, 4.5, 6.25, 7.25}));
  EXPECT_THAT(Column(edges, L"FromPosition"), Are({0.5, 0, 0.25, 0.25, 0, 1}));
  EXPECT_THAT(Column(edges, L"ToPosition"), Are({1, 0.25, 0.25, 1, 1, 0.5}));
  EXPECT_THAT(Column(edges, L"FromJunctionID"), ElementsAre(1, 2, 3, 4, 5, 6));
  EXPECT_THAT(Column(edges, L"ToJunctionID"), ElementsAre(2, 3, 4, 5, 6, 7));
  EXPECT_THAT(Column(edges, L"Attr_Toll"), ElementsAre(0, 0, 0, 0, 1, 0));
  EXPECT_THAT(Column(edges, L"RouteID"), ::testing::Each(7));
  EXPECT_EQ(edges.FindField(L"Attr_Oneway"), -1);
  EXPECT_THAT(Column(*output.ElementClass(kJunction), L"Cumul_Minutes"), Are({0, 0.5, 0.75, 3.75, 4.75, 6.25, 9.25}));
  Table& turns = *output.ElementClass(kTurn);
  EXPECT_THAT(Column(turns, L"Cumul_Minutes"), Are({5.25, 6.75}));
  EXPECT_THAT(Column(turns, L"FromEdgeID"), ElementsAre(4, 5));
  EXPECT_THAT(Column(turns, L"ToEdgeID"), ElementsAre(5, 6));
  EXPECT_EQ(Property(kHasGapsProperty), Variant(true));
  EXPECT_EQ(Property(kTraversedSoftRestrictionsProperty).Text(), L"\"Toll\"");
}

TEST_F(SolverOutput, TotalsAreTheSameBackwardsAndWithoutRows) {
  Open(Streets(kBlock));
  Adjust("AB", {0.5, 0.5}, AdjustmentKind::kAdded, 3);
  Adjust("BD", {0.25, 0.75}, AdjustmentKind::kScaled, 5);
  Adjust("BD", {0.25, 0.25}, AdjustmentKind::kAdded, 40, L"Meters");
  for (const bool forward : {true, false}) {
    for (const bool keep_traversal : {true, false}) {
      WrittenRoutes output(*context_, star_, keep_traversal);
      Write(output, "ABDE", forward);
      EXPECT_THAT(output.Totals(), Are({9, 240})) << forward << keep_traversal;
    }
  }
}

TEST_F(SolverOutput, ATurnFeatureJoinsItsFirstAndLastEdgeInBothOrders) {
  Open(Streets(kBlock).TurnMinutes("ABDE", 4));
  for (const bool forward : {true, false}) {
    WrittenRoutes output(*context_, star_);
    Write(output, "ABDEC", forward);
    const Ref<Row> turn = output.ElementClass(kTurn)->GetRow(1);
    EXPECT_EQ(turn->Value(L"Attr_Minutes"), Variant(4.0));
    const auto edge_of = [&](std::wstring_view field) {
      return output.ElementClass(kEdge)->GetRow(turn->Value(field).ToInt64())->Value(L"EID").ToInt64();
    };
    EXPECT_EQ(edge_of(L"FromEdgeID"), town().EdgeOf("AB").Id());
    EXPECT_EQ(edge_of(L"ToEdgeID"), town().EdgeOf("DE").Id());
    EXPECT_EQ(Column(*output.ElementClass(kEdge), L"FromJunctionID")[0], forward ? 1 : 2);
  }
}

TEST_F(SolverOutput, AnEdgeIsPricedAtTheLocalTimeOfReachingIt) {
  std::array<double, 24> speeds;
  speeds.fill(1);
  speeds[8] = 0.25;
  Open(Streets(kBlock).Minutes("AB", 60).Minutes("CE", 60).Traffic("BC", speeds).TimeZone(L"Europe/Vaduz"),
       L"TravelTime");
  // BC lies half an hour from either end, and is slow from 07:00 to 08:00 UTC on this Wednesday.
  const double midnight = OleDate::FromCivil({2024, 1, 10})->days;
  for (const auto& [forward, hour, minutes] :
       {std::tuple(true, 6.75, 4.0), {true, 7.75, 1.0}, {false, 8.25, 4.0}, {false, 7.25, 1.0}}) {
    WrittenRoutes output(*context_, star_);
    output.StartTime = midnight + hour / 24;
    Write(output, "ABCE", forward);
    EXPECT_THAT(Column(*output.ElementClass(kEdge), L"Attr_TravelTime"), Are({30, minutes, 30})) << forward << hour;
  }
}

TEST_F(SolverOutput, StopsOnOneJunctionAreLinkedAndASecondSolveStartsAfresh) {
  Open(Streets(kBlock).TurnDelays({.right = 30}));
  {
    WrittenRoutes first(*context_, star_);
    Write(first, "ABD");
    first.MarkTraversalResultSolved();
  }
  Check(solver_->put_AccumulateAttributeNames(Make<StringArray>()));
  WrittenRoutes output(*context_, star_);
  const LegEnd stop = output.StopAt(town().JunctionOf('B'));
  output.BeginRoute(1, stop);
  output.WriteLeg(stop, stop, {});
  output.CloseTraversalInsertCursors();

  Table& edges = *output.ElementClass(kEdge);
  EXPECT_THAT(Column(edges, L"SourceID"), ElementsAre(-1));
  EXPECT_THAT(Column(edges, L"ToJunctionID"), ElementsAre(2));
  EXPECT_EQ(edges.FindField(L"Cumul_Meters"), -1);
  EXPECT_EQ(Property(kHasGapsProperty), Variant(false));
  EXPECT_FALSE(Get(output.Result(), &IRZResult::get_HasValidResult));

  const Edge edge = town().EdgeOf("AB");
  EXPECT_FAILS(E_UNEXPECTED,
               output.WriteLeg(output.StopOn(edge, 0.6), output.StopOn(edge, 0.4), StepsAlong(town(), "AB")));
}

}  // namespace
}  // namespace kovu::test
