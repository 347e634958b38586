/*
 * Runs the parameters that network tools share through the path their values take: a Make function
 * builds one, Given puts text in it, and then it is validated, applied to a solver or read into a
 * plain structure. The fixture supplies the town network, a route layer with its solver, an
 * environment and a message list, and the tests read results back from the solver's settings, the
 * parameter's own message or MessageCodes. Messages pile up within a test, so later checks in the
 * same test either count the earlier codes too or look at the last one.
 */
#include "travexor/gptools/framework/standard_parameters.h"
#include "platform/framework/arrays.h"
#include "platform/geoprocessing/tool.h"
#include "tests/travexor/gptools/framework/route_layer_fixture.h"
#include "travexor/gptools/framework/attribute_parameter_table.h"
#include "travexor/gptools/framework/network_defaults.h"
#include "travexor/gptools/framework/parameter_checks.h"
#include "travexor/gptools/framework/service_limits.h"
#include "travexor/gptools/framework/solver_parameters.h"
#include "travexor/gptools/framework/tool_inputs.h"
#include "travexor/gptools/helpers/attribute_parameters.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Definition = IRZSolverDefinition;
using StandardParameters = test::RouteLayerFixture;

TEST_F(StandardParameters, StartWithValuesThatTheyAllow) {
  // The order matters here: the checks at the end pick the invalid-location and line-shape
  // parameters by their positions 1 and 2.
  gp::Parameters parameters{MakeTimeZoneParameter(),
                            MakeIgnoreInvalidLocationsParameter(InvalidLocations::kHalt),
                            MakeLineShapeParameter(LineShapes::kStraight),
                            MakeUTurnPolicyParameter(),
                            MakeTravelDirectionParameter(TravelDirection::kFromFacility),
                            MakeDistanceUnitsParameter(gp::kRequired, DistanceUnitChoice::kWithoutSmallUnits),
                            MakeTimeWindowFactorParameter(),
                            MakeHierarchyParameter(),
                            MakeHierarchySettingsParameter(),
                            MakeServiceCapabilitiesParameter(),
                            MakeAttributeParameterValuesParameter(),
                            MakeOutNetworkAnalysisLayerParameter()};
  gp::ValidateParameters(parameters, environment_);
  // The name is printed on failure because the loop would otherwise not tell which parameter
  // refused its own default.
  for (const gp::Parameter& parameter : parameters) EXPECT_EQ(parameter.message.text, L"") << ToUtf8(parameter.name);
  EXPECT_EQ(parameters[1].Text(), L"HALT");
  EXPECT_EQ(parameters[2].Text(), L"STRAIGHT_LINES");
}

TEST_F(StandardParameters, BecomeSolverSettingsUpToTheFirstThatIsRefused) {
  // The texts differ in case from the stored names on purpose: "driving distance" must still find
  // its travel mode, whose impedance then shows up as Meters.
  gp::Parameter mode = Given(MakeTravelModeParameter(), L"driving distance");
  gp::Parameter u_turns = Given(MakeUTurnPolicyParameter(), L"no_uturns");
  // Of these three names just Oneway reaches the solver. The other two come back in the
  // parameter's message as "Minutes, toll", so the order in that message is not the order of the
  // input.
  gp::Parameter restrictions = Given(MakeRestrictionAttributeNameParameter(), L"toll;Oneway;Minutes");
  gp::Parameter ranges = Given(MakeHierarchySettingsParameter(), L"3 7");
  gp::Parameter time = Given(MakeTimeOfDayParameter(), L"6:00");
  gp::Parameter zone = Given(MakeTimeZoneParameter(), L"utc");
  const SolverParameters parameters{.travel_mode = &mode,
                                    .u_turn_policy = &u_turns,
                                    .restrictions = &restrictions,
                                    .check_restrictions = true,
                                    .hierarchy_settings = &ranges,
                                    .time_of_day = &time,
                                    .time_of_day_usage = TimeOfDayUsage::kStartTime,
                                    .time_zone = &zone};
  // The call succeeds although two restriction names are dropped. Such names leave a message on
  // their parameter and do not stop the settings that follow, as the time of day below shows.
  EXPECT_OK(ApplySolverParameters(parameters, *solver_, town_->Describe(), &layer_->Context()));
  EXPECT_EQ(Get(Settings(), &Definition::get_ImpedanceAttributeName), L"Meters");
  EXPECT_EQ(Get(Settings(), &Definition::get_RestrictUTurns), UTurnPolicy::kNever);
  EXPECT_THAT(*Get(Settings(), &Definition::get_RestrictionAttributeNames), ElementsAre(L"Oneway"));
  EXPECT_THAT(restrictions.message.text, HasSubstr(L"Minutes, toll"));
  // The value "3 7" holds two upper bounds, and index 2 reads the second of them.
  EXPECT_EQ(Get(Settings(), &Definition::get_HierarchyMaxValue, 2), 7);
  const auto clock = Require<IRZTimeAwareSolverSettings>(solver_);
  // A time without a date is stored as a fraction of a day: 6:00 is 6 / 24 = 0.25.
  EXPECT_EQ(Get(clock, &IRZTimeAwareSolverSettings::get_TimeOfDay), 0.25);
  EXPECT_TRUE(Get(clock, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC));

  // The structure holds pointers to the parameters, so this new text is seen by the next call
  // without building the structure again. Unlike an unknown restriction name, a U-turn text that
  // is refused ends the call with E_UNEXPECTED and adds message 30071.
  u_turns.SetText(L"ALLOW_DEAD_ENDS");
  EXPECT_EQ(ApplySolverParameters(parameters, *solver_, town_->Describe(), &layer_->Context(), messages_),
            E_UNEXPECTED);
  EXPECT_THAT(MessageCodes(), ElementsAre(30071));
  // The refusal names no reason that an earlier failure left on the thread.
  SetErrorInfo(ErrorInfo{.code = E_UNEXPECTED, .description = L"An earlier failure."});
  // The error left on the thread has the very code that this call returns, so matching codes alone
  // would not be enough to keep its text out.
  EXPECT_EQ(ApplySolverParameters(parameters, *solver_, town_->Describe(), &layer_->Context(), messages_),
            E_UNEXPECTED);
  // The list still holds the code of the call before, hence two equal entries. The text is then
  // checked on the last one.
  EXPECT_THAT(MessageCodes(), ElementsAre(30071, 30071));
  EXPECT_THAT(messages_->All().back().text, Not(HasSubstr(L"earlier")));
}

