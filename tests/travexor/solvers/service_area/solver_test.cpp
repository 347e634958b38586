// Service areas on drawn streets whose blocks are 100 m long and take a minute each: costs and lengths are worked out
// by hand, and polygons are checked by GEOS.

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "engines/polygons/cell_chain_codec.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/xml_serialize.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "tests/engines/polygons/geos_check.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/solving/text_numbers.h"
#include "tests/support/streets/random_streets.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/base/connection_point_container.h"
#include "travexor/interfaces/store_events.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/solve/solve_report.h"
#include "travexor/solvers/service_area/messages.h"
#include "travexor/solvers/service_area/network_service_area_index.h"
#include "travexor/solvers/service_area/service_area_solver.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

class ServiceArea : public Analysis {
 public:
  ServiceArea(const TestNetwork& town, std::vector<double> breaks)
      : Analysis(town.network(), Make<RZServiceAreaSolver>()) {
    Prepare(std::move(breaks));
  }
  /// With its outputs stored in the workspace's database.
  ServiceArea(const TestNetwork& town, std::vector<double> breaks, Workspace& workspace)
      : Analysis(town.network(), Make<RZServiceAreaSolver>(), workspace) {
    Prepare(std::move(breaks));
  }

  RZServiceAreaSolver* operator->() const { return settings<RZServiceAreaSolver>(); }

  /// The streets of the town that each line runs along, by their junctions' letters, as often as they are written.
  std::multiset<std::string> StreetsOfLines(const TestNetwork& town) const {
    std::multiset<std::string> streets;
    for (const Ref<Row>& row : Rows(L"SALines")) {
      const Ref<Geometry> shape = row->Shape();
      EXPECT_TRUE(shape);
      if (shape) streets.insert(town.LettersOn(*shape));
    }
    return streets;
  }

  /// (from cost, to cost, length) of every line, sorted.
  std::vector<std::tuple<double, double, double>> Lines() const {
    std::vector<std::tuple<double, double, double>> lines;
    for (const Ref<Row>& row : Rows(L"SALines")) {
      const Ref<Geometry> shape = row->Shape();
      lines.emplace_back(row->Double(row->GetFields().IndexOf(L"FromCumul_Minutes")),
                         row->Double(row->GetFields().IndexOf(L"ToCumul_Minutes")), shape ? shape->Length() : -1);
    }
    std::ranges::sort(lines);
    return lines;
  }

  /// The facility, the two costs and the vertices of every line, in the order of their rows.
  std::vector<std::tuple<int32_t, double, double, std::vector<Vertex>>> LineRows() const {
    std::vector<std::tuple<int32_t, double, double, std::vector<Vertex>>> lines;
    for (const Ref<Row>& row : Rows(L"SALines")) {
      const Ref<Geometry> shape = row->Shape();
      std::vector<Vertex> vertices;
      if (shape) vertices.assign(shape->Vertices().begin(), shape->Vertices().end());
      const Fields& fields = row->GetFields();
      lines.emplace_back(static_cast<int32_t>(row->Double(fields.IndexOf(L"FacilityID"))),
                         row->Double(fields.IndexOf(L"FromCumul_Minutes")),
                         row->Double(fields.IndexOf(L"ToCumul_Minutes")), std::move(vertices));
    }
    return lines;
  }

  double ReachedMeters() const {
    double total = 0;
    for (const auto& [from, to, length] : Lines()) total += length;
    return total;
  }

 private:
  void Prepare(std::vector<double> breaks) {
    Check((*this)->put_UseHierarchy(false));
    Check((*this)->put_DefaultBreaks(Make<DoubleArray>(std::move(breaks)).get()));
  }
};

const TestNetwork& Street() {
  static const TestNetwork town = Streets("A---B---C---D---E").Build();
  return town;
}

const TestNetwork& OneWayStreet() {
  static const TestNetwork town = Streets("A-->B---C").Build();
  return town;
}

// Users look a text up by its number, so the texts that have one keep it.
TEST(ServiceAreaSolver, TextsKeepTheirNumbers) {
  const std::pair<ResourceString, int> cases[] = {
      {Message::ServiceAreaLineShapeNotSupported, 8108},
      {Message::DelayExceedsCutoff, 8126},
      {Message::WritingClassFor, 8118},
      {Message::WritingLines, 8119},
      {Message::ComputingServiceArea, 8051},
  };
  ExpectNumbers(cases);
}

TEST(ServiceAreaSolver, SettingsRefuseWhatTheyCannotHold) {
  const Ref<RZServiceAreaSolver> solver = Make<RZServiceAreaSolver>();
  EXPECT_EQ(solver->put_OutputLines(OutputLineType::kStraight), solver_error::kLineShapeNotSupported);
  EXPECT_EQ(solver->put_OutputLines(static_cast<OutputLineType>(4)), solver_error::kLineShapeNotSupported);
  EXPECT_EQ(solver->put_OutputPolygons(static_cast<OutputPolygonType>(3)), E_INVALIDARG);
  EXPECT_EQ(solver->put_TravelDirection(static_cast<TravelDirection>(2)), E_INVALIDARG);
  for (const double trim : {0.0, -1.0}) EXPECT_EQ(solver->put_TrimPolygonDistance(trim), E_INVALIDARG);
  EXPECT_EQ(solver->put_DefaultBreaks(nullptr), E_INVALIDARG);
  EXPECT_EQ(solver->settings().output_lines, OutputLineType::kNone);
  EXPECT_EQ(solver->settings().output_polygons, OutputPolygonType::kSimplified);
  EXPECT_EQ(solver->settings().trim_distance, 100.0);

  ASSERT_OK(solver->put_OutputLines(OutputLineType::kTrueShape));
  ASSERT_OK(solver->put_DefaultBreaks(Make<DoubleArray>(std::vector{3.0, 1.0, 3.0}).get()));
  Ref<DoubleArray> breaks;
  ASSERT_OK(solver->get_DefaultBreaks(&breaks));
  EXPECT_THAT(breaks->Items(), ElementsAre(3.0, 1.0, 3.0));  // kept as given; the solve sorts them
  solver->ResetProperties();
  EXPECT_EQ(solver->settings().output_lines, OutputLineType::kNone);
  EXPECT_TRUE(solver->settings().default_breaks.empty());
  EXPECT_EQ(solver->settings().trim_units, Units::kMeters);
}

auto SettingsOf(const IUnknown* object) {
  const auto solver = Require<RZServiceAreaSolver>(object);
  const ServiceAreaSettings& s = solver->settings();
  return std::tuple(s.direction, s.default_breaks, s.output_lines, s.overlap_lines, s.split_lines_at_breaks,
                    s.output_polygons, s.split_polygons_at_breaks, s.merge_similar_ranges, s.excluded_sources,
                    s.overlap_polygons, s.include_source_information, s.trim_outer_polygon, s.create_traversal_result,
                    s.trim_distance, s.trim_units, solver->time().usage, solver->time().is_utc);
}

TEST(ServiceAreaSolver, KeepsItsSettingsInEveryForm) {
  const auto solver = Make<RZServiceAreaSolver>();
  EXPECT_EQ(SettingsOf(LoadObject(SaveObject(solver))), SettingsOf(solver));
  ASSERT_OK(solver->put_TravelDirection(TravelDirection::kToFacility));
  ASSERT_OK(solver->put_DefaultBreaks(Make<DoubleArray>(std::vector{10.0, 2.5, 10.0}).get()));
  ASSERT_OK(solver->put_OutputLines(OutputLineType::kTrueShape));
  ASSERT_OK(solver->put_OverlapLines(false));
  ASSERT_OK(solver->put_SplitLinesAtBreaks(true));
  ASSERT_OK(solver->put_OutputPolygons(OutputPolygonType::kDetailed));
  ASSERT_OK(solver->put_SplitPolygonsAtBreaks(false));
  ASSERT_OK(solver->put_MergeSimilarPolygonRanges(true));
  ASSERT_OK(
      solver->put_ExcludeSourcesFromPolygons(Make<StringArray>(std::vector<std::wstring>{L"Ferries", L"Paths"}).get()));
  ASSERT_OK(solver->put_OverlapPolygons(false));
  ASSERT_OK(solver->put_IncludeSourceInformationOnLines(false));
  ASSERT_OK(solver->put_TrimOuterPolygon(false));
  ASSERT_OK(solver->put_CreateTraversalResult(false));
  ASSERT_OK(solver->put_TrimPolygonDistance(250));
  ASSERT_OK(solver->put_TrimPolygonDistanceUnits(Units::kFeet));
  ASSERT_OK(solver->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
  ASSERT_OK(solver->put_TimeOfDayIsUTC(true));
  EXPECT_EQ(SettingsOf(LoadObject(SaveObject(solver))), SettingsOf(solver));
  EXPECT_EQ(SettingsOf(ObjectFromXml(ObjectToXml(solver))), SettingsOf(solver));
  EXPECT_EQ(SettingsOf(FromJson<RZServiceAreaSolver>(ToJson(solver))), SettingsOf(solver));
}

// Copying the traversed features names the output's fields before any solve.
TEST(ServiceAreaSolver, NamesTheFacilityFieldsOfItsTraversalResult) {
  ServiceArea area(Street(), {1.5});
  TraversalFields fields;
  Check(area->GetOutputAttributeFieldNames(&area.context(), &fields));
  for (const Ref<Fields>& kind : {fields.junctions, fields.edges, fields.turns}) {
    ASSERT_TRUE(kind);
    EXPECT_GE(kind->Find(L"FacilityID"), 0);
  }
  EXPECT_EQ(area->GetOutputAttributeFieldNames(nullptr, &fields), E_INVALIDARG);
}

TEST(ServiceAreaSolver, LinesEndAtTheBreaksBothWays) {
  ServiceArea area(Street(), {1.5});
  Check(area->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
  Check(area->put_OutputPolygons(OutputPolygonType::kNone));
  area.AddPlace(L"Facilities", Street(), Street().At('C'), {{L"Name", L"C"}});
  ASSERT_OK(area.Solve());
  EXPECT_FALSE(area.partial());
  // Out of C a full block either way, then half of the next one.
  using Line = std::tuple<double, double, double>;
  const std::vector<Line> lines = area.Lines();
  ASSERT_EQ(lines.size(), 4u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(std::get<0>(lines[k]), 0, 1e-9);
    EXPECT_NEAR(std::get<1>(lines[k]), 1, 1e-9);
    EXPECT_NEAR(std::get<2>(lines[k]), 100, 1e-6);
    EXPECT_NEAR(std::get<0>(lines[k + 2]), 1, 1e-9);
    EXPECT_NEAR(std::get<1>(lines[k + 2]), 1.5, 1e-9);
    EXPECT_NEAR(std::get<2>(lines[k + 2]), 50, 1e-6);
  }
  // The measures run with the cost.
  for (const Ref<Row>& row : area.Rows(L"SALines")) {
    const Ref<Geometry> shape = row->Shape();
    ASSERT_TRUE(shape && shape->HasM());
    const auto vertices = shape->Part(0);
    EXPECT_NEAR(vertices.front().m, row->Double(row->GetFields().IndexOf(L"FromCumul_Minutes")), 1e-9);
    EXPECT_NEAR(vertices.back().m, row->Double(row->GetFields().IndexOf(L"ToCumul_Minutes")), 1e-9);
  }
}

TEST(ServiceAreaSolver, LinesAreCutOutOfTheStreetsWhetherTheyReachFewOrMost) {
  // Half a minute out of M reaches four of the grid's forty streets, which are read one by one; a minute and a half
  // reaches sixteen, and all are read at once. Out of M's four full blocks, each neighbour goes half a block on three
  // more streets.
  struct Case {
    double minutes;
    size_t lines;
    double meters;
  };
  for (const auto& [minutes, lines, meters] : {Case{0.5, 4, 200}, Case{1.5, 16, 1000}}) {
    SCOPED_TRACE(minutes);
    ServiceArea area(Grid(), {minutes});
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    Check(area->put_OutputPolygons(OutputPolygonType::kNone));
    area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"M"}});
    ASSERT_OK(area.Solve());
    ASSERT_EQ(area.Lines().size(), lines);
    for (const auto& [from, to, length] : area.Lines()) EXPECT_NEAR(length, 100 * (to - from), 1e-6);
    EXPECT_NEAR(area.ReachedMeters(), meters, 1e-6);
  }
}

