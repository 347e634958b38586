/*
 * Checks how the JSON of a REST solve request is turned into input rows, record sets and solver
 * settings. Locations are read from coordinate text, inline features, a layer or a URL, and their
 * rows can then be made into a table. Settings are read in two steps, the common ones and those of
 * a solver kind, and both write into a request whose solver must already have been created. The
 * tests then read the values back through the solver's interfaces, or compare the error code and
 * text of a refusal. Many cases turn on the difference between a member that is absent, one that
 * is empty and one that says "none".
 */
#include <chrono>

#include <gtest/gtest.h>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/property_set.h"
#include "platform/geometry/geometry.h"
#include "platform/store/cursor.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "tests/support/basics/failures.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/server/rest/input_locations.h"
#include "travexor/server/rest/rows_record_set.h"
#include "travexor/server/rest/solve_request.h"

namespace kovu {
namespace {

Json Input(std::wstring_view text) { return Json::Parse(text); }

// Takes the first vertex only, which is the whole shape for the points used here. The row must
// have a geometry under the given name.
Vertex PositionOf(const PropertySet& row, std::wstring_view name) {
  return As<Geometry>(row.GetProperty(name).GetObject())->Vertices().front();
}

TEST(ReadRestLocations, TakesCoordinateTextAsPointsThatAvoidRestrictedElements) {
  // Semicolons part the points and commas the ordinates, so this text gives the point 1,2 and the
  // point 3,4 with z 5.
  const std::optional<RestLocations> stops = ReadRestLocations(Input(LR"({"stops":"1,2;3,4,5"})"), L"stops", {});
  ASSERT_TRUE(stops);
  ASSERT_EQ(stops->rows.size(), 2u);
  EXPECT_EQ(PositionOf(*stops->rows[0], L"Shape"), (Vertex{1, 2}));
  EXPECT_EQ(PositionOf(*stops->rows[1], L"Shape"), (Vertex{3, 4, 5}));
  EXPECT_TRUE(stops->do_not_locate_on_restricted_elements);
  // A member that is absent gives no value at all, while an empty object gives a value without
  // rows. Callers need the two apart, because only the second one says that the client sent the
  // input.
  EXPECT_FALSE(ReadRestLocations(Input(LR"({"stops":"1,2"})"), L"barriers", {}));
  EXPECT_TRUE(ReadRestLocations(Input(LR"({"stops":{}})"), L"stops", {})->rows.empty());
}

TEST(ReadRestLocations, RefusesMembersThatCannotBeRead) {
  struct Case {
    std::wstring_view input;
    HRESULT code;
  };
  // A point takes two or three ordinates, so "1" and "1,2,3,4" are both refused. The where clause
  // with a second statement behind a semicolon fails as an invalid argument. The URL case gets
  // E_NOTIMPL because the reading passed below is empty and has no function to fetch with.
  const Case cases[] = {
      {LR"({"s":"1;2,3"})", E_INVALIDARG},
      {LR"({"s":"1,2,3,4"})", E_INVALIDARG},
      {LR"({"s":"1,x"})", E_INVALIDARG},
      {LR"({"s":{"type":"table","features":[]}})", E_UNEXPECTED},
      {LR"({"s":{"type":"features"}})", E_INVALIDARG},
      {LR"({"s":{"features":[7]}})", E_UNEXPECTED},
      {LR"({"s":{"features":[{"geometry":{"z":3}}]}})", E_INVALIDARG},
      {LR"({"s":{"type":"layer"}})", E_UNEXPECTED},
      {LR"({"s":{"type":"layer","layerName":"Roads","where":"1=1; DROP TABLE Roads"}})", E_INVALIDARG},
      {LR"({"s":{"url":"http://elsewhere/query"}})", E_NOTIMPL},
  };
  for (const Case& c : cases) {
    EXPECT_FAILS(c.code, ReadRestLocations(Input(c.input), L"s", {})) << ToUtf8(c.input);
  }
  // Each says what is wrong with the input.
  const std::pair<std::wstring_view, std::string> told[] = {
      {LR"({"s":"1;2,3"})", "Invalid input coordinates [1;2,3]."},
      {LR"({"s":{"type":"table","features":[]}})",
       R"(The input "s" has the type "table"; an input is of the type "features" or "layer".)"},
      {LR"({"s":{"features":[{},7]}})", "Feature 2 of the input is no JSON object."},
      {LR"({"s":{"type":"layer"}})", R"(An input of the type "layer" names its layer in "layerName".)"},
      {LR"({"s":{"type":"layer","layerName":"Roads","where":"Name ="}})",
       R"(The layer "Roads" cannot be read: The where clause is not valid. Expected a value at the end.)"},
  };
  for (const auto& [input, description] : told) {
    EXPECT_EQ(test::OutcomeOf([&] { ReadRestLocations(Input(input), L"s", {}); }).description, description)
        << ToUtf8(input);
  }
}

TEST(ReadRestLocations, ReadsFeaturesWithTheirAttributesAndShapes) {
  const std::optional<RestLocations> read = ReadRestLocations(Input(LR"({"s":{
      "features":[{"attributes":{"Name":"A","Extra":{"k":1},"Empty":null},"geometry":{"x":1,"y":2,"paths":[]}},
                  {"attributes":{"Name":"B"}}],
      "doNotLocateOnRestrictedElements":false}})"),
                                                              L"s", {});
  ASSERT_TRUE(read);
  ASSERT_EQ(read->rows.size(), 2u);
  const PropertySet& first = *read->rows[0];
  EXPECT_EQ(first.GetProperty(L"Name").ToString(), L"A");
  // An attribute that is itself an object is kept as its JSON text, and a null stays a null value
  // instead of being left out of the row.
  EXPECT_EQ(first.GetProperty(L"Extra").ToString(), LR"({"k":1})");
  EXPECT_EQ(first.GetProperty(L"Empty").Type(), VT_NULL);
  EXPECT_EQ(PositionOf(first, L"shape"), (Vertex{1, 2}));
  // A feature without a geometry gets no shape property at all, so code that reads shapes has to
  // ask for it first.
  EXPECT_FALSE(read->rows[1]->Has(L"shape"));
  // The member in the input overrides the default of true that coordinate text gets.
  EXPECT_FALSE(read->do_not_locate_on_restricted_elements);
}

TEST(ReadRestLocations, ReadsTimeWindowsAsDatesInUtcOrOnTheWallClock) {
  const Json input = Input(
      LR"({"s":{"features":[{"attributes":{
      "TimeWindowStart":"2020-01-01T08:00:00+02:00","TimeWindowEnd":1577865600000,"Other":"2020-01-01T08:00:00"}}]}})");
  // Only the fields named here are turned into dates. The reading holds a pointer to this object,
  // so it must outlive each read, and a change of its utc flag takes effect at the next one.
  DateTimeFields dates;
  dates.names.insert(L"TimeWindowStart");
  dates.names.insert(L"TimeWindowEnd");
  const auto hour_of = [&](bool utc, std::wstring_view field) {
    dates.utc = utc;
    const Variant value = ReadRestLocations(input, L"s", {{}, &dates})->rows[0]->GetProperty(field);
    EXPECT_EQ(value.Type(), VT_DATE) << ToUtf8(field);
    return OleDate{value.ToDouble()}.ToCivil().hour;
  };
  // 08:00 at +02:00 is 06:00 in UTC, and without the flag the clock time of 8 stays as written.
  // The end is given in milliseconds since 1970: 1577865600000 is 2020-01-01 08:00 UTC.
  EXPECT_EQ(hour_of(true, L"TimeWindowStart"), 6);
  EXPECT_EQ(hour_of(false, L"TimeWindowStart"), 8);
  EXPECT_EQ(hour_of(true, L"TimeWindowEnd"), 8);
  // Without a list of date fields the same attribute stays the text that the client sent.
  EXPECT_EQ(ReadRestLocations(input, L"s", {})->rows[0]->GetProperty(L"TimeWindowStart").Type(), VT_BSTR);
}