TEST_F(StandardParameters, TakeTheirChoicesAndDefaultsFromTheNetwork) {
  const Ref<NetworkDescription> network = town_->Describe();
  // The distance mode is missing because time-based modes were asked for, and the custom entry
  // stands after the network's own modes.
  EXPECT_THAT(ListTravelModeNames(*network, {.add_custom = true, .time_based_only = true}).names,
              ElementsAre(L"Driving Time", L"Trucking Time", L"CUSTOM"));
  EXPECT_EQ(ListTravelModeNames(*network).default_name, L"Driving Time");
  // The description is changed in memory to show that the default cost follows the default travel
  // mode: Meters for a distance mode. When a time cost is asked for, Minutes is still found
  // although the default mode measures distance.
  network->default_travel_mode = L"Driving Distance";
  EXPECT_EQ(PickDefaultCostAttribute(*network), L"Meters");
  EXPECT_EQ(PickDefaultCostAttribute(*network, Measure::kTime), L"Minutes");

  gp::Parameter costs = Given(MakeAccumulateAttributesParameter(), L"minutes;Miles;Toll");
  // The call first fills the domain with the network's cost attributes and then holds the value
  // against it. Miles is not among them, so the result is false and the message names it, while
  // the domain is filled all the same.
  EXPECT_FALSE(RefreshListDomainAndValidate(costs, ListNetworkAttributeNames(*network, AttributeUsage::kCost), true));
  EXPECT_THAT(costs.domain.keywords, ElementsAre(L"Meters", L"Minutes"));
  EXPECT_THAT(costs.message.text, HasSubstr(L"Miles"));
  // Names that a comma joins are each known: the list wants a semicolon between them.
  gp::Parameter joined = Given(MakeAccumulateAttributesParameter(), L"Meters, minutes");
  EXPECT_FALSE(RefreshListDomainAndValidate(joined, ListNetworkAttributeNames(*network, AttributeUsage::kCost), true));
  EXPECT_THAT(joined.message.text,
              HasSubstr(L"\"Meters, minutes\" is not one of the names that the network offers. Check its spelling. "
                        L"Separate the names with \";\", as in \"Meters;minutes\"."));
  // Quotes and blanks around a name are removed and a blank inside quotes is kept. A lone
  // apostrophe inside a name turns into a blank, so "Driver's Side" becomes "Driver s Side".
  EXPECT_THAT(TextToStringArray(L"'Height 3'; Driver's Side"), ElementsAre(L"Height 3", L"Driver s Side"));
  EXPECT_EQ(CheckOutputLayerName(L"route", environment_).severity, Severity::kError);
}

TEST_F(StandardParameters, NameANetworkByItsPath) {
  // OutcomeOf turns a thrown error into a code and a description, so one helper serves both the
  // path that opens and the paths that do not.
  const auto open = [&](const wchar_t* rest) {
    return test::OutcomeOf([&] {
      OpenNetworkDataSourceFromPath(*Given(MakeNetworkDataSourceParameter(), town_.workspace()->Path() + rest).value,
                                    environment_);
    });
  };
  // The parts of a path may carry the prefixes FD= and ND= for the feature dataset and the
  // network. The two paths below do without them and must fail with different descriptions.
  EXPECT_OK(open(L"/FD=main/ND=Streets_ND").code);
  EXPECT_THAT(open(L"/main/Streets").description, HasSubstr("is not a network dataset"));
  EXPECT_THAT(open(L"/main/Rails_ND").description, HasSubstr("cannot be opened"));
}