TEST(ServiceAreaSolver, LinesAccumulateFurtherAttributesAlongTheirWay) {
  // A block is 100 m and a minute: every end of every line lies 100 m for each minute from the facility, a quarter
  // of the way along B to C, both ways and where lines are split at a break.
  for (const TravelDirection direction : {TravelDirection::kFromFacility, TravelDirection::kToFacility}) {
    ServiceArea area(Street(), {0.5, 1.5});
    area.Accumulate({L"Meters"});
    Check(area->put_TravelDirection(direction));
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    Check(area->put_SplitLinesAtBreaks(true));
    Check(area->put_OutputPolygons(OutputPolygonType::kNone));
    area.AddPlace(L"Facilities", Street(), Street().Midway("BC", 0.25), {{L"Name", L"F"}});
    ASSERT_OK(area.Solve());
    const std::vector<Ref<Row>> rows = area.Rows(L"SALines");
    ASSERT_EQ(rows.size(), 6u);
    double reached = 0;
    for (const Ref<Row>& row : rows) {
      const auto value = [&](std::wstring_view field) { return row->Double(row->GetFields().IndexOf(field)); };
      EXPECT_NEAR(value(L"FromCumul_Meters"), 100 * value(L"FromCumul_Minutes"), 1e-6);
      EXPECT_NEAR(value(L"ToCumul_Meters"), 100 * value(L"ToCumul_Minutes"), 1e-6);
      reached += value(L"ToCumul_Meters") - value(L"FromCumul_Meters");
    }
    // To A and its end of the street, 125 m, and 150 m the other way.
    EXPECT_NEAR(reached, 275, 1e-6) << static_cast<int>(direction);
  }
}

TEST(ServiceAreaSolver, LinesSplitAtEveryBreakAndFollowOneWays) {
  struct Case {
    TravelDirection direction;
    double reached;  // metres, by hand
  };
  // A one-way runs from A to B: toward C the whole street is reached within 3 minutes, away from C only B-C.
  for (const auto [direction, reached] :
       {Case{TravelDirection::kToFacility, 200}, Case{TravelDirection::kFromFacility, 100}}) {
    ServiceArea area(OneWayStreet(), {0.5, 3, 1.5});
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    Check(area->put_OutputPolygons(OutputPolygonType::kNone));
    Check(area->put_SplitLinesAtBreaks(true));
    Check(area->put_TravelDirection(direction));
    area.AddPlace(L"Facilities", OneWayStreet(), OneWayStreet().At('C'));
    ASSERT_OK(area.Solve());
    EXPECT_NEAR(area.ReachedMeters(), reached, 1e-6) << static_cast<int>(direction);
    // No line crosses a break.
    for (const auto& [from, to, length] : area.Lines()) {
      for (const double value : {0.5, 1.5}) EXPECT_FALSE(from < value - 1e-9 && to > value + 1e-9);
    }
  }
}

// Every block is reached from C and from the middle of C-D, however short their breaks: the four blocks, once each
// for both facilities.
void ExpectEachReachedFeatureOnceAndWhole(const std::vector<Ref<Row>>& rows, bool measured) {
  int32_t source = -1;
  for (const NetworkSource& s : Street()->schema().sources) {
    if (s.type == NetworkSourceType::kEdgeFeature) source = s.id;
  }
  ASSERT_EQ(rows.size(), 4u);
  std::set<double> oids;
  for (const Ref<Row>& row : rows) {
    const auto value = [&](std::wstring_view field) { return row->Double(row->GetFields().IndexOf(field)); };
    EXPECT_EQ(value(L"FacilityID"), 1);
    EXPECT_EQ(value(L"SourceID"), source);
    EXPECT_EQ(value(L"FromPosition"), 0);
    EXPECT_EQ(value(L"ToPosition"), 1);
    EXPECT_EQ(value(L"FromCumul_Minutes"), 0);
    EXPECT_EQ(value(L"ToCumul_Minutes"), 1);
    oids.insert(value(L"SourceOID"));
    const Ref<Geometry> shape = row->Shape();
    ASSERT_TRUE(shape);
    EXPECT_NEAR(shape->Length(), 100, 1e-6);
    if (!measured) continue;
    ASSERT_TRUE(shape->HasM());
    EXPECT_NEAR(shape->Part(0).front().m, 0, 1e-12);
    EXPECT_NEAR(shape->Part(0).back().m, 1, 1e-12);
  }
  EXPECT_EQ(oids.size(), 4u);
}

// The output stands in for the lines and the polygons that the solver asks for: it writes its lines alone.
TEST(ServiceAreaSolver, TheReachedFeaturesOutputWritesEachFeatureOnceAndWhole) {
  const struct {
    OutputLineType lines;
    OutputPolygonType polygons;
  } cases[] = {{OutputLineType::kTrueShapeWithMeasure, OutputPolygonType::kNone},
               {OutputLineType::kNone, OutputPolygonType::kSimplified},
               {OutputLineType::kTrueShapeWithMeasure, OutputPolygonType::kDetailed}};
  for (const auto& [lines, polygons] : cases) {
    SCOPED_TRACE(static_cast<int>(polygons));
    ServiceArea area(Street(), {0.1});
    area.Override(L"ServiceAreaOutputType", L"UnreachableLines");
    Check(area->put_OutputLines(lines));
    Check(area->put_OutputPolygons(polygons));
    area.AddPlace(L"Facilities", Street(), Street().At('C'), {{L"Name", L"C"}});
    area.AddPlace(L"Facilities", Street(), Street().Midway("CD", 0.5), {{L"Name", L"CD"}});
    ASSERT_OK(area.Solve());
    EXPECT_THAT(area.Rows(L"SAPolygons"), testing::IsEmpty());
    ExpectEachReachedFeatureOnceAndWhole(area.Rows(L"SALines"), lines == OutputLineType::kTrueShapeWithMeasure);
  }
}

// The breaks do not limit the search, so neither a short one nor a delay beyond it leaves a feature out.
TEST(ServiceAreaSolver, TheReachedFeaturesOutputIsNeverPartial) {
  ServiceArea area(Street(), {1.5});
  area.Override(L"ServiceAreaOutputType", L"UnreachableLines");
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  Check(area->put_OutputPolygons(OutputPolygonType::kNone));
  // Its delay is beyond its only break.
  area.AddPlace(L"Facilities", Street(), Street().At('E'), {{L"Name", L"E"}, {L"Attr_Minutes", 2.0}});
  ASSERT_OK(area.Solve());
  EXPECT_EQ(area.Rows(L"SALines").size(), 4u) << "every block, from E at the end of the street";
  EXPECT_FALSE(area.partial());
  EXPECT_EQ(area.CountMessages(L"Location \"E\""), 0);
}

// What is left out is what no facility reaches at all: a street on an island of its own, one that runs one way only
// toward the facility, or one behind a barrier that closes the way, whether a point, a line or a polygon. Barriers
// that only add to the cost leave out nothing.
TEST(ServiceAreaSolver, TheReachedFeaturesOutputLeavesOutWhatNoFacilityReaches) {
  static const TestNetwork town = Streets("A-->B---C---D   E---F").Build();
  const Ref<SpatialReference> reference = town.network()->GetSpatialReference();
  const auto square = [&](const Ref<Geometry>& around) {
    const Vertex c = around->Position();
    return MakePolygon(
        {{c.x - 10, c.y - 10}, {c.x - 10, c.y + 10}, {c.x + 10, c.y + 10}, {c.x + 10, c.y - 10}, {c.x - 10, c.y - 10}},
        reference);
  };
  struct Barrier {
    const wchar_t* layer;
    Ref<Geometry> shape;
    int32_t type;
    double added;
  };
  const Barrier point{L"Barriers", town.Point("CD"), 0, 0};
  const Barrier line{
      L"PolylineBarriers",
      MakePolyline({town.Point("CD", 0.5, -10)->Position(), town.Point("CD", 0.5, 10)->Position()}, reference), 0, 0};
  const Barrier midway{L"PolygonBarriers", square(town.Point("CD")), 0, 0};
  const Barrier over_c{L"PolygonBarriers", square(town.Point('C')), 0, 0};
  const Barrier costly_point{L"Barriers", town.Point("CD"), 2, 1e6};
  const Barrier scaled_over_c{L"PolygonBarriers", square(town.Point('C')), 1, 1e6};
  const struct {
    TravelDirection direction;
    std::vector<char> facilities;
    std::optional<Barrier> barrier;
    std::set<std::string> features;
  } cases[] = {
      {TravelDirection::kFromFacility, {'B'}, {}, {"BC", "CD"}},
      {TravelDirection::kToFacility, {'B'}, {}, {"AB", "BC", "CD"}},
      // The delay of F is far beyond the breaks.
      {TravelDirection::kFromFacility, {'B', 'F'}, {}, {"BC", "CD", "EF"}},
      // A barrier halfway along C-D closes what lies beyond it, but C-D is still reached, and is written whole.
      {TravelDirection::kFromFacility, {'B'}, point, {"BC", "CD"}},
      {TravelDirection::kFromFacility, {'D'}, point, {"CD"}},
      {TravelDirection::kFromFacility, {'D'}, line, {"CD"}},
      {TravelDirection::kToFacility, {'D'}, midway, {"CD"}},
      // One that covers C leaves C-D out.
      {TravelDirection::kFromFacility, {'B'}, over_c, {"BC"}},
      {TravelDirection::kFromFacility, {'D'}, costly_point, {"BC", "CD"}},
      {TravelDirection::kToFacility, {'D'}, scaled_over_c, {"AB", "BC", "CD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.direction) << " " << c.facilities.size() << " "
                                    << c.facilities.front() << " " << (c.barrier ? c.barrier->layer : L"")
                                    << (c.barrier ? c.barrier->type : -1));
    ServiceArea area(town, {0.25});
    area.Override(L"ServiceAreaOutputType", L"UnreachableLines");
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    Check(area->put_OutputPolygons(OutputPolygonType::kNone));
    Check(area->put_TravelDirection(c.direction));
    for (const char letter : c.facilities) {
      area.AddPlace(L"Facilities", town, town.At(letter),
                    {{L"Name", std::wstring(1, letter)}, {L"Attr_Minutes", letter == 'F' ? 1e6 : 0.0}});
    }
    if (c.barrier) {
      area.Add(c.barrier->layer, c.barrier->shape.get(),
               {{L"BarrierType", c.barrier->type}, {L"Attr_Minutes", c.barrier->added}});
    }
    ASSERT_OK(area.Solve());
    const std::multiset<std::string> written = area.StreetsOfLines(town);
    EXPECT_EQ(written, std::multiset<std::string>(c.features.begin(), c.features.end()));
    EXPECT_FALSE(area.partial());
  }
}

TEST(ServiceAreaSolver, AClassicAreaWhoseNetworkEndsBeforeTheLastBreakSaysSo) {
  for (const bool tin : {false, true}) {
    SCOPED_TRACE(tin ? "TIN" : "cells");
    for (const std::vector<double>& breaks : std::vector<std::vector<double>>{{2, 6}, {2, 3}}) {
      ServiceAreaAnalysis area(Grid(), breaks, SolvePath::kClassic);
      Check(area->put_UseHierarchy(tin));
      Check(area->put_OutputPolygons(OutputPolygonType::kSimplified));
      area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
      ASSERT_OK(area.Solve());
      const bool short_of_breaks = breaks.back() > 4;
      EXPECT_EQ(area.partial(), short_of_breaks) << breaks.back();
      EXPECT_EQ(area.CountMessages(L"The network reachable from Location \"Middle\" ends at 4, before its largest "
                                   L"break 6: its service area polygons stop there."),
                short_of_breaks ? 1 : 0)
          << breaks.back();
      EXPECT_EQ(area.Rows(L"SAPolygons").size(), 2u);
    }
  }
}

TEST(ServiceAreaSolver, DetailedPolygonsWithTheHierarchyAreRefusedOnlyOnTheClassicPath) {
  for (const SolvePath path : kBothPaths) {
    ServiceAreaAnalysis area(Grid(), {2}, path);
    Check(area->put_UseHierarchy(true));
    Check(area->put_OutputPolygons(OutputPolygonType::kDetailed));
    area.AddPlace(L"Facilities", Grid(), Grid().At('M'));
    if (path == SolvePath::kClassic) {
      EXPECT_EQ(area.Solve(), E_INVALIDARG);
      EXPECT_EQ(GetErrorInfo().value().description,
                L"Unable to solve because polygon type is detailed and hierarchy is enabled.");
      EXPECT_TRUE(area.Rows(L"SAPolygons").empty());
    } else {
      EXPECT_OK(area.Solve());
      EXPECT_EQ(area.Rows(L"SAPolygons").size(), 1u);
    }
  }
}

// A travel mode leaves the hierarchy as it was where the network has one, so that the classic search still draws
// detailed polygons; polygons drawn with the hierarchy become simplified ones. Without a hierarchy or a context the
// hierarchy is off.
TEST(ServiceAreaSolver, ATravelModeKeepsTheHierarchyAsItWasAndPolygonsThatCanBeDrawn) {
  const TestNetwork flat = Streets("A---B---C---D---E")
                               .Adapt([](NetworkSchema& schema, Workspace&) {
                                 std::erase_if(schema.attributes, [](const NetworkAttribute& attribute) {
                                   return attribute.usage == AttributeUsage::kHierarchy;
                                 });
                               })
                               .Build();
  TravelModeSettings mode = *Street()->schema().FindTravelMode(L"Driving Time");
  mode.use_hierarchy = true;
  struct Case {
    const TestNetwork& town;
    bool hierarchy;
    OutputPolygonType polygons;
    bool kept_hierarchy;
    OutputPolygonType kept_polygons;
  };
  using enum OutputPolygonType;
  for (const auto& [town, hierarchy, polygons, kept_hierarchy, kept_polygons] :
       {Case{Street(), false, kDetailed, false, kDetailed}, Case{Street(), true, kDetailed, true, kSimplified},
        Case{Street(), true, kNone, true, kNone}, Case{flat, true, kDetailed, false, kDetailed}}) {
    ServiceAreaAnalysis area(town, {2}, SolvePath::kClassic);
    Check(area->put_UseHierarchy(hierarchy));
    Check(area->put_OutputPolygons(polygons));
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    ASSERT_OK(area.settings<IRZSolverTravelModeDefinition>()->ApplyTravelMode(&area.context(), Make<TravelMode>(mode)));
    EXPECT_EQ(area->definition().hierarchy.use, kept_hierarchy);
    EXPECT_EQ(area->settings().output_polygons, kept_polygons);
    area.AddPlace(L"Facilities", town, town.At('C'));
    EXPECT_OK(area.Solve());
  }

  const Ref<RZServiceAreaSolver> alone = Make<RZServiceAreaSolver>();
  Check(alone->put_UseHierarchy(true));
  Check(alone->put_OutputPolygons(OutputPolygonType::kDetailed));
  ASSERT_OK(alone->ApplyTravelMode(nullptr, Make<TravelMode>(mode)));
  EXPECT_FALSE(alone->definition().hierarchy.use);
  EXPECT_EQ(alone->settings().output_polygons, OutputPolygonType::kDetailed);
  EXPECT_EQ(alone->ApplyTravelMode(nullptr, nullptr), E_INVALIDARG);
}

// A facility's own breaks with a word among them stop the engine's search, which names them; the classic searches take
// the default breaks instead. Breaks of which none is greater than zero are no breaks of the facility's own, and every
// search takes the default ones.
TEST(ServiceAreaSolver, OwnBreaksThatAreNoNumbersFailOnlyTheEnginesSearch) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"1 two 3", true}, {L"1,x", true}, {L"[1,x]", true}, {L"-5", false}, {L"0 -1", false}};
  for (const auto& [text, is_no_list] : cases) {
    for (const SolvePath path : kBothPaths) {
      SCOPED_TRACE(testing::Message() << ToUtf8(text) << " " << path);
      ServiceAreaAnalysis area(Grid(), {2}, path);
      Check(area->put_OutputLines(OutputLineType::kTrueShape));
      Check(area->put_OutputPolygons(OutputPolygonType::kNone));
      area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}, {L"Breaks_Minutes", text}});
      if (is_no_list && path == SolvePath::kEngine) {
        EXPECT_EQ(area.Solve(), MakeHResult(0x8004502F));
        EXPECT_EQ(GetErrorInfo().value().description,
                  Format(L"\"Breaks_Minutes\" of \"Middle\" in \"Facilities\" holds \"{}\", which is no list of "
                         L"numbers.",
                         text));
        EXPECT_TRUE(area.Rows(L"SALines").empty());
      } else {
        ASSERT_OK(area.Solve());
        const std::vector<double> reached = area.Column<double>(L"SALines", L"ToCumul_Minutes");
        ASSERT_FALSE(reached.empty());
        EXPECT_NEAR(std::ranges::max(reached), 2, 1e-9) << "the default break";
      }
    }
  }
}