TEST(ReadRestLocations, FetchesUrlsThroughTheHostAndFailsOnAnswersThatAreNoFeatures) {
  std::wstring asked;
  // Stands in for the host: it notes the URL it was asked for, and answers a feature set for
  // "good" and otherwise JSON that is valid but holds no features.
  const LocationReading reading{[&](std::wstring_view url, std::wstring_view) {
    asked = url;
    return url.ends_with(L"good") ? std::string(R"({"fields":[{"name":"Name","type":"String"}],
                                                    "features":[{"attributes":{"Name":"A"}}]})")
                                  : std::string("[1,2]");
  }};
  const std::optional<RestLocations> good =
      ReadRestLocations(Input(LR"({"s":{"url":"http://h/good"}})"), L"s", reading);
  ASSERT_TRUE(good && good->record_set);
  // A fetched input arrives as a record set, not as the property rows that inline features give.
  EXPECT_EQ(good->form, RestLocations::Form::kRecordSet);
  EXPECT_EQ(good->record_set->RowCount(), 1);
  // Has to be checked before the next read, which calls the same function and overwrites the noted
  // URL.
  EXPECT_EQ(asked, L"http://h/good");
  EXPECT_FAILS(E_INVALIDARG, ReadRestLocations(Input(LR"({"s":{"url":"http://h/bad"}})"), L"s", reading));
}

TEST(ReadRestLocations, SaysWhyAFeatureSetGivenByUrlCannotBeRead) {
  // Features as a request may give them inline, but without the field list that a served set needs.
  const LocationReading reading{[](std::wstring_view, std::wstring_view) {
    return std::string(R"({"features":[{"attributes":{"Name":"A"},"geometry":{"x":1,"y":2}}]})");
  }};
  // OutcomeOf hands back the code and the description of the failure, so that both can be
  // compared.
  const test::Outcome outcome =
      test::OutcomeOf([&] { ReadRestLocations(Input(LR"({"s":{"url":"http://h/query"}})"), L"s", reading); });
  EXPECT_EQ(outcome.code, E_INVALIDARG);
  EXPECT_EQ(outcome.description,
            "The input URL answered no feature set that can be read: A record set needs its \"fields\".");
  // An answer that is no JSON at all names the input, and keeps the parser's place and reason.
  const LocationReading broken{
      [](std::wstring_view, std::wstring_view) { return std::string("{\"features\": [\n1,,"); }};
  const test::Outcome unparsed =
      test::OutcomeOf([&] { ReadRestLocations(Input(LR"({"stops":{"url":"http://h/query"}})"), L"stops", broken); });
  EXPECT_EQ(unparsed.code, E_INVALIDARG);
  EXPECT_THAT(unparsed.description, testing::StartsWith("The input \"stops\" that its URL served cannot be read: "
                                                        "Invalid JSON: parse error at line 2"));
}

TEST(RowsAsRecordSet, TakesEachRowsAttributesAndShapeWithTheTypesThatHoldThem) {
  const std::optional<RestLocations> read = ReadRestLocations(Input(LR"({"s":{"features":[
      {"attributes":{"ObjectID":7,"Name":"A","Weight":1,"Note":null},"geometry":{"x":1,"y":2}},
      {"attributes":{"Name":"B","Weight":2.5,"Note":"late"},"geometry":{"x":3,"y":4}}]}})"),
                                                              L"s", {});
  // A field's type has to suit the values of all rows, not just the first: Weight is 1 and then
  // 2.5, which needs a double, and Note is null and then a text, which needs a string.
  const Ref<Table> table = RowsAsRecordSet(read->rows);
  ASSERT_EQ(table->RowCount(), 2);
  const Fields& fields = *table->GetFields();
  EXPECT_EQ(fields[fields.Find(L"Weight")].type, FieldType::kDouble);
  EXPECT_EQ(fields[fields.Find(L"Note")].type, FieldType::kString);
  EXPECT_EQ(table->GetGeometryDef()->type, GeometryType::kPoint);
  // The ObjectID attribute becomes the ID of the row, so the first row is found under 7 and not
  // under its position.
  const Ref<Row> first = table->GetRow(7);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Value(L"Name").ToString(), L"A");
  EXPECT_TRUE(first->IsNull(fields.Find(L"Note")));
  EXPECT_EQ(first->Shape()->Vertices().front(), (Vertex{1, 2}));
}

TEST(RowsAsRecordSet, KeepsAPositiveWholeObjectIdAndIgnoresEveryOtherValueOfIt) {
  // Clients send the object ID of a row they have not stored yet as null, and some send it as a text.
  const std::optional<RestLocations> read = ReadRestLocations(Input(LR"({"s":{"features":[
      {"attributes":{"ObjectID":null,"Name":"A"},"geometry":{"x":1,"y":2}},
      {"attributes":{"OBJECTID":"x","Name":"B"},"geometry":{"x":3,"y":4}},
      {"attributes":{"ObjectID":2.5,"Name":"C"},"geometry":{"x":5,"y":6}},
      {"attributes":{"ObjectID":-3,"Name":"D"},"geometry":{"x":7,"y":8}},
      {"attributes":{"ObjectID":0,"Name":"E"},"geometry":{"x":9,"y":10}},
      {"attributes":{"ObjectID":40,"Name":"F"},"geometry":{"x":11,"y":12}}]}})"),
                                                              L"s", {});
  const Ref<Table> table = RowsAsRecordSet(read->rows);
  // The client's two spellings, ObjectID and OBJECTID, must not each add a field to the table.
  EXPECT_EQ(table->GetFields()->Count(), 3);
  std::vector<std::pair<int64_t, std::wstring>> rows;
  const Ref<Cursor> cursor = table->Search();
  for (Ref<Row> row = cursor->Next(); row; row = cursor->Next())
    rows.emplace_back(row->Id(), row->Value(L"Name").ToString());
  // The first five rows carry null, a text, a fraction, a negative number and zero, none of which
  // can be an ID, so they are numbered 1 to 5. The last one keeps its 40 instead of becoming 6.
  const std::vector<std::pair<int64_t, std::wstring>> expected{{1, L"A"}, {2, L"B"}, {3, L"C"},
                                                               {4, L"D"}, {5, L"E"}, {40, L"F"}};
  EXPECT_EQ(rows, expected);
}

// Holds a request around a route solver and reads JSON into it. GoogleTest builds a new fixture
// for each test, but the reads within one test share the request, so a later read works on top of
// what earlier ones have set.
class CommonParams : public testing::Test {
 protected:
  CommonParams() { request_.parameters = Create<IRZSolver>(CLSID_RZRouteSolver); }

  void Read(std::wstring_view input) { ReadRestCommonParams(Json::Parse(input), request_); }
  // Another interface of the same solver object, so the getters called on it see what Read has
  // just applied.
  Ref<IRZSolverDefinition> Definition() const { return Require<IRZSolverDefinition>(request_.parameters); }

  RestSolveRequest request_;
};

TEST_F(CommonParams, SetTheSolversSettings) {
  // The list may have spaces after its commas, and the keyword for U-turns is recognised although
  // it is written in lower case.
  Read(
      LR"({"accumulateAttributeNames":"Meters, Minutes","impedanceAttributeName":"Minutes",
            "restrictUTurns":"kovunfsballowbacktrack","useHierarchy":false,"ignoreInvalidLocations":false})");
  Ref<StringArray> names;
  ASSERT_OK(Definition()->get_AccumulateAttributeNames(&names));
  EXPECT_EQ(names->Items(), (std::vector<std::wstring>{L"Meters", L"Minutes"}));
  std::wstring impedance;
  ASSERT_OK(Definition()->get_ImpedanceAttributeName(&impedance));
  EXPECT_EQ(impedance, L"Minutes");
  UTurnPolicy policy{};
  ASSERT_OK(Definition()->get_RestrictUTurns(&policy));
  EXPECT_EQ(policy, UTurnPolicy::kAlways);
  // "NONE" in place of a list clears the names that the first read set, rather than naming an
  // attribute.
  Read(LR"({"accumulateAttributeNames":"NONE"})");
  ASSERT_OK(Definition()->get_AccumulateAttributeNames(&names));
  EXPECT_TRUE(names->empty());
  Read(LR"({"accumulateAttributeNames":""})");
  ASSERT_OK(Definition()->get_AccumulateAttributeNames(&names));
  EXPECT_TRUE(names->empty());
}

TEST_F(CommonParams, KeepServerMembersApartFromTheSolver) {
  Read(
      LR"({"travelMode":{"name":"Walk"},"checksum":"AQ..","locateSettings":"none","returnEmptyResults":true,
            "overrides":{"UseRuntime":false,"Tries":3}})");
  // The travel mode is only kept as text in the request at this stage.
  EXPECT_EQ(request_.travel_mode, LR"({"name":"Walk"})");
  EXPECT_EQ(request_.checksum, L"AQ..");
  // "none" is spelled out as settings with a tolerance of 0, no relocation and no sources, so
  // later code has one form to deal with.
  EXPECT_EQ(request_.locate_settings->ToString(),
            LR"({"default":{"tolerance":0,"toleranceUnits":"kovuMeters","allowAutoRelocate":false,"sources":[]}})");
  EXPECT_TRUE(request_.return_empty_results);
  Ref<PropertySet> overrides;
  ASSERT_OK(Require<IRZSolverOverrides>(request_.parameters)->get_SolverOverrides(&overrides));
  EXPECT_EQ(overrides->size(), 2u);
  // Both members may also come as a text that holds JSON, with its quotes escaped. The text is
  // unpacked once, so the request ends up with the same form as for a plain object.
  Read(LR"({"travelMode":"{\"name\":\"Drive\"}","overrides":"{\"UseRuntime\":true}"})");
  EXPECT_EQ(request_.travel_mode, LR"({"name":"Drive"})");
  ASSERT_OK(Require<IRZSolverOverrides>(request_.parameters)->get_SolverOverrides(&overrides));
  // Overrides are merged by name: UseRuntime is given again, while Tries stays from the first
  // read, which keeps the count at 2. Replacing the whole set would leave 1.
  EXPECT_EQ(overrides->size(), 2u);
  // A travel mode by its number, as a form gives it.
  Read(LR"({"travelMode":4})");
  EXPECT_EQ(request_.travel_mode, L"4");
  // One too large for a whole number of the form keeps its digits, which name no travel mode.
  Read(LR"({"travelMode":99999999999999999999})");
  // Twenty nines do not fit into 64 bits. The nearest double is 1e20, and it is written out in
  // full without an exponent.
  EXPECT_EQ(request_.travel_mode, L"100000000000000000000");
}

TEST_F(CommonParams, RefuseWhatCannotBeApplied) {
  struct Case {
    std::wstring_view input;
    std::string description;
  };
  // An attribute parameter is checked for its attribute name, then its parameter name, then its
  // value. Each message can therefore name the parts already found: a missing value is reported
  // with both "Height" and "Vehicle Height", a missing parameter name with "Height" alone.
  const Case cases[] = {
      {LR"({"restrictUTurns":"sometimes"})", "The value [sometimes] of \"restrictUTurns\" is not one of its keywords."},
      {LR"({"locateSettings":"default"})", "Unexpected error applying locate settings JSON."},
      {LR"({"outputGeometryPrecision":-5})", "\"outputGeometryPrecision\" cannot be -5."},
      {LR"({"attributeParameterValues":{"attributeName":"Height"}})",
       "The attributeParameterValues parameter must be a JSON array containing JSON objects with 'attributeName', "
       "'parameterName', and 'value' keys."},
      {LR"({"attributeParameterValues":[{"parameterName":"Vehicle Height","value":4}]})",
       "The attributeParameterValues parameter is missing the 'attributeName' key for the attributeParameterValue JSON "
       "object."},
      {LR"({"attributeParameterValues":[{"attributeName":"Height","value":4}]})",
       "The attributeParameterValues parameter is missing the 'parameterName' key for the attributeParameterValue JSON "
       "object for attribute [Height]."},
      {LR"({"attributeParameterValues":[{"attributeName":"Height","parameterName":"Vehicle Height"}]})",
       "The attributeParameterValues parameter is missing the 'value' key for the attributeParameterValue JSON "
       "object for attribute [Height] and parameter [Vehicle Height]."},
  };
  for (const Case& c : cases) {
    const test::Outcome outcome = test::OutcomeOf([&] { Read(c.input); });
    EXPECT_EQ(outcome.code, E_INVALIDARG) << ToUtf8(c.input);
    EXPECT_EQ(outcome.description, c.description);
  }
}

TEST_F(CommonParams, TurnRestrictionUsageWordsIntoTheirFactors) {
  // A usage word is replaced by its number, here 5 for "avoid_high", whereas a value that is
  // already a number passes through as it is.
  Read(
      LR"({"attributeParameterValues":[{"attributeName":"Toll","parameterName":"Usage","value":"avoid_high"},
                                         {"attributeName":"Height","parameterName":"Limit","value":4}]})");
  Variant value;
  ASSERT_OK(Definition()->get_AttributeParameterValue(L"Toll", L"Usage", &value));
  EXPECT_EQ(value.ToDouble(), 5.0);
  ASSERT_OK(Definition()->get_AttributeParameterValue(L"Height", L"Limit", &value));
  EXPECT_EQ(value.ToDouble(), 4.0);
}

TEST(RouteParams, ReadInputsAnswerMembersAndRouteSettings) {
  RestSolveRequest request;
  // The reading below is told no kind, only given the request, so the solver has to be in place
  // before it.
  request.parameters = Create<IRZSolver>(CLSID_RZRouteSolver);
  ReadRestKindParams(Json::Parse(LR"({"stops":"1,2;3,4","returnStops":true,"returnDirections":false,
      "directionsOutputType":"KOVUDOTFEATURESETS","findBestSequence":true,"outputLines":"kovuRZOutputLineStraight",
      "arriveTime":"2026-03-02T09:00:00","arriveTimeIsUTC":true})"),
                     {}, request);
  // There is an entry for each input the solver kind takes, also for those the request leaves out.
  // Those hold no value, which is how the absent barriers can be told from an empty set.
  ASSERT_EQ(request.inputs.size(), 4u);
  EXPECT_EQ(request.inputs[0].first, L"Stops");
  EXPECT_EQ(request.inputs[0].second->rows.size(), 2u);
  EXPECT_FALSE(request.inputs[1].second) << "a request without barriers clears the layer's";
  EXPECT_TRUE(request.answer.stops);
  EXPECT_FALSE(request.answer.directions);
  // The keyword was sent in capitals and is matched regardless of case.
  EXPECT_TRUE(request.answer.direction_feature_sets);
  const auto route = Require<IRZRouteSolver>(request.parameters);
  bool ordered = false;
  ASSERT_OK(route->get_FindBestSequence(&ordered));
  EXPECT_TRUE(ordered);
  OutputLineType lines{};
  ASSERT_OK(route->get_OutputLines(&lines));
  EXPECT_EQ(lines, OutputLineType::kStraight);
  Ref<PropertySet> overrides;
  ASSERT_OK(Require<IRZSolverOverrides>(request.parameters)->get_SolverOverrides(&overrides));
  ASSERT_TRUE(overrides);
  // An arrival time is stored as the solver's time of day, and this override tells that it marks
  // the end of the route and not its start.
  EXPECT_EQ(overrides->GetProperty(L"StartTimeIsArriveTime").ToInt32(), 1);
  EXPECT_FAILS(E_INVALIDARG, ReadRestKindParams(Json::Parse(LR"({"outputLines":"trueShape"})"), {}, request));
}

