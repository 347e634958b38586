/*
 * Puts locate settings into a context as JSON and compares the text read back, so that a value
 * lost, added or left over from refused settings shows up as a difference. Most of these tests use
 * a context bound to a network with two sources; others use a stub service description, where the
 * context has no dataset to look sources up in. The factory tests work from a stored analysis that
 * hands out its definition, workspace and network and receives the finished context.
 */
#include <gmock/gmock.h>

#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/travexor/context/test_solver.h"
#include "travexor/context/context_factory.h"
#include "travexor/context/errors.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/context_source.h"
#include "travexor/interfaces/locator.h"
#include "travexor/locating/classes.h"

// What a context does with its locators: the locate settings, and taking them over from a stored analysis.

namespace kovu::test {
namespace {

using ::testing::HasSubstr;

const ClassTable kLocatingClasses(kProgIdPrefix, LocatingClasses());

// The outer braces are left out so that the same text can stand alone or be followed by overrides.
constexpr std::wstring_view kDefaultSection =
    LR"("default":{"tolerance":200,"toleranceUnits":"kovuFeet","allowAutoRelocate":true,"sources":[{"name":"Paths"}]})";

// In the format string doubled braces are literal ones, so overrides of {} give an object with the
// default section and an empty overrides member.
Json Settings(std::wstring_view overrides) {
  return Json::Parse(Format(LR"({{{},"overrides":{}}})", kDefaultSection, overrides));
}

// The result is compared as text, so the order of members counts as well as their values. The flag
// chooses between names such as demand_points and class names such as DemandPoints.
std::string SettingsOf(RZContext& context, bool use_service_names = true) {
  return Get(context, &IRZContextImpl::GetLocateSettingsJSON, use_service_names).ToUtf8();
}

class LocateSettingsTest : public ::testing::Test {
 protected:
  // The context is given the network's description first and bound to the dataset itself
  // afterwards.
  void SetUp() override {
    ASSERT_OK(context_->Initialize(L"Analysis", network_->Describe()));
    Check(context_->Bind(network_, nullptr));
  }

