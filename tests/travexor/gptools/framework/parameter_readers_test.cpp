/*
 * Checks how tool parameters given as text become networks, travel modes, dates and output
 * classes, and which error code each bad text earns. Most tests wrap a text in a parameter through
 * Holding, pass it to a reader, then compare the returned code or the message left on the
 * parameter. The tests that need stored data create a workspace in a temporary folder and address
 * it by path.
 */
#include "travexor/gptools/framework/parameter_readers.h"

#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/store/workspace.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"
#include "travexor/gptools/framework/output_classes.h"
#include "travexor/gptools/framework/parameter_tables.h"

namespace kovu {
namespace {

// Returns by value, so the parameter outlives the temporary list that it is taken from.
gp::Parameter Holding(Ref<gp::DataType> type, std::wstring text, gp::Domain domain = {}) {
  return gp::Parameters{{L"p", {}, std::move(type), gp::kOptional, std::move(text), std::move(domain)}}[0];
}

TEST(ParameterReaders, SayWhyATextIsNoNetwork) {
  gp::Environment environment;
  Ref<NetworkDescription> network;
  // The ending alone does not settle the code: streets.ND gives 30070, but a.nd/b.nd gives 30033,
  // like a bare name.
  for (const auto& [text, number] : std::map<std::wstring, uint32_t>{
           {L"a.mdb/b", 30155}, {L"streets.ND", 30070}, {L"a.nd/b.nd", 30033}, {L"nothing", 30033}}) {
    EXPECT_EQ(ReadNetworkDatasetParameter(Holding(gp::NetworkDatasetLayerType(), text), environment, network).Code(),
              number);
  }
}

// What a path that names nothing lacks is said in the same error when the tool runs as when it is validated.
TEST(ParameterReaders, SayWhatAPathLacksWhenTheToolRunsToo) {
  const TemporaryFolder folder;
  // Out exists but is empty, so the last part of the path below is the one thing missing.
  CreateWorkspace(PathText(folder.path() / "a.lms"))->CreateFeatureDataset(L"Out", SpatialReference::Wgs84());
  gp::Environment environment;
  gp::Parameter parameter = Holding(gp::NetworkDatasetLayerType(), PathText(folder.path() / "a.lms/Out/Nothing"));
  Ref<NetworkDescription> network;
  // Must run before the block below, which compares the thrown text with the message that this
  // call leaves on the parameter.
  EXPECT_TRUE(Failed(ReportNetworkDatasetParameter(parameter, environment, network)));
  EXPECT_EQ(parameter.message.severity, Severity::kError);
  EXPECT_EQ(parameter.message.code, 30033);
  EXPECT_NE(parameter.message.text.find(L"has no network dataset \"Nothing\". It holds no network dataset."),
            std::wstring::npos)
      << ToUtf8(parameter.message.text);
  try {
    RequireNetworkElement(parameter, environment);
    ADD_FAILURE() << "no error";
  } catch (const gp::ToolError& error) {
    EXPECT_EQ(error.GetMessage().severity, Severity::kError);
    EXPECT_EQ(error.GetMessage().code, 30033);
    EXPECT_EQ(error.GetMessage().text, parameter.message.text);
  }
}

TEST(ParameterReaders, ResolveATravelModeByNameOrJson) {
  const NetworkSchema network = test::Streets("A---B").Build()->schema();
  // A copy that differs from the network's own mode in its restrictions alone, which ties the
  // 30232 below to them.
  TravelModeSettings foreign = *network.FindTravelMode(L"Driving Time");
  foreign.restrictions = {L"Ferries"};
  const std::wstring by_distance = network.FindTravelMode(L"Driving Distance")->ToJson().ToString();
  using enum ModeKinds;
  // Each row holds the text, the kinds allowed, the code and the name found. The same JSON passes
  // under kAny but gives 30246 under kTimeBasedOnly, and an empty text is no error although it
  // yields no mode.
  const std::tuple<std::wstring, ModeKinds, uint32_t, std::wstring> cases[] = {
      {L"", kTimeBasedOnly, 0, L""},
      {L"driving time", kTimeBasedOnly, 0, L"Driving Time"},
      {by_distance, kAny, 0, L"Driving Distance"},
      {by_distance, kTimeBasedOnly, 30246, L""},
      {foreign.ToJson().ToString(), kAny, 30232, L""},
      {L"Flying", kAny, 800, L""},
  };
  for (const auto& [text, kinds, number, name] : cases) {
    Ref<TravelMode> mode;
    // The domain lists Driving Time alone, yet the JSON of Driving Distance still resolves.
    const gp::Parameter parameter = Holding(gp::StringType(), text, gp::Keywords({L"Driving Time"}));
    EXPECT_EQ(ResolveTravelModeParameter(parameter, &network, mode, kinds).Code(), number) << ToUtf8(text);
    EXPECT_EQ(mode ? mode->name : L"", name);
  }
}

TEST(ParameterReaders, KnowWhichDatesASolveTakes) {
  gp::Parameter date = Holding(gp::DateType(), L"");
  // Times of day may lie from 0 to below 8 or from 25569 (1 January 1970) on; the rows sit close
  // to those edges. A full date must reach 25569, so 0.5 passes the first check and still gives
  // 30093 in the second.
  for (const auto& [days, outside] : std::map<double, bool>{
           {-0.1, true}, {0.5, false}, {7.9, false}, {8, true}, {25568.9, true}, {25569, false}, {2958465.5, false}}) {
    date.Set(OleDate{days});
    EXPECT_EQ(IsTimeOfDayOutOfRange(date), outside) << days;
    EXPECT_EQ(CheckDateParameter(date, false).Code(), days < 25569 ? 30093 : 0);
  }
  date.SetText(L"2020-01-02T18:00");
  KeepTimeOfDay(date, true);
  // 18:00 is 18/24 of a day, and the date part is gone. The text is therefore set afresh before
  // the opposite case, where the time is dropped and the date stays.
  EXPECT_EQ(date.Date()->days, 0.75);
  date.SetText(L"2020-01-02T18:00");
  CheckDateParameter(date, true);
  EXPECT_EQ(date.Text(), L"1/2/2020");
}

TEST(ParameterTables, GiveTheTrafficToolsAPasswordThatStaysHidden) {
  gp::Environment environment;
  gp::Parameters parameters = UpdateTrafficIncidentsParameters();
  parameters.Find(L"Password")->Give(L"sesame", environment);
  // Reading by index also pins the password to third place. The mask has five signs for a word of
  // six letters, so it does not give the length away.
  EXPECT_EQ(parameters[2].Text(), L"*****");
  EXPECT_EQ(parameters.Find(L"TimeZoneIDFieldName")->dependencies.at(0), parameters[6].name);
}

TEST(OutputClasses, AreCreatedWhereTheirPathSaysUnderAValidName) {
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "a.lms"));
  workspace->CreateFeatureDataset(L"Out", SpatialReference::Wgs84());
  const std::wstring container = workspace->Path() + L"/Out/";
  const std::vector fields = {MakeShapeField({GeometryType::kPoint})};