// Creates the solver before reading, as the kind parameters require. A refused input is not caught
// here, so tests can wrap the call to look at its error.
RestSolveRequest KindRequest(const Guid& solver, std::wstring_view input) {
  RestSolveRequest request;
  request.parameters = Create<IRZSolver>(solver);
  ReadRestKindParams(Json::Parse(input), {}, request);
  return request;
}

// Gives an empty list when the solver has no breaks array. It uses Check because GoogleTest's
// ASSERT macros need a function that returns void.
std::vector<double> Breaks(const RestSolveRequest& request) {
  Ref<DoubleArray> breaks;
  Check(Require<IRZServiceAreaSolver>(request.parameters)->get_DefaultBreaks(&breaks));
  return breaks ? std::vector<double>(breaks->begin(), breaks->end()) : std::vector<double>{};
}

TEST(KindParams, NowIsTheTimeOfTheRequestInUtcWhateverTheFlagSays) {
  // The word is matched in any case, and the flag says false both as a boolean and as a text;
  // neither may turn the current UTC time into a local one.
  const struct {
    Guid solver;
    std::wstring_view input;
  } cases[] = {
      {CLSID_RZRouteSolver, LR"({"startTime":"NOW","startTimeIsUTC":false})"},
      {CLSID_RZServiceAreaSolver, LR"({"timeOfDay":"now","timeOfDayIsUTC":false})"},
      {CLSID_RZClosestFacilitySolver, LR"({"timeOfDay":"Now","timeOfDayIsUTC":"false"})"},
  };
  const auto now = [] {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return OleDate::FromUnixMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count())
        .days;
  };
  for (const auto& c : cases) {
    // The exact moment of the read is unknown, so the clock is taken on both sides of it and the
    // solver's time must lie between the two.
    const double before = now();
    const RestSolveRequest request = KindRequest(c.solver, c.input);
    const double after = now();
    const auto time = Require<IRZTimeAwareSolverSettings>(request.parameters);
    EXPECT_GE(Get(time.get(), &IRZTimeAwareSolverSettings::get_TimeOfDay), before) << ToUtf8(c.input);
    EXPECT_LE(Get(time.get(), &IRZTimeAwareSolverSettings::get_TimeOfDay), after) << ToUtf8(c.input);
    EXPECT_TRUE(Get(time.get(), &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC)) << ToUtf8(c.input);
  }
}

