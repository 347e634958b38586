// What a solve writes and reports, on one street whose blocks take a minute each.

#include <cmath>
#include <limits>

#include "platform/framework/files.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/xml_serialize.h"
#include "platform/store/catalog.h"
#include "tests/support/solving/stream_versions.h"
#include "tests/support/solving/two_zones.h"
#include "tests/travexor/solvers/closest_facility/facility_analysis.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/interfaces/result.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/closest_facility/errors.h"

namespace kovu::test {
namespace {

using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::Ge;
using testing::IsEmpty;
using testing::Le;
using testing::Lt;

const TestNetwork& Town() {
  static const TestNetwork town = Streets("A---B---C---D---E   X---Y").Toll("DE").TimeZone(L"Europe/Vaduz").Build();
  return town;
}

struct HighStreet : FacilityAnalysis {
  HighStreet(SolvePath path, std::string_view incidents, std::string_view facilities)
      : FacilityAnalysis(Town().network(), path) {
    Place(incidents, facilities);
  }
  /// With its classes kept in a workspace.
  HighStreet(Workspace& workspace, SolvePath path, std::string_view incidents, std::string_view facilities)
      : FacilityAnalysis(Town().network(), workspace) {
    UsePath(path);
    Place(incidents, facilities);
  }

  void Place(std::string_view incidents, std::string_view facilities) {
    for (const auto& [name, letters] : {std::pair(L"Incidents", incidents), {L"Facilities", facilities}}) {
      for (const char letter : letters) AddPlace(name, Town(), Town().At(letter), {{L"Name", std::wstring(1, letter)}});
    }
  }

