/*
 * Checks the route and matrix searches on towns of four or five junctions drawn as text, small
 * enough to work out each answer by hand. A test turns letters or fractions of a street into
 * search locations, runs a search over a view of the town, and compares the cost, the path or the
 * reported flags. Restrictions, closures and cutoffs enter through the view or the locations, and
 * the last test covers the failures.
 */
#include "engines/search/od_search.h"
#include "engines/search/rt_search.h"
#include "tests/support/streets/streets.h"

namespace kovu::rz {
namespace {

using namespace test;

// GoogleTest builds a new fixture for each test, so closures set on the view in one do not reach
// the next.
class Block : public testing::Test {
 protected:
  // Keeps the order of the letters, so an origin, row or column index in a result is a position in
  // the string.
  std::vector<Search_location> At(std::string_view letters) const {
    std::vector<Search_location> locations;
    for (const char letter : letters) locations.push_back({{.junction = town_.JunctionOf(letter).index()}});
    return locations;
  }
  // A leg of n elements gives n + 1 letters. An empty leg throws at the first access.
  std::string Path(const Traversal_result& leg) const {
    std::string letters(1, town_.LetterOf(leg.elements.at(0).edge.FromJunction()));
    for (const auto& element : leg.elements) letters += town_.LetterOf(element.edge.ToJunction());
    return letters;
  }

  const TestNetwork town_ = Streets(R"(
      A---B---C
      |   |
      D---E)")
                                .Toll("AB")
                                .Toll("BC")
                                .Build();
  // This and the view are initialized from the town, so they must stay declared after it.
  const int32_t minutes_ = town_.AttributeId(L"Minutes");
  tn::View view_{*town_->SharedValues()};
};

TEST_F(Block, AvoidsATollWhereItCanAndReportsItWhereItCannot) {
  const std::vector toll{town_.AttributeId(L"Toll")};
  Rt_search search(tn::View(view_.values(), tn::Backtrack_policy::everywhere, toll), minutes_);
  const Traversal_result leg = search.search(At("A"), At("C")).value();
  // C hangs on B alone, so the toll on BC is unavoidable, while the one on AB is avoided through D
  // and E: four streets of one minute.
  EXPECT_EQ(Path(leg), "ADEBC");
  EXPECT_DOUBLE_EQ(leg.cost.value, 4);
  EXPECT_EQ(leg.avoided_restrictions, toll);
  EXPECT_THAT(search.search(At("A"), At("B"))->avoided_restrictions, testing::IsEmpty());
}

TEST_F(Block, UsesAClosedRoadOnlyAsALastResort) {
  view_.set_road_closures({town_.EdgeOf("AB").arc(), town_.EdgeOf("BC").arc()}, 40);
  const Traversal_result leg = Rt_search(view_, minutes_).search(At("A"), At("C")).value();
  EXPECT_EQ(Path(leg), "ADEBC");
  // BC is closed as well, yet the cost is that of the open streets: the 40 does not show in it.
  EXPECT_DOUBLE_EQ(leg.cost.value, 4);
  EXPECT_TRUE(leg.elements.back().is_closed_road);
}

TEST_F(Block, TellsWhichOfSeveralEndsItUsed) {
  const Traversal_result leg = Rt_search(view_, minutes_).search(At("DC"), At("B")).value();
  // C, at index 1, is one street from B, and D is two.
  EXPECT_EQ(leg.origin, 1);
}

TEST_F(Block, AccumulatesAlongTheBestPathAndKeepsACostAtTheCutoff) {
  std::vector<Search_location> origin = At("D");
  origin[0].cutoff = ImpedanceUnits{2};
  const auto matrices = Od_search(view_, minutes_).run(origin, At("CB"), {{town_.AttributeId(L"Meters")}});
  // C is three minutes from D, beyond the cutoff of 2; B is exactly two and stays.
  EXPECT_EQ(matrices.impedance.get_value(0, 0), std::nullopt);
  EXPECT_NEAR(matrices.accumulated[0].get_value(0, 1).value().value, 200, 1e-6);
}

TEST(OneWayStreet, TakesAPlaceThatARoundingMovedBackAsTheSamePlace) {
  // The same place read from two files in other coordinate systems lies a few 1e-13 of its street apart.
  const TestNetwork town = Streets(R"(
      A---B
      |   |
      D---C)")
                               .OneWay("AB")
                               .Build();
  const std::vector one_way{town.AttributeId(L"Oneway")};
  const tn::View view(*town->SharedValues(), tn::Backtrack_policy::everywhere, one_way);
  const Edge ab = town.EdgeOf("AB");
  const auto on_ab = [&](double fraction) { return std::vector<Search_location>{{{.edge = {ab.arc(), fraction}}}}; };
  const auto matrices = Od_search(view, town.AttributeId(L"Minutes")).run(on_ab(0.5), on_ab(0.5 - 1e-12));
  EXPECT_NEAR(matrices.impedance.get_value(0, 0).value().value, 0, 1e-9);
  const Traversal_result leg =
      Rt_search(view, town.AttributeId(L"Minutes")).search(on_ab(0.5), on_ab(0.5 - 1e-12)).value();
  EXPECT_NEAR(leg.cost.value, 0, 1e-9);
  // A real step back must go round the block: 0.5 + 3 + 0.4 = 3.9 minutes.
  EXPECT_GT(
      Od_search(view, town.AttributeId(L"Minutes")).run(on_ab(0.5), on_ab(0.4)).impedance.get_value(0, 0).value().value,
      3);
}

TEST_F(Block, FailsWithErr) {
  struct Stop : Cancel::Callback {
    bool is_cancelled() const override { return true; }
  } stop;
  EXPECT_THAT([&] { Od_search(view_, minutes_, Cancel(stop)).run(At("A"), At("C")); },
              testing::Throws<Err>(testing::Property(&Err::code, Err::Code::cancelled)));
  EXPECT_THROW(Rt_search(view_, town_.AttributeId(L"Toll")), Err);
  const std::vector<Search_location> elsewhere{{{.junction = 99}}};
  EXPECT_THROW(Rt_search(view_, minutes_).search(At("A"), elsewhere), Err);
}

}  // namespace
}  // namespace kovu::rz