TEST(KindParams, ATimeWithAnOffsetKeepsItsClockTimeUnlessItIsUtc) {
  // The same moment in its two readings: 08:00 at +02:00 is the clock time 8 when the offset is
  // dropped, and 6 when the time is converted to UTC.
  const double eight = OleDate::FromCivil({2026, 6, 1, 8, 0, 0})->days;
  const double six = OleDate::FromCivil({2026, 6, 1, 6, 0, 0})->days;
  const struct {
    Guid solver;
    std::wstring_view input;
    double time;
  } cases[] = {
      {CLSID_RZRouteSolver, LR"({"startTime":"2026-06-01T08:00:00+02:00"})", eight},
      {CLSID_RZRouteSolver, LR"({"startTime":"2026-06-01T08:00:00+02:00","startTimeIsUTC":false})", eight},
      {CLSID_RZRouteSolver, LR"({"startTime":"2026-06-01T08:00:00+02:00","startTimeIsUTC":true})", six},
      {CLSID_RZRouteSolver, LR"({"arriveTime":"2026-06-01T08:00:00+02:00"})", eight},
      {CLSID_RZRouteSolver, LR"({"arriveTime":"2026-06-01T08:00:00+02:00","arriveTimeIsUTC":true})", six},
      {CLSID_RZServiceAreaSolver, LR"({"timeOfDay":"2026-06-01T08:00:00+02:00"})", eight},
      {CLSID_RZServiceAreaSolver, LR"({"timeOfDay":"2026-06-01T08:00:00+02:00","timeOfDayIsUTC":true})", six},
      {CLSID_RZClosestFacilitySolver, LR"({"timeOfDay":"2026-06-01T08:00:00+02:00","timeOfDayIsUTC":"false"})", eight},
  };
  for (const auto& c : cases) {
    const RestSolveRequest request = KindRequest(c.solver, c.input);
    double time = 0;
    ASSERT_OK(Require<IRZTimeAwareSolverSettings>(request.parameters)->get_TimeOfDay(&time));
    // The times are in days, so this tolerance is less than a tenth of a millisecond.
    EXPECT_NEAR(time, c.time, 1e-9) << ToUtf8(c.input);
  }
}