  EXPECT_EQ(CreateOutputFeatureClass(container + L"Edges", fields, SpatialReference::Wgs84())->Entry().feature_dataset,
            L"Out");
  // A table given a path inside Out is created outside it, unlike the feature class above.
  EXPECT_EQ(CreateOutputTable(container + L"Turns", std::vector<Field>{{L"Cost"}})->Entry().feature_dataset, L"");
  EXPECT_FAILS(E_INVALIDARG, CreateOutputFeatureClass(container + L"Two words", fields, nullptr));
  EXPECT_FAILS(E_UNEXPECTED, CreateOutputFeatureClass(container + L"Plain", {{L"Cost"}}, nullptr));
  // Out, Edges and Turns: the two refused calls left nothing behind.
  EXPECT_EQ(workspace->Datasets().size(), 3);

  gp::Parameter output = Holding(gp::FeatureClassType(), container + L"Two words");
  EXPECT_FALSE(CheckOutputName(output));
  EXPECT_EQ(output.message.code, 30101);
  EXPECT_EQ(output.message.text,
            std::wstring(output.DisplayName()) +
                L": the name is not valid in its workspace. Start with a letter and use only letters, digits and "
                L"underscores, at most 160 of them; SQL's words, such as Order, and names that begin with gpkg_, "
                L"rtree_, sqlite_ or travexor_ are reserved.");
}

}  // namespace
}  // namespace kovu
