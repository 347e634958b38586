/*
 * Checks how a solver's settings are taken in, looked up and fitted to a network, mostly without
 * solving anything. Times, precisions and hierarchy levels go in through the put_ methods of a
 * LegSolver or straight into a SolverDefinition. SolverTuning then reads overrides from that
 * definition and falls back to stored settings and defaults, while the binding and travel mode
 * functions rewrite names and values in place to those the network knows. Several tests read one
 * object again after changing it, so the order of their statements matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/settings.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/solvers/framework/leg_solver.h"
#include "travexor/base/server_environment.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/solvers/framework/definition/map_units.h"
#include "travexor/solvers/framework/definition/network_binding.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/framework/definition/travel_modes.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/solve/engine_solve.h"
#include "travexor/solvers/framework/solver.h"

namespace kovu::test {
namespace {

constexpr double kWednesday = 45000;  // 2023-03-15

TEST(TimeValues, DayCodesResolveToTheNextSuchDay) {
  // The whole part is a day and the fraction a time. Day 0 is today and 1 to 7 are Sunday to
  // Saturday, so on a Wednesday 4.5 is today at noon and 2.5 is Monday five days on, 45005.5. A
  // value that is already a date stays as it is.
  const std::pair<double, double> kCases[] = {
      {0.5, 45000.5}, {4.5, 45000.5}, {2.5, 45005.5}, {7.25, 45003.25}, {46000.25, 46000.25}};
  for (const auto& [value, resolved] : kCases) EXPECT_EQ(ResolveTimeOfDay(value, kWednesday), resolved) << value;
}

TEST(TimeValues, SynchronizingRewritesTheTime) {
  using enum DateTimeSynchronizeUsage;
  // Only the day part changes. Day 45003 is a Saturday, so as a day of the week it becomes 7, and
  // for kNow it becomes 0; a 0 turned into a day of the week becomes 4, the Wednesday given.
  const std::tuple<double, DateTimeSynchronizeUsage, double> kCases[] = {{2.5, kCustomDateAndTimeOfDay, 45005.5},
                                                                         {45003.5, kNow, 0.5},
                                                                         {45003.5, kDayOfWeek, 7.5},
                                                                         {0.5, kDayOfWeek, 4.5},
                                                                         {2.5, kDayOfWeek, 2.5},
                                                                         {2.5, kMapDateAndTimeOfDay, 2.5}};
  for (const auto& [before, usage, after] : kCases) {
    TimeSettings time{.time_of_day = before};
    time.Synchronize(usage, kWednesday);
    EXPECT_EQ(time.time_of_day, after);
    EXPECT_EQ(time.usage, TimeOfDayUsage::kStartTime);
  }
}

TEST(SolverProperties, RefusedValuesChangeNothing) {
  const Ref<LegSolver> solver = Make<LegSolver>();
  // Three levels have two boundaries, so levels 1 and 2 take a maximum value, while 0 and 3 are
  // refused below.
  solver->put_HierarchyLevelCount(3);
  const Json before = ToJson(solver);
  // Cleared after the permitted change above, so that the last check speaks of the refused calls
  // alone.
  solver->ClearDirty();
  // 8 is past the day codes 0 to 7, so it counts as a date, and one before 1970.
  EXPECT_EQ(solver->put_TimeOfDay(8), solver_error::kTimeBefore1970);
  EXPECT_EQ(solver->put_TimeOfDay(2958465), solver_error::kTimeAfter9999);
  EXPECT_EQ(solver->put_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage{6}), E_INVALIDARG);
  EXPECT_EQ(solver->put_HierarchyLevelCount(-1), solver_error::kNegativeLevelCount);
  EXPECT_EQ(solver->put_HierarchyMaxValue(0, 1), solver_error::kLevelNotPositive);
  EXPECT_EQ(solver->put_HierarchyMaxValue(3, 1), solver_error::kLevelBeyondCount);
  EXPECT_EQ(solver->put_OutputGeometryPrecision(-1), E_INVALIDARG);
  EXPECT_EQ(solver->put_HierarchyNumTransitions(2, 0), solver_error::kTransitionsBelowOne);
  // The error information is that of the latest failure, so the call whose message is checked has
  // to come last.
  const ErrorInfo error = GetErrorInfo().value();
  EXPECT_EQ(error.description, L"Num transitions to hierarchy level 2 is less than one.");
  EXPECT_EQ(error.source, L"Kovu Travexor Solvers");
  EXPECT_EQ(ToJson(solver), before);
  EXPECT_FALSE(solver->IsDirty());
}

TEST(SolverProperties, ThePrecisionIsGivenInTheUnitsOfTheOutput) {
  const Ref<LegSolver> solver = Make<LegSolver>();
  solver->put_OutputGeometryPrecision(L"10");
  solver->put_OutputGeometryPrecisionUnits(Units::kMeters);
  const auto in = [&](SpatialReference* reference) {
    return Get(solver, &LegSolver::GetGeneralizationTolerance, reference);
  };
  // Ten metres are about 32.808 feet, the unit of this projected system, and about 10 * 8.983e-6
  // degrees in the geographic one below.
  EXPECT_NEAR(in(SpatialReference::FromCode(2263)), 32.8084, 1e-4);
  EXPECT_NEAR(in(SpatialReference::Wgs84()), 8.983e-5, 1e-8);
  // A system in grads has 10/9 of them to the degree.
  const Ref<SpatialReference> grads = SpatialReference::FromCode(4807);
  EXPECT_NEAR(in(grads), 8.983e-5 / 0.9, 1e-8);
  // An unknown system gives no unit to convert to, and the tolerance is 0.
  EXPECT_EQ(in(SpatialReference::Unknown()), 0);
  solver->put_OutputGeometryPrecision(L"0.009");
  solver->put_OutputGeometryPrecisionUnits(Units::kDecimalDegrees);
  // Degrees asked for and degrees wanted: the number passes through without a detour over metres.
  // In grads 0.009 becomes 0.009 / 0.9 = 0.01.
  EXPECT_DOUBLE_EQ(in(SpatialReference::Wgs84()), 0.009);
  EXPECT_NEAR(in(grads), 0.01, 1e-15);
}

TEST(MapUnits, AMetreIsADegreeOfTheEquatorInTheUnitOfAGeographicSystem) {
  constexpr double kDegreesPerMeter = 8.98311174991017e-6;
  // The comparison is exact, so the expected value divides by the metres in a degree, about
  // 111320; multiplying by kDegreesPerMeter could differ in the last bit.
  EXPECT_EQ(MetersToSpatialReferenceUnits(SpatialReference::Wgs84().get(), 1000), 1000 / (1 / kDegreesPerMeter));
  // A system in grads has 10/9 of them to the degree.
  const Ref<SpatialReference> grads = SpatialReference::FromCode(4807);
  EXPECT_NEAR(MetersToSpatialReferenceUnits(grads.get(), 1000), 1000 * kDegreesPerMeter / 0.9, 1e-15);
  // 0.01 grads are 0.009 degrees, or about 1002 metres.
  EXPECT_NEAR(SpatialReferenceUnitsToMeters(grads.get(), 0.01), 0.009 / kDegreesPerMeter, 1e-9);
  // The length is given in feet here. The system uses the US survey foot, which differs from the
  // international one by two parts in a million, hence the tolerance.
  EXPECT_NEAR(MetersToSpatialReferenceUnits(SpatialReference::FromCode(2263).get(), 1, Units::kFeet), 1, 1e-5);
}

TEST(SolverTuning, OverridesComeBeforeSettings) {
  const Ref<LegSolver> solver = Make<LegSolver>();
  const ScopedSetting transitions(settings_key::kMultiAStar, L"NumTransitions", 20);
  const ScopedSetting factor(settings_key::kMultiAStar, L"MinScannedEdgesFactor", 7);
  const ScopedSetting cutoff(settings_key::kMultiAStar, L"RouteCutoff", L"12.5");
  // One override of each kind: a name with spaces around it, which is found as NumTransitions with
  // its text read as 30; a boolean where a number is needed, which gives way to the stored 7; and
  // a blank name, which is dropped, so that two overrides remain in the definition.
  solver->put_SolverOverrides(
      PropertySet::Of({{L" NumTransitions ", L"30"}, {L"MinScannedEdgesFactor", true}, {L" ", 1}}));
  SolverTuning tuning(solver->definition());
  EXPECT_EQ(tuning.GetMultiAStarNumTransitions(), 30);
  EXPECT_EQ(tuning.GetMultiAStarMinScannedEdgesFactor(), 7);
  EXPECT_EQ(tuning.GetRouteCutoff(), 12.5);
  // Only the override that supplied a value is listed, under its trimmed name and as a number. The
  // boolean is still in the definition but was not used.
  EXPECT_EQ(tuning.overrides_used().ToString(), LR"({"NumTransitions": 30})");
  EXPECT_EQ(solver->definition().overrides->size(), 2u);
}

TEST(SolverTuning, ValuesOfTheWrongTypeGiveTheDefaultAndThoseStoredAreTold) {
  SolverDefinition definition;
  definition.overrides = PropertySet::Of({{L"VrpMdTimeLimit", L"abc"}, {L"VrpMdIterations", L"many"}});
  const ScopedSetting limit(settings_key::kVRPSolver, L"VrpMdTimeLimit", L"5");
  const ScopedSetting factor(settings_key::kVRPSolver, L"VrpRSPPenaltyFactor", L"2.5x");
  const ScopedSetting level(settings_key::kVRPSolver, L"VrpDiagnosticLevel", L"high");
  const std::wstring key_with_separator = std::wstring(settings_key::kLMDSolver) + L"\\";
  const ScopedSetting seeds(key_with_separator, L"VrpSeedPointFactor", L"1,5");
  // The list of unusable settings is kept outside the tuning object, so entries from earlier reads
  // have to go before this test counts its own.
  ForgetUnusableSettings();
  SolverTuning tuning(definition);
  // An override that is no number gives way to the stored value, and then to the default, without a word.
  EXPECT_EQ(tuning.GetSolverSettingDouble(settings_key::kVRPSolver, L"VrpMdTimeLimit", 0), 5);
  // Nothing is stored under this name, so the unusable override leads straight to the default 7.
  EXPECT_EQ(tuning.GetSolverSettingInt(settings_key::kVRPSolver, L"VrpMdIterations", 7), 7);
  EXPECT_THAT(TakeUnusableSettings(), testing::IsEmpty());
  // A stored text is read as the number it begins with; a stored whole number that is none gives the default.
  EXPECT_EQ(tuning.GetSolverSettingDouble(settings_key::kVRPSolver, L"VrpRSPPenaltyFactor", 3), 2.5);
  EXPECT_EQ(tuning.GetSolverSettingInt(settings_key::kVRPSolver, L"VrpDiagnosticLevel", 0), 0);
  // Taking the list also empties it: the two reads above appear in the order they were made, and
  // the next call tells only of the read that follows.
  EXPECT_THAT(TakeUnusableSettings(),
              testing::ElementsAre(LR"(The setting "Software\KOVU\Travexor\VRPSolver\VrpRSPPenaltyFactor" is "2.5x", )"
                                   LR"(which is no number, and is read as 2.5.)",
                                   LR"(The setting "Software\KOVU\Travexor\VRPSolver\VrpDiagnosticLevel" is "high", )"
                                   LR"(which is no whole number of 32 bits, and is not used.)"));
  // A key that ends with its separator is not given another.
  EXPECT_EQ(tuning.GetSolverSettingDouble(key_with_separator, L"VrpSeedPointFactor", 3), 1);
  EXPECT_THAT(TakeUnusableSettings(),
              testing::ElementsAre(LR"(The setting "Software\KOVU\Travexor\LMDSolver\VrpSeedPointFactor" is "1,5", )"
                                   LR"(which is no number, and is read as 1.)"));
}

// A kind of solver with a group of its own reads the setting there too, and a solver that another owns reads it in
// its owner's group.
TEST(SolverTuning, IgnoreRoadClosuresIsReadUnderTheBaseKeyAndThenUnderTheGroupOfTheSolversKind) {
  struct Case {
    std::wstring_view key;
    Guid kind;
    std::optional<Guid> owner;
    bool ignored;
  };
  // The same setting is placed in one group at a time. A route solver finds it in the base group
  // but not in that of the VRP solver, unless a VRP solver owns it.
  const Case cases[] = {
      {settings_key::kTravexor, CLSID_RZRouteSolver, std::nullopt, true},
      {settings_key::kVRPSolver, CLSID_RZRouteSolver, std::nullopt, false},
      {settings_key::kVRPSolver, CLSID_RZVRPSolver, std::nullopt, true},
      {settings_key::kLMDSolver, CLSID_RZVRPSolver, std::nullopt, false},
      {settings_key::kLMDSolver, CLSID_RZLastMileDeliverySolver, std::nullopt, true},
      {settings_key::kVRPSolver, CLSID_RZODCostMatrixSolver, CLSID_RZVRPSolver, true},
      {settings_key::kLMDSolver, CLSID_RZRouteSolver, CLSID_RZLastMileDeliverySolver, true},
      {settings_key::kLMDSolver, CLSID_RZRouteSolver, CLSID_RZVRPSolver, false},
  };
  for (const Case& each : cases) {
    const ScopedSetting setting(each.key, L"IgnoreRoadClosures", 1);
    const auto solver = Require<RZSolver>(Create<IRZSolver>(each.kind));
    // Held until the end of the round, since SetOwner is given a bare pointer. The owner has to be
    // set before settings_group() is asked for.
    const Ref<IRZSolver> owner = each.owner ? Create<IRZSolver>(*each.owner) : nullptr;
    if (owner) solver->SetOwner(Require<RZSolver>(owner).get());
    SolverTuning tuning(solver->definition());
    EXPECT_EQ(tuning.GetIgnoreRoadClosures(solver->settings_group()), each.ignored)
        << ToUtf8(each.key) << " " << ToUtf8(solver->traits().name) << (owner ? " owned" : "");
  }
}

TEST(SolverTuning, AServerTakesNoPathFromOverridesAndMayAskForOneThread) {
  SolverDefinition definition;
  definition.overrides = PropertySet::Of({{L"LogFilePath", L"/etc/passwd"}});
  const ScopedSetting path(settings_key::kTravexor, L"LogFilePath", L"/var/log/solves");
  SolverTuning tuning(definition);
  EXPECT_EQ(tuning.GetLogFilePath(), L"/etc/passwd");
  EXPECT_EQ(tuning.GetSolverThreadCount(), SolverTuning::kThreadCountNotSet);

  // From here on the same tuning object answers differently: the stored path replaces the
  // override, and the thread count is 1 instead of kThreadCountNotSet. The environment is thus
  // looked at in each call, not when the object is built.
  const ServerEnvironment server(false, {});
  EXPECT_EQ(tuning.GetLogFilePath(), L"/var/log/solves");
  EXPECT_EQ(tuning.GetSolverThreadCount(), 1);
}

TEST(NetworkBinding, KeepsWhatTheNetworkHasAndReplacesTheRest) {
  NetworkDescription network;
  network.attributes = {{.name = L"M", .units = Units::kMeters}, {.name = L"Seconds", .units = Units::kSeconds}};
  SolverDefinition definition;
  // Names are matched without regard to case, and the network's own spelling is written back.
  definition.impedance = L"m";
  BindDefinitionToNetwork(definition, network, true, L"Route Solver");
  EXPECT_EQ(definition.impedance, L"M");

  definition.accumulate_names = Make<StringArray>(std::vector<std::wstring>{L"M", L"Seconds"});
  // M is gone from the network. The impedance moves to Seconds, although Miles stands first in the
  // list, and the cost attributes then begin with the impedance. Of the accumulated names only the
  // one that still exists is kept; Miles is not put in for M.
  network.attributes[0] = {.name = L"Miles", .units = Units::kMiles};
  ReconcileAttributeNames(definition, network);
  EXPECT_EQ(definition.impedance, L"Seconds");
  EXPECT_EQ(definition.cost_attribute_names, (std::vector<std::wstring>{L"Seconds", L"Miles"}));
  EXPECT_EQ(definition.Accumulated(), std::vector<std::wstring>{L"Seconds"});

  // With no attribute left there is nothing to fall back on, and the call throws.
  network.attributes.clear();
  EXPECT_FAILS(solver_error::kNotBound, ReconcileAttributeNames(definition, network));
}

TEST(TravelModes, MatchTheNetworksOwnByNameAndIfCustomByContent) {
  const Ref<NetworkDescription> network = Streets("A---B").Build()->Describe();
  const auto match = [&](std::wstring name, UTurnPolicy u_turns, bool skip_compare = false) {
    TravelModeSettings mode = network->travel_modes[2];
    mode.name = std::move(name);
    mode.u_turns = u_turns;
    // A restriction that the network lacks does not count as a difference: the second case below
    // still matches by content.
    mode.restrictions.push_back(L"Unknown to the network");
    // The call rewrites mode.name, so it needs a statement of its own; as an argument of the pair
    // it could run after the name was read.
    const int32_t index = MatchTravelModeToNetwork(mode, *network, skip_compare);
    return std::pair(index, ToUtf8(mode.name));
  };
  using Match = std::pair<int32_t, std::string>;
  const UTurnPolicy same = network->travel_modes[2].u_turns;
  // A plain name is enough, in any case and despite other U-turns. Angle brackets mark a custom
  // mode, whose content must agree as well unless the comparison is skipped. A name without a
  // match gives -1 and is put in brackets, as Cycling is.
  EXPECT_EQ(match(L"trucking time", UTurnPolicy::kNever), Match(2, "Trucking Time"));
  EXPECT_EQ(match(L"<Trucking Time>", same), Match(2, "Trucking Time"));
  EXPECT_EQ(match(L"<Trucking Time>", UTurnPolicy::kNever), Match(-1, "<Trucking Time>"));
  EXPECT_EQ(match(L"<Trucking Time>", UTurnPolicy::kNever, true), Match(2, "Trucking Time"));
  EXPECT_EQ(match(L"Cycling", same), Match(-1, "<Cycling>"));
  EXPECT_EQ(match(L"", same), Match(-1, "<Custom>"));
}

TEST(TravelModes, AreMadeFromASolversSettings) {
  const Ref<NetworkDescription> network = Streets("A---B").Build()->Describe();
  const Ref<LegSolver> solver = Make<LegSolver>();
  solver->put_ImpedanceAttributeName(L"Meters");
  solver->put_AttributeParameterValue(L"Toll", kRestrictionUsageParameter, L"avoid_low");
  const Ref<TravelMode> mode = CreateTravelModeFromSolverSettings(*solver, *network);
  EXPECT_EQ(std::tie(mode->name, mode->impedance_attribute, mode->time_attribute, mode->distance_attribute),
            std::tuple(L"<Custom>", L"Meters", L"Minutes", L"Meters"));
  NormalizeTravelModeParameterValues(*mode, *network, RestrictionUsageForm::kFactor, NullValues::kKept);
  EXPECT_EQ(mode->parameter_values.at(0).value, Variant(1.3));
  // Works on the mode that the call above has already changed, so the keyword is found again from
  // 1.3 and comes out in the network's spelling, not in the lower case first given.
  NormalizeTravelModeParameterValues(*mode, *network, RestrictionUsageForm::kKeyword, NullValues::kKept);
  EXPECT_EQ(mode->parameter_values.at(0).value, Variant(L"AVOID_LOW"));
}

TEST(TravelModes, TakeRestrictionUsagesWrittenAsText) {
  const Ref<NetworkDescription> network = Streets("A---B").Build()->Describe();
  const AttributeParameter& usage = *network->FindAttribute(L"Toll")->RestrictionUsageParameter();
  // A factor in a text is the number that the network's check of a travel mode reads in it, as a keyword is its
  // factor; any other text, which the check refuses, prohibits.
  const std::pair<Variant, Variant> kCases[] = {
      {L"avoid_low", 1.3},  {L"1.3", 1.3},  {L" 2 ", 2.0},  {L"1,000", 1000.0},
      {L"0,5", -1.0},       {L"inf", -1.0}, {L"nan", -1.0}, {L"AVOID_SOMEWHAT", -1.0},
      {L"1.3 times", -1.0}, {2.5, 2.5}};
  for (const auto& [given, factor] : kCases) {
    TravelMode mode;
    mode.parameter_values = {{L"Toll", std::wstring(kRestrictionUsageParameter), given}};
    NormalizeTravelModeParameterValues(mode, *network, RestrictionUsageForm::kFactor, NullValues::kKept);
    EXPECT_EQ(mode.parameter_values.at(0).value, factor) << ToUtf8(given.ToString());
    // The network's own conversion gives no value for a text it refuses; -1 is put in its place
    // because that is what normalizing stores. Both ways must agree for each case.
    EXPECT_EQ(usage.Convert(given).value_or(Variant(-1.0)), factor) << ToUtf8(given.ToString());
  }
}

TEST(TravelModes, KeepTheNumberTheNetworksCheckReadsInAText) {
  const Ref<NetworkDescription> network = Streets("A---B").Build()->Describe();
  const AttributeParameter& height = *network->FindAttribute(L"Height")->FindParameter(L"Vehicle Height");
  // Commas group thousands and a text that is no finite number is refused by the check: nothing is kept for it.
  const std::pair<const wchar_t*, Variant> kCases[] = {
      {L"1.3", 1.3},         {L"1,000", 1000.0},        {L"0,5", Variant::Null()}, {L" 2 ", 2.0},
      {L"1e3", 1000.0},      {L"inf", Variant::Null()}, {L"nan", Variant::Null()}, {L"abc", Variant::Null()},
      {L"", Variant::Null()}};
  for (const auto& [given, kept] : kCases) {
    TravelMode mode;
    mode.parameter_values = {{L"Height", L"Vehicle Height", Variant(given)}};
    // With kKept a refused value stays in the list as null, so at(0) finds an entry. An ordinary
    // parameter gets null here, where a restriction usage gets -1.
    NormalizeTravelModeParameterValues(mode, *network, RestrictionUsageForm::kFactor, NullValues::kKept);
    EXPECT_EQ(mode.parameter_values.at(0).value, kept) << ToUtf8(given);
    EXPECT_EQ(height.Convert(Variant(given)).value_or(Variant::Null()), kept) << ToUtf8(given);
  }
}

TEST(PartitionIntoChunks, CoversEveryItemOnce) {
  using Chunks = std::vector<Chunk>;
  // A chunk is its index with its first and last item, both included. The results fit a size of
  // the items divided by 2, rounded down, with any rest in a last chunk: 11 items give 5, 5 and 1.
  // Fewer items than chunks give fewer chunks, never an empty one.
  EXPECT_EQ(PartitionIntoChunks(3, 10), (Chunks{{0, 0, 4}, {1, 5, 9}}));
  EXPECT_EQ(PartitionIntoChunks(3, 11), (Chunks{{0, 0, 4}, {1, 5, 9}, {2, 10, 10}}));
  EXPECT_EQ(PartitionIntoChunks(3, 2), (Chunks{{0, 0, 0}, {1, 1, 1}}));
}

}  // namespace
}  // namespace kovu::test