TEST(RouteParams, AStartTimeThatIsNoTimeSetsNoneAndHidesTheArrival) {
  // The time of an untouched solver, against which the reads below show that they have set
  // nothing.
  const double layer_time = [] {
    const Ref<IRZSolver> fresh = Create<IRZSolver>(CLSID_RZRouteSolver);
    return Get(Require<IRZTimeAwareSolverSettings>(fresh).get(), &IRZTimeAwareSolverSettings::get_TimeOfDay);
  }();
  // A startTime that is present decides the matter even if it cannot be read. The valid arriveTime
  // beside it is then ignored, and the request is not refused.
  for (const std::wstring_view input :
       {LR"({"startTime":"notatime"})", LR"({"startTime":"notatime","arriveTime":"2026-03-02T09:00:00"})",
        LR"({"startTime":{},"arriveTime":"2026-03-02T09:00:00"})"}) {
    const RestSolveRequest request = KindRequest(CLSID_RZRouteSolver, input);
    EXPECT_FALSE(Get(Require<IRZRouteSolver>(request.parameters).get(), &IRZRouteSolver::get_UseStartTime))
        << ToUtf8(input);
    const auto time = Require<IRZTimeAwareSolverSettings>(request.parameters);
    EXPECT_EQ(Get(time.get(), &IRZTimeAwareSolverSettings::get_TimeOfDay), layer_time) << ToUtf8(input);
    Ref<PropertySet> overrides;
    ASSERT_OK(Require<IRZSolverOverrides>(request.parameters)->get_SolverOverrides(&overrides));
    // The solver may have no overrides at all, or a set that lacks this one; both mean that no
    // arrival was applied.
    EXPECT_TRUE(!overrides || overrides->GetProperty(L"StartTimeIsArriveTime").IsEmpty()) << ToUtf8(input);
  }
}

