// Road properties: their definition, its checks, and their values on snapped points.

#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/snap/gps_track.h"
#include "travexor/snap/road_properties.h"

namespace kovu::test {
namespace {

// Checks a road property definition from its text to the values on exported points. The tests
// share one small town network, built on first use, whose minutes for AB and BE are the numbers
// that the last test expects to read back. A faulty definition is refused by the setter itself
// with an exception, while an unknown property name or units of different kinds pass the setters
// and show as a failed solve with a message. Names and definitions stay on the snap object between
// solves, so later steps build on earlier ones.
const TestNetwork& Town() {
  static const TestNetwork town = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                                      .Minutes("AB", 2)
                                      .Minutes("BE", 3)
                                      .Build();
  return town;
}

// Each call takes a new object with an empty track, so no earlier definition can affect the
// outcome. An empty return means that the text was accepted, which fails the cases below, as each
// of them expects a reason.
std::string RefusalOf(std::wstring_view text) {
  const auto snap = SnapObject(*Town().network(), {});
  try {
    snap->SetRoadProperties(text);
  } catch (const SnapToRoadsError& error) {
    EXPECT_EQ(error.kind(), SnapToRoadsErrorKind::kRefusedSetting);
    return error.what();
  }
  return "";
}

TEST(RoadProperties, RefuseADefinitionWithTheReasonOfItsFirstFault) {
  // The cases also fix what wins when several things are wrong. Names that differ only in case,
  // "p" and "P", count as duplicates. The unknown sources "a" and "B" are told of although their
  // keys are missing too, and come out as "B, a", capitals first, without the valid "Streets".
  const std::pair<std::wstring_view, std::string> cases[] = {
      {LR"([1])", "Invalid road properties."},
      {LR"({"p": {"Streets": {"fromTo": 5, "toFrom": "TF_Minutes"}}})", "Invalid road properties."},
      {LR"({"p": {}, "P": {}})", "Road properties definition has duplicate property names."},
      {LR"({"p": {"Streets": {}, "streets": {}}})",
       "Road properties definition has duplicate source names for property \"p\"."},
      {LR"({"p": {"Streets": {"fieldUnits": "", "fieldUnits": "kovuMeters"}}})",
       "Road properties definition has duplicate fromTo or toFrom keys for property \"p\"."},
      {LR"({"p": {"Streets": {"fromTo": "FT_Minutes", "other": [1, {"x": 2}]}}})",
       "The road properties definition is missing required fromTo or toFrom keys."},
      {LR"({"p": {"a": {}, "B": {}, "Streets": {}}})", "The following source names are not valid: B, a"},
      {LR"({"p": {"Streets": {"fromTo": "FT_Minutes", "toFrom": "Nowhere"}}})",
       "The following source field names are not valid: Nowhere"},
      {LR"({"p": {"Streets": {"fieldUnits": "kovuParsecs"}}})", "Invalid road properties."},
  };
  for (const auto& [text, reason] : cases) EXPECT_EQ(RefusalOf(text), reason) << ToUtf8(text);
}

TEST(RoadProperties, AreWrittenBackWithTheirUnitNames) {
  const auto snap = SnapObject(*Town().network(), {});
  // An empty "fromTo" does not count as given, so the second one is taken and not refused as a
  // duplicate; an empty "fieldUnits" does count, as the refusals above show. Unit names are
  // matched in any case and written back in their own spelling, so KOVUMILESPERHOUR returns as
  // kovuMilesPerHour.
  snap->SetRoadProperties(
      LR"({"Time": {"Streets": {"fromTo": "", "fromTo": "FT_Minutes", "toFrom": "TF_Minutes",
          "fieldUnits": "KOVUMILESPERHOUR", "outputUnits": "kovuKnots"}}})");
  EXPECT_EQ(snap->GetRoadProperties(),
            LR"({"Time":{"Streets":{"fromTo":"FT_Minutes","toFrom":"TF_Minutes","fieldUnits":"kovuMilesPerHour",)"
            LR"("outputUnits":"kovuKnots"}}})");
  // An empty unit counts as given, and is written back as it came.
  snap->SetRoadProperties(
      LR"({"Time": {"Streets": {"fromTo": "FT_Minutes", "toFrom": "TF_Minutes", "fieldUnits": ""}}})");
  EXPECT_EQ(snap->GetRoadProperties(),
            LR"({"Time":{"Streets":{"fromTo":"FT_Minutes","toFrom":"TF_Minutes","fieldUnits":""}}})");
  // An empty text is no fault, unlike other text that is not an object: it clears the definition.
  snap->SetRoadProperties(L"");
  EXPECT_EQ(snap->GetRoadProperties(), L"");
  EXPECT_EQ(snap::ParseUnits(L"kovuKilometersPerHour"),
            (snap::RoadPropertyUnits{101, snap::RoadPropertyUnits::Kind::kSpeed}));
}