  Ref<NetworkDataset> network_ = TwoSourceNetwork();
  Ref<RZContext> context_ = Make<RZContext>();
};

// An override reads back with just the members it was given, and an empty one, as for
// demand_points, is kept too. The loaded context is not bound to a network before it is read, so
// the settings must come from what was saved.
TEST_F(LocateSettingsTest, ReadBackAsTheyWerePutAlsoAfterSaving) {
  const Json settings = Settings(
      LR"({"point_barriers":{"tolerance":5,"sources":[{"name":"Streets","where":"ObjectID > 1"}]},
                                      "stops":{"allowAutoRelocate":false},"demand_points":{}})");
  ASSERT_OK(context_->PutLocateSettingsJSON(settings, true));
  EXPECT_EQ(SettingsOf(*context_), settings.ToUtf8());
  EXPECT_EQ(SettingsOf(*Require<RZContext>(LoadObject(SaveObject(context_)))), settings.ToUtf8());
  EXPECT_THAT(SettingsOf(*context_, false), ::testing::AllOf(HasSubstr("\"barriers\""), HasSubstr("\"DemandPoints\"")));
}

// The second call lists only the line barriers, so the point barriers' override from the first is
// dropped rather than merged. The tolerance of 5 is not read back for line barriers, but their
// empty entry shows that they still have a locator of their own.
TEST_F(LocateSettingsTest, AClassThatIsNotListedLosesItsLocator) {
  ASSERT_OK(context_->PutLocateSettingsJSON(Settings(LR"({"barriers":{"tolerance":5}})"), false));
  ASSERT_OK(context_->PutLocateSettingsJSON(Settings(LR"({"polylineBarriers":{"tolerance":5}})"), false));
  EXPECT_EQ(SettingsOf(*context_), Settings(LR"({"line_barriers":{}})").ToUtf8());

  Ref<IRZLocator> locator;
  // Starts as true so that the false expected below can only come from the call.
  bool is_default = true;
  ASSERT_OK(context_->GetClassLocator(L"POLYLINEBARRIERS", &locator, &is_default));
  EXPECT_FALSE(is_default);
  EXPECT_EQ(Get(locator, &IRZLocator::get_NetworkDataset), network_);
}

TEST_F(LocateSettingsTest, AnErrorNamesWhatIsWrong) {
  using namespace context_error;
  // Each case spoils one key of otherwise valid default settings. The error must carry both the
  // right code and the name of the key or source at fault. An empty source list is refused here
  // because allowAutoRelocate is true in the default section; with false it is accepted, as a
  // later test shows.
  const struct {
    std::wstring_view key;
    std::wstring_view value;  // Empty to leave the key out.
    HRESULT code;
    std::string named;
  } kCases[] = {
      {L"tolerance", L"", kLocateKeyMissing, "\"tolerance\""},
      {L"tolerance", L"-1", kLocateValueInvalid, "\"tolerance\""},
      {L"toleranceUnits", LR"("parsecs")", kLocateValueInvalid, "\"toleranceUnits\""},
      {L"allowAutoRelocate", L"1", kLocateValueInvalid, "\"allowAutoRelocate\""},
      {L"sources", L"", kLocateKeyMissing, "\"sources\""},
      {L"sources", L"[]", kNoSourceToLocateOn, "at least one source"},
      {L"sources", L"[{}]", kLocateKeyMissing, "\"name\""},
      {L"sources", LR"([{"name":"db.Rails"}])", kSourceNamesNotValid, "db.Rails"},
  };
  for (const auto& [key, value, code, named] : kCases) {
    Json settings = Settings(L"{}");
    // Removing the key first serves both kinds of case: an empty value leaves it missing, and any
    // other value is then set afresh.
    settings.Member(L"default").Remove(key);
    if (!value.empty()) settings.Member(L"default").Set(key, Json::Parse(value));
    const Outcome outcome = OutcomeOf([&] { return context_->PutLocateSettingsJSON(settings, true); });
    EXPECT_EQ(outcome.code, code);
    EXPECT_THAT(outcome.description, HasSubstr(named));
  }
  // An override must be an object, so a bare number is refused as an invalid value.
  EXPECT_EQ(context_->PutLocateSettingsJSON(Settings(LR"({"stops":3})"), true), kLocateValueInvalid);
}

TEST_F(LocateSettingsTest, SettingsRefusedPartWayLeaveEveryLocatorAsItWas) {
  ASSERT_OK(context_->PutLocateSettingsJSON(
      Settings(
          LR"({"stops":{"tolerance":5},"point_barriers":{"sources":[{"name":"Streets","where":"ObjectID > 1"}]}})"),
      true));
  // Both the text and the stops' locator object are kept for comparison, since equal text alone
  // would not show that the object had been replaced.
  const std::string before = SettingsOf(*context_);
  Ref<IRZLocator> stops;
  bool is_default = true;
  ASSERT_OK(context_->GetClassLocator(L"Stops", &stops, &is_default));

  // The stops' own locator is changed in place and the polygon barriers get one before the point barriers' unknown
  // source is found.
  const Json refused = Json::Parse(
      LR"({"default":{"tolerance":9,"toleranceUnits":"kovuMeters",
      "allowAutoRelocate":false,"sources":[{"name":"Streets","where":"ObjectID > 3"}]},
      "overrides":{"stops":{"tolerance":7,"sources":[{"name":"Paths","where":"ObjectID > 2"}]},"polygon_barriers":{},
                   "point_barriers":{"sources":[{"name":"Rails"}]}}})");
  EXPECT_EQ(context_->PutLocateSettingsJSON(refused, true), context_error::kSourceNamesNotValid);
  EXPECT_EQ(SettingsOf(*context_), before);
  Ref<IRZLocator> stops_after;
  ASSERT_OK(context_->GetClassLocator(L"Stops", &stops_after, &is_default));
  // Anyone who already holds the stops' locator must still be holding the one in use, so undoing
  // the change has to restore that object and not put a new one in its place.
  EXPECT_EQ(stops_after, stops);
}