TEST(ServiceAreaParams, ReadBreaksAndShapesAndTheTimeOfTheTravelsDirection) {
  const RestSolveRequest plain = KindRequest(CLSID_RZServiceAreaSolver, LR"({"facilities":"1,2"})");
  // Without any output member a service area answers polygons and no lines.
  EXPECT_TRUE(plain.answer.sa_polygons);
  EXPECT_FALSE(plain.answer.sa_lines);
  const std::vector<double> layer_breaks = Breaks(plain);
  // Commas and spaces both part the breaks, also within a text inside an array, and a bare number
  // counts as a single break. An empty array, and one that holds just the text "5", are expected
  // to leave the solver's own breaks in place.
  const std::pair<std::wstring_view, std::vector<double>> breaks[] = {
      {LR"({"defaultBreaks":"5, 10, 15"})", {5, 10, 15}}, {LR"({"defaultBreaks":[5, 10, 15]})", {5, 10, 15}},
      {LR"({"defaultBreaks":["5 10"]})", {5, 10}},        {LR"({"defaultBreaks":["5"]})", layer_breaks},
      {LR"({"defaultBreaks":[]})", layer_breaks},         {LR"({"defaultBreaks":4})", {4}},
  };
  for (const auto& [input, expected] : breaks) {
    EXPECT_EQ(Breaks(KindRequest(CLSID_RZServiceAreaSolver, input)), expected) << ToUtf8(input);
  }

  const RestSolveRequest shaped = KindRequest(CLSID_RZServiceAreaSolver,
                                              LR"({"outputLines":"kovuRZOutputLineTrueShape",
      "outputPolygons":"kovuRZOutputPolygonNone","trimPolygonDistanceUnits":"kovuKilometers",
      "excludeSourcesFromPolygons":"none","travelDirection":"kovuRZTravelDirectionToFacility",
      "timeOfDay":"2026-03-02T09:00:00"})");
  EXPECT_TRUE(shaped.answer.sa_lines);
  EXPECT_FALSE(shaped.answer.sa_polygons);
  const auto area = Require<IRZServiceAreaSolver>(shaped.parameters);
  Units units{};
  ASSERT_OK(area->get_TrimPolygonDistanceUnits(&units));
  EXPECT_EQ(units, Units::kKilometers);
  Ref<StringArray> excluded;
  ASSERT_OK(area->get_ExcludeSourcesFromPolygons(&excluded));
  // "none" must give a list that exists and is empty, so a missing list would not do.
  ASSERT_TRUE(excluded);
  EXPECT_TRUE(excluded->empty());
  TimeOfDayUsage usage{};
  ASSERT_OK(Require<IRZTimeAwareSolverSettings>(shaped.parameters)->get_TimeOfDayUsage(&usage));
  // Travel towards the facility makes the given time the arrival, so the usage follows from
  // travelDirection without a member of its own.
  EXPECT_EQ(usage, TimeOfDayUsage::kEndTime);
  // The straight line type does not switch on the lines of a service area; the true shape above
  // does.
  EXPECT_FALSE(
      KindRequest(CLSID_RZServiceAreaSolver, LR"({"outputLines":"kovuRZOutputLineStraight"})").answer.sa_lines);
}