  std::vector<std::wstring> Names() const { return OfRoutes<std::wstring>(L"Name"); }
  Ref<Geometry> Line(size_t route) const { return Rows(L"CFRoutes").at(route)->Shape(); }
};

TEST_P(FacilityOnBothPaths, DrawsEachRouteInTheDirectionOfTravel) {
  HighStreet cf(GetParam(), "B", "EA");
  cf->put_DefaultTargetFacilityCount(5);
  for (const bool to_facility : {true, false, true}) {
    cf->put_TravelDirection(to_facility ? TravelDirection::kToFacility : TravelDirection::kFromFacility);
    cf->put_OutputLines(OutputLineType::kTrueShapeWithMeasure);
    ASSERT_OK(cf.Solve());
    EXPECT_EQ(cf.Names().at(1), to_facility ? L"B - E" : L"E - B");
    EXPECT_THAT(cf.OfRoutes<int32_t>(L"FacilityID"), ElementsAre(2, 1));
    EXPECT_EQ(Town().LettersOn(*cf.Line(1)), to_facility ? "BCDE" : "EDCB");
    EXPECT_EQ(cf.Line(1)->PartCount(), 1u);
    EXPECT_NEAR(cf.Line(1)->ToPoint().m, 3, 1e-4);
    EXPECT_TRUE(Get(Get(cf.context(), &IRZContext::get_Result), &IRZResult::get_HasValidResult));

    cf->put_OutputLines(OutputLineType::kStraight);
    ASSERT_OK(cf.Solve());
    EXPECT_EQ(Town().LettersOn(*cf.Line(1)), to_facility ? "BE" : "EB");
  }
  cf->put_CreateTraversalResult(false);
  ASSERT_OK(cf.Solve());
  EXPECT_FALSE(Get(cf.context(), &IRZContext::get_Result));
}

TEST_P(FacilityOnBothPaths, HonoursAddedCostsCutoffsAndCounts) {
  HighStreet cf(GetParam(), "CC", "BDAEC");
  cf.Edit(L"Incidents", 1, {{L"TargetFacilityCount", 9}, {L"Attr_Minutes", 0.5}, {L"Cutoff_Minutes", 5.0}});
  cf.Edit(L"Facilities", 1, {{L"Attr_Minutes", 2.0}});
  cf.Edit(L"Facilities", 2, {{L"Attr_Minutes", 4.0}});
  cf.Edit(L"Facilities", 3, {{L"Cutoff_Minutes", 2.0}});
  ASSERT_OK(cf.Solve());
  EXPECT_THAT(cf.Names(), ElementsAre(L"C - C", L"C - E", L"C - B", L"C - C"));
  EXPECT_THAT(cf.OfRoutes(L"Total_Minutes"), AreNear({0.5, 2.5, 3.5, 0}));
  EXPECT_EQ(Get(cf.solver(), &IRZSolver::EstimateOutputCount, &cf.context()), 5 + 1);

  // A count of 0 is the default to the engine, and none to the classic search.
  cf.Edit(L"Incidents", 2, {{L"TargetFacilityCount", 0}});
  ASSERT_OK(cf.Solve());
  EXPECT_EQ(cf.Names().size(), GetParam() == SolvePath::kEngine ? 4u : 3u);
}

// An incident's and a facility's own costs can add up beyond the largest number: such a facility is not found, as one
// beyond a cutoff is not, where its route's total was infinite.
TEST_P(FacilityOnBothPaths, AFacilityWhoseTotalWithTheIncidentOverflowsIsNotFound) {
  HighStreet cf(GetParam(), "CA", "BD");
  cf.Edit(L"Incidents", 1, {{L"TargetFacilityCount", 2}, {L"Attr_Minutes", 1e308}});
  cf.Edit(L"Facilities", 1, {{L"Attr_Minutes", 1e308}});
  ASSERT_OK(cf.Solve());
  EXPECT_THAT(cf.Names(), ElementsAre(L"C - D", L"A - D"));
  EXPECT_THAT(cf.OfRoutes(L"Total_Minutes"), AreNear({1e308, 3}));

  cf.Edit(L"Facilities", 2, {{L"Attr_Minutes", 1e308}});
  ASSERT_OK(cf.Solve());
  EXPECT_THAT(cf.Names(), ElementsAre(L"A - B"));
  EXPECT_EQ(cf.CountMessages(L"No \"Facilities\" found for \"C\" in \"Incidents\"."), 1);
}

// So can their own costs in an accumulated attribute, which would give the route an infinite total there: that
// facility is not found either, and the next found is ranked first.
TEST_P(FacilityOnBothPaths, AFacilityWhoseAccumulatedTotalWithTheIncidentOverflowsIsNotFound) {
  HighStreet cf(GetParam(), "CA", "BD");
  cf.Accumulate({L"Meters"});
  cf.Edit(L"Incidents", 1, {{L"TargetFacilityCount", 2}, {L"Attr_Meters", 1e308}});
  cf.Edit(L"Facilities", 1, {{L"Attr_Meters", 1e308}});
  ASSERT_OK(cf.Solve());
  EXPECT_THAT(cf.Names(), ElementsAre(L"C - D", L"A - B"));
  EXPECT_THAT(cf.OfRoutes<int32_t>(L"FacilityRank"), ElementsAre(1, 1));
  EXPECT_THAT(cf.OfRoutes(L"Total_Minutes"), AreNear({1, 1}));
  EXPECT_GT(cf.OfRoutes(L"Total_Meters").at(1), 1e307);

  cf.Edit(L"Facilities", 2, {{L"Attr_Meters", 1e308}});
  ASSERT_OK(cf.Solve());
  EXPECT_THAT(cf.Names(), ElementsAre(L"A - B"));
  EXPECT_EQ(cf.CountMessages(L"No \"Facilities\" found for \"C\" in \"Incidents\"."), 1);
}

// A facility that is not found for those costs leaves its place to the next: the incident still gets as many as it
// asks for.
TEST_P(FacilityOnBothPaths, AnIncidentGetsAsManyFacilitiesWhereOneIsNotFoundForTheirOwnCosts) {
  for (const wchar_t* field : {L"Attr_Minutes", L"Attr_Meters"}) {
    SCOPED_TRACE(testing::Message() << field);
    HighStreet cf(GetParam(), "C", "BDE");
    cf.Accumulate({L"Meters"});
    cf.Edit(L"Incidents", 1, {{L"TargetFacilityCount", 2}, {field, 1e308}});
    cf.Edit(L"Facilities", 1, {{field, 1e308}});
    ASSERT_OK(cf.Solve());
    EXPECT_THAT(cf.Names(), ElementsAre(L"C - D", L"C - E"));
    EXPECT_THAT(cf.OfRoutes<int32_t>(L"FacilityRank"), ElementsAre(1, 2));
  }
}

// Their path can push a finite sum of their own costs beyond the largest number: here a barrier's minutes, almost as
// many, with the incident's. That facility is not found either, and the next takes its place. The routes and the
// traversal result are as if that route had never been written, whichever way the routes run and when they arrive: no
// infinite total, and no gap in the IDs of the routes written before and after it.
TEST_P(FacilityOnBothPaths, AFacilityWhoseTotalThePathPushesBeyondTheLargestNumberIsNotFound) {
  HighStreet cf(GetParam(), "ACE", "BDE");
  cf->put_ImpedanceAttributeName(L"Meters");
  cf.Accumulate({L"Minutes"});
  cf.Edit(L"Incidents", 2, {{L"TargetFacilityCount", 2}, {L"Attr_Minutes", 1e308}});
  cf.Add(L"Barriers", Town().Point("BC"), {{L"BarrierType", 2}, {L"Attr_Minutes", 1e308}});
  cf->put_TimeOfDay(Date(7, 1, 8));
  for (const auto& [direction, usage] : {std::pair(TravelDirection::kToFacility, TimeOfDayUsage::kNotUsed),
                                         {TravelDirection::kFromFacility, TimeOfDayUsage::kNotUsed},
                                         {TravelDirection::kToFacility, TimeOfDayUsage::kEndTime}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(direction) << " " << static_cast<int>(usage));
    cf->put_TravelDirection(direction);
    cf->put_TimeOfDayUsage(usage);
    ASSERT_OK(cf.Solve());
    EXPECT_THAT(cf.OfRoutes<int32_t>(L"IncidentID"), ElementsAre(1, 2, 2, 3));
    EXPECT_THAT(cf.OfRoutes<int32_t>(L"FacilityID"), ElementsAre(1, 2, 3, 3));
    EXPECT_THAT(cf.OfRoutes<int32_t>(L"FacilityRank"), ElementsAre(1, 1, 2, 1));
    EXPECT_THAT(cf.OfRoutes<int32_t>(L"ObjectID"), ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(cf.OfRoutes(L"Total_Minutes"), Each(Lt(std::numeric_limits<double>::max())));
    const auto result = As<RZTraversalResult>(Get(&cf.context(), &IRZContext::get_Result));
    ASSERT_TRUE(result);
    for (const ElementType type : kElementTypes) {
      SCOPED_TRACE(static_cast<int>(type));
      Table& elements = *result->ElementClass(type);
      int64_t id = 0;
      for (const Row& element : elements.Search()) {
        EXPECT_EQ(element.Id(), ++id);
        EXPECT_TRUE(std::isfinite(element.Double(elements.FieldIndex(L"Cumul_Minutes"))));
        EXPECT_THAT(element.Int(elements.FieldIndex(L"RouteID")), AllOf(Ge(1), Le(4)));
      }
    }
  }
}

// Nor does such a route leave the avoided roads that it took among those reported as traversed.
TEST_P(FacilityOnBothPaths, AFacilityNotFoundForItsTotalLeavesNoAvoidedRoadTraversed) {
  HighStreet cf(GetParam(), "AD", "BE");
  cf->put_ImpedanceAttributeName(L"Meters");
  cf->put_RestrictionAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"Toll"}));
  cf.Accumulate({L"Minutes"});
  cf.Edit(L"Incidents", 2, {{L"TargetFacilityCount", 2}, {L"Attr_Minutes", 1e308}});
  cf.Add(L"Barriers", Town().Point("DE"), {{L"BarrierType", 2}, {L"Attr_Minutes", 1e308}});
  ASSERT_OK(cf.Solve());
  EXPECT_THAT(cf.Names(), ElementsAre(L"A - B", L"D - B"));
  EXPECT_EQ(cf.CountMessages(L"restriction attribute names"), 0);
  const Ref<PropertySet> properties = Get(Get(cf.context(), &IRZContext::get_Result), &IRZResult::get_Properties);
  EXPECT_EQ(properties->GetProperty(kTraversedSoftRestrictionsProperty).ToString(), L"");
}