// Merging gives every facility the default breaks on the classic searches. The engine's search keeps a facility's own
// unless merged polygons are asked for; with polygons asked for, merging also switches their overlap off.
TEST(ServiceAreaSolver, OwnBreaksAreReadAsOverlapAndMergingSay) {
  for (const SolvePath path : kBothPaths) {
    for (const bool overlap : {true, false}) {
      for (const bool merge : {false, true}) {
        for (const bool polygons : {false, true}) {
          for (const wchar_t* text : {L"1", L"1 two"}) {
            SCOPED_TRACE(testing::Message() << path << " overlap " << overlap << " merge " << merge << " polygons "
                                            << polygons << " " << ToUtf8(text));
            const bool read = !merge || (path == SolvePath::kEngine && overlap && !polygons);
            const bool refused = read && path == SolvePath::kEngine && text != std::wstring_view(L"1");
            ServiceAreaAnalysis area(Grid(), {2}, path);
            Check(area->put_OverlapPolygons(overlap));
            Check(area->put_MergeSimilarPolygonRanges(merge));
            Check(area->put_OutputLines(OutputLineType::kTrueShape));
            if (!polygons) Check(area->put_OutputPolygons(OutputPolygonType::kNone));
            area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}, {L"Breaks_Minutes", text}});
            if (refused) {
              EXPECT_EQ(area.Solve(), MakeHResult(0x8004502F));
              EXPECT_TRUE(area.Rows(L"SALines").empty());
              continue;
            }
            ASSERT_OK(area.Solve());
            const double cutoff = read && text == std::wstring_view(L"1") ? 1 : 2;
            const std::vector<double> reached = area.Column<double>(L"SALines", L"ToCumul_Minutes");
            ASSERT_FALSE(reached.empty());
            EXPECT_NEAR(std::ranges::max(reached), cutoff, 1e-9);
            if (polygons) {
              const std::vector<double> breaks = area.Column<double>(L"SAPolygons", L"ToBreak");
              ASSERT_FALSE(breaks.empty());
              EXPECT_EQ(std::ranges::max(breaks), cutoff);
            }
          }
        }
      }
    }
  }
}

// The block between G, H, L and M is closed to travel; no street runs in it. Simplified polygons keep it.
TEST(ServiceAreaSolver, DetailedPolygonsLeaveOutTheAreasClosedToTravel) {
  const Vertex g = Grid().Point('G')->Position(), m = Grid().Point('M')->Position();
  const double x = (g.x + m.x) / 2, y = (g.y + m.y) / 2;
  const Ref<Geometry> block =
      MakePolygon({{x - 20, y - 20}, {x - 20, y + 20}, {x + 20, y + 20}, {x + 20, y - 20}, {x - 20, y - 20}},
                  Grid().network()->GetSpatialReference());
  GeosCheck geos;
  for (const SolvePath path : kBothPaths) {
    for (const bool detailed : {true, false}) {
      if (path == SolvePath::kClassic && !detailed) continue;
      for (const bool closed : {false, true}) {
        SCOPED_TRACE(testing::Message() << path << " detailed " << detailed << " closed " << closed);
        ServiceAreaAnalysis area(Grid(), {2}, path);
        Check(area->put_UseHierarchy(false));
        Check(area->put_OutputPolygons(detailed ? OutputPolygonType::kDetailed : OutputPolygonType::kSimplified));
        area.AddPlace(L"Facilities", Grid(), Grid().At('M'));
        if (closed) area.Add(L"PolygonBarriers", block.get(), {{L"BarrierType", 0}});
        ASSERT_OK(area.Solve());
        const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(geos.Valid(*rows[0]->Shape())) << geos.Reason();
        EXPECT_NEAR(geos.SharedArea(*rows[0]->Shape(), *block), closed && detailed ? 0 : 1600, 1e-6);
      }
    }
  }
}

// The keys at the top level of a metrics text, in their order.
std::vector<std::wstring> MetricKeys(const Analysis& analysis) {
  for (const GPMessage& message : analysis.messages().All()) {
    if (message.code != kPerformanceMetricsCode) continue;
    std::vector<std::wstring> keys;
    int depth = 0;
    for (size_t at = 0; at < message.text.size(); ++at) {
      const wchar_t c = message.text[at];
      if (c == L'{') ++depth;
      if (c == L'}') --depth;
      if (c != L'"') continue;
      const size_t end = message.text.find(L'"', at + 1);
      if (depth == 1 && message.text.compare(end + 1, 1, L":") == 0)
        keys.push_back(message.text.substr(at + 1, end - at - 1));
      at = end;
    }
    return keys;
  }
  return {};
}

// Entry 11 is the time of the searches, entry 13 that of drawing the polygons. The record holds its own entries
// only: no hierarchy level, which would say -1 while the TIN path searches with the hierarchy.
TEST(ServiceAreaSolver, EveryPathReportsTheTimeItsSearchesAndPolygonsTook) {
  const std::vector<std::wstring> head = {L"Component",
                                          L"Machine",
                                          L"Process",
                                          L"SolverOverrides",
                                          L"RegistrySettings",
                                          L"StartTime",
                                          L"EndTime",
                                          L"ElapsedTimeInSeconds",
                                          L"LocateContextTimeInSeconds",
                                          L"GraphSearchTimeInSeconds"};
  for (const SolvePath path : kBothPaths) {
    for (const bool tin : {false, true}) {
      if (path == SolvePath::kEngine && tin) continue;
      SCOPED_TRACE(testing::Message() << path << " TIN " << tin);
      ServiceAreaAnalysis area(Grid(), {2}, path);
      Check(area->put_UseHierarchy(tin));
      Check(area->put_OutputLines(OutputLineType::kTrueShape));
      area.Override(L"ReturnPerformanceMetrics", 1);
      area.AddPlace(L"Facilities", Grid(), Grid().At('M'));
      ASSERT_OK(area.Solve());
      EXPECT_GT(area.MetricSeconds(L"PolygonGenerationTimeInSeconds"), 0);
      EXPECT_GT(area.MetricSeconds(L"GraphSearchTimeInSeconds"), 0);
      std::vector<std::wstring> keys = head;
      if (path == SolvePath::kEngine) keys.push_back(L"NetworkAdjacencyQueries");
      keys.push_back(L"PolygonGenerationTimeInSeconds");
      EXPECT_EQ(MetricKeys(area), keys);
    }
  }
}

TEST(ServiceAreaSolver, ADelayShiftsTheCostsAndOneBeyondTheBreaksIsPartial) {
  ServiceArea area(Street(), {1.5});
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  Check(area->put_OutputPolygons(OutputPolygonType::kNone));
  area.AddPlace(L"Facilities", Street(), Street().At('A'), {{L"Name", L"A"}, {L"Attr_Minutes", 1.0}});
  area.AddPlace(L"Facilities", Street(), Street().At('E'), {{L"Name", L"E"}, {L"Attr_Minutes", 2.0}});
  ASSERT_OK(area.Solve());
  // A reaches half a block; E's delay is beyond its only break, so it is not served.
  EXPECT_NEAR(area.ReachedMeters(), 50, 1e-6);
  EXPECT_TRUE(area.partial());
  EXPECT_EQ(area.CountMessages(L"The delay impedance of \"E\" in \"Facilities\" exceeds the cutoff impedance."), 1);
  EXPECT_EQ(area.CountMessages(L"The delay impedance of \"A\" in \"Facilities\" exceeds the cutoff impedance."), 0);
}

// Its delay spent, a facility meets the traffic of that time: from 8 the street goes at half speed.
TEST(ServiceAreaSolver, AFacilityMeetsTheTrafficOfTheTimeItsDelayEnds) {
  std::array<double, 24> speeds;
  speeds.fill(1);
  speeds[8] = 0.5;
  const TestNetwork town = Streets("A---B---C").Traffic("ABC", speeds).Build();
  struct Case {
    TravelDirection direction;
    TimeOfDayUsage usage;
    double time;
    double meters;
  };
  // Setting out at 8 it has a minute at half speed; arriving before 8, a minute at full speed. Met at the time of day
  // itself, the traffic would give the other length.
  for (const auto& [direction, usage, time, meters] :
       {Case{TravelDirection::kFromFacility, TimeOfDayUsage::kStartTime, Date(1, 5, 7, 58), 50},
        Case{TravelDirection::kToFacility, TimeOfDayUsage::kEndTime, Date(1, 5, 8, 2), 100}}) {
    for (const SolvePath path : kBothPaths) {
      SCOPED_TRACE(testing::Message() << path << (direction == TravelDirection::kToFacility ? " toward" : " away"));
      ServiceArea area(town, {3});
      area.UsePath(path);
      Check(area->put_ImpedanceAttributeName(L"TravelTime"));
      Check(area->put_TravelDirection(direction));
      Check(area->put_OutputLines(OutputLineType::kTrueShape));
      Check(area->put_OutputPolygons(OutputPolygonType::kNone));
      Check(area->put_TimeOfDay(time));
      Check(area->put_TimeOfDayUsage(usage));
      area.AddPlace(L"Facilities", town, town.At('A'), {{L"Name", L"A"}, {L"Attr_TravelTime", 2.0}});
      ASSERT_OK(area.Solve());
      EXPECT_NEAR(area.ReachedMeters(), meters, 1e-6);
    }
  }
}