TEST(RoadProperties, GoOnTheSnappedPointsConvertedAndOnlyWhenKnown) {
  const TestNetwork& town = Town();
  const auto snap = SnapObject(*town.network(), {{.point = town.Point("AB", 0.3, 4)->Position(), .seconds = 0},
                                                 {.point = town.Point("AB", 0.7, 4)->Position(), .seconds = 5},
                                                 {.point = town.Point("BE", 0.5, 4)->Position(), .seconds = 10}});
  // Both properties read the same fields, so they differ only by the conversion. "Speed" takes the
  // minutes as if they were kilometers per hour: 2 on AB becomes 2 * 0.277778 = 0.555556 meters
  // per second.
  snap->SetRoadProperties(
      LR"({"Minutes": {"Streets": {"fromTo": "FT_Minutes", "toFrom": "TF_Minutes"}},
          "Speed": {"Streets": {"fromTo": "FT_Minutes", "toFrom": "TF_Minutes",
                                "fieldUnits": "kovuKilometersPerHour", "outputUnits": "kovuMetersPerSecond"}}})");
  // A name in another case and a name given twice are both accepted, and the solve must still
  // succeed.
  snap->SetPointRoadPropertyNames({L"Minutes", L"speed", L"Minutes"});
  const auto result = Solve(*snap);
  ASSERT_TRUE(result->GetSolveSucceeded());
  const TemporaryFolder folder;
  const std::wstring path = PathText(folder.path() / "out.gpkg") + L"/Points";
  result->Export(kSnapOutputPoints, path);
  std::vector<std::pair<double, double>> values;
  // Ordering by ID lines the rows up with the fixes: two on AB, then one on BE.
  for (Row& row : OpenTable(path)->Search({.order_by = L"ObjectID"})) {
    values.emplace_back(row.Double(row.FindField(L"Minutes")), row.Double(row.FindField(L"Speed")));
  }
  // The doubles are compared exactly, so the expected values are written as the same product with
  // the six-decimal factor; 2 / 3.6 would not be equal.
  const std::vector<std::pair<double, double>> expected = {{2, 2 * 0.277778}, {2, 2 * 0.277778}, {3, 3 * 0.277778}};
  EXPECT_EQ(values, expected);

  // The setter takes a name that the definition lacks; only the solve refuses it, and its reason
  // is the last message.
  snap->SetPointRoadPropertyNames({L"Height"});
  const auto refused = Solve(*snap);
  EXPECT_FALSE(refused->GetSolveSucceeded());
  EXPECT_EQ(refused->GetMessages(2)->All().back().text, L"The following road property names are not valid: Height");

  // A length cannot become a speed: the definition is taken, and the solve that returns it says why. An empty unit is
  // a length of no name.
  const std::pair<const wchar_t*, const wchar_t*> mixed_units[] = {
      {L"kovuMeters",
       L"The road property \"Speed\" of the source \"Streets\" cannot turn \"kovuMeters\", a length, "
       L"into \"kovuKnots\", a speed."},
      {L"",
       L"The road property \"Speed\" of the source \"Streets\" cannot turn \"\", a length, into \"kovuKnots\", "
       L"a speed."},
  };
  // This replaces "Height", which would otherwise stay set and fail the solves below for its own
  // reason.
  snap->SetPointRoadPropertyNames({L"Speed"});
  for (const auto& [field_units, told] : mixed_units) {
    snap->SetRoadProperties(
        Format(LR"({{"Speed": {{"Streets": {{"fromTo": "FT_Minutes", "toFrom": "TF_Minutes",
                                   "fieldUnits": "{}", "outputUnits": "kovuKnots"}}}}}})",
               field_units));
    const auto mixed = Solve(*snap);
    EXPECT_FALSE(mixed->GetSolveSucceeded());
    EXPECT_EQ(mixed->GetMessages(2)->All().back().text, told) << ToUtf8(field_units);
  }
}

}  // namespace
}  // namespace kovu::test
