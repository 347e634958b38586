/*
 * Sends objects through streams, XML and JSON and checks what comes back. UnusualSolver fills a
 * LegSolver with values that differ from the defaults, so that a setting lost on the way shows,
 * and ExpectUnusualSince states which of them each stream version must return. Further tests cover
 * what is left out of a document, which documents are refused, and how attribute parameter values
 * convert and survive each form.
 */
#include <gtest/gtest.h>

#include "platform/framework/object_stream.h"
#include "tests/support/basics/failures.h"
#include "tests/travexor/solvers/framework/leg_solver.h"
#include "travexor/base/walking.h"
#include "travexor/solvers/framework/definition/attribute_parameter_value.h"
#include "travexor/solvers/framework/errors.h"

namespace kovu::test {
namespace {

using Names = std::vector<std::wstring>;

/// No setting has its default.
Ref<LegSolver> UnusualSolver() {
  const Ref<LegSolver> solver = Make<LegSolver>();
  const Ref<TravelMode> mode = Make<TravelMode>(TravelModeSettings{.name = L"Truck",
                                                                   .impedance_attribute = L"Minutes",
                                                                   .time_attribute = L"Minutes",
                                                                   .restrictions = {L"Height"},
                                                                   .parameter_values = {{L"Height", L"Meters", 4.0}},
                                                                   .use_hierarchy = true,
                                                                   .u_turns = UTurnPolicy::kAtDeadEndsAndIntersections,
                                                                   .simplification_tolerance = 2.0});
  // The mode goes first because it supplies the impedance, restriction, parameter value, U-turns
  // and precision that are expected later, while the hierarchy it touches is replaced below.
  Check(solver->ApplyTravelMode(nullptr, mode));
  SolverDefinition& definition = solver->definition();
  definition.accumulate_names->push_back(L"Meters");
  definition.cost_attribute_names = {L"Minutes", L"Meters"};
  // Three levels take two maximum values and two transition counts. The final false turns off
  // resetting the ranges on binding.
  definition.hierarchy = {true, L"Level", 3, {1, 4}, {7, 5}, false};
  definition.ignore_invalid_locations = false;
  definition.network_build_hash = -77;
  definition.overrides = PropertySet::Of({{L"ThreadCount", 2}});
  solver->put_DirectionsEnabled(true);
  solver->put_DirectionsLengthUnits(Units::kKilometers);
  solver->put_DirectionsOutputType(DirectionsOutputType::kSummaryOnly);
  solver->putref_DirectionsOutputSpatialReference(SpatialReference::Wgs84());
  solver->time() = {
      .time_of_day = 3.5, .usage = TimeOfDayUsage::kEndTime, .synchronize = DateTimeSynchronizeUsage::kNow};
  solver->lines = OutputLineType::kStraight;
  solver->cutoff = 15.0;
  return solver;
}

// The checks without a version hold for every stream. The others compare a condition with a
// version bound, so they fail in both directions: a stream of version 2 must return the parameter
// value, and must not return the U-turn policy, which comes with 3.
void ExpectUnusualSince(int version, const LegSolver& solver) {
  const SolverDefinition& read = solver.definition();
  EXPECT_EQ(read.impedance, L"Minutes");
  EXPECT_EQ(read.Accumulated(), Names{L"Meters"});
  EXPECT_EQ(read.Restrictions(), Names{L"Height"});
  EXPECT_EQ(read.cost_attribute_names, (Names{L"Minutes", L"Meters"}));
  EXPECT_TRUE(read.hierarchy.use && read.hierarchy.attribute == L"Level" && !read.ignore_invalid_locations);
  EXPECT_EQ(read.hierarchy.max_values, (std::vector{1, 4}));
  EXPECT_EQ(read.hierarchy.num_transitions, (std::vector{7, 5}));
  EXPECT_EQ(solver.lines, OutputLineType::kStraight);
  EXPECT_EQ(solver.cutoff, Variant(15.0));
  // Version 0 does not hold this flag, and loading it gives true, the default, instead of the
  // false that was saved.
  EXPECT_EQ(read.hierarchy.reset_ranges_on_bind, version < 1);
  EXPECT_EQ(solver.time().time_of_day == 3.5 && solver.time().usage == TimeOfDayUsage::kEndTime, version >= 1);
  EXPECT_EQ(
      ParameterValuesOf(read.parameter_values) == (std::vector<NetworkParameterValue>{{L"Height", L"Meters", 4.0}}),
      version >= 2);
  EXPECT_EQ(read.u_turns, version >= 3 ? UTurnPolicy::kAtDeadEndsAndIntersections : UTurnPolicy::kAlways);
  EXPECT_EQ(read.output_precision == Variant(2.0) && read.output_precision_units == Units::kMeters, version >= 3);
  EXPECT_EQ(read.applied_travel_mode && read.applied_travel_mode->name == L"Truck" && read.network_build_hash == -77,
            version >= 4);
  const DirectionsSettings& directions = solver.directions();
  EXPECT_EQ(directions.enabled && directions.length_units == Units::kKilometers &&
                directions.time_attribute == L"Minutes" &&
                directions.output_type == DirectionsOutputType::kSummaryOnly &&
                directions.output_spatial_reference->IsGeographic(),
            version >= 4);
  EXPECT_EQ(read.overrides && read.overrides->GetProperty(L"ThreadCount") == Variant(2), version >= 5);
  using enum DateTimeSynchronizeUsage;
  // Versions 1 to 4 hold a time but no synchronize usage, and the saved 3.5 comes back with
  // kDayOfWeek. Version 0 holds neither and gives kNone.
  EXPECT_EQ(solver.time().synchronize, version >= 5 ? kNow : version >= 1 ? kDayOfWeek : kNone);
}

Ref<LegSolver> FromJsonWith(std::wstring_view members) {
  // The doubled braces are literal ones for Format. The type is written in lower case, so each use
  // also shows that type names match in any case.
  return FromJson<LegSolver>(Json::Parse(Format(LR"({{"type": "legsolver", {}}})", members)));
}

TEST(SolverPersistence, EachStreamVersionKeepsWhatItKnows) {
  // Pairs a document version with the stream version it must use, as the traits of LegSolver lay
  // down. A new row there needs one here, and a check in ExpectUnusualSince.
  const std::pair<DocumentVersion, int> kVersions[] = {{1, 0}, {2, 1},   {3, 2},
                                                       {4, 3}, {100, 4}, {kCurrentDocumentVersion, 5}};
  for (const auto& [document, version] : kVersions) {
    SCOPED_TRACE(version);
    const auto loaded = Require<LegSolver>(LoadObject(SaveObject(UnusualSolver(), document)));
    ExpectUnusualSince(version, *loaded);
    // Filling in the settings while loading must not count as a change.
    EXPECT_FALSE(loaded->IsDirty());
  }
}

TEST(SolverPersistence, XmlAndJsonKeepEverything) {
  // Both forms go through text and are parsed again, so the written text is tested and not just
  // the tree in memory. The newest version is expected, hence 5.
  ExpectUnusualSince(5,
                     *Require<LegSolver>(ObjectFromXml(XmlDocument::Parse(ObjectToXml(UnusualSolver()).ToString()))));
  ExpectUnusualSince(5, *FromJson<LegSolver>(Json::Parse(ToJson(UnusualSolver()).ToString())));
}

TEST(SolverPersistence, WritesOnlyWhatIsSetAndWhatTheDocumentKnows) {
  // Settings that are null, such as the cutoff and the precision, have no member at all, while the
  // travel mode is written as null. The time is 8/24, eight in the morning. The expected text is
  // parsed and written again so that its line breaks do not matter.
  EXPECT_EQ(ToJson(Make<LegSolver>()).ToUtf8(),
            Json::ParseUtf8(R"({"type": "LegSolver", "appliedTravelModeJSON": null, "impedanceAttributeName": "",
              "accumulateAttributeNames": [], "useHierarchy": false, "restrictUTurns": "kovuNFSBAllowBacktrack",
              "hierarchyAttributeName": "", "hierarchyLevelCount": 0, "ignoreInvalidLocations": true,
              "resetHierarchyRangesOnBind": true, "attributeParameterValues": [],
              "outputGeometryPrecisionUnits": "kovuUnknownUnits", "directionsEnabled": false,
              "outputLines": "kovuRZOutputLineTrueShapeWithMeasure", "timeOfDay": 0.3333333333333333,
              "timeOfDayUsage": "kovuRZTimeOfDayNotUsed", "dateTimeSynchronizeUsage": "kovuRZDateTimeSynchronizeToNone"})")
                .ToUtf8());
  // Document version 203 has a place for the U-turns but none for the directions, although the
  // solver has them enabled.
  const XmlDocument old = ObjectToXml(UnusualSolver(), 203);
  EXPECT_TRUE(old.Root().Child(L"RestrictUTurns"));
  EXPECT_FALSE(old.Root().Child(L"DirectionsEnabled"));
}

TEST(SolverPersistence, ShortHierarchyListsArePadded) {
  // Four levels need three entries in each list. The single maximum value is filled up with -1,
  // and the transitions, not given at all, become 9, 6 and 6.
  const Ref<LegSolver> solver = FromJsonWith(LR"("hierarchyLevelCount": 4, "hierarchyMaxValues": [2])");
  EXPECT_EQ(solver->definition().hierarchy.max_values, (std::vector{2, -1, -1}));
  EXPECT_EQ(solver->definition().hierarchy.num_transitions, (std::vector{9, 6, 6}));
}

TEST(SolverPersistence, BadDocumentsFailTheLoad) {
  EXPECT_EQ(FromJsonWith(LR"("restrictUTurns": "")")->definition().u_turns, UTurnPolicy::kAlways);
  // Unlike the type name, an enumeration keyword must have the right case.
  EXPECT_FAILS(E_UNEXPECTED, FromJsonWith(LR"("restrictUTurns": "kovunfsbnobacktrack")"));
  EXPECT_FAILS(solver_error::kCannotConvertInput, FromJsonWith(LR"("outputGeometryPrecision": "fine")"));
  EXPECT_FAILS(E_INVALIDARG, FromJsonWith(LR"("defaultCutoff": -1)"));
  EXPECT_FAILS(solver_error::kNegativeLevelCount, FromJsonWith(LR"("hierarchyLevelCount": -1)"));
  // The object then has two type members, and the load fails.
  EXPECT_FAILS(E_FAIL, FromJsonWith(LR"("type": "RZRouteSolver")"));

  // A U-turn policy out of its range, as in a damaged project.
  const Ref<LegSolver> unknown_u_turns = UnusualSolver();
  unknown_u_turns->definition().u_turns = static_cast<UTurnPolicy>(7);
  EXPECT_FAILS(E_FAIL, LoadObject(SaveObject(unknown_u_turns)));

  const Bytes whole = SaveObject(UnusualSolver());
  // Each cut from nothing up to one byte short of the whole must throw HrException. No beginning
  // of a stream may pass for a complete one, such as that of an older version.
  for (size_t size = 0; size < whole.size(); ++size) {
    EXPECT_THROW(LoadObject(Bytes(whole.begin(), whole.begin() + size)), HrException) << size;
  }
}

TEST(AttributeParameterValue, ConvertsToItsTypeOrBecomesNull) {
  const auto value = Make<RZAttributeParameterValue>();
  const auto held = [&] { return Get(value, &IRZAttributeParameterValue::get_Value); };
  EXPECT_EQ(value->put_VarType(VT_I4), S_FALSE);
  EXPECT_EQ(value->put_VarType(VT_EMPTY), E_INVALIDARG);
  value->put_Value(L"1");
  // A change of type converts the value held: 1 becomes true, but true does not become a double,
  // and null is left.
  value->put_VarType(VT_BOOL);
  EXPECT_EQ(held(), Variant(true));
  value->put_VarType(VT_R8);
  EXPECT_TRUE(held().IsNull());
  // Here a point may group thousands and a comma may start the decimals, which the parameters of a
  // travel mode do not accept.
  EXPECT_OK(value->put_Value(L"1.234,5"));
  EXPECT_EQ(held(), Variant(1234.5));
  // A failed put does not keep the former value: 1234.5 is gone and null is held, whereas a
  // refused property of a solver changes nothing.
  EXPECT_EQ(value->put_Value(L"tall"), DISP_E_TYPEMISMATCH);
  EXPECT_TRUE(held().IsNull());
}

TEST(AttributeParameterValue, EveryKindOfValueSurvivesEveryForm) {
  const auto values = Make<RZAttributeParameterValueArray>();
  const Variant kValues[] = {5.0,
                             true,
                             L"text",
                             OleDate{45000.5},
                             Variant::Null(),
                             SafeArray{VT_I4, {1, 2, 3}},
                             SafeArray{VT_BOOL, {true, false}},
                             SafeArray{VT_BSTR, {L"a", L"b"}}};
  // The count so far serves as the parameter name, which makes the names "0" to "7" and every call
  // an addition, answered with S_FALSE.
  for (const Variant& value : kValues)
    EXPECT_EQ(values->SetValue(L"A", std::to_wstring(values->size()), value), S_FALSE);
  // The attribute name matches in any case, so this replaces the 5.0 stored first and returns
  // S_OK. The whole number 6 comes back as the double 6.0.
  EXPECT_EQ(values->SetValue(L"a", L"0", 6), S_OK);
  EXPECT_EQ(Get(values, &RZAttributeParameterValueArray::GetValue, L"a", L"0"), Variant(6.0));
  EXPECT_FAILS(solver_error::kUnknownParameter, Get(values, &RZAttributeParameterValueArray::GetValue, L"A", L"x"));

  // The four copies come from a stream, XML of the current version, XML of document version 3, and
  // JSON. Each must give the same list, with dates, nulls and arrays keeping their types.
  for (const Ref<IUnknown>& copy :
       {LoadObject(SaveObject(values)), ObjectFromXml(ObjectToXml(values)), ObjectFromXml(ObjectToXml(values, 3)),
        Ref<IUnknown>(FromJson<RZAttributeParameterValueArray>(ToJson(values)))}) {
    EXPECT_EQ(ParameterValuesOf(Require<IRZAttributeParameterValueArray>(copy)), ParameterValuesOf(values));
  }
}

}  // namespace
}  // namespace kovu::test
