/*
 * Plugs a custom component into the directions run of a tiny street network and checks what it can
 * change, see and keep. Each test hands a lambda to TextsWith, which wraps it in a component, sets
 * that on the network and describes the route again. The lambda works on the route's view while
 * the run is under way. Its edits come back as the returned texts, and an exception in it comes
 * back as a failed run with a message.
 */
#include <gmock/gmock.h>

#include "tests/support/basics/failures.h"
#include "tests/support/directions/described_routes.h"
#include "tests/support/streets/streets.h"
#include "travexor/interfaces/class_ids/directions.h"

namespace kovu::DirectionsX {
namespace {

using View = IRZDirectionsResultView;

class Component final : public Implements<Object, IRZCustomDirections> {
 public:
  // With takes_part false, Initialize still succeeds but opts out, and Generate is then expected
  // not to run.
  Component(std::function<void(View&)> edit, bool takes_part) : edit_(std::move(edit)), takes_part_(takes_part) {}

  HRESULT Initialize(NetworkDataset*, bool* takes_part) override { return Give(takes_part, takes_part_); }
  HRESULT Generate(View* route) override {
    // The lambda may throw, while this method has to answer with an HRESULT, so it runs inside
    // Guard.
    return Guard([&] { edit_(*route); });
  }

 private:
  std::function<void(View&)> edit_;
  bool takes_part_;
};

Ref<IRZRouteJunctionCursor> JunctionAt(View& view, size_t index) {
  return Require<IRZRouteJunctionCursor>((*Get(view, &View::get_JunctionCursors))[index]);
}

Ref<ObjectArray> PointsOf(IRZRouteElementCursor* cursor) {
  return Get(cursor, &IRZRouteElementCursor::get_DirectionPoints);
}

class CustomDirections : public testing::Test {
 protected:
  std::vector<std::string> TextsWith(std::function<void(View&)> edit, bool takes_part = true) {
    // Nothing takes the component off again: it stays on the network until the next call replaces
    // it.
    town_->SetCustomDirections(Make<Component>(std::move(edit), takes_part));
    return routes_.Texts();
  }