/// The streets east of C lie in London.
void LondonFromC(NetworkSchema& schema, Workspace&) {
  schema.time_zones.push_back(L"Europe/London");
  std::ranges::find(schema.attributes, L"TimeZone", &NetworkAttribute::name)
      ->evaluators.push_back(
          {.source = L"Streets", .evaluator = FieldEvaluator{L"1 if !Name! in ('AB', 'BC') else 2"}});
}

TEST(ServiceAreaSolver, FacilitiesOfTwoTimeZonesShareOneSearchWhereTheirAreasMayNotOverlap) {
  // A in Vaduz and E in London each reach the whole street within four minutes. Without a time or at a time in UTC,
  // each of them takes the two streets nearer to it, and merged polygons are one, which ends with the street at two
  // minutes.
  const TestNetwork town = Streets("A---B---C---D---E").TimeZone(L"Europe/Vaduz").Adapt(LondonFromC).Build();
  for (const SolvePath path : kBothPaths) {
    for (const bool timed : {false, true}) {
      SCOPED_TRACE(testing::Message() << path << (timed ? " in UTC" : " without a time"));
      const auto prepare = [&](ServiceArea& area) {
        area.UsePath(path);
        if (timed) {
          Check(area->put_TimeOfDay(Date(6, 2, 8)));
          Check(area->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
          Check(area->put_TimeOfDayIsUTC(true));
        }
        area.AddPlace(L"Facilities", town, town.At('A'), {{L"Name", L"A"}});
        area.AddPlace(L"Facilities", town, town.At('E'), {{L"Name", L"E"}});
      };
      ServiceArea lines(town, {4});
      prepare(lines);
      Check(lines->put_OutputLines(OutputLineType::kTrueShape));
      Check(lines->put_OverlapLines(false));
      Check(lines->put_OutputPolygons(OutputPolygonType::kSimplified));
      Check(lines->put_OverlapPolygons(false));
      ASSERT_OK(lines.Solve());
      EXPECT_NEAR(lines.ReachedMeters(), 400, 1e-6);
      const double middle = town.Point('C')->Position().x;
      for (const auto& [facility, from, to, vertices] : lines.LineRows()) {
        EXPECT_LE(to, 2 + 1e-9) << facility;
        EXPECT_EQ(vertices.front().x < middle, facility == 1);
      }
      GeosCheck geos;
      const std::vector<Ref<Row>> split = lines.Rows(L"SAPolygons");
      ASSERT_EQ(split.size(), 2u);
      EXPECT_LT(geos.SharedArea(*split[0]->Shape(), *split[1]->Shape()), 1e-6);

      ServiceArea merged(town, {4});
      prepare(merged);
      Check(merged->put_MergeSimilarPolygonRanges(true));
      ASSERT_OK(merged.Solve());
      EXPECT_THAT(merged.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"0 - 2"));
    }
  }
}

// Facilities of two time zones are searched apart, each zone from its own clock; a feature that both reach is still
// written once.
TEST(ServiceAreaSolver, TheReachedFeaturesOutputWritesAFeatureOnceThoughFacilitiesOfTwoTimeZonesReachIt) {
  const TestNetwork town = Streets("A---B---C---D---E").TimeZone(L"Europe/Vaduz").Adapt(LondonFromC).Build();
  for (const bool timed : {false, true}) {
    SCOPED_TRACE(timed ? "in local time" : "without a time");
    ServiceArea area(town, {0.5});
    area.Override(L"ServiceAreaOutputType", L"UnreachableLines");
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    Check(area->put_OutputPolygons(OutputPolygonType::kNone));
    if (timed) {
      Check(area->put_TimeOfDay(Date(6, 2, 8)));
      Check(area->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
    }
    area.AddPlace(L"Facilities", town, town.At('A'), {{L"Name", L"A"}});
    area.AddPlace(L"Facilities", town, town.At('E'), {{L"Name", L"E"}});
    ASSERT_OK(area.Solve());
    const std::multiset<std::string> written = area.StreetsOfLines(town);
    EXPECT_THAT(written, ElementsAre("AB", "BC", "CD", "DE"));
    EXPECT_FALSE(area.partial());
  }
}

// Polygons that do not overlap come facility by facility, each from its largest break down, on both paths.
TEST(ServiceAreaSolver, PolygonsThatDoNotOverlapComeFacilityByFacility) {
  for (const SolvePath path : kBothPaths) {
    for (const bool rings : {true, false}) {
      SCOPED_TRACE(testing::Message() << path << " rings " << rings);
      ServiceAreaAnalysis area(Grid(), {1, 2}, path);
      Check(area->put_OverlapPolygons(false));
      Check(area->put_SplitPolygonsAtBreaks(rings));
      area.AddPlace(L"Facilities", Grid(), Grid().At('A'), {{L"Name", L"West"}});
      area.AddPlace(L"Facilities", Grid(), Grid().At('Y'), {{L"Name", L"East"}});
      ASSERT_OK(area.Solve());
      const wchar_t* outer = rings ? L" : 1 - 2" : L" : 0 - 2";
      EXPECT_THAT(
          area.Column<std::wstring>(L"SAPolygons", L"Name"),
          ElementsAre(std::wstring(L"West") + outer, L"West : 0 - 1", std::wstring(L"East") + outer, L"East : 0 - 1"));
    }
  }
}

TEST(ServiceAreaSolver, PolygonsAreValidRingsThatHoldTheJunctionsWithinTheirBreak) {
  for (const bool rings : {true, false}) {
    ServiceArea area(Grid(), {1, 2});
    Check(area->put_SplitPolygonsAtBreaks(rings));
    Check(area->put_TrimPolygonDistance(20));
    area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
    ASSERT_OK(area.Solve());
    // The largest break first, so that a map draws the smaller polygon over it.
    EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"),
                ElementsAre(rings ? L"Middle : 1 - 2" : L"Middle : 0 - 2", L"Middle : 0 - 1"));
    EXPECT_THAT(area.Column<double>(L"SAPolygons", L"ToBreak"), ElementsAre(2, 1));
    const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
    ASSERT_EQ(rows.size(), 2u);
    GeosCheck geos;
    for (const Ref<Row>& row : rows) EXPECT_TRUE(geos.Valid(*row->Shape())) << rings;
    const Geometry& first = *rows[1]->Shape();
    const Geometry& second = *rows[0]->Shape();
    // Halfway along the blocks at M lies within a minute, halfway along the next ones within two, and corners three
    // and four blocks away lie beyond both.
    const auto inside = [&](const Geometry& polygon, const char* street) {
      const Vertex at = Grid().Point(street, 0.5)->Position();
      return geos.Contains(polygon, at.x, at.y);
    };
    for (const char* street : {"HM", "LM", "MN", "MR"}) {
      EXPECT_TRUE(inside(first, street)) << street;
      if (rings) {
        EXPECT_FALSE(inside(second, street)) << street;
      }
    }
    for (const char* street : {"CH", "KL", "NO", "RW", "GH", "QR"}) {
      EXPECT_TRUE(inside(second, street)) << street;
      EXPECT_FALSE(inside(first, street)) << street;
    }
    for (const char letter : std::string("ABEUY")) {
      const Vertex at = Grid().Point(letter)->Position();
      EXPECT_FALSE(geos.Contains(second, at.x, at.y)) << letter;
    }
    if (rings) {
      EXPECT_LT(geos.SharedArea(first, second), 1.0);
    }
  }
}

/// The grid with a footpath of a source of its own that runs 400 m east from O and takes four minutes.
const TestNetwork& GridWithAFootpath() {
  static const TestNetwork town = [] {
    Streets streets = GridStreets();
    const MapNode o = streets.map().nodes[NodeOf(streets.map(), 'O')];
    streets.Adapt([o](NetworkSchema& schema, Workspace& workspace) {
      const Ref<FeatureDataset> main = workspace.OpenFeatureDataset(L"main");
      const Ref<Table> paths = main->CreateTable(
          {.name = L"Paths",
           .fields = {MakeIdField(), MakeShapeField({GeometryType::kPolyline, main->GetSpatialReference()})}});
      paths->Insert({{L"Shape", MakePolyline({{o.x, o.y}, {o.x + 400, o.y}}, main->GetSpatialReference())}});
      schema.sources.insert(schema.sources.begin() + 1,
                            {.name = L"Paths", .edge_connectivity = EdgeConnectivity::kAnyVertex});
      for (NetworkAttribute& attribute : schema.attributes) {
        if (attribute.name == L"Minutes")
          attribute.evaluators.push_back({.source = L"Paths", .evaluator = ConstantEvaluator{4}});
      }
    });
    return streets.Build();
  }();
  return town;
}

TEST(ServiceAreaSolver, PolygonsLeaveOutTheStreetsOfAnExcludedSourceOnEveryPath) {
  GeosCheck geos;
  const Vertex o = GridWithAFootpath().Point('O')->Position();
  for (const SolvePath path : kBothPaths) {
    for (const bool excluded : {false, true}) {
      SCOPED_TRACE(testing::Message() << path << " excluded " << excluded);
      ServiceArea area(GridWithAFootpath(), {10});
      area.UsePath(path);
      Check(area->put_SplitPolygonsAtBreaks(false));
      if (excluded) {
        Check(area->put_ExcludeSourcesFromPolygons(Make<StringArray>(std::vector<std::wstring>{L"Paths"}).get()));
      }
      area.AddPlace(L"Facilities", GridWithAFootpath(), GridWithAFootpath().At('M'), {{L"Name", L"Middle"}});
      ASSERT_OK(area.Solve());
      const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_TRUE(geos.Valid(*rows[0]->Shape())) << geos.Reason();
      // 300 m along the path lies 200 m beyond the trim of any street.
      EXPECT_EQ(geos.Contains(*rows[0]->Shape(), o.x + 300, o.y), !excluded);
      EXPECT_TRUE(geos.Contains(*rows[0]->Shape(), o.x, o.y + 50));
    }
  }
}

// A facility that reaches only streets left out of the polygons gets no polygon: it is named as getting none, not as
// a network that ends at 0, whether polygons may overlap or share no area.
TEST(ServiceAreaSolver, AFacilityThatReachesOnlyExcludedStreetsIsNamedAsGettingNoPolygon) {
  for (const auto& [path, overlap] : {std::pair{kBothPaths[0], true}, std::pair{kBothPaths[1], true},
                                      std::pair{kBothPaths[0], false}, std::pair{kBothPaths[1], false}}) {
    SCOPED_TRACE(testing::Message() << path << " overlap " << overlap);
    ServiceArea area(GridWithAFootpath(), {0.1});
    area.UsePath(path);
    Check(area->put_OverlapPolygons(overlap));
    Check(area->put_ExcludeSourcesFromPolygons(Make<StringArray>(std::vector<std::wstring>{L"Streets"}).get()));
    area.AddPlace(L"Facilities", GridWithAFootpath(), GridWithAFootpath().Midway("GH", 0.5), {{L"Name", L"GH"}});
    ASSERT_OK(area.Solve());
    EXPECT_TRUE(area.Rows(L"SAPolygons").empty());
    EXPECT_TRUE(area.partial());
    EXPECT_EQ(area.CountMessages(L"Unable to create service area polygon(s) for Location \"GH\"."), 1);
    EXPECT_EQ(area.CountMessages(L"The network reachable from Location \"GH\" ends at 0, before its largest break 0.1: "
                                 L"its service area polygons stop there."),
              0);
  }
}

// On the TIN, overlapping polygons are built one facility at a time: the first whose search traversed no edge that
// goes into polygons says so as an error, and the solve goes on. Polygons that share no area are built from one
// search, and fail with it.
TEST(ServiceAreaSolver, TinPolygonsSayOnceThatNoEdgesWereTraversed) {
  for (const bool overlap : {true, false}) {
    SCOPED_TRACE(testing::Message() << "overlap " << overlap);
    ServiceArea area(GridWithAFootpath(), {0.1});
    area.UsePath(SolvePath::kClassic);
    Check(area->put_UseHierarchy(true));
    Check(area->put_OutputPolygons(OutputPolygonType::kSimplified));
    Check(area->put_OverlapPolygons(overlap));
    Check(area->put_ExcludeSourcesFromPolygons(Make<StringArray>(std::vector<std::wstring>{L"Streets"}).get()));
    area.AddPlace(L"Facilities", GridWithAFootpath(), GridWithAFootpath().Midway("GH", 0.5), {{L"Name", L"GH"}});
    area.AddPlace(L"Facilities", GridWithAFootpath(), GridWithAFootpath().Midway("RS", 0.5), {{L"Name", L"RS"}});
    const HRESULT solved = area.Solve();
    EXPECT_TRUE(area.Rows(L"SAPolygons").empty());
    const std::vector<GPMessage> all = area.messages().All();
    EXPECT_EQ(std::ranges::count_if(all,
                                    [](const GPMessage& message) {
                                      return message.severity == Severity::kError && message.code == E_FAIL &&
                                             message.text == L"No edges were traversed.";
                                    }),
              overlap ? 1 : 0);
    if (!overlap) {
      EXPECT_EQ(solved, E_FAIL);
      continue;
    }
    ASSERT_OK(solved);
    EXPECT_TRUE(area.partial());
    EXPECT_EQ(area.CountMessages(L"Unable to create service area polygon(s) for Location \"GH\"."), 1);
    EXPECT_EQ(area.CountMessages(L"Unable to create service area polygon(s) for Location \"RS\"."), 1);
  }
}