TEST_F(LocateSettingsTest, SourcesThatAreAllSwitchedOffAreReadBackSo) {
  const Json default_off = Json::Parse(
      LR"({"default":{"tolerance":5,"toleranceUnits":"kovuMeters","allowAutoRelocate":false,"sources":[]}})");
  ASSERT_OK(context_->PutLocateSettingsJSON(default_off, false));
  EXPECT_EQ(SettingsOf(*context_, false), default_off.ToUtf8());
  // What was read must be accepted again, so that settings with every source off survive a round
  // trip.
  EXPECT_OK(context_->PutLocateSettingsJSON(Json::ParseUtf8(SettingsOf(*context_, false)), false));

  // Without their empty sources the stops' settings would be read back as the default's sources.
  const Json stops_off = Settings(LR"({"stops":{"allowAutoRelocate":false,"sources":[]}})");
  ASSERT_OK(context_->PutLocateSettingsJSON(stops_off, true));
  EXPECT_EQ(SettingsOf(*context_), stops_off.ToUtf8());
  ASSERT_OK(context_->PutLocateSettingsJSON(Json::ParseUtf8(SettingsOf(*context_)), true));
  Ref<IRZLocator> stops;
  bool is_default = true;
  ASSERT_OK(context_->GetClassLocator(L"Stops", &stops, &is_default));
  const int32_t agent_count = Get(stops, &IRZLocator::get_LocatorAgentCount);
  // Switching sources off leaves their agents in the locator with snapping off. Without this check
  // the loop below would pass on a locator that had no agents at all.
  ASSERT_GT(agent_count, 0);
  for (int32_t i = 0; i < agent_count; ++i) {
    const auto agent = Require<IRZLocatorFeatureAgentDefinition>(Get(stops, &IRZLocator::get_LocatorAgent, i));
    EXPECT_EQ(Get(agent, &IRZLocatorFeatureAgentDefinition::get_SnapType), kSnapOff);
  }
}

// A copy is made on the same network, either bound to it at once or later, as a package's is when it opens.
TEST_F(LocateSettingsTest, ACopyOfTheContextTakesOverCopiesOfItsLocators) {
  const Ref<IRZLocator> locator = Get(context_, &IRZContext::get_Locator);
  const auto first_round = [](IRZLocator* of) {
    return Get(Require<IRZLocatorDefinition>(of), &IRZLocatorDefinition::get_SnapTolerance);
  };
  // The copy first gets a point barrier override that the original lacks, so equal settings
  // afterwards prove that its own locators were replaced and not merely added to.
  const auto copy_of_context = [&](bool bound) {
    const auto copy = Make<RZContext>();
    Check(copy->Initialize(L"Copy", network_->Describe()));
    if (bound) Check(copy->Bind(network_, nullptr));
    Check(copy->PutLocateSettingsJSON(Settings(LR"({"point_barriers":{"tolerance":1}})"), true));
    EXPECT_OK(copy->CopyClassDataFrom(context_));
    return copy;
  };
  // Runs the same checks on a bound and an unbound copy. The copied locators must be new objects,
  // and they belong to the copy's network: the dataset if it is bound, none if it is not.
  const auto expect_copied = [&](const char* setup) {
    for (const bool bound : {true, false}) {
      SCOPED_TRACE(std::string(setup) + (bound ? ", bound" : ", unbound"));
      const Ref<RZContext> copy = copy_of_context(bound);
      EXPECT_EQ(SettingsOf(*copy), SettingsOf(*context_));
      const Ref<IRZLocator> copied = Get(copy, &IRZContext::get_Locator);
      EXPECT_NE(copied, locator);
      EXPECT_EQ(first_round(copied), first_round(locator));
      Ref<IRZLocator> stops;
      bool is_default = true;
      ASSERT_OK(copy->GetClassLocator(L"Stops", &stops, &is_default));
      EXPECT_FALSE(is_default);
      EXPECT_EQ(Get(stops, &IRZLocator::get_NetworkDataset), bound ? network_ : nullptr);
    }
  };

  ASSERT_OK(context_->PutLocateSettingsJSON(
      Settings(LR"({"stops":{"tolerance":123,"sources":[{"name":"Streets","where":"ObjectID > 1"}]}})"), true));
  // Not in the locate settings.
  ASSERT_OK(Require<IRZLocatorDefinition>(locator)->put_SnapTolerance(7));
  expect_copied("as put");

  // Settings that cannot be put back as they read: no source is searched, yet inputs may be moved.
  ASSERT_OK(context_->PutLocateSettingsJSON(
      Json::Parse(LR"({"default":{"tolerance":5,"toleranceUnits":"kovuMeters","allowAutoRelocate":false,"sources":[]},
                       "overrides":{"stops":{}}})"),
      true));
  // This is set on the locator itself because the same combination put as settings is refused with
  // kNoSourceToLocateOn. A copy made by putting back the JSON would therefore fail here.
  ASSERT_OK(Require<IRZLocatorDefinition>(locator)->put_AllowAutoRelocate(true));
  expect_copied("searching nothing");

  // The copy's own locator does not change the original's.
  const Ref<RZContext> copy = copy_of_context(true);
  ASSERT_OK(Require<IRZLocatorDefinition>(Get(copy, &IRZContext::get_Locator))->put_MaxSnapTolerance(99));
  // The 5 is the default tolerance put above in meters, which the locator holds as its largest
  // snap tolerance. The 99 given to the copy must not reach it.
  EXPECT_EQ(Get(Require<IRZLocatorDefinition>(locator), &IRZLocatorDefinition::get_MaxSnapTolerance), 5);

  // Rows that cannot be copied leave the locators as they were.
  const auto fleet = Make<TestSolver>();
  fleet->name = L"Vehicle Routing Problem Solver";
  const auto refused = Make<RZContext>();
  Check(refused->Initialize(L"Fleet", network_->Describe()));
  // With this solver the context refuses the original's class data, and the locators must not have
  // been exchanged by the time that happens.
  Check(refused->putref_Solver(fleet));
  const std::string before = SettingsOf(*refused);
  EXPECT_EQ(refused->CopyClassDataFrom(context_), E_UNEXPECTED);
  EXPECT_EQ(SettingsOf(*refused), before);
}

