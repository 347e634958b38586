/*
 * These tests draw small street networks as text, solve routes over them and check what the
 * directions code reads back from the solve: elements, names, headings, side streets, levels,
 * landmarks, times and errors. A network comes from a drawing that Adapt may change before Build,
 * and DescribedRoutes then solves between two of its streets. Describe hands over the route in
 * memory together with its finished items, while Texts gives only the wording. Anything a test
 * wants to alter, in the settings or in the solved traversal, has to be altered before Describe or
 * Texts is called, since those generate the directions.
 */
#include <gmock/gmock.h>

#include "tests/support/basics/failures.h"
#include "tests/support/directions/described_routes.h"
#include "tests/support/streets/streets.h"

namespace kovu::DirectionsX {
namespace {

using test::DescribedRoutes;
using test::Streets;
using test::TestNetwork;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// A T-junction used by most tests below: High Street runs west to east through B, and Mill Lane
// leaves B to the south. So AB to BD is a right turn and CB to BD a left one. It is returned
// unbuilt, so that a test can still rename streets, set a time zone or adapt the schema.
Streets Corner() {
  return Streets(R"(
      A---B---C
          |
          D)")
      .Name("ABC", L"High Street")
      .Name("BD", L"Mill Lane");
}

// Writes one value into the rows that match the condition; an empty condition is used below for
// the whole table. The field is added only if its name is not there yet, so for an existing field
// the type given here has no effect. A table without rows gets the field but no value.
void SetField(Table& table, std::wstring_view where, const Field& field, Variant value) {
  if (table.FindField(field.name) < 0) table.AddField(field);
  for (Row& row : table.Update({.where = std::wstring(where)})) {
    row.Set(field.name, value);
    row.Store();
  }
}

/// Solves the routes starting at noon UTC on 1 July 2026.
void SolveAtNoon(DescribedRoutes& routes) {
  const auto solver = Require<IRZRouteSolver>(routes.solver());
  ASSERT_OK(solver->put_UseStartTime(true));
  // The start time goes to the solver as a number of days, the form of an OLE date, so noon adds
  // half a day to the date.
  ASSERT_OK(solver->put_StartTime(OleDate::FromCivil({2026, 7, 1, 12})->days));
  routes.Solve();
}

// Gives the solver's own table of traversed elements, reached through the solve's result. What a
// test changes in it is what the directions read afterwards, so it must be called after the solve.
Ref<Table> TraversalClass(const DescribedRoutes& routes, ElementType type) {
  const auto result = Require<IRZTraversalResultQuery>(Get(routes.context(), &IRZContext::get_Result));
  return Get(result, &IRZTraversalResultQuery::get_ElementClass, type);
}

TEST(DirectionsData, ARouteIsReadInTravelOrderWithItsNamesHeadingsAndTotals) {
  const TestNetwork town = Corner().Build();
  DescribedRoutes routes(town, "CB", "BD");
  routes.Describe([&](directions_route& route, const item_list&) {
    // Junctions and edges alternate: the start stop, the edge along CB, the crossing B, the edge
    // along BD and the end stop make five.
    ASSERT_EQ(route.size(), 5u);
    EXPECT_TRUE(route.first_element().is_stop());
    EXPECT_EQ(FirstName(route.last_junction().junction().names).display, L"End");
    const edge_element& first = route.first_edge().edge();
    EXPECT_EQ(first.sid, TestNetwork::kStreetsSource);
    EXPECT_EQ(FirstName(first.names).display, L"High Street");
    // Azimuths run clockwise from north. The car reaches B heading west, which is 270, and leaves
    // it heading south, which is 180.
    EXPECT_NEAR(first.immedaite_azimuth.end, 270, 1e-3);
    EXPECT_NEAR(route.last_edge().edge().generalized_azimuth.start, 180, 1e-3);
    // The parts driven of CB and BD come to 100 in length and one minute together, and the last
    // junction carries the totals of the whole route.
    EXPECT_DOUBLE_EQ(route.last_junction().junction().accumulated_length, 100);
    EXPECT_DOUBLE_EQ(route.last_junction().junction().accumulated_time, 1);
  });
  EXPECT_THAT(routes.Texts(), Contains(AllOf(HasSubstr("left"), HasSubstr("Mill Lane"))));
}

// The features of one street give its edges one list of names; a street that the route comes back to has another.
TEST(DirectionsData, TheEdgesAlongAStreetShareOneListOfItsNames) {
  const TestNetwork town = Streets(R"(
      A---B---C-------D---E---F)")
                               .Name("ABC", L"High Street")
                               .Name("CD", L"Mill Lane")
                               .Name("DEF", L"High Street")
                               .Build();
  DescribedRoutes(town, "AB", "EF").Describe([](directions_route& route, const item_list&) {
    std::vector<const shared_name_list*> names;
    // The five edges are AB, BC, CD, DE and EF, so the street name changes between the second and
    // third and again between the third and fourth.
    for (position edge : route.edges()) names.push_back(&edge.edge().names);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_TRUE(names[0]->shares(*names[1]));
    EXPECT_FALSE(names[1]->shares(*names[2]));
    EXPECT_FALSE(names[2]->shares(*names[3]));
    EXPECT_TRUE(names[3]->shares(*names[4]));
    EXPECT_FALSE(names[0]->shares(*names[3]));
    // Equality compares the names themselves and shares() the list that holds them, so two
    // stretches of High Street are equal without being one list.
    EXPECT_EQ(*names[0], *names[3]);
    EXPECT_EQ(FirstName(*names[4]).display, L"High Street");
    EXPECT_EQ(FirstName(*names[2]).display, L"Mill Lane");
  });
}

// The route goes straight on from AB to BC, so the other four streets at B are its side streets.
// The arrow in the drawing makes BE one-way, leading away from B, and the turn from AB into BD is
// banned.
TEST(DirectionsData, SideStreetsKnowWhichWayTheyCanBeDriven) {
  const TestNetwork town = Streets(R"(
      F   E   G
       \  |  /
        \ ^ /
         \|/
      A---B---C
          |
          D)")
                               .BanTurn("ABD")
                               .Build();
  DescribedRoutes routes(town, "AB", "BC");
  routes.Describe([&](directions_route& route, const item_list&) {
    const junction_element& crossing = route.first_edge().next_junction().junction();
    EXPECT_EQ(crossing.type, element_type::road_intersection);
    ASSERT_EQ(crossing.adjacencies.size(), 4u);
    // Looks a side street up by its edge identifier. The street must meet the crossing, because
    // the result of the search is dereferenced straight away.
    const auto flags = [&](std::string_view street) {
      return std::ranges::find(crossing.adjacencies, town.EdgeOf(street).Id(), &adjacency::eid)->flags.bits();
    };
    using enum edge_flag;
    EXPECT_EQ(flags("BE"), flag_set({one_way, outgoing}).bits());
    // The flags are seen from the way the route arrives. BD is not a one-way street, but the ban
    // on ABD keeps a car from AB out of it, so only traffic coming in remains.
    EXPECT_EQ(flags("BD"), flag_set({incoming}).bits());
    EXPECT_EQ(flags("BG"), flag_set({incoming, outgoing}).bits());
  });
}

// Counts the instructions that contain both "right" and "High". High Street itself bends at B from
// east to south in both drawings, and only the street that goes straight on differs.
TEST(DirectionsData, ATurnOnTheSameStreetIsToldOnlyWhereThereIsAChoice) {
  const auto turns = [](std::string_view drawing) {
    const TestNetwork town = Streets(drawing).Name("ABD", L"High Street").Build();
    return std::ranges::count_if(DescribedRoutes(town, "AB", "BD").Texts(), [](const std::string& text) {
      return text.find("right") != std::string::npos && text.find("High") != std::string::npos;
    });
  };
  // With BC there, a driver could also go straight on, so the bend needs an instruction. Without
  // it the road simply curves and nothing is said.
  EXPECT_EQ(turns("A---B---C\n    |\n    D"), 1);
  EXPECT_EQ(turns("A---B\n    |\n    D"), 0);
}

TEST(DirectionsData, TheOtherWayRoundALoopIsASideStreet) {
  // One feature leaves B both ways round: eastwards from its start, westwards from its end.
  const TestNetwork town = Streets(R"(
          A
          |
      C---B---D
      |       |
      E-------F)")
                               .Join("BDFECB")
                               .Name("AB", L"Loop Road")
                               .Name("BDFECB", L"Loop Road")
                               .Build();
  // All five blocks of the ring are one feature, digitised from B by D, F, E and C back to B, so
  // position 0 and position 1 are both at B.
  const Edge loop = town.EdgeOf("BDFECB");
  // In the first case the car comes south from A and takes the loop from its start, position 0 to
  // 0.1, which is eastwards and so a left turn. In the second it starts at 0.9, reaches B at the
  // loop's end heading east, and turns left to go north to A.
  const struct {
    int64_t from_street, to_street;
    double from, to;
    const char* turn;
  } cases[] = {{town.EdgeOf("AB").ObjectId(), loop.ObjectId(), 0.5, 0.1, "left"},
               {loop.ObjectId(), town.EdgeOf("AB").ObjectId(), 0.9, 0.5, "left"}};
  for (const auto& [from_street, to_street, from, to, turn] : cases) {
    DescribedRoutes routes(town.network());
    routes.AddStop(L"Start", from_street, from);
    routes.AddStop(L"End", to_street, to);
    routes.Solve();
    routes.Describe([&](directions_route& route, const item_list&) {
      const position at_b = route.first_edge().next_junction();
      // The route uses one end of the loop at B, so only the other end is left as a side street.
      // It has the same edge identifier as the part that is driven, and only the positions tell
      // the two apart.
      ASSERT_EQ(at_b.junction().adjacencies.size(), 1u);
      const adjacency& side = at_b.junction().adjacencies.front();
      EXPECT_EQ(side.eid, loop.Id());
      // The way round that the route does not take, away from B.
      EXPECT_EQ(side.to_position < side.from_position, from_street != loop.ObjectId());
    });
    EXPECT_THAT(routes.Texts(), Contains(AllOf(HasSubstr(turn), HasSubstr("Loop Road"))));
  }
}

TEST(DirectionsData, LevelsFloorsAreasAndNamePartsComeFromTheMappedFields) {
  const TestNetwork town = Corner()
                               .Adapt([](NetworkSchema& schema, Workspace& workspace) {
                                 Table& streets = *workspace.OpenTable(L"Streets");
                                 // The values differ at the two ends of a street, 1 at the low end
                                 // and 2 at the high end, so that reading them the wrong way round
                                 // would show.
                                 SetField(streets, L"", {L"Low", FieldType::kSmallInteger}, 1);
                                 SetField(streets, L"", {L"High", FieldType::kBigInteger}, 2);
                                 SetField(streets, L"", {L"LowName", FieldType::kString}, L"Ground");
                                 SetField(streets, L"", {L"HighName", FieldType::kString}, L" Roof ");
                                 SetField(streets, L"", {L"Side", FieldType::kString}, L"N");
                                 SetField(streets, L"", {L"Land", FieldType::kString}, L"us-ca");
                                 SourceDirections& source = *schema.sources[0].directions;
                                 source.administrative_area_field = L"Land";
                                 source.street_names[0].prefix_direction = L"Side";
                                 // A mapping names either one field for the whole street, as
                                 // CountryRegion does, or leaves that empty and names a pair, one
                                 // field for each end.
                                 source.field_mappings = {{L"Level", L"", L"Low", L"High"},
                                                          {L"FloorName", L"", L"LowName", L"HighName"},
                                                          {L"CountryRegion", L"Land"}};
                               })
                               .Build();
  DescribedRoutes(town, "CB", "BD").Describe([](directions_route& route, const item_list&) {
    const sparse_properties& against = route.first_edge().edge().properties.sparse();
    const sparse_properties& along = route.last_edge().edge().properties.sparse();
    // CB is driven against its digitised direction, so its levels swap to 2 and 1. The floor name
    // is that of the end where the car leaves the edge, here the low end.
    EXPECT_EQ(std::tie(against.from_level, against.to_level, against.floor_name), std::tuple(2, 1, L"Ground"));
    // BD is driven along its digitised direction, so the levels stay 1 and 2 and the name comes
    // from the high end. The blanks around Roof in the table are trimmed.
    EXPECT_EQ(std::tie(along.from_level, along.to_level, along.floor_name), std::tuple(1, 2, L"Roof"));
    EXPECT_EQ(along.administrative_area, L"us-ca");
    // The administrative area keeps its spelling from the table, while the country is parsed and
    // can be written out in upper case.
    EXPECT_EQ(FormatLanguageTagUpper(route.last_edge().edge().properties.country_region.value()), L"US-CA");
    // The prefix direction is put in front of the base name, with a blank between them.
    EXPECT_EQ(FirstName(route.last_edge().edge().names).display, L"N Mill Lane");
  });
}

TEST(DirectionsData, ALandmarkThatRefersToTheTurnIsNamedInIt) {
  const TestNetwork town =
      Corner()
          .Adapt([](NetworkSchema& schema, Workspace& workspace) {
            Table& streets = *workspace.OpenTable(L"Streets");
            const Ref<Table> landmarks = workspace.CreateTable({L"Sights", {MakeIdField()}});
            // The row has to exist before the fields are filled, because SetField only updates
            // rows that are already there.
            landmarks->CreateRow();
            const auto set = [&](std::wstring name, Variant value) {
              // The column type follows from the value, so integers, positions and texts can be
              // set through the same call.
              const FieldType type = value.IsText()      ? FieldType::kString
                                     : value.IsInteger() ? FieldType::kInteger
                                                         : FieldType::kDouble;
              SetField(*landmarks, L"", {std::move(name), type}, value);
            };
            for (const wchar_t* name : {L"LandmarkID", L"GuidanceType", L"Importance", L"Side"}) set(name, 0);
            set(L"NameLng", L"en");
            set(L"Name", L"the church");
            set(L"Phrase", L"at the church");
            set(L"Edge1ConfirmationPos", 0.0);
            // The landmark is tied to two edges in order, first one of High Street and then one of
            // Mill Lane. Each edge is given by its feature, its feature class and the stretch from
            // 0 to 1, which is the whole street.
            for (const auto& [edge, name] : {std::pair(L"Edge1", L"High Street"), std::pair(L"Edge2", L"Mill Lane")}) {
              set(Format(L"{}FID", edge), streets.SelectIds({.where = Format(L"Name = '{}'", name)}).front());
              set(Format(L"{}FCID", edge), streets.ClassId());
              set(Format(L"{}FrmPos", edge), 0.0);
              set(Format(L"{}ToPos", edge), 1.0);
            }
            // The table is used only because the directions schema lists it; creating it in the
            // workspace is not enough.
            schema.directions->landmark_tables = {L"Sights"};
          })
          .Build();
  // The first letter of the phrase is left out of the comparison, so it matches both at the start
  // of a sentence and inside one.
  EXPECT_THAT(DescribedRoutes(town, "AB", "BD").Texts(), Contains(HasSubstr("t the church")));
  // This route makes its turn at the same crossing but arrives from the other side, on an edge
  // that the landmark does not name, so the church must stay out of its texts.
  EXPECT_THAT(DescribedRoutes(town, "CB", "BD").Texts(), Not(Contains(HasSubstr("church"))));
}

TEST(DirectionsData, AbbreviationsAreSpokenInFull) {
  const TestNetwork town =
      Corner()
          .Name("BD", L"Mill")
          .Adapt([](NetworkSchema& schema, Workspace& workspace) {
            // Adds or fills several columns at once. Each value goes to every row, which suits the
            // streets, which are all lanes here, and the details table with its single row.
            const auto set = [](Table& table, std::initializer_list<Table::NamedValue> values) {
              for (const auto& [name, value] : values) {
                SetField(table, L"", {std::wstring(name), value.IsText() ? FieldType::kString : FieldType::kInteger},
                         value);
              }
            };
            set(*workspace.OpenTable(L"Streets"), {{L"Kind", L"Ln"}, {L"Lng", L"en"}, {L"Class", 0}});
            const Ref<Table> details = workspace.CreateTable({L"Details", {MakeIdField()}});
            details->CreateRow();
            set(*details, {{L"Language", L"en"},
                           {L"NameClass", 0},
                           {L"NameComponent", 1},
                           {L"AbbreviationText", L"LN"},
                           {L"VoiceText", L"Lane"}});
            schema.directions->name_details_table = L"Details";
            schema.sources[0].directions->street_names = {
                {.base = L"Name", .suffix_type = L"Kind", .language = L"Lng", .name_class = L"Class"}};
          })
          .Build();
  DescribedRoutes(town, "AB", "BD").Describe([](directions_route&, const item_list& items) {
    // The last item is the arrival, so the one before it is the turn into BD.
    const DirectionItem& turn = items.at(items.size() - 2);
    EXPECT_THAT(ToUtf8(turn.display_text), testing::EndsWith("Mill Ln"));
    // The display text keeps the street type as the table has it, while the voice text replaces it
    // by the full word. The entry is spelt LN and the street has Ln, so the match ignores case.
    EXPECT_THAT(ToUtf8(turn.voice_instruction), HasSubstr("Mill Lane"));
  });
}

// Both stops lie at the same place on AB, so there is no distance to drive, but a departure and an
// arrival are still expected.
TEST(DirectionsData, ARouteThatGoesNowhereStillHasItsStopsAndItsZone) {
  DescribedRoutes routes(Corner().TimeZone(L"Europe/Vaduz").Build(), "AB", "AB");
  routes.Describe([](directions_route& route, const item_list& items) {
    EXPECT_EQ(items.front().point_type, maneuver_code::depart);
    EXPECT_EQ(items.back().point_type, maneuver_code::arrive);
    // Such a route may have no edge at all. The zone is then looked for on its first element.
    EXPECT_EQ((route.first_edge() ? route.first_edge() : route.first_element()).element().properties.timezone_id, 1);
  });
}

TEST(DirectionsData, TimesAreLocalToTheNetworksZone) {
  const TestNetwork town = Corner().TimeZone(L"Europe/Vaduz").Build();
  DescribedRoutes routes(town, "AB", "BD");
  SolveAtNoon(routes);
  routes.Describe([&](directions_route&, const item_list& items) {
    EXPECT_EQ(items.back().arrival_utc_offset, 120);
    // In July Vaduz is 120 minutes ahead of UTC. Noon less that offset is 10:00, and one minute of
    // driving makes the expected 10:01.
    EXPECT_EQ(OleDate{items.back().arrival_time}.ToCivil(), (CivilTime{2026, 7, 1, 10, 1}));
  });
}

TEST(DirectionsData, AZoneIdThatTheNetworkDoesNotListKeepsUtcAsTheSolveDoes) {
  const TestNetwork town = Corner()
                               .TimeZone(L"Europe/Vaduz")
                               .Adapt([](NetworkSchema& schema, Workspace&) {
                                 // Only the time zone attribute is touched. Its first evaluator
                                 // now yields 2 everywhere, an identifier that the network has no
                                 // zone for.
                                 for (NetworkAttribute& attribute : schema.attributes) {
                                   if (attribute.name == L"TimeZone")
                                     attribute.evaluators.front().evaluator = ConstantEvaluator{2};
                                 }
                               })
                               .Build();
  DescribedRoutes routes(town, "AB", "BD");
  SolveAtNoon(routes);
  routes.Describe([&](directions_route&, const item_list& items) {
    // With no known zone there is no offset, so noon and one minute of driving give 12:01
    // unchanged.
    EXPECT_EQ(items.back().arrival_utc_offset, 0);
    EXPECT_EQ(OleDate{items.back().arrival_time}.ToCivil(), (CivilTime{2026, 7, 1, 12, 1}));
  });
}

TEST(DirectionsData, ACutTraversalFailsRatherThanPassingForTheRoute) {
  const TestNetwork town = Corner().Build();
  // The first damage leaves a gap in the chain of junctions, and the second gives every edge a
  // source number that does not belong to the network.
  const std::function<void(DescribedRoutes&)> damages[] = {
      [](DescribedRoutes& routes) { TraversalClass(routes, ElementType::kJunction)->GetRow(2)->Delete(); },
      [](DescribedRoutes& routes) { SetField(*TraversalClass(routes, ElementType::kEdge), L"", {L"SourceID"}, 99); }};
  for (const auto& damage : damages) {
    // The routes are solved anew for each damage, so that the second failure cannot come from the
    // first one.
    DescribedRoutes routes(town, "AB", "BD");
    damage(routes);
    EXPECT_FAILS(E_FAIL, void(routes.Texts()));
    EXPECT_THAT(ToUtf8(routes.messages->All().back().text), HasSubstr("does not fit its route"));
  }
}

TEST(DirectionsData, WhatIsWrongWithTheSettingsIsReported) {
  using Settings = IRZSolverDirectionsDefinition;
  const TestNetwork town = Corner().Build();
  // Each change spoils one setting and leaves the others valid. Generating then fails with the
  // general E_FAIL, and the exact reason is the code of the first message.
  const std::pair<std::function<void(Settings&)>, uint32_t> cases[] = {
      {[](Settings& settings) { settings.put_DirectionsStyle(L"rz desktop"); }, 0x80045100},
      {[](Settings& settings) { settings.put_DirectionsLengthUnits(Units::kMillimeters); }, 0x80045070},
      {[](Settings& settings) { settings.put_DirectionsTimeAttributeName(L"Hours"); }, 0x8004506D},
      {[](Settings& settings) { settings.put_DirectionsLengthAttributeName(L"Miles"); }, 0x80045069}};
  for (const auto& [change, code] : cases) {
    DescribedRoutes routes(town, "AB", "BD");
    change(*routes.settings());
    EXPECT_FAILS(E_FAIL, void(routes.Texts()));
    EXPECT_EQ(routes.messages->All().at(0).code, MakeHResult(code));
  }

  // Takes a temporary because the routes are used for a single failing run, and returns the text
  // of its first message.
  const auto first_error = [](DescribedRoutes&& routes) {
    EXPECT_FAILS(E_FAIL, void(routes.Texts()));
    return routes.messages->All().at(0).text;
  };
  // Built from the network alone, these routes have no stops and were never solved.
  EXPECT_EQ(first_error(DescribedRoutes(town.network())), L"Solve required prior to generating directions.");
  const TestNetwork bare = Corner().Adapt([](NetworkSchema& schema, Workspace&) { schema.directions.reset(); }).Build();
  EXPECT_EQ(first_error(DescribedRoutes(bare, "AB", "BD")),
            L"Invalid directions configuration in the network dataset.");
  // RoadClass is a field that the source does have, but not one of a type that can hold a name, so
  // the complaint is about its type and not about a missing field.
  const TestNetwork mistyped = Corner()
                                   .Adapt([](NetworkSchema& schema, Workspace&) {
                                     schema.sources[0].directions->street_names[0].base = L"RoadClass";
                                   })
                                   .Build();
  EXPECT_EQ(first_error(DescribedRoutes(mistyped, "AB", "BD")), L"Invalid type for field RoadClass in source Streets.");
}

// Unlike the wrong settings above, a language without resources has a fallback, so texts are still
// produced.
TEST(DirectionsData, AnUnknownLanguageIsOnlyAWarning) {
  DescribedRoutes routes(Corner().Build(), "AB", "BD");
  ASSERT_OK(routes.settings()->put_DirectionsLanguage(L"tlh"));
  EXPECT_FALSE(routes.Texts().empty());
  // The list must hold this one message and nothing else, and as a warning it carries code 0.
  EXPECT_THAT(routes.messages->All(),
              ElementsAre(GPMessage{Severity::kWarning, 0,
                                    L"Default en-US language was used for directions because the specified language, "
                                    L"tlh, was not found."}));
}

}  // namespace
}  // namespace kovu::DirectionsX