/// The result of `solve` where no thread can start, as under a tight memory limit.
template <class Solve>
auto WithoutThreads(const Solve& solve) {
  const NoNewThreads no_threads;
  return solve();
}

/// The result of `solve` where only one more thread can start, as when memory runs out partway through.
template <class Solve>
auto WithOneThread(const Solve& solve) {
  const FewNewThreads one(1);
  return solve();
}

TEST(ServiceAreaSolver, OneThreadAndSeveralWriteTheSameRows) {
  const auto solve = [](int threads) {
    ServiceArea area(Grid(), {0.5, 1.5});
    area.Override(L"ThreadCount", threads);
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    for (const char letter : std::string("AGMSYE")) {
      area.AddPlace(L"Facilities", Grid(), Grid().At(letter), {{L"Name", std::wstring(1, letter)}});
    }
    EXPECT_OK(area.Solve());
    GeosCheck geos;
    std::vector<double> areas;
    for (const Ref<Row>& row : area.Rows(L"SAPolygons")) areas.push_back(geos.Area(*row->Shape()));
    return std::tuple(area.Column<std::wstring>(L"SAPolygons", L"Name"), areas,
                      area.Column<int32_t>(L"SALines", L"FacilityID"), area.Lines());
  };
  const auto alone = solve(1);
  EXPECT_EQ(std::get<0>(alone).size(), 12u);
  EXPECT_EQ(solve(4), alone);
  EXPECT_EQ(WithoutThreads([&] { return solve(4); }), alone);
  EXPECT_EQ(WithOneThread([&] { return solve(4); }), alone);
}