// Answers every parameter name with the same value: the default section, wrapped in braces and
// placed under defaultValue.
struct RoutingService final : Implements<NetworkDescription, IRoutingServiceDescription> {
  bool IsService() const override { return true; }
  HRESULT GetParameterJSON(std::wstring_view, std::wstring* json) override {
    return Give(json, Format(LR"({{"defaultValue":{{{}}}}})", kDefaultSection));
  }
};

// Nothing is put or bound here, so the settings can only come from the service's description
// during Initialize. With no class having a locator of its own, the text has no overrides member.
TEST(ServiceLocateSettings, AreTakenOverByANewContext) {
  const auto context = Make<RZContext>();
  ASSERT_OK(context->Initialize(L"Analysis", Make<RoutingService>()));
  EXPECT_EQ(SettingsOf(*context), ToUtf8(Format(L"{{{}}}", kDefaultSection)));
}

// The service names only Paths, and an unbound context accepts Rails from the settings, where the
// bound one above reports it as not valid. The stops' tolerance, a text, then makes the call fail,
// and the agent count must return to 1 so that Rails does not stay behind.
TEST(ServiceLocateSettings, SourcesLearntFromSettingsThatAreRefusedAreForgotten) {
  const auto context = Make<RZContext>();
  ASSERT_OK(context->Initialize(L"Analysis", Make<RoutingService>()));
  const std::string before = SettingsOf(*context);
  const Json refused = Json::Parse(
      LR"({"default":{"tolerance":9,"toleranceUnits":"kovuMeters",
      "allowAutoRelocate":true,"sources":[{"name":"Paths"},{"name":"Rails"}]},"overrides":{"stops":{"tolerance":"x"}}})");
  EXPECT_EQ(context->PutLocateSettingsJSON(refused, true), context_error::kLocateValueInvalid);
  EXPECT_EQ(SettingsOf(*context), before);
  EXPECT_EQ(Get(Get(context, &IRZContext::get_Locator), &IRZLocator::get_LocatorAgentCount), 1);
}

// Its members are open so that a test can change the analysis before a context is made. Without a
// network dataset it describes a routing service instead, and the context handed to it is kept for
// the test to look at.
struct StoredAnalysis final : Implements<Object, IRZContextSource> {
  HRESULT get_Definition(AnalysisDefinition* result) override { return Give(result, definition); }
  HRESULT get_Workspace(Ref<Workspace>* result) override { return Give(result, workspace); }
  HRESULT get_NetworkDataset(Ref<NetworkDataset>* result) override { return Give(result, network); }
  HRESULT get_NetworkElement(Ref<NetworkDescription>* result) override {
    return Give(result, network ? network->Describe() : Ref<NetworkDescription>(Make<RoutingService>()));
  }
  HRESULT putref_Context(IRZContext* given) override { return Keep(context, As<RZContext>(given)); }