TEST_P(FacilityOnBothPaths, TellsOnWhichSideOfTheVehicleTheEndsLie) {
  FacilityAnalysis cf(Town().network(), GetParam());
  cf.Add(L"Incidents", Town().Point("AB", 0.5, 5));
  cf.Add(L"Facilities", Town().Point("CD", 0.5, -5));
  const auto sides = [&] {
    EXPECT_OK(cf.Solve());
    return std::pair(cf.OfRoutes<int>(L"IncidentCurbApproach").at(0), cf.OfRoutes<int>(L"FacilityCurbApproach").at(0));
  };
  EXPECT_EQ(sides(), std::pair(1, 2));
  cf->put_TravelDirection(TravelDirection::kFromFacility);
  EXPECT_EQ(sides(), std::pair(2, 1));
}

TEST_P(FacilityOnBothPaths, StartsOrEndsAtTheTimeOfDay) {
  HighStreet cf(GetParam(), "A", "D");
  cf.Edit(L"Facilities", 1, {{L"Attr_Minutes", 2.0}});
  cf->put_TimeOfDay(Date(7, 1, 8));
  for (const TravelDirection direction : {TravelDirection::kToFacility, TravelDirection::kFromFacility}) {
    for (const TimeOfDayUsage usage : {TimeOfDayUsage::kStartTime, TimeOfDayUsage::kEndTime}) {
      cf->put_TravelDirection(direction);
      cf->put_TimeOfDayUsage(usage);
      ASSERT_OK(cf.Solve());
      const double start = usage == TimeOfDayUsage::kStartTime ? Date(7, 1, 8) : Date(7, 1, 7, 55);
      EXPECT_THAT(cf.OfRoutes(L"StartTime"), AreNear({start}));
      EXPECT_THAT(cf.OfRoutes(L"EndTime"), AreNear({start + Clock(0, 5).days}));
      EXPECT_THAT(cf.OfRoutes(L"StartTimeUTC"), AreNear({start - Clock(2).days}));
    }
  }
  cf->put_ImpedanceAttributeName(L"Meters");
  ASSERT_OK(cf.Solve());
  EXPECT_THAT(cf.OfRoutes(L"EndTime"), ElementsAre(-1));
}