TEST(ODCostMatrixParams, TheOutputTypeChoosesTheMatrixOrLines) {
  const RestSolveRequest sparse = KindRequest(CLSID_RZODCostMatrixSolver, L"{}");
  EXPECT_TRUE(sparse.answer.od_matrix);
  EXPECT_TRUE(sparse.preserve_object_id);
  const auto matrix = Require<IRZODCostMatrixSolver>(sparse.parameters);
  ODCostMatrixType type{};
  ASSERT_OK(matrix->get_MatrixResultType(&type));
  EXPECT_EQ(type, ODCostMatrixType::kFull);

  // Not const, because the same request is read into a second time further down.
  RestSolveRequest lines = KindRequest(CLSID_RZODCostMatrixSolver, LR"({"outputType":"kovuRZODOutputStraightLines"})");
  const auto with_lines = Require<IRZODCostMatrixSolver>(lines.parameters);
  bool populate = false;
  OutputLineType shape{};
  ASSERT_OK(with_lines->get_PopulateODLines(&populate));
  ASSERT_OK(with_lines->get_OutputLines(&shape));
  EXPECT_TRUE(populate);
  EXPECT_EQ(shape, OutputLineType::kStraight);
  EXPECT_TRUE(lines.answer.od_lines);

  // Reads on top of the straight lines. with_lines still points to the request's solver, so its
  // getters show the new state: the lines are still populated with their values, but without a
  // shape.
  ReadRestKindParams(Json::Parse(LR"({"outputType":"kovuRZODOutputNoLines","timeOfDay":"none"})"), {}, lines);
  ASSERT_OK(with_lines->get_PopulateODLines(&populate));
  ASSERT_OK(with_lines->get_OutputLines(&shape));
  EXPECT_TRUE(populate);
  EXPECT_EQ(shape, OutputLineType::kNone);
  TimeOfDayUsage usage{};
  ASSERT_OK(Require<IRZTimeAwareSolverSettings>(lines.parameters)->get_TimeOfDayUsage(&usage));
  EXPECT_EQ(usage, TimeOfDayUsage::kNotUsed);
  // An unknown output type would answer neither the matrix nor lines.
  const test::Outcome unknown =
      test::OutcomeOf([] { KindRequest(CLSID_RZODCostMatrixSolver, LR"({"outputType":"lines"})"); });
  EXPECT_EQ(unknown.code, E_INVALIDARG);
  EXPECT_EQ(unknown.description, "The value [lines] of \"outputType\" is not one of its keywords.");
  EXPECT_FAILS(E_INVALIDARG, KindRequest(CLSID_RZODCostMatrixSolver, LR"({"defaultTargetDestinationCount":"three"})"));
}