  AnalysisDefinition definition;
  Ref<Workspace> workspace = CreateMemoryWorkspace();
  Ref<NetworkDataset> network = TwoSourceNetwork();
  Ref<RZContext> context;
};

class ContextFactoryTest : public ::testing::Test {
 protected:
  // The order of the tables matters. RouteSpecialties1 comes before Routes1 and also begins with
  // Routes if case is ignored, so a careless match would bind the wrong table. Stops1 and Stops2
  // both fit Stops, and the first listed must win.
  ContextFactoryTest() {
    analysis_->definition = {.name = L"Stored",
                             .solver = solver_,
                             .locator = Create<IRZLocator>(CLSID_RZLocator),
                             .sublayer_datasets = {L"RouteSpecialties1", L"Stops1", L"Stops2", L"Routes1"},
                             .table_datasets = {L"Pairs1"}};
    for (const auto name : {L"RouteSpecialties1", L"Stops1", L"Stops2", L"Routes1", L"Pairs1"}) {
      analysis_->workspace->CreateTable({name, {{L"N"}}});
    }
  }
  HRESULT CreateContext() { return Make<RZContextFactory>()->CreateContext(analysis_); }

  Ref<TestSolver> solver_ = Make<TestSolver>();
  Ref<StoredAnalysis> analysis_ = Make<StoredAnalysis>();
};

TEST_F(ContextFactoryTest, BindsEachClassToTheFirstTableThatBeginsWithItsName) {
  ASSERT_OK(CreateContext());
  RZContext& context = *analysis_->context;
  for (const std::wstring name : {L"Stops", L"Routes", L"Pairs"})
    EXPECT_EQ(ClassOf(context, name)->Name(), name + L"1");
  // No listed table begins with Barriers, yet creating the context succeeds and simply leaves that
  // class out.
  EXPECT_FALSE(ClassOf(context, L"Barriers"));
  // The context takes the definition's locator object itself, not a copy.
  EXPECT_EQ(Get(context, &IRZContext::get_Locator), analysis_->definition.locator);
  EXPECT_EQ(Get(context, &IRZContext::get_NetworkDataset), analysis_->network);
  EXPECT_EQ(context.InitializeFromSource(analysis_), context_error::kAlreadyInitialized);

  // Letting go of the context must not remove the tables it was bound to. The reference taken
  // above is not to be used after this.
  analysis_->context.reset();
  EXPECT_TRUE(analysis_->workspace->Contains(L"Stops1"));
}

// A class that the analysis names nowhere may be one that its release did not have, but only where it has standalone
// tables; the table of a class that it names must be there.
TEST_F(ContextFactoryTest, FailsForAMissingTable) {
  // The workspace has no table of this name, so the definition now points to one that cannot be
  // opened.
  analysis_->definition.sublayer_datasets.push_back(L"Barriers1");
  for (const bool named : {true, false}) {
    if (!named) analysis_->definition.table_datasets.clear();
    const Outcome outcome = OutcomeOf([&] { return CreateContext(); });
    EXPECT_EQ(outcome.code, E_FAIL) << named;
    EXPECT_THAT(outcome.description, HasSubstr("\"Barriers\" was not found")) << named;
    // A failed creation must not hand the analysis a half-made context.
    EXPECT_FALSE(analysis_->context);
  }
}

TEST_F(ContextFactoryTest, AnAnalysisOnAServiceGetsItsSourcesAndStaysUnbound) {
  // With no dataset the analysis describes the routing service, which supplies Paths as the
  // source. The solver is still expected to be called once.
  analysis_->network.reset();
  ASSERT_OK(CreateContext());
  EXPECT_EQ(solver_->binds, 1);
  EXPECT_THAT(SettingsOf(*analysis_->context), HasSubstr(R"("sources":[{"name":"Paths"}])"));
}

}  // namespace
}  // namespace kovu::test