TEST(FacilityTimes, ALocalTimeNeedsOneZoneOnItsSide) {
  const TestNetwork town = TwoZones();
  FacilityAnalysis cf(town.network());
  cf.Add(L"Incidents", town.Point("AB"));
  cf.Add(L"Incidents", town.Point("BC"));
  cf.Add(L"Facilities", town.Point("AB", 0.25));
  cf->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime);
  EXPECT_EQ(cf.Solve(), cf_error::kSeveralTimeZones);
  cf->put_TimeOfDayUsage(TimeOfDayUsage::kEndTime);
  EXPECT_OK(cf.Solve());
}

TEST_P(FacilityOnBothPaths, ReportsUnreachedIncidentsAndAvoidedRoads) {
  HighStreet cf(GetParam(), "AX", "E");
  cf->put_RestrictionAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"Toll"}));
  cf.AddUnlocated(L"Incidents", MakePoint({400'000, 4'000'000}), {{L"Name", L"Far"}});
  ASSERT_OK(cf.Solve());
  EXPECT_TRUE(cf.partial());
  EXPECT_EQ(cf.CountMessages(L"No \"Facilities\" found for \"X\" in \"Incidents\"."), 1);
  EXPECT_EQ(cf.CountMessages(L"Location \"Far\" in \"Incidents\" is unlocated."), 1);
  EXPECT_EQ(cf.CountMessages(L"(restriction attribute names: \"Toll\")"), 1);
  EXPECT_THAT(cf.Column<int32_t>(L"Incidents", L"Status"), ElementsAre(0, 0, 1));

  cf->put_DefaultCutoff(1);
  EXPECT_EQ(cf.Solve(), solver_error::kNoSolution);
  EXPECT_EQ(cf.CountMessages(L"found for"), 2);
  EXPECT_EQ(HighStreet(GetParam(), "A", "").Solve(), solver_error::kTooFewLocations);
}

TEST(FacilityInAWorkspace, AnEmptyLineIsReportedByTheClassesNames) {
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "analysis.lms"));
  FacilityAnalysis cf(Town().network(), *workspace);
  cf.UsePath(SolvePath::kClassic);
  cf->put_OutputLines(OutputLineType::kStraight);
  cf.AddPlace(L"Incidents", Town(), Town().At('A'));
  cf.AddPlace(L"Facilities", Town(), Town().At('C'));
  cf.KeepLocations();
  cf.Edit(L"Incidents", 1, {{L"Shape", Variant::Null()}});
  ASSERT_NE(cf.table(L"CFRoutes")->Name(), L"CFRoutes");
  ASSERT_OK(cf.Solve());
  EXPECT_EQ(cf.CountMessages(L"One or more \"Routes\" has an empty geometry due to an empty geometry in "
                             L"\"Incidents\"."),
            1);
}