  // Declared before routes_, which is built from it. The route turns from AB into BD at B, so BC
  // is the side street there, and the turn ABD is on the way.
  test::TestNetwork town_ = test::Streets(R"(
      A---B---C
          |
          D)")
                                .Name("BC", L"Side Street")
                                .Name("BD", L"Mill Lane")
                                .TurnMinutes("ABD", 2)
                                .Toll("BD")
                                .Build();
  test::DescribedRoutes routes_{town_, "AB", "BD"};
};

TEST_F(CustomDirections, PointsCanBeEditedRemovedAndAdded) {
  // Taken before the first TextsWith, while the network has no component yet.
  const std::vector<std::string> plain = routes_.Texts();
  EXPECT_EQ(TextsWith([](View&) {}), plain);
  // FAIL() would fail the test if the lambda ran although the component takes no part.
  EXPECT_EQ(TextsWith([](View&) { FAIL(); }, false), plain);

  const auto texts = TextsWith([](View& view) {
    const auto start = JunctionAt(view, 0);
    // Edit() works on the cursor's own array, so clearing it is enough to drop the start's
    // direction.
    PointsOf(start)->Edit().clear();
    Check(Require<IRZDirectionPoint>((*PointsOf(JunctionAt(view, 1)))[0])->put_DisplayText(L"Off you go"));

    const auto edge = Get(view, &View::NextEdge, JunctionAt(view, 1));
    const auto point = Create<IRZDirectionPoint>(CLSID_RZDirectionPoint);
    // A new point belongs to no place, and its text is refused until SetFromEdgeCursor has tied it
    // to an edge.
    EXPECT_EQ(point->put_DisplayText(L"Too early"), E_UNEXPECTED);
    Check(point->SetFromEdgeCursor(edge));
    Check(point->put_DisplayText(L"Mind the ducks"));
    Check(point->put_DirectionPointType(1000));
    EXPECT_EQ(point->put_DirectionPointType(50), E_INVALIDARG);
    // The route leaves this edge at the stop, so a position must lie on the travelled part: 0.25
    // does, 0.75 does not.
    EXPECT_EQ(point->put_Position(0.75), E_INVALIDARG);
    EXPECT_OK(point->put_Position(0.25));
    const auto points = Make<ObjectArray>();
    points->push_back(point);
    // The point was tied to an edge, so a junction refuses the same array that the edge takes.
    EXPECT_EQ(start->SetDirectionPoints(points), E_INVALIDARG);
    Check(edge->SetDirectionPoints(points));
  });
  EXPECT_THAT(texts, testing::ElementsAre("Off you go", "Mind the ducks", plain.back()));
}

TEST_F(CustomDirections, TheViewShowsSideStreetsTurnsAndAttributes) {
  TextsWith([&](View& view) {
    const auto corner = JunctionAt(view, 1);
    const auto side = Require<IRZAdjacentEdge>((*Get(view, &View::AdjacentEdges, corner))[0]);
    EXPECT_EQ(Get(side, &IRZNamedElement::get_NamePart, 0, NamePart::kDisplay, L"?"), L"Side Street");
    // An index outside the names is no error: the caller's default, here "?", comes back.
    EXPECT_EQ(Get(side, &IRZNamedElement::get_NamePart, -1, NamePart::kDisplay, L"?"), L"?");
    double start = 0, end = 0;
    EXPECT_OK(side->get_Bearings(&start, &end));
    EXPECT_NEAR(start, 90, 1e-3);

    const auto turn = Require<IRZTurnElement>(Get(view, &View::Turns, corner)->Items().at(0));
    const auto onto = Get(view, &View::TurnToEdge, turn);
    const ElementId id = Get(onto, &IRZRouteElement::get_ElementID);
    EXPECT_EQ(id, town_.EdgeOf("BD").Id());
    EXPECT_EQ(Get(view, &View::QueryNetworkElement, ElementType::kEdge, id, EdgeDirection::kAlong,
                  town_.AttributeId(L"Meters")),
              Variant(100.0));
    Ref<IRZRouteEdgeCursor> beyond;
    // BD is the last edge. The end of the route is reported as S_FALSE, a success code, so the
    // result is compared directly.
    EXPECT_EQ(view.NextEdge(onto, &beyond), S_FALSE);
  });
  EXPECT_TRUE(routes_.messages->empty());
}

// Cursors and points are bound to the call and fail with E_UNEXPECTED after it, whereas a name
// taken from a point stays readable.
TEST_F(CustomDirections, WhatIsKeptBeyondTheCallFailsCleanly) {
  Ref<IRZRouteJunctionCursor> cursor;
  Ref<IRZDirectionPoint> point;
  Ref<IRZElementName> name;
  TextsWith([&](View& view) {
    cursor = JunctionAt(view, 1);
    point = Require<IRZDirectionPoint>((*PointsOf(cursor))[0]);
    name = Get(point, &IRZDirectionPoint::get_Name);
  });
  EXPECT_FAILS(E_UNEXPECTED, void(Get(cursor, &IRZRouteElement::get_CumulativeTime)));
  EXPECT_FAILS(E_UNEXPECTED, void(Get(point, &IRZDirectionPoint::get_Name)));
  EXPECT_EQ(Get(name, &IRZElementName::get_Display), L"Mill Lane");
  // Putting a point of an earlier run into a new one makes the whole new run fail.
  EXPECT_FAILS(E_FAIL, void(TextsWith([&](View& view) { PointsOf(JunctionAt(view, 1))->push_back(point); })));
}

TEST_F(CustomDirections, AFailureOfTheComponentEndsTheRunWithItsDescription) {
  // The caller sees E_FAIL instead of the component's own code; its text survives as the last
  // message.
  EXPECT_FAILS(E_FAIL, void(TextsWith([](View&) { throw HrException(E_ACCESSDENIED, L"Not today."); })));
  EXPECT_EQ(routes_.messages->All().back().text, L"Not today.");
}

}  // namespace
}  // namespace kovu::DirectionsX
