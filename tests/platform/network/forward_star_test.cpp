/*
 * Exercises a forward star, from which a search learns the ways on from a junction, on one small
 * street map with lettered junctions. The fixture builds the map and the star anew for each test,
 * so restrictions, barriers and adjustments do not carry over. The turn, restriction and hierarchy
 * tests go through a helper that queries the ways on from an arrival edge, leaves them in a shared
 * list and returns their far letters.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "platform/network/forward_star.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"

namespace kovu::test {
namespace {

class ForwardStarTest : public testing::Test {
 protected:
  /// The far letters of the ways on from the end of `arrival`, sorted.
  std::string WaysOn(std::string_view arrival, std::string_view pending = "") {
    const Edge edge = town_.EdgeOf(arrival);
    // Going backward, the junction reached is the one the edge starts from. An empty `pending`
    // passes an edge that names no long turn under way.
    star_->QueryAdjacencies(star_->IsForward() ? edge.ToJunction() : edge.FromJunction(), edge,
                            pending.empty() ? Edge() : town_.EdgeOf(pending), ways_);
    std::string letters;
    for (const Adjacency& way : ways_) letters += town_.LetterOf(way.far_junction);
    std::ranges::sort(letters);
    return letters;
  }

  const TestNetwork town_ = Streets(R"(
      A---B---C
          |
      E---D---F---G)")
                                .BanTurn("ABDE")
                                .Hierarchy("ABC", 1)
                                .MaxHeight("BC", 3)
                                .Build();
  // Made from the town, which must therefore be declared first.
  const Ref<ForwardStar> star_ = town_->CreateForwardStar();
  const int32_t minutes_ = town_.AttributeId(L"Minutes");
  Adjacencies ways_;
};

TEST_F(ForwardStarTest, UTurnPoliciesGoByTheNumberOfEdges) {
  // G is a dead end, F joins two edges and B three, so the parts of each string show where a
  // policy lets the way back in.
  const std::pair<UTurnPolicy, const char*> cases[] = {{UTurnPolicy::kNever, "/G/CD"},
                                                       {UTurnPolicy::kAlways, "F/DG/ACD"},
                                                       {UTurnPolicy::kAtDeadEnds, "F/G/CD"},
                                                       {UTurnPolicy::kAtDeadEndsAndIntersections, "F/G/ACD"}};
  for (const auto& [policy, expected] : cases) {
    star_->SetUTurnPolicy(policy);
    EXPECT_EQ(WaysOn("FG") + "/" + WaysOn("DF") + "/" + WaysOn("AB"), expected);
    // The list holds only the last query's ways, and the operands of + above may run in any order,
    // so DF is asked again.
    WaysOn("DF");
    EXPECT_EQ(ways_.depends_on_arrival, policy != UTurnPolicy::kAlways);
  }
}

TEST_F(ForwardStarTest, ALongTurnIsKnownByWhereItBegan) {
  star_->AddRestriction(town_.AttributeId(L"TurnRestriction"));
  EXPECT_EQ(WaysOn("BD"), "BEF");
  EXPECT_EQ(WaysOn("BD", "AB"), "BF");
  EXPECT_TRUE(ways_.depends_on_arrival);
  star_->SetForward(false);
  // Going backward, the pending edge is the last of the turn: from DE over BD, the banned way at B
  // is A.
  EXPECT_EQ(WaysOn("BD", "DE"), "CD");
}

TEST_F(ForwardStarTest, ParametersBelongToTheOpenDataset) {
  const int32_t height = town_.AttributeId(L"Height");
  star_->AddRestriction(height);
  EXPECT_EQ(WaysOn("AB"), "ACD");
  // Names match whatever their case. A height of 3.5 exceeds the 3 allowed on BC, so the star made
  // earlier now leaves out C.
  town_->SetParameterValues(
      {{{L"height", L"vehicle height", L"3.5"}, {L"Height", L"Restriction Usage", L"avoid_low"}}});
  EXPECT_EQ(WaysOn("AB"), "AD");
  EXPECT_EQ(town_->values().RestrictionUsage(height), 1.3);
  EXPECT_EQ(OpenNetworkDataset(town_->CatalogPath())->values().Value(town_.EdgeOf("BC"), height), 0);

  EXPECT_THROW(town_->SetParameterValues({{{L"Height", L"Vehicle Height", L"tall"}}}), BadParameterValue);
  EXPECT_THROW(town_->SetParameterValues({{{L"Height", L"Width", 2}}}), BadParameterValue);
  EXPECT_EQ(WaysOn("AB"), "AD");
}

TEST_F(ForwardStarTest, TheHierarchyLimitLeavesOutLesserRoads) {
  star_->SetHierarchyAttribute(town_.AttributeId(L"Hierarchy"));
  star_->SetHierarchyLimit(2);
  EXPECT_EQ(WaysOn("AB"), "AC");
}

TEST_F(ForwardStarTest, BarriersCutAnEdgeIntoOpenPieces) {
  const Edge edge = town_.EdgeOf("FG");
  star_->Block(edge, 0.2, 0.2);
  // The ends may come in either order: this bars 0.6 to 0.8.
  star_->Block(edge, 0.8, 0.6);
  const auto piece = [&](double fraction) {
    // A fraction on a barrier gives an empty piece with both ends left out, such as (0.7 0.7).
    const OpenPiece open = star_->OpenPieceAt(edge, fraction);
    return fmt::format("{}{} {}{}", open.includes_from ? '[' : '(', open.from, open.to, open.includes_to ? ']' : ')');
  };
  EXPECT_EQ(piece(0) + piece(0.2) + piece(0.3) + piece(0.7) + piece(1), "[0 0.2)(0.2 0.2)(0.2 0.6)(0.7 0.7)(0.8 1]");
  WaysOn("DF");
  const Adjacency way = *std::ranges::find(ways_, edge, &Adjacency::edge);
  EXPECT_TRUE(way.to == 0.2 && way.far_junction_blocked);
  EXPECT_FALSE(star_->IsRestricted(edge));

  // With the barrier from 0.6 to 0.8, these two leave nothing open, and only then is the edge
  // restricted as a whole.
  star_->Block(edge, 0, 0.6);
  star_->Block(edge, 0.7, 1);
  EXPECT_TRUE(star_->IsRestricted(edge));
  EXPECT_FALSE(star_->IsRestricted(edge.Opposite()));
}

TEST_F(ForwardStarTest, AdjustmentsStackAndCanBeWalked) {
  const Edge edge = town_.EdgeOf("AB");
  star_->Adjust(edge, 0.5, 1, {minutes_, AdjustmentKind::kScaled, 2});
  star_->Adjust(edge, 0.75, 1, {minutes_, AdjustmentKind::kScaled, 3});
  star_->Adjust(edge, 0.25, 0.25, {minutes_, AdjustmentKind::kAdded, 10});
  // The plain edge takes 1 minute. Its first half costs 0.5, the next quarter doubled 0.5, the
  // last quarter at 2 * 3 costs 1.5, and the delay at 0.25 adds 10.
  EXPECT_EQ(star_->Value(edge, minutes_), 0.5 + 0.5 + 1.5 + 10);
  EXPECT_EQ(star_->Value(edge, minutes_, 0.25, 0.25), 10);
  EXPECT_EQ(star_->Value(edge, town_.AttributeId(L"Meters")), 100);

  std::string stretches;
  for (const Stretch& each : star_->EvenStretches(edge, minutes_))
    stretches += fmt::format("{}-{} ", each.from, each.to);
  EXPECT_EQ(stretches, "0-0.25 0.25-0.25 0.25-0.5 0.5-0.75 0.75-1 ");
  EXPECT_EQ(star_->FractionAfter(edge, minutes_, 0, 0.125), 0.125);
  // Reaching 0.25 takes 0.25 minutes, and the delay of 10 there uses up the rest.
  EXPECT_EQ(star_->FractionAfter(edge, minutes_, 0, 5), 0.25);
  // Going on to 0.75 uses 0.5. The 0.75 left, at 6 minutes for a full edge, reaches 0.125 further.
  EXPECT_EQ(star_->FractionAfter(edge, minutes_, 0.5, 1.25), 0.875);
  EXPECT_EQ(star_->FractionAfter(edge, minutes_, 0.5, 9), 1);
}

TEST_F(ForwardStarTest, WrongArgumentsAreRefused) {
  EXPECT_FAILS(kInvalidElementId, star_->EdgeById(7, EdgeDirection::kAlong));
  EXPECT_FAILS(kInvalidElementId, star_->JunctionById(0));
  EXPECT_FAILS(E_INVALIDARG, star_->AddRestriction(minutes_));
  EXPECT_FAILS(E_INVALIDARG, star_->Value(town_.EdgeOf("AB"), -1));
  EXPECT_FAILS(E_INVALIDARG, star_->Block(town_.EdgeOf("AB"), 0, 1.5));
}

}  // namespace
}  // namespace kovu::test