TEST(ClosestFacilityParams, TheUsageOfTheTimeComesWithIt) {
  const struct {
    std::wstring_view input;
    TimeOfDayUsage usage;
  } cases[] = {
      {LR"({"timeOfDay":"2026-03-02T09:00:00"})", TimeOfDayUsage::kStartTime},
      {LR"({"timeOfDay":"2026-03-02T09:00:00","timeOfDayUsage":"kovuRZTimeOfDayUseAsEndTime"})",
       TimeOfDayUsage::kEndTime},
      {LR"({"timeOfDay":"none","timeOfDayUsage":"kovuRZTimeOfDayUseAsEndTime"})", TimeOfDayUsage::kNotUsed},
      {LR"({"timeOfDay":"NONE","timeOfDayUsage":"kovuRZTimeOfDayUseAsEndTime"})", TimeOfDayUsage::kNotUsed},
      // A layer that uses no time keeps using none when the request gives no time.
      {LR"({})", TimeOfDayUsage::kNotUsed},
      {LR"({"timeOfDayUsage":"kovuRZTimeOfDayUseAsEndTime"})", TimeOfDayUsage::kNotUsed},
  };
  for (const auto& c : cases) {
    const RestSolveRequest request = KindRequest(CLSID_RZClosestFacilitySolver, c.input);
    TimeOfDayUsage usage{};
    ASSERT_OK(Require<IRZTimeAwareSolverSettings>(request.parameters)->get_TimeOfDayUsage(&usage));
    EXPECT_EQ(usage, c.usage) << ToUtf8(c.input);
  }
  // The refusal names what was given, a text or another kind of value.
  for (const auto& [input, refusal] : {std::pair{LR"({"defaultCutoff":"12,5 km"})", "[12,5 km] is not a valid number."},
                                       std::pair{LR"({"defaultCutoff":true})", "[true] is not a valid number."},
                                       std::pair{LR"({"defaultCutoff":[5]})", "[[5]] is not a valid number."}}) {
    const test::Outcome refused = test::OutcomeOf([&] { KindRequest(CLSID_RZClosestFacilitySolver, input); });
    EXPECT_EQ(refused.code, E_INVALIDARG) << ToUtf8(input);
    EXPECT_EQ(refused.description, refusal) << ToUtf8(input);
  }
  Variant cutoff;
  const RestSolveRequest none = KindRequest(CLSID_RZClosestFacilitySolver, LR"({"defaultCutoff":"None"})");
  ASSERT_OK(Require<IRZClosestFacilitySolver>(none.parameters)->get_DefaultCutoff(&cutoff));
  // "None" sets the cutoff to null, which is no limit, and not to 0, which would be the tightest
  // one.
  EXPECT_TRUE(cutoff.IsNull());
  const RestSolveRequest two = KindRequest(CLSID_RZClosestFacilitySolver, LR"({"defaultTargetFacilityCount":2})");
  int32_t count = 0;
  ASSERT_OK(Require<IRZClosestFacilitySolver>(two.parameters)->get_DefaultTargetFacilityCount(&count));
  EXPECT_EQ(count, 2);
  // Form fields arrive as text, so "3" has to count as well as the number 2 above.
  const RestSolveRequest three = KindRequest(CLSID_RZClosestFacilitySolver, LR"({"defaultTargetFacilityCount":"3"})");
  ASSERT_OK(Require<IRZClosestFacilitySolver>(three.parameters)->get_DefaultTargetFacilityCount(&count));
  EXPECT_EQ(count, 3);
  const test::Outcome words =
      test::OutcomeOf([] { KindRequest(CLSID_RZClosestFacilitySolver, LR"({"defaultTargetFacilityCount":"two"})"); });
  EXPECT_EQ(words.code, E_INVALIDARG);
  EXPECT_EQ(words.description, "[two] is not a valid number.");
  // A count beyond 32 bits, given as a form's number, must not wrap round to a small one.
  for (const std::wstring_view input :
       {LR"({"defaultTargetFacilityCount":4294967297})", LR"({"defaultTargetFacilityCount":2.5})"}) {
    // 4294967297 is 2^32 + 1, so cutting it to 32 bits would leave 1. The fraction 2.5 is refused
    // too instead of being rounded.
    const test::Outcome beyond = test::OutcomeOf([&] { KindRequest(CLSID_RZClosestFacilitySolver, input); });
    EXPECT_EQ(beyond.code, E_INVALIDARG) << ToUtf8(input);
    EXPECT_NE(beyond.description.find("is not a valid number."), std::string::npos) << beyond.description;
  }
}

TEST(KindParams, AValueOutOfRangeIsRefusedByItsMember) {
  struct Case {
    // A reference, so each entry must name a Guid that outlives the table, as the class ID
    // constants do, and not a temporary.
    const Guid& solver;
    std::wstring_view input;
    std::string refusal;
  };
  // These values are numbers but outside the range, so the message names the member instead of
  // saying that the number is not valid. NaN belongs here as well: it compares false with
  // everything, so a plain test for less than zero would let it through.
  const Case cases[] = {
      {CLSID_RZClosestFacilitySolver, LR"({"defaultCutoff":-1})", "\"defaultCutoff\" cannot be -1."},
      {CLSID_RZClosestFacilitySolver, LR"({"defaultTargetFacilityCount":"-3"})",
       "\"defaultTargetFacilityCount\" cannot be -3."},
      {CLSID_RZODCostMatrixSolver, LR"({"defaultCutoff":"NaN"})", "\"defaultCutoff\" cannot be NaN."},
      {CLSID_RZODCostMatrixSolver, LR"({"defaultTargetDestinationCount":-3})",
       "\"defaultTargetDestinationCount\" cannot be -3."},
      {CLSID_RZServiceAreaSolver, LR"({"trimPolygonDistance":-1})", "\"trimPolygonDistance\" cannot be -1."},
  };
  for (const Case& c : cases) {
    const test::Outcome outcome = test::OutcomeOf([&] { KindRequest(c.solver, c.input); });
    EXPECT_EQ(outcome.code, E_INVALIDARG) << ToUtf8(c.input);
    EXPECT_EQ(outcome.description, c.refusal) << ToUtf8(c.input);
  }
}

}  // namespace
}  // namespace kovu