TEST_P(FacilityOnBothPaths, ACancelAtAnyPointAbortsAndLeavesNoRoutes) {
  HighStreet cf(GetParam(), "AB", "D");
  EXPECT_GT(cf.CancelAtEachPoll([&] { EXPECT_THAT(cf.Names(), IsEmpty()); }), 5);
  EXPECT_EQ(cf.Names().size(), 2u);
}

// Wherever a solve is cancelled, the routes, the incidents, the facilities and the traversal result, in memory or
// in a workspace, hold the whole answer or none of it: a first solve's cancel leaves them as they were, a later one's
// as they were or emptied of the earlier answer. A cancel given once the routes are being written, all searched, is
// seen on the classic path after the route at hand; on the engine path nothing heeds it, and neither does the shaping
// of the routes on either path: the answer is whole.
TEST_P(FacilityOnBothPaths, ACancelAtAnyPollWritesTheWholeAnswerOrNone) {
  // The classic path tells of each incident whose routes it is to write, the engine of each whose routes it wrote.
  const auto writing = [](const StepProgressor::State& state) {
    return state.message.starts_with(L"Writing \"") || (state.message == L"Solving" && state.position > 0);
  };
  struct Case {
    const char* name;
    OutputLineType lines;
    TravelDirection direction;
    TimeOfDayUsage time;
  };
  const Case cases[] = {
      {"straight", OutputLineType::kStraight, TravelDirection::kToFacility, TimeOfDayUsage::kNotUsed},
      {"measured from the facilities", OutputLineType::kTrueShapeWithMeasure, TravelDirection::kFromFacility,
       TimeOfDayUsage::kStartTime},
      {"arriving by", OutputLineType::kTrueShape, TravelDirection::kToFacility, TimeOfDayUsage::kEndTime},
  };
  const std::vector<std::wstring> classes{L"CFRoutes", L"Incidents", L"Facilities"};
  const TemporaryFolder folder;
  for (const bool stored : {false, true}) {
    for (const Case& test : cases) {
      SCOPED_TRACE(testing::Message() << test.name << (stored ? ", stored" : ", in memory"));
      const Ref<Workspace> workspace =
          stored ? CreateWorkspace(PathText(folder.path() / (std::string(test.name) + ".lms"))) : nullptr;
      const auto made = workspace ? std::make_unique<HighStreet>(*workspace, GetParam(), "ABX", "DE")
                                  : std::make_unique<HighStreet>(GetParam(), "ABX", "DE");
      HighStreet& cf = *made;
      cf->put_DefaultTargetFacilityCount(2);
      cf->put_OutputLines(test.lines);
      cf->put_TravelDirection(test.direction);
      cf->put_TimeOfDayUsage(test.time);
      cf->put_TimeOfDay(Date(3, 4, 9));
      const auto [none, answer] = cf.ExpectEachCancelOfTwoAnswers(
          classes,
          [&] {
            EXPECT_EQ(cf.Names().size(), 4u);
            cf->put_DefaultTargetFacilityCount(1);
          },
          5);
      EXPECT_EQ(cf.Names().size(), 2u);
      cf->put_DefaultTargetFacilityCount(2);
      const auto late = cf.SolveCancelledWhen(writing);
      EXPECT_TRUE(late.given);
      const bool heeded = GetParam() == SolvePath::kClassic;
      EXPECT_EQ(late.outcome, heeded ? E_ABORT : S_OK);
      EXPECT_EQ(cf.StatesOf(classes), heeded ? none : answer);
      if (GetParam() == SolvePath::kClassic && test.lines != OutputLineType::kStraight) {
        // The classic path makes the true shapes once the routes are written, and tells so.
        cf.ExpectACancelTooLateToHeed(classes, answer, [](const StepProgressor::State& state) {
          return state.message.starts_with(L"Generating shapes");
        });
      }
    }
  }
}