TEST_F(StandardParameters, AttributeParameterValuesGoThroughATable) {
  const gp::Parameter parameter = MakeAttributeParameterValuesParameter();
  FillAttributeParameterValues(*parameter.value, &town_->schema());
  // This is the table inside the parameter's value, not a copy, so rows added through it are seen
  // by the next call of apply.
  const Ref<Table> table = Require<gp::RecordSetValue>(parameter.value)->GetTable();
  // The fill has written the network's own parameters as rows: a row number, the attribute, the
  // parameter and its value as text.
  EXPECT_THAT(table->GetRow(1)->Values(), ElementsAre(1, L"Height", L"Restriction Usage", L"PROHIBITED"));
  const auto add = [&](const wchar_t* attribute, const wchar_t* name, const wchar_t* value) {
    table->Insert({{L"AttributeName", attribute}, {L"ParameterName", name}, {L"ParameterValue", value}});
  };
  const auto apply = [&] {
    ApplyAttributeParameterValues(layer_->Context(), *parameter.value, *Settings(), environment_, *messages_);
  };
  // Height is the one restriction in use when the rows are applied.
  Check(Settings()->put_RestrictionAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"Height"})));
  // Padding with many zeros must not upset the reading of the number: the solver has to receive
  // 3.5.
  add(L"Height", L"Vehicle Height", L"00000000000000000000000000003.5");
  // This row and the two after it do not fit the network or the settings in use. Together they
  // give two messages, and they neither throw nor keep the good row above from being applied.
  add(L"Weight", L"Tons", L"1");
  add(L"Height", L"Tons", L"1");
  add(L"Toll", L"Tons", L"1");
  apply();
  EXPECT_EQ(Get(Settings(), &Definition::get_AttributeParameterValue, L"Height", L"Vehicle Height"), 3.5);
  EXPECT_THAT(MessageCodes(), ElementsAre(30114, 30130));
  // A value that cannot be read as a number is graver than a row that does not fit: it throws. The
  // earlier rows are still in the table and their codes in the list, so just the last code is
  // compared.
  add(L"Height", L"Vehicle Height", L"tall");
  EXPECT_THROW(apply(), HrException);
  EXPECT_EQ(MessageCodes().back(), 30132);

  // An array of booleans is written as a comma-separated list. Reading ignores case and the blank
  // after a comma, and writing gives the one form "True,False".
  const AttributeParameter flags{L"Flags", static_cast<VarType>(VT_ARRAY | VT_BOOL)};
  EXPECT_EQ(AttributeParameterText(flags, AttributeParameterFromText(flags, L"TRUE, false").value()), L"True,False");
  // One element that is not a boolean makes the whole text unreadable, with no partial array.
  EXPECT_EQ(AttributeParameterFromText(flags, L"True,1"), std::nullopt);
}

TEST_F(StandardParameters, ServiceLimitsAreReadAndChecked) {
  // The text is a list of names and values parted by semicolons, with quotes around names that
  // contain blanks. Case is ignored, "#" stands for no limit, and the distance key is matched in
  // the spelling used here. Vans is no known limit, which costs a message but leaves the other
  // values intact.
  const ServiceLimits limits = ReadServiceCapabilities(
      Given(MakeServiceCapabilitiesParameter(),
            L"'maximum orders' 5;'FORCE HIERACRCHY BEYOND DISTANCE' 70;'MAXIMUM ROUTES' #;Vans 1"),
      *messages_);
  EXPECT_EQ(std::tuple(limits.orders, limits.force_hierarchy_distance, limits.routes),
            std::tuple(5, 70, ServiceLimits::kUnlimited));
  EXPECT_THAT(MessageCodes(), ElementsAre(30115));
  // Zero is a valid limit for point barriers, where code 0 means no message, but not for routes.
  // In the last case the unknown name comes first, yet the code reported is the one for the zero
  // routes.
  const std::pair<const wchar_t*, int32_t> cases[] = {{L"'MAXIMUM POINT BARRIERS' 0", 0},
                                                      {L"'MAXIMUM POINT BARRIERS' -1", 30111},
                                                      {L"Vans 1;'MAXIMUM ROUTES' 0", 30112}};
  for (const auto& [text, code] : cases) {
    gp::Parameter parameter = Given(MakeServiceCapabilitiesParameter(), text);
    ValidateServiceCapabilities(parameter);
    EXPECT_EQ(parameter.message.code, code) << text;
  }
}

}  // namespace
}  // namespace kovu