TEST(ServiceAreaSolver, LinesOfEachStreetToItsNearestFacilityAreTheSameStoredAsTheSearchGoesOrOnceItEnds) {
  // Alone, the lines are stored as the search gives them; beside polygons that may not overlap, once the search has
  // ended. Both keep the rows and their order, on any number of threads.
  const auto solve = [](int threads, bool with_polygons) {
    ServiceArea area(Grid(), {0.5, 1.5});
    area.Override(L"ThreadCount", threads);
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    Check(area->put_OverlapLines(false));
    Check(area->put_OutputPolygons(with_polygons ? OutputPolygonType::kSimplified : OutputPolygonType::kNone));
    Check(area->put_OverlapPolygons(false));
    for (const char letter : std::string("AMY")) {
      area.AddPlace(L"Facilities", Grid(), Grid().At(letter), {{L"Name", std::wstring(1, letter)}});
    }
    EXPECT_OK(area.Solve());
    std::vector<double> lengths;
    for (const Ref<Row>& row : area.Rows(L"SALines")) lengths.push_back(row->Shape()->Length());
    return std::tuple(area.Column<int32_t>(L"SALines", L"FacilityID"),
                      area.Column<double>(L"SALines", L"FromCumul_Minutes"),
                      area.Column<double>(L"SALines", L"ToCumul_Minutes"), lengths);
  };
  const auto streamed = solve(1, false);
  // Within a minute and a half, A and Y in their corners reach 400 m each and M in the middle 1,000 m, none of it
  // on the same streets.
  const std::vector<int32_t>& facilities = std::get<0>(streamed);
  EXPECT_THAT(std::set(facilities.begin(), facilities.end()), ElementsAre(1, 2, 3));
  const std::vector<double>& lengths = std::get<3>(streamed);
  EXPECT_NEAR(std::accumulate(lengths.begin(), lengths.end(), 0.0), 1'800, 1e-6);
  EXPECT_EQ(solve(4, false), streamed);
  EXPECT_EQ(solve(4, true), streamed);
  EXPECT_EQ(solve(1, true), streamed);
  EXPECT_EQ(WithoutThreads([&] { return solve(4, false); }), streamed);
  EXPECT_EQ(WithoutThreads([&] { return solve(4, true); }), streamed);
  EXPECT_EQ(WithOneThread([&] { return solve(4, false); }), streamed);
  EXPECT_EQ(WithOneThread([&] { return solve(4, true); }), streamed);
}

TEST(ServiceAreaSolver, ACancelledSolveOfLinesToTheNearestFacilityWritesNone) {
  const auto prepare = [](ServiceArea& area) {
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    Check(area->put_OverlapLines(false));
    for (const char letter : std::string("AMY")) {
      area.AddPlace(L"Facilities", Grid(), Grid().At(letter), {{L"Name", std::wstring(1, letter)}});
    }
  };
  ServiceArea cancelled(Grid(), {0.5, 1.5});
  prepare(cancelled);
  EXPECT_GT(cancelled.CancelAtEachPoll([&] { EXPECT_TRUE(cancelled.Rows(L"SALines").empty()); }), 0);
  ServiceArea whole(Grid(), {0.5, 1.5});
  prepare(whole);
  ASSERT_OK(whole.Solve());
  EXPECT_EQ(cancelled.Lines(), whole.Lines());
}

// The rows are written on the solve's own thread, which looks at the cancel before the rows of each facility, as the
// searches do: a cancel given while some facilities are still to be searched or written ends the solve. One given once
// all are written leaves the whole answer (the sweep of ACancelAtAnyPollWritesTheWholeAnswerOrNone). A row that cannot
// be stored ends it as well, with its failure.
TEST(ServiceAreaSolver, ACancelWhileFacilitiesAreWrittenEndsTheWriting) {
  // Each facility of the grid has lines or polygons of its own. The threads search at most sixteen facilities ahead of
  // the writing, and one more each: with a hundred of them, on any machine, most are still to be searched when the
  // cancel comes, with the first rows of lines or the polygons of a quarter of the facilities. With twelve, all are
  // searched long before the cancel comes with the polygons of five, and the rest are still to be written.
  struct Case {
    const wchar_t* written;
    OutputLineType lines;
    OutputPolygonType polygons;
    std::vector<double> breaks;
    int64_t cancel_at;
    int facilities = 100;
  };
  for (const Case& output :
       {Case{L"SALines", OutputLineType::kTrueShape, OutputPolygonType::kNone, {4}, 1},
        Case{L"SAPolygons", OutputLineType::kNone, OutputPolygonType::kSimplified, {1, 2, 3, 4}, 100},
        Case{L"SAPolygons", OutputLineType::kNone, OutputPolygonType::kSimplified, {1, 2, 3, 4}, 20, 12}}) {
    SCOPED_TRACE(testing::Message() << ToUtf8(output.written) << " of " << output.facilities << " facilities");
    const auto prepare = [&](ServiceArea& area) {
      area.Override(L"ThreadCount", 4);
      Check(area->put_OutputLines(output.lines));
      Check(area->put_OutputPolygons(output.polygons));
      for (int f = 0; f < output.facilities; ++f) {
        const auto letter = static_cast<char>('A' + f % 25);
        area.AddPlace(L"Facilities", Grid(), Grid().At(letter), {{L"Name", std::wstring(1, letter)}});
      }
    };
    ServiceArea whole(Grid(), output.breaks);
    prepare(whole);
    ASSERT_OK(whole.Solve());
    const auto all = static_cast<int64_t>(whole.Rows(output.written).size());

    // Cancels as the row `at` is stored, which the insert cursor does a batch at a time, or refuses that row. The store
    // takes its time with each row before, as a large answer's may, so that the threads could search all facilities
    // long before.
    struct CancelOnceWritten final : Implements<Object, IObjectClassEvents> {
      HRESULT OnCreate(Row*) override {
        if (++written == at && refuse) return E_FAIL;
        if (written == at) cancel->Cancel();
        if (written < at) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return S_OK;
      }
      HRESULT OnChange(Row*) override { return S_OK; }
      HRESULT OnDelete(Row*) override { return S_OK; }
      const Ref<TrackCancel> cancel = Make<TrackCancel>(Make<StepProgressor>());
      int64_t at = 1;
      bool refuse = false;
      int64_t written = 0;
    };
    for (const bool refuse : {false, true}) {
      SCOPED_TRACE(refuse ? "refused" : "cancelled");
      ServiceArea cancelled(Grid(), output.breaks);
      prepare(cancelled);
      const auto sink = Make<CancelOnceWritten>();
      sink->at = output.cancel_at;
      sink->refuse = refuse;
      const EventConnection rows(cancelled.table(output.written), IObjectClassEvents::kIid, sink);
      EXPECT_EQ(cancelled.Solve(sink->cancel.get()), refuse ? E_FAIL : E_ABORT);
      EXPECT_GT(sink->written, 0);
      EXPECT_LT(sink->written, all / 2) << all;
      EXPECT_TRUE(cancelled.Rows(output.written).empty());
    }
  }
}

TEST(ServiceAreaSolver, FourHundredFacilitiesInThreeJobsWriteTheSameRowsOnAnyNumberOfThreads) {
  // At 5, 10 and 15 minutes the facilities go 170, 170 and 60 to a job, which the threads take in turn.
  const auto solve = [](int threads) {
    ServiceArea area(Grid(), {5, 10, 15});
    area.Override(L"ThreadCount", threads);
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    Check(area->put_SplitPolygonsAtBreaks(false));
    const std::string streets = "ABBCCDDEFGGHHIIJKLLMMNNOPQQRRSSTUVVWWXXYAFFKKPPUBGGLLQQVCHHMMRRWDIINNSSXEJJOOTTY";
    for (size_t s = 0; s + 1 < streets.size(); s += 2) {
      for (int k = 0; k < 10; ++k) {
        area.AddPlace(L"Facilities", Grid(), Grid().Midway(streets.substr(s, 2), (k + 0.5) / 10),
                      {{L"Name", Format(L"F{}", s * 5 + k)}});
      }
    }
    EXPECT_OK(area.Solve());
    GeosCheck geos;
    std::vector<double> areas;
    for (const Ref<Row>& row : area.Rows(L"SAPolygons")) areas.push_back(geos.Area(*row->Shape()));
    return std::tuple(area.Column<std::wstring>(L"SAPolygons", L"Name"), areas,
                      area.Column<int32_t>(L"SALines", L"FacilityID"), area.Lines());
  };
  const auto alone = solve(1);
  // Within ten minutes every facility reaches the whole grid, so that a larger disk adds nothing, and the disk of ten
  // minutes ends where the grid does: for F0, 0.05 of a block from A, at Y, 7.95 minutes away.
  const std::vector<std::wstring>& names = std::get<0>(alone);
  ASSERT_GT(names.size(), 400u);
  // A job's polygons go from the largest break down, facility by facility within a break.
  EXPECT_EQ(names.front(), L"F0 : 0 - 7.95");
  EXPECT_EQ(names.back().substr(0, 7), L"F399 : ");
  EXPECT_EQ(solve(8), alone);
}

struct TrueLines {
  int threads = 1;
  bool overlap_lines = false;
  bool polygons = false;  ///< Simplified ones that do not overlap, beside the lines.
};

/// Solves the facilities' lines in their true shapes.
void SolveTrueLines(ServiceArea& area, const TestNetwork& town, const std::vector<MapPlace>& facilities,
                    TrueLines lines) {
  area.Override(L"ThreadCount", lines.threads);
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  Check(area->put_OverlapLines(lines.overlap_lines));
  Check(area->put_OutputPolygons(lines.polygons ? OutputPolygonType::kSimplified : OutputPolygonType::kNone));
  Check(area->put_OverlapPolygons(false));
  for (const MapPlace& facility : facilities) area.AddPlace(L"Facilities", town, facility);
  EXPECT_OK(area.Solve());
}

TEST(ServiceAreaSolver, LinesOfAJobOfTensOfThousandsOfPartsAreCutOnSeveralThreadsAsOnOne) {
  // Beside polygons that may not overlap, the lines of a job's search are cut once it has ended, on a thread for each
  // 10,000 parts of edges that it reached, as far as the solve has threads; alone, they are cut batch by batch as the
  // search gives them, several batches at once. A break beyond every street gives each part one line.
  std::mt19937 random(5);
  const TestNetwork town(RandomStreetMap(random, {.columns = 100, .rows = 100}));
  std::vector<MapPlace> facilities;
  for (int i = 0; i < 3; ++i) facilities.push_back(RandomPlace(random, town.map()));
  const auto solve = [&](int threads, bool with_polygons) {
    ServiceArea area(town, {100'000});
    SolveTrueLines(area, town, facilities, {.threads = threads, .overlap_lines = false, .polygons = with_polygons});
    return std::tuple(area.Column<int32_t>(L"SALines", L"FacilityID"),
                      area.Column<double>(L"SALines", L"FromCumul_Minutes"),
                      area.Column<double>(L"SALines", L"ToCumul_Minutes"), area.Lines());
  };
  const auto alone = solve(1, true);
  ASSERT_GT(std::get<0>(alone).size(), 20'000u);
  EXPECT_EQ(solve(8, true), alone);
  EXPECT_EQ(solve(8, false), alone);
  EXPECT_EQ(WithoutThreads([&] { return solve(8, true); }), alone);
  EXPECT_EQ(WithoutThreads([&] { return solve(8, false); }), alone);
  EXPECT_EQ(WithOneThread([&] { return solve(8, true); }), alone);
  EXPECT_EQ(WithOneThread([&] { return solve(8, false); }), alone);
}

TEST(ServiceAreaSolver, LinesStoredInADatabaseAreThoseHeldInMemoryOnAnyNumberOfThreads) {
  // A database's lines are filled as rows by the threads that cut them, and handed over a run at a time; those held in
  // memory go one by one. Each facility's own lines are cut by the thread that searched it; to the nearest facility,
  // a job's are cut on a thread for each 10,000 parts, or batch by batch as the search gives them.
  std::mt19937 random(5);
  const TestNetwork town(RandomStreetMap(random, {.columns = 100, .rows = 100}));
  std::vector<MapPlace> facilities;
  for (int i = 0; i < 3; ++i) facilities.push_back(RandomPlace(random, town.map()));
  for (const auto& [overlap, polygons] : {std::pair(true, false), std::pair(false, true), std::pair(false, false)}) {
    const auto solve = [&](ServiceArea& area, int threads) {
      SolveTrueLines(area, town, facilities, {.threads = threads, .overlap_lines = overlap, .polygons = polygons});
      return area.LineRows();
    };
    ServiceArea in_memory(town, {100'000});
    const auto held = solve(in_memory, 1);
    ASSERT_GT(held.size(), 20'000u);
    for (const int threads : {1, 8}) {
      const TemporaryFolder folder;
      const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "analysis.lms"));
      ServiceArea stored(town, {100'000}, *workspace);
      EXPECT_EQ(solve(stored, threads), held) << overlap << polygons << threads;
      EXPECT_EQ(stored.table(L"SALines")->RowCount(), static_cast<int64_t>(held.size()));
    }
  }
}

TEST(ServiceAreaSolver, ANewContextGivesBreaksInTheImpedanceUnitUnlessThereAreSome) {
  const Analysis fresh(Street().network(), Make<RZServiceAreaSolver>());
  EXPECT_THAT(fresh.settings<RZServiceAreaSolver>()->settings().default_breaks, ElementsAre(5, 10, 15));
  const Ref<RZServiceAreaSolver> solver = Make<RZServiceAreaSolver>();
  Check(solver->put_DefaultBreaks(Make<DoubleArray>(std::vector{7.0}).get()));
  const Analysis kept(Street().network(), solver);
  EXPECT_THAT(solver->settings().default_breaks, ElementsAre(7));
}

TEST(ServiceAreaSolver, TellsWhetherItHasANetwork) {
  const Ref<RZServiceAreaSolver> solver = Make<RZServiceAreaSolver>();
  const auto has_network = [&] {
    bool answer = true;
    Check(Require<IRZServiceAreaSolverImpl>(solver.get())->get_HasNetwork(&answer));
    return answer;
  };
  EXPECT_FALSE(has_network());
  EXPECT_EQ(Require<IRZServiceAreaSolverImpl>(solver.get())->get_HasNetwork(nullptr), E_POINTER);
  const Analysis analysis(Street().network(), solver);
  EXPECT_TRUE(has_network());
}

TEST(ServiceAreaSolver, CountsTheRowsItWillWrite) {
  ServiceArea area(Street(), {5, 10, 15});
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  for (const char letter : std::string("ACE")) area.AddPlace(L"Facilities", Street(), Street().At(letter));
  area.Edit(L"Facilities", 2, {{L"Breaks_Minutes", L"5 10"}});
  int32_t count = 0;
  ASSERT_OK(area->EstimateOutputCount(&area.context(), &count));
  EXPECT_EQ(count, 3 + 2 + 3);
  Check(area->put_MergeSimilarPolygonRanges(true));
  ASSERT_OK(area->EstimateOutputCount(&area.context(), &count));
  EXPECT_EQ(count, 3 * 3);
}

TEST(ServiceAreaSolver, ASolveSetsTheUseOfTheTimeAndStopsMergedPolygonsOverlapping) {
  ServiceArea area(Grid(), {1, 2});
  Check(area->put_TravelDirection(TravelDirection::kToFacility));
  Check(area->put_TimeOfDay(Date(3, 2, 8)));
  Check(area->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
  Check(area->put_TimeOfDayIsUTC(true));
  Check(area->put_MergeSimilarPolygonRanges(true));
  Check(area->put_TrimPolygonDistance(20));
  area.AddPlace(L"Facilities", Grid(), Grid().At('G'), {{L"Name", L"G"}, {L"Breaks_Minutes", L"9"}});
  area.AddPlace(L"Facilities", Grid(), Grid().At('S'), {{L"Name", L"S"}});
  ASSERT_OK(area.Solve());
  EXPECT_EQ(area->time().usage, TimeOfDayUsage::kEndTime);
  EXPECT_FALSE(area->settings().overlap_polygons);
  // One polygon per default break for all facilities, whatever their own breaks say.
  EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"1 - 2", L"0 - 1"));
  EXPECT_THAT(area.Column<int32_t>(L"SAPolygons", L"FacilityID"), ElementsAre(-1, -1));
  GeosCheck geos;
  const std::vector<Ref<Row>> rings = area.Rows(L"SAPolygons");
  for (const Ref<Row>& row : rings) EXPECT_TRUE(geos.Valid(*row->Shape()));
  EXPECT_LT(geos.SharedArea(*rings[0]->Shape(), *rings[1]->Shape()), 1.0);
}

TEST(ServiceAreaSolver, RefusesToSolveWithoutOutputsOrBreaks) {
  ServiceArea none(Street(), {1});
  Check(none->put_OutputPolygons(OutputPolygonType::kNone));
  Check(none->put_CreateTraversalResult(false));
  none.AddPlace(L"Facilities", Street(), Street().At('C'));
  EXPECT_EQ(none.Solve(), MakeHResult(0x80045071));

  ServiceArea no_breaks(Street(), {0, -1});
  no_breaks.AddPlace(L"Facilities", Street(), Street().At('C'));
  EXPECT_EQ(no_breaks.Solve(), MakeHResult(0x8004502F));

  // Polygons need an edge source to be drawn from; lines do not.
  for (const bool polygons : {true, false}) {
    ServiceArea excluded(Street(), {1});
    Check(excluded->put_ExcludeSourcesFromPolygons(Make<StringArray>(std::vector<std::wstring>{L"streets"}).get()));
    Check(excluded->put_OutputLines(OutputLineType::kTrueShape));
    if (!polygons) Check(excluded->put_OutputPolygons(OutputPolygonType::kNone));
    excluded.AddPlace(L"Facilities", Street(), Street().At('C'));
    EXPECT_EQ(excluded.Solve(), polygons ? E_INVALIDARG : S_OK);
  }

  ServiceArea classic(Street(), {1});
  classic.UsePath(SolvePath::kClassic);
  classic.AddPlace(L"Facilities", Street(), Street().At('C'));
  EXPECT_OK(classic.Solve());
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

// The detour of a street's stored cells: from one junction's cell east past `far`, south to the other junction's row,
// and back west to it.
std::vector<ChainCell> Detour(const CellGrid& grid, const Junction& from, const Junction& to, double far) {
  std::vector<ChainCell> cells;
  const uint32_t row = grid.Row(from.Y()), column = grid.Column(from.X()), east = grid.Column(far);
  for (uint32_t c = column; c <= east; ++c) cells.emplace_back(c, row);
  for (uint32_t r = row - 1; r >= grid.Row(to.Y()); --r) cells.emplace_back(east, r);
  for (uint32_t c = east - 1; c >= grid.Column(to.X()); --c) cells.emplace_back(c, grid.Row(to.Y()));
  return cells;
}

// Rewrites the stored cells of the street between the junctions `from` and `to` into a detour east toward `east`,
// which the polygons follow only where its chain is read. Returns how far east the detour runs.
double StoreDetourEast(const TestNetwork& town, sa::NetworkServiceAreaIndex& index, char from, char to, char east) {
  const Junction a = town.JunctionOf(from), b = town.JunctionOf(to);
  const double far = a.X() + 0.9 * (town.JunctionOf(east).X() - a.X());
  const Ref<Table> stored = town.workspace()->OpenTable(index.TableNames().front());
  const Ref<Cursor> features = town->SourceTable(TestNetwork::kStreetsSource)->Search();
  for (Row& feature : *features) {
    const Envelope bounds = feature.Shape()->Bounds();
    if (!bounds.Contains(Vertex{a.X(), a.Y()}) || !bounds.Contains(Vertex{b.X(), b.Y()})) continue;
    const Ref<Row> row = stored->GetRow(feature.Id());
    row->Set(L"TS1", Bytes(EncodeCellChain(Detour(index.Grids()->Coarse(), a, b, far))));
    row->Set(L"TS2", Bytes(EncodeCellChain(Detour(index.Grids()->Fine(), a, b, far))));
    row->Store();
  }
  return far;
}

TEST(ServiceAreaSolver, PolygonsAreDrawnFromTheStoredIndexWhereTheNetworkHasOne) {
  const TemporaryFolder folder;
  const TestNetwork town = Streets(R"(
      A---B---C---D---E
      |   |   |   |   |
      F---G---H---I---J
      |   |   |   |   |
      K---L---M---N---O
      |   |   |   |   |
      P---Q---R---S---T)")
                               .Build(CreateWorkspace(PathText(folder.path() / "town.gpkg")));
  const auto polygon = [&] {
    ServiceArea area(town, {1});
    Check(area->put_TrimPolygonDistance(5));
    area.AddPlace(L"Facilities", town, town.At('M'), {{L"Name", L"Middle"}});
    EXPECT_OK(area.Solve());
    const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
    return rows.size() == 1 ? rows[0]->ShapeCopy() : nullptr;
  };
  const Ref<Geometry> plain = polygon();
  sa::NetworkServiceAreaIndex index(*town.network());
  index.Rebuild();
  const Ref<Geometry> indexed = polygon();
  ASSERT_TRUE(plain && indexed);
  GeosCheck geos;
  EXPECT_TRUE(geos.Valid(*indexed)) << geos.Reason();
  EXPECT_NEAR(geos.Area(*indexed), geos.Area(*plain), 0.15 * geos.Area(*plain)) << "a finer grid, the same area";

  // Where the stored cells of HM make a detour east, toward IN but within the reached streets' bounds, the polygon
  // follows it.
  const Junction h = town.JunctionOf('H'), m = town.JunctionOf('M'), i = town.JunctionOf('I');
  const double far = h.X() + 0.9 * (i.X() - h.X());
  EXPECT_FALSE(geos.Contains(*indexed, far, (h.Y() + m.Y()) / 2));
  ASSERT_EQ(StoreDetourEast(town, index, 'H', 'M', 'I'), far);
  const Ref<Geometry> detour = polygon();
  ASSERT_TRUE(detour);
  EXPECT_TRUE(geos.Contains(*detour, far, (h.Y() + m.Y()) / 2));
}

// Two facilities far apart, each below a street whose stored cells make a detour east and whose row has moved: the
// polygons of both follow the stored cells on either path, in either store.
TEST(ServiceAreaSolver, EachFacilitysPolygonFollowsTheStoredCellsNearIt) {
  for (const std::string_view file : {"town.lms", "town.gpkg"}) {
    const TemporaryFolder folder;
    const TestNetwork town = Streets(R"(
      A---B---C---D---E---F---G---H---I
      |   |   |   |   |   |   |   |   |
      J---K---L---M---N---O---P---Q---R)")
                                 .Build(CreateWorkspace(PathText(folder.path() / file)));
    sa::NetworkServiceAreaIndex index(*town.network());
    index.Rebuild();
    const Ref<Table> stored = town.workspace()->OpenTable(index.TableNames().front());
    const Ref<Table> streets = town->SourceTable(TestNetwork::kStreetsSource);
    const int source_oid = stored->FindField(L"SourceOID");
    // The middle of each detour, between the street and the next one east.
    std::vector<Vertex> detours;
    for (const auto& [north, south, east] : {std::tuple{'B', 'K', 'C'}, std::tuple{'H', 'Q', 'I'}}) {
      const Junction from = town.JunctionOf(north), to = town.JunctionOf(south);
      const double far = from.X() + 0.9 * (town.JunctionOf(east).X() - from.X());
      detours.push_back({far, (from.Y() + to.Y()) / 2});
      std::set<int64_t> ids;
      const Ref<Cursor> features = streets->Search();
      for (Row& feature : *features) {
        const Envelope bounds = feature.Shape()->Bounds();
        if (bounds.Contains(Vertex{from.X(), from.Y()}) && bounds.Contains(Vertex{to.X(), to.Y()}))
          ids.insert(feature.Id());
      }
      std::vector<int64_t> rows;
      const Ref<Cursor> all = stored->Search();
      for (Row& row : *all) {
        if (ids.contains(row.Int(source_oid))) rows.push_back(row.Id());
      }
      ASSERT_EQ(rows.size(), 1u);
      const Ref<Row> row = stored->GetRow(rows[0]);
      row->Set(L"TS1", Bytes(EncodeCellChain(Detour(index.Grids()->Coarse(), from, to, far))));
      row->Set(L"TS2", Bytes(EncodeCellChain(Detour(index.Grids()->Fine(), from, to, far))));
      // Under a new ID, as an update leaves a row where rows are appended: it is found by area.
      ASSERT_NE(stored->Insert(*row), rows[0]);
      stored->GetRow(rows[0])->Delete();
    }
    GeosCheck geos;
    for (const SolvePath path : kBothPaths) {
      SCOPED_TRACE(testing::Message() << file << " " << path);
      ServiceAreaAnalysis area(town, {1}, path);
      Check(area->put_UseHierarchy(false));
      Check(area->put_TrimPolygonDistance(5));
      area.AddPlace(L"Facilities", town, town.At('K'));
      area.AddPlace(L"Facilities", town, town.At('Q'));
      ASSERT_OK(area.Solve());
      const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
      ASSERT_EQ(rows.size(), 2u);
      for (const Vertex& point : detours) {
        EXPECT_TRUE(std::ranges::any_of(rows, [&](const Ref<Row>& row) {
          return geos.Contains(*row->Shape(), point.x, point.y);
        })) << point.x;
      }
    }
  }
}

// Damage to the first bytes of every stored chain puts each some 2^30 cells from its street, where a polygon's window
// would have to reach. The chains are refused: on either path, in either store, the straight streets are drawn between
// the ends of their reached parts, and the polygon stays round them, about as large as on the sound index.
TEST(ServiceAreaSolver, StoredChainsDamagedAtTheirStartAreNotDrawn) {
  for (const std::string_view file : {"town.lms", "town.gpkg"}) {
    const TemporaryFolder folder;
    const TestNetwork town = GridStreets().Build(CreateWorkspace(PathText(folder.path() / file)));
    sa::NetworkServiceAreaIndex index(*town.network());
    index.Rebuild();
    const auto polygon = [&](SolvePath path) -> Ref<Geometry> {
      ServiceAreaAnalysis area(town, {1}, path);
      Check(area->put_UseHierarchy(false));
      Check(area->put_TrimPolygonDistance(5));
      area.AddPlace(L"Facilities", town, town.At('M'));
      EXPECT_OK(area.Solve());
      const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
      return rows.size() == 1 ? rows[0]->ShapeCopy() : nullptr;
    };
    std::vector<Ref<Geometry>> sound;
    for (const SolvePath path : kBothPaths) sound.push_back(polygon(path));
    const Ref<Cursor> rows = town.workspace()->OpenTable(index.TableNames().front())->Update();
    for (Row& row : *rows) {
      for (const wchar_t* field : {L"TS1", L"TS2"})
        row.Set(field, Bytes(MovedToTheOrigin(*row.Value(field).GetBytes())));
      row.Store();
    }
    GeosCheck geos;
    const Envelope near = town->Extent().Expanded(100);
    for (size_t p = 0; p < std::size(kBothPaths); ++p) {
      SCOPED_TRACE(testing::Message() << file << " " << kBothPaths[p]);
      const Ref<Geometry> damaged = polygon(kBothPaths[p]);
      ASSERT_TRUE(damaged && sound[p]);
      EXPECT_TRUE(near.Contains(damaged->Bounds()));
      const double area = geos.Area(*sound[p]);
      EXPECT_NEAR(geos.Area(*damaged), area, 0.15 * area);
    }
  }
}

// Polygons that the classic cell path draws on the stored cells of the service-area index, cancelled at any poll,
// leave the polygons, the lines, the facilities and the result as they were, emptied of the earlier answer or whole.
TEST(ServiceAreaSolver, CancelledAtAnyPollOnTheIndexWritesTheWholeAnswerOrNone) {
  const TemporaryFolder folder;
  const TestNetwork town = GridStreets().Build(CreateWorkspace(PathText(folder.path() / "town.gpkg")));
  sa::NetworkServiceAreaIndex index(*town.network());
  index.Rebuild();
  const std::vector<std::wstring> classes{L"SALines", L"SAPolygons", L"Facilities"};
  ServiceAreaAnalysis area(town, {1, 2}, SolvePath::kClassic);
  Check(area->put_UseHierarchy(false));
  Check(area->put_TrimPolygonDistance(5));
  Check(area->put_OutputPolygons(OutputPolygonType::kDetailed));
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  area.AddPlace(L"Facilities", town, town.At('M'));
  const auto none = area.StatesOf(classes);
  EXPECT_GT(area.ExpectEachCancelBeforeOrWhole(classes).before, 0);
  ASSERT_EQ(area.Rows(L"SAPolygons").size(), 2u);
  Check(area->put_DefaultBreaks(Make<DoubleArray>(std::vector{1.5}).get()));
  EXPECT_GT(area.ExpectEachCancelBeforeOrWhole(classes, &none).cleared, 0);
  EXPECT_EQ(area.Rows(L"SAPolygons").size(), 1u);
}

// The index's tables are there, but its metadata, which places its grid, cannot be read or gives a grid size that is
// not a number: the classic cell path, which draws on the index, fails and says so; the engine's polygons, which need
// no index, are drawn without it.
TEST(ServiceAreaSolver, AnIndexWhoseMetadataCannotBeReadFailsTheCellPath) {
  const TemporaryFolder folder;
  const TestNetwork town = GridStreets().Build(CreateWorkspace(PathText(folder.path() / "town.gpkg")));
  sa::NetworkServiceAreaIndex index(*town.network());
  index.Rebuild();
  // The stored cells of IO make a detour east, which the polygons follow only where its chain is read.
  StoreDetourEast(town, index, 'I', 'O', 'J');
  Workspace& workspace = *town.workspace();
  const std::wstring document = L"ND_" + std::to_wstring(town->Id()) + L"_SAI";
  const std::wstring metadata = workspace.FindDocument(document).value();
  const Ref<PropertySet> no_size = town->ServiceAreaIndexMetadata();
  no_size->SetProperty(L"TS2 native", std::numeric_limits<double>::quiet_NaN());
  town->StoreServiceAreaIndexMetadata(*no_size);
  const std::wstring not_a_number = workspace.FindDocument(document).value();
  no_size->RemoveProperty(L"TS2 native");
  town->StoreServiceAreaIndexMetadata(*no_size);
  const std::wstring missing_size = workspace.FindDocument(document).value();
  for (const auto& [damaged, code] :
       {std::pair{metadata.substr(0, 100), E_FAIL}, std::pair{std::wstring(L"TS1 meters=25"), E_FAIL},
        std::pair{not_a_number, E_FAIL}, std::pair{missing_size, E_UNEXPECTED}}) {
    workspace.PutDocument(document, damaged);
    for (const SolvePath path : kBothPaths) {
      SCOPED_TRACE(testing::Message() << ToUtf8(damaged) << " " << path);
      ServiceAreaAnalysis area(town, {1}, path);
      Check(area->put_UseHierarchy(false));
      area.AddPlace(L"Facilities", town, town.At('M'));
      if (path == SolvePath::kClassic) {
        EXPECT_EQ(area.Solve(), code);
        EXPECT_EQ(GetErrorInfo().value().description,
                  Format(L"The service-area index of \"{}\" cannot be read: its metadata is missing or damaged.",
                         town->schema().name));
        EXPECT_TRUE(area.Rows(L"SAPolygons").empty());
      } else {
        EXPECT_OK(area.Solve());
        EXPECT_EQ(area.Rows(L"SAPolygons").size(), 1u);
      }
    }
  }
}

// BC winds far from the line between its junctions: 30 m east along the road, 300 m north, east and back south. A
// break a quarter of the way along it falls on the way north, while the point a quarter of the way from B to C lies on
// the first stretch, where the street starts. With the index and without it, on either path, the polygon follows the
// street to the break and no further.
TEST(ServiceAreaSolver, PolygonsFollowACurvedStreetToTheBreakWithAndWithoutTheIndex) {
  constexpr double kEast = 30, kNorth = 300;
  const TemporaryFolder folder;
  const TestNetwork town =
      Streets("A---B---C")
          .Adapt([&](NetworkSchema&, Workspace& tables) {
            // BC is digitized from B, east of where AB starts.
            const Ref<Table> streets = tables.OpenTable(L"Streets");
            int64_t bc_id = 0;
            double west = -1e300;
            const Ref<Cursor> rows = streets->Search();
            for (Row& row : *rows) {
              if (row.Shape()->Vertices().front().x > west) {
                west = row.Shape()->Vertices().front().x, bc_id = row.Id();
              }
            }
            const Ref<Row> bc = streets->GetRow(bc_id);
            const Vertex b = bc->Shape()->Vertices().front(), c = bc->Shape()->Vertices().back();
            bc->SetShape(
                MakePolyline({b, {b.x + kEast, b.y}, {b.x + kEast, b.y + kNorth}, {c.x, c.y + kNorth}, c}).get());
            bc->Store();
          })
          .Build(CreateWorkspace(PathText(folder.path() / "town.gpkg")));
  const Junction b = town.JunctionOf('B');
  // 700 m long, BC still takes a minute: the break at 1.25 minutes lies 175 m along it, 145 m north of B.
  const auto polygon = [&](SolvePath path) {
    ServiceArea area(town, {1.25});
    area.UsePath(path);
    Check(area->put_TrimPolygonDistance(5));
    area.AddPlace(L"Facilities", town, town.At('A'));
    EXPECT_OK(area.Solve());
    const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
    return rows.size() == 1 ? rows[0]->ShapeCopy() : nullptr;
  };
  GeosCheck geos;
  const auto check = [&](const char* how) {
    for (const SolvePath path : kBothPaths) {
      SCOPED_TRACE(testing::Message() << how << " " << path);
      const Ref<Geometry> area = polygon(path);
      ASSERT_TRUE(area);
      EXPECT_TRUE(geos.Valid(*area)) << geos.Reason();
      EXPECT_TRUE(geos.Contains(*area, b.X() + kEast, b.Y() + 125));
      EXPECT_FALSE(geos.Contains(*area, b.X() + kEast, b.Y() + 170 + 25));
      EXPECT_FALSE(geos.Contains(*area, b.X() + 50, b.Y())) << "the line between the junctions";
    }
  };
  check("without the index");
  sa::NetworkServiceAreaIndex index(*town.network());
  index.Rebuild();
  check("with the index");
}

// A cancel at each poll in turn, on both paths and for lines and polygons of every kind: a first solve cancelled writes
// neither, and the solve after the last cancel writes what one never cancelled does.
// A case of the cancel sweeps: the lines and polygons asked for, and whether the search takes the hierarchy.
struct SweepCase {
  const char* name;
  OutputLineType lines;
  OutputPolygonType polygons;
  bool overlap;
  bool merge;
  bool hierarchy = false;
};

// Asks for the lines and polygons of a cancel sweep's case, and places its two facilities, at G and S of the grid.
template <class Area>
void SetOutputsAndPlaceGAndS(Area& area, const SweepCase& mode) {
  Check(area->put_OutputLines(mode.lines));
  Check(area->put_OutputPolygons(mode.polygons));
  Check(area->put_OverlapLines(mode.overlap));
  Check(area->put_OverlapPolygons(mode.overlap));
  Check(area->put_MergeSimilarPolygonRanges(mode.merge));
  for (const char letter : std::string("GS")) {
    area.AddPlace(L"Facilities", Grid(), Grid().At(letter), {{L"Name", std::wstring(1, letter)}});
  }
}

TEST(ServiceAreaSolver, CancelledAtAnyPollOnEitherPathWritesNoLinesNorPolygons) {
  const SweepCase cases[] = {
      {"lines overlapping", OutputLineType::kTrueShape, OutputPolygonType::kNone, true, false},
      {"lines split", OutputLineType::kTrueShape, OutputPolygonType::kNone, false, false},
      {"polygons overlapping", OutputLineType::kNone, OutputPolygonType::kSimplified, true, false},
      {"detailed polygons apart", OutputLineType::kNone, OutputPolygonType::kDetailed, false, false},
      {"polygons merged", OutputLineType::kNone, OutputPolygonType::kSimplified, false, true},
      {"polygons and lines", OutputLineType::kTrueShape, OutputPolygonType::kSimplified, true, false},
  };
  for (const SolvePath path : {SolvePath::kClassic, SolvePath::kEngine}) {
    for (const SweepCase& mode : cases) {
      SCOPED_TRACE(std::string(mode.name) + (path == SolvePath::kEngine ? " engine" : " classic"));
      const auto prepare = [&](ServiceAreaAnalysis& area) {
        Check(area->put_UseHierarchy(false));
        SetOutputsAndPlaceGAndS(area, mode);
      };
      const auto outputs = [](const ServiceAreaAnalysis& area) {
        std::vector<std::pair<std::wstring, double>> rows;
        for (const wchar_t* name : {L"SALines", L"SAPolygons"}) {
          for (const Ref<Row>& row : area.Rows(name)) {
            const Ref<Geometry> shape = row->Shape();
            rows.emplace_back(name, shape ? shape->Length() + shape->Area() : -1);
          }
        }
        std::ranges::sort(rows);
        return rows;
      };
      ServiceAreaAnalysis whole(Grid(), {1, 2}, path);
      prepare(whole);
      ASSERT_OK(whole.Solve());
      ASSERT_FALSE(outputs(whole).empty());
      ServiceAreaAnalysis cancelled(Grid(), {1, 2}, path);
      prepare(cancelled);
      const int polls = cancelled.CancelAtEachPoll([&] { EXPECT_THAT(outputs(cancelled), testing::IsEmpty()); });
      EXPECT_GT(polls, 0);
      EXPECT_EQ(outputs(cancelled), outputs(whole));
      EXPECT_EQ(cancelled.partial(), whole.partial());
      // Cancelled once it has solved, it keeps the earlier rows or none, and no result that answers as valid.
      const auto earlier = outputs(whole);
      whole.CancelAtEachPoll([&] {
        const Ref<IRZResult> result = Get(whole.context(), &IRZContext::get_Result);
        EXPECT_FALSE(result && Get(result, &IRZResult::get_HasValidResult));
        EXPECT_TRUE(outputs(whole).empty() || outputs(whole) == earlier);
      });
      EXPECT_EQ(outputs(whole), earlier);
    }
  }
}

// Every field of the lines, the polygons, the facilities and the traversal result, in memory or in a workspace, on
// both paths and for lines, polygons of each kind and both: a first solve's cancel leaves them as they were, a later
// one's as they were or emptied of the earlier answer. On the engine, a cancel given once every job is searched and
// drawn reaches no poll while the last rows are written, and leaves the whole answer; so does one given on a TIN once
// the last facility's polygons are written.
TEST(ServiceAreaSolver, ACancelAtAnyPollWritesTheWholeAnswerOrNone) {
  // The engine steps once for each job that is done.
  const auto all_done = [](const StepProgressor::State& state) {
    return state.message == L"Solving" && state.position == state.maximum;
  };
  // A TIN steps once for each facility whose polygons are written.
  const auto all_written = [](const StepProgressor::State& state) {
    return state.message.starts_with(L"Building \"SAPolygons\"") && state.position == state.maximum;
  };
  const SweepCase cases[] = {
      {"lines split", OutputLineType::kTrueShape, OutputPolygonType::kNone, false, false, false},
      {"polygons overlapping", OutputLineType::kNone, OutputPolygonType::kSimplified, true, false, false},
      {"detailed polygons apart", OutputLineType::kNone, OutputPolygonType::kDetailed, false, false, false},
      {"polygons merged", OutputLineType::kNone, OutputPolygonType::kSimplified, false, true, false},
      {"polygons and lines", OutputLineType::kTrueShape, OutputPolygonType::kSimplified, true, false, false},
      {"polygons on a TIN", OutputLineType::kNone, OutputPolygonType::kSimplified, true, false, true},
      {"polygons on a TIN and lines", OutputLineType::kTrueShape, OutputPolygonType::kSimplified, true, false, true},
  };
  const std::vector<std::wstring> classes{L"SALines", L"SAPolygons", L"Facilities"};
  const TemporaryFolder folder;
  int stores = 0;
  for (const bool stored : {false, true}) {
    for (const SolvePath path : kBothPaths) {
      for (const SweepCase& mode : cases) {
        SCOPED_TRACE(testing::Message() << mode.name << " " << path << (stored ? ", stored" : ", in memory"));
        const Ref<Workspace> workspace =
            stored ? CreateWorkspace(PathText(folder.path() / (std::to_string(++stores) + ".lms"))) : nullptr;
        const auto made = workspace ? std::make_unique<ServiceArea>(Grid(), std::vector{1.0, 2.0}, *workspace)
                                    : std::make_unique<ServiceArea>(Grid(), std::vector{1.0, 2.0});
        ServiceArea& area = *made;
        area.UsePath(path);
        Check(area->put_UseHierarchy(mode.hierarchy));
        SetOutputsAndPlaceGAndS(area, mode);
        const auto answer =
            area.ExpectEachCancelOfTwoAnswers(
                    classes, [&] { Check(area->put_DefaultBreaks(Make<DoubleArray>(std::vector{1.5}).get())); }, 0)
                .answer;
        // The classic lines poll as they are written; polygons on a TIN take that path on the engine too.
        const bool on_tin = mode.hierarchy;
        if (on_tin ? mode.lines != OutputLineType::kNone : path == SolvePath::kClassic) continue;
        Check(area->put_DefaultBreaks(Make<DoubleArray>(std::vector{1.0, 2.0}).get()));
        area.ExpectACancelTooLateToHeed(classes, answer, on_tin ? all_written : all_done);
      }
    }
  }
}

// Polygons on a TIN take one step of the progressor for each facility, each when its kind of polygons has got that
// far: overlapping ones once a facility's rows are written, apart ones once a facility's polygons are drawn, merged
// ones a third of the facilities at a time as the records load, as the pieces nest and over the breaks, and once more
// when the rows are written. The progressor shows which facility is built, but for merged polygons.
TEST(ServiceAreaSolver, PolygonsOnATinStepTheProgressorForEachFacility) {
  struct StepCase {
    SweepCase mode;
    std::vector<std::wstring> steps;
  };
  const auto building = [](int position, const wchar_t* facility, int rows) {
    return std::to_wstring(position) + L"/6 Building \"SAPolygons\" for \"" + facility + L"\", rows " +
           std::to_wstring(rows);
  };
  const StepCase cases[] = {
      {{"overlapping", OutputLineType::kNone, OutputPolygonType::kSimplified, true, false, true},
       {building(1, L"G", 2), building(2, L"S", 4), building(3, L"A", 6), building(4, L"E", 8), building(5, L"U", 10),
        building(6, L"Y", 12)}},
      {{"apart", OutputLineType::kNone, OutputPolygonType::kSimplified, false, false, true},
       {building(1, L"G", 0), building(2, L"S", 0), building(3, L"A", 0), building(4, L"E", 0), building(5, L"U", 0),
        building(6, L"Y", 0)}},
      // One step as the 40 records load, two as the 5 pieces nest, one for each of the two breaks, one once written.
      {{"merged", OutputLineType::kNone, OutputPolygonType::kSimplified, false, true, true},
       {L"1/6 , rows 0", L"2/6 , rows 0", L"3/6 , rows 0", L"4/6 , rows 0", L"5/6 , rows 0", L"6/6 , rows 2"}},
  };
  for (const StepCase& step_case : cases) {
    SCOPED_TRACE(step_case.mode.name);
    ServiceArea area(Grid(), std::vector{1.0, 2.0});
    area.UsePath(SolvePath::kClassic);
    Check(area->put_UseHierarchy(true));
    SetOutputsAndPlaceGAndS(area, step_case.mode);
    for (const char letter : std::string("AEUY")) {
      area.AddPlace(L"Facilities", Grid(), Grid().At(letter), {{L"Name", std::wstring(1, letter)}});
    }
    // Each step from the polygons' start, with its message and the rows written by then.
    std::vector<std::wstring> steps;
    const auto given = area.SolveCancelledWhen([&](const StepProgressor::State& state) {
      if (state.position == 0) steps.clear();
      const std::wstring shown = std::to_wstring(state.position) + L"/" + std::to_wstring(state.maximum) + L" " +
                                 state.message + L", rows " + std::to_wstring(area.Rows(L"SAPolygons").size());
      if (state.position > 0 && (steps.empty() || !steps.back().starts_with(std::to_wstring(state.position) + L"/")))
        steps.push_back(shown);
      return false;
    });
    EXPECT_EQ(given.outcome, S_OK);
    EXPECT_EQ(steps, step_case.steps);
  }
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

/// A town of 6 by 6 junctions, each street a minute long, in a store that can hold a service-area index.
TestNetwork SquareTown(const TemporaryFolder& folder, std::string_view file) {
  const std::string_view names = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string drawing;
  for (size_t row = 0; row < 6; ++row) {
    if (row > 0) drawing += "\n|   |   |   |   |   |";
    drawing += "\n";
    for (size_t column = 0; column < 6; ++column) {
      if (column > 0) drawing += "---";
      drawing += names[row * 6 + column];
    }
  }
  return Streets(drawing).Build(CreateWorkspace(PathText(folder.path() / file)));
}

void PolygonsAreTheSameWhetherTheChainsNearThemOrAllAreRead(const TestNetwork& town) {
  sa::NetworkServiceAreaIndex index(*town.network());
  index.Rebuild();
  // The stored cells of IO make a detour east, which the polygons follow only where its chain is read.
  StoreDetourEast(town, index, 'I', 'O', 'J');
  struct Case {
    OutputPolygonType type;
    bool overlap, merge, lines;
  };
  const std::vector<std::string> near = {"AB", "EF", "45", "89", "IO"}, more = {"CD", "YZ", "KQ", "U0"};
  for (const Case c : {Case{OutputPolygonType::kSimplified, true, false, false},
                       Case{OutputPolygonType::kSimplified, true, false, true},
                       Case{OutputPolygonType::kSimplified, false, false, false},
                       Case{OutputPolygonType::kSimplified, false, false, true},
                       Case{OutputPolygonType::kSimplified, true, true, true}}) {
    SCOPED_TRACE(testing::Message() << "overlap " << c.overlap << ", merge " << c.merge << ", lines " << c.lines);
    const auto solve = [&](bool all) {
      ServiceArea area(town, {0.2});
      area.Override(L"ThreadCount", 8);
      Check(area->put_OutputPolygons(c.type));
      Check(area->put_OverlapPolygons(c.overlap));
      Check(area->put_MergeSimilarPolygonRanges(c.merge));
      if (c.lines) Check(area->put_OutputLines(OutputLineType::kTrueShape));
      std::vector<std::string> streets = near;
      if (all) streets.insert(streets.end(), more.begin(), more.end());
      for (const std::string& street : streets) {
        area.AddPlace(L"Facilities", town, town.Midway(street),
                      {{L"Name", std::wstring(street.begin(), street.end())}});
      }
      EXPECT_OK(area.Solve());
      GeosCheck geos;
      std::map<std::wstring, std::vector<double>> polygons;
      for (const Ref<Row>& row : area.Rows(L"SAPolygons")) {
        const Ref<Geometry> shape = row->ShapeCopy();
        const Envelope bounds = shape->Bounds();
        std::wstring name = row->Text(row->FindField(L"Name"));
        std::vector<double>& held = polygons[name];
        held.insert(held.end(), {geos.Area(*shape), bounds.xmin, bounds.ymin, bounds.xmax, bounds.ymax});
      }
      return polygons;
    };
    const auto by_area = solve(false);
    EXPECT_EQ(by_area.size(), c.merge ? 1u : near.size());
    // Polygons that may not overlap or are merged change with the facilities beside them.
    if (c.overlap && !c.merge) {
      const auto all = solve(true);
      for (const auto& [name, polygon] : by_area) {
        ASSERT_TRUE(all.contains(name));
        EXPECT_EQ(all.at(name), polygon) << std::string(name.begin(), name.end());
      }
    }
    EXPECT_EQ(WithoutThreads([&] { return solve(false); }), by_area);
  }
}

// Facilities far apart, each reaching a part of one street, read only the stored chains near them, loaded on the
// calling thread as the drawing threads ask: by their streets' IDs where the store keeps rows under them, else by area.
// With four more, the first polygon reads every chain at once. The overlapping polygons of the first facilities are
// the same either way, and every kind is the same on 8 threads and on none.
TEST(ServiceAreaSolver, PolygonsOnTheIndexAreTheSameWhetherTheChainsNearThemOrAllAreRead) {
  for (const std::string_view file : {"town.gpkg", "town.lms"}) {
    SCOPED_TRACE(file);
    const TemporaryFolder folder;
    PolygonsAreTheSameWhetherTheChainsNearThemOrAllAreRead(SquareTown(folder, file));
  }
}

}  // namespace
}  // namespace kovu::test