auto SettingsOf(const IUnknown* object) {
  const auto solver = Require<RZClosestFacilitySolver>(object);
  const auto& [count, cutoff, direction, traversal, lines] = solver->settings();
  const TimeSettings& time = solver->time();
  return std::tuple(count, cutoff.ToDouble(), direction, traversal, lines, time.time_of_day, time.usage, time.is_utc,
                    time.synchronize);
}

TEST(FacilitySolver, KeepsItsSettingsInEveryFormAndRefusesNegativeLimits) {
  const auto solver = Make<RZClosestFacilitySolver>();
  solver->put_DefaultTargetFacilityCount(4);
  solver->put_DefaultCutoff(L"15");
  solver->put_TravelDirection(TravelDirection::kFromFacility);
  solver->put_CreateTraversalResult(false);
  solver->put_OutputLines(OutputLineType::kTrueShape);
  solver->put_TimeOfDay(3.25);
  solver->put_TimeOfDayUsage(TimeOfDayUsage::kEndTime);
  solver->put_TimeOfDayIsUTC(true);
  solver->put_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage::kMapDateAndTimeOfDay);
  EXPECT_EQ(solver->put_DefaultTargetFacilityCount(-1), E_INVALIDARG);
  EXPECT_EQ(solver->put_DefaultCutoff(-1.0), E_INVALIDARG);

  const std::tuple expected(4, 15.0, TravelDirection::kFromFacility, false, OutputLineType::kTrueShape, 3.25,
                            TimeOfDayUsage::kEndTime, true, DateTimeSynchronizeUsage::kMapDateAndTimeOfDay);
  EXPECT_EQ(SettingsOf(LoadObject(SaveObject(solver))), expected);
  EXPECT_EQ(SettingsOf(ObjectFromXml(ObjectToXml(solver))), expected);
  EXPECT_EQ(SettingsOf(FromJson<RZClosestFacilitySolver>(ToJson(solver))), expected);
}

TEST(FacilitySolver, EveryStreamVersionKeepsWhatItHolds) {
  const auto solver = Make<RZClosestFacilitySolver>();
  solver->put_DefaultTargetFacilityCount(4);
  solver->put_TravelDirection(TravelDirection::kFromFacility);
  solver->put_DirectionsEnabled(true);
  solver->put_TimeOfDay(3.25);
  solver->put_TimeOfDayUsage(TimeOfDayUsage::kEndTime);
  solver->put_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage::kMapDateAndTimeOfDay);
  ExpectEveryStreamVersionKeepsWhatItHolds(
      solver,
      [](int16_t version, const SolverStreamVersion& row, const PersistentSolver& loaded) {
        const auto& facility = dynamic_cast<const RZClosestFacilitySolver&>(loaded);
        EXPECT_EQ(facility.settings().default_target_count, 4);
        EXPECT_EQ(facility.settings().direction, TravelDirection::kFromFacility);
        EXPECT_EQ(facility.directions().enabled, row.common >= 4);
        EXPECT_EQ(facility.time().time_of_day == 3.25 && facility.time().usage == TimeOfDayUsage::kEndTime,
                  version >= 4);
        EXPECT_EQ(facility.time().synchronize == DateTimeSynchronizeUsage::kMapDateAndTimeOfDay, version >= 5);
      },
      {418, 474, 486, 498, 592});
}

}  // namespace
}  // namespace kovu::test
