// The allocation polygon generator from traversed rows, on a uniform grid of streets 100 m apart whose blocks cost 1:
// each mode, its warnings and its failures.

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <map>

#include "platform/com/error.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/geometry/tin.h"
#include "platform/geometry/topology.h"
#include "tests/support/basics/stop_after.h"
#include "travexor/solvers/service_area/allocation/allocation_polygon_generator.h"
#include "travexor/solvers/service_area/allocation/exclusive_preparation.h"
#include "travexor/solvers/service_area/allocation/orderings.h"
#include "travexor/solvers/service_area/allocation/surface_trimming.h"

namespace kovu::allocation {
namespace {

constexpr double kBlock = 100;
constexpr int kSize = 15;

struct Place {
  int column;
  int row;
};

int32_t JunctionId(Place at) { return at.column * kSize + at.row + 1; }

/// What a search from each facility up to `cutoff` leaves in a traversal result: one row per facility and street,
/// from its cheaper end, ending inside the street where the cutoff falls.
class GridTraversal {
 public:
  GridTraversal(const std::vector<std::pair<int32_t, Place>>& facilities, double cutoff) {
    input.reference = SpatialReference::FromCode(3857);
    for (int column = 0; column < kSize; ++column) {
      for (int row = 0; row < kSize; ++row) {
        const Place at{column, row};
        input.junctions[JunctionId(at)] = Vertex{column * kBlock, row * kBlock};
        input.junctions_extent.Add(input.junctions[JunctionId(at)]);
        if (column + 1 < kSize) Street(facilities, at, {column + 1, row}, cutoff);
        if (row + 1 < kSize) Street(facilities, at, {column, row + 1}, cutoff);
      }
    }
    input.rows = rows_;
    input.shapes = [this](int32_t, int32_t oid) { return shapes_.at(oid); };
  }

  TraversalInput input;

 private:
  void Street(const std::vector<std::pair<int32_t, Place>>& facilities, Place a, Place b, double cutoff) {
    const int32_t oid = static_cast<int32_t>(shapes_.size() + 1);
    shapes_[oid] = MakePolyline({Vertex{a.column * kBlock, a.row * kBlock}, Vertex{b.column * kBlock, b.row * kBlock}},
                                input.reference);
    for (const auto& [facility, centre] : facilities) {
      const double cost_a = std::abs(a.column - centre.column) + std::abs(a.row - centre.row);
      const double cost_b = std::abs(b.column - centre.column) + std::abs(b.row - centre.row);
      const bool forward = cost_a < cost_b;
      const double from_cost = std::min(cost_a, cost_b);
      if (from_cost >= cutoff) continue;
      const double reach = std::min(1.0, cutoff - from_cost);
      TraversedEdgeRow row;
      row.object_id = static_cast<int32_t>(rows_.size() + 1);
      row.source_id = 1;
      row.source_oid = oid;
      row.facility_id = facility;
      row.from_position = forward ? 0 : 1;
      row.to_position = forward ? reach : 1 - reach;
      row.cumulative_cost = from_cost + reach;
      row.attribute_cost = reach;
      row.from_junction = JunctionId(forward ? a : b);
      row.to_junction = reach == 1 ? JunctionId(forward ? b : a) : -1;
      rows_.push_back(row);
    }
  }

  std::vector<TraversedEdgeRow> rows_;
  std::map<int32_t, Ref<Geometry>> shapes_;
};

GeneratorSettings Settings(FacilityPolygons mode) {
  GeneratorSettings settings;
  settings.mode = mode;
  settings.rings = false;
  settings.trim_metres = 0;
  settings.facility_names = {{1, L"West"}, {2, L"East"}, {3, L""}};
  settings.facility_class_name = L"Facilities";
  return settings;
}

bool Inside(const Geometry& polygon, Place at) {
  return Contains(polygon, *MakePoint({at.column * kBlock, at.row * kBlock}, polygon.GetSpatialReference()));
}

double Blocks(const Geometry& polygon) { return polygon.Area() / (kBlock * kBlock); }

const std::vector<AccumulationRanges> kTwoFacilities{{1, {2, 4}}, {2, {4, 2, 4}}};

TEST(AllocationGenerator, ExclusivePolygonsShareNoGround) {
  GridTraversal grid({{1, {4, 7}}, {2, {10, 7}}}, 4);
  AllocationPolygonGenerator generator;
  const auto polygons = generator.CreatePolygons(grid.input, kTwoFacilities, Settings(FacilityPolygons::kExclusive));
  ASSERT_EQ(polygons.size(), 4u);
  EXPECT_TRUE(generator.Warnings().empty());
  for (size_t i = 0; i < polygons.size(); ++i) {
    EXPECT_EQ(polygons[i].value, i < 2 ? 4 : 2);  // largest first
    ASSERT_TRUE(polygons[i].facility_id);
    const Place centre = *polygons[i].facility_id == 1 ? Place{4, 7} : Place{10, 7};
    EXPECT_TRUE(Inside(*polygons[i].polygon, centre));
    for (size_t j = 0; j < polygons.size(); ++j) {
      if (polygons[j].facility_id == polygons[i].facility_id) continue;
      EXPECT_NEAR(Intersection(*polygons[i].polygon, *polygons[j].polygon, Dimension::kAreas)->Area(), 0, 1e-3);
    }
  }
  // The two diamonds of 4 blocks meet on the middle street; each keeps its own half.
  EXPECT_NEAR(Blocks(*polygons[0].polygon), 32 - 4, 2);
  EXPECT_NEAR(Blocks(*polygons[2].polygon), 8, 1);
  // Every end cut at the cutoff was found on its street's shape.
  for (const auto& piece : generator.Cache().pieces) EXPECT_TRUE(piece.HasBothPoints());
}

TEST(AllocationGenerator, OverlappingPolygonsAreEachTheDiamond) {
  GridTraversal grid({{1, {4, 7}}, {2, {10, 7}}}, 4);
  AllocationPolygonGenerator generator;
  const auto polygons = generator.CreatePolygons(grid.input, kTwoFacilities, Settings(FacilityPolygons::kOverlapping));
  ASSERT_EQ(polygons.size(), 4u);
  // The outer ones lie within half a block of the diamond (see the raised ends of an untrimmed surface).
  for (const auto& polygon : polygons) {
    EXPECT_NEAR(Blocks(*polygon.polygon), 2 * polygon.value * polygon.value, polygon.value == 4 ? 8 : 1);
  }
  EXPECT_GT(Intersection(*polygons[0].polygon, *polygons[1].polygon, Dimension::kAreas)->Area(), kBlock * kBlock);
}

TEST(AllocationGenerator, MergedPolygonsCoverBothWithoutAFacility) {
  GridTraversal grid({{1, {4, 7}}, {2, {10, 7}}}, 4);
  AllocationPolygonGenerator generator;
  const auto polygons = generator.CreatePolygons(grid.input, kTwoFacilities, Settings(FacilityPolygons::kMerged));
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_FALSE(polygons[0].facility_id);
  EXPECT_EQ(polygons[0].value, 4);
  EXPECT_TRUE(Inside(*polygons[0].polygon, {4, 7}));
  EXPECT_TRUE(Inside(*polygons[0].polygon, {10, 7}));
  EXPECT_NEAR(Blocks(*polygons[0].polygon), 64 - 8, 3);
}

TEST(AllocationGenerator, AFacilityWithoutEdgesIsWarnedOf) {
  GridTraversal grid({{1, {4, 7}}}, 3);
  AllocationPolygonGenerator generator;
  const std::vector<AccumulationRanges> facilities{{1, {3}}, {3, {3}}};
  const auto polygons = generator.CreatePolygons(grid.input, facilities, Settings(FacilityPolygons::kExclusive));
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_THAT(
      generator.Warnings(),
      testing::ElementsAre(L"Unable to create service area polygon(s) for Location \"Unnamed (ObjectID = 3)\"."));
}

TEST(AllocationGenerator, ExcludedSourcesAndBadInputs) {
  GridTraversal grid({{1, {4, 7}}}, 3);
  AllocationPolygonGenerator generator;
  GeneratorSettings excluded = Settings(FacilityPolygons::kExclusive);
  excluded.excluded_sources = {1};
  EXPECT_TRUE(generator.CreatePolygons(grid.input, kTwoFacilities, excluded).empty());
  EXPECT_THAT(generator.Warnings(),
              testing::ElementsAre(L"All network edges were excluded from line/polygon generation for \"all "
                                   L"facilities\" in \"Facilities\"."));

  try {
    generator.CreatePolygons(grid.input, {}, Settings(FacilityPolygons::kExclusive));
    ADD_FAILURE();
  } catch (const HrException& error) {
    EXPECT_EQ(static_cast<uint32_t>(error.Code()), 0x80045012u);
    EXPECT_EQ(error.GetErrorDescription(), L"No accumulation ranges were provided.");
  }
  GeneratorSettings no_field = Settings(FacilityPolygons::kExclusive);
  no_field.by_facility = false;
  EXPECT_THROW(generator.CreatePolygons(grid.input, kTwoFacilities, no_field), HrException);
  no_field.mode = FacilityPolygons::kMerged;
  EXPECT_EQ(generator.CreatePolygons(grid.input, kTwoFacilities, no_field).size(), 2u);
}

TEST(AllocationGenerator, OverlappingPolygonsOfAFacilityStayWhenALaterOneReachesNothing) {
  GridTraversal grid({{1, {4, 7}}}, 4);
  AllocationPolygonGenerator generator;
  const std::vector<AccumulationRanges> facilities{{1, {2, 4}}, {3, {4}}};
  const auto polygons = generator.CreatePolygons(grid.input, facilities, Settings(FacilityPolygons::kOverlapping));
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_EQ(polygons[0].facility_id, 1);
  EXPECT_THAT(generator.Warnings(),
              testing::ElementsAre(L"All network edges were excluded from line/polygon generation for \"Unnamed "
                                   L"(ObjectID = 3)\" in \"Facilities\"."));
}

TEST(AllocationGenerator, ATrimDistanceBelowZeroOrNoNumberIsRefused) {
  GridTraversal grid({{1, {4, 7}}}, 3);
  for (FacilityPolygons mode :
       {FacilityPolygons::kExclusive, FacilityPolygons::kOverlapping, FacilityPolygons::kMerged}) {
    for (double trim : {-50.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(mode) << " " << trim);
      GeneratorSettings settings = Settings(mode);
      settings.trim_metres = trim;
      AllocationPolygonGenerator generator;
      try {
        generator.CreatePolygons(grid.input, kTwoFacilities, settings);
        ADD_FAILURE();
      } catch (const HrException& error) {
        EXPECT_EQ(error.Code(), E_INVALIDARG);
      }
    }
  }
}

TEST(AllocationGenerator, ARefusedCallHandsOutNothingOfTheCallBefore) {
  GridTraversal grid({{1, {4, 7}}}, 4);
  const std::vector<AccumulationRanges> twice{{1, {2, 4}}, {1, {2, 4}}, {3, {4}}};
  GeneratorSettings settings = Settings(FacilityPolygons::kOverlapping);
  GeneratorSettings refused = settings;
  refused.trim_metres = std::nan("");
  AllocationPolygonGenerator generator;

  // A call with a warning, then a refused one: the refused call has no warnings of its own.
  generator.CreatePolygons(grid.input, twice, settings);
  ASSERT_FALSE(generator.Warnings().empty());
  EXPECT_THROW(generator.CreatePolygons(grid.input, twice, refused), HrException);
  EXPECT_TRUE(generator.Warnings().empty());

  // A cancelled call whose polygons nobody took, then a refused one: they are not the refused call's.
  int answers = 0;
  for (;; ++answers) {
    test::StopAfter stop(answers);
    settings.track_cancel = &stop;
    try {
      generator.CreatePolygons(grid.input, twice, settings);
      FAIL() << "no cancel kept polygons";
    } catch (const HrException& error) {
      ASSERT_EQ(error.Code(), E_ABORT);
    }
    if (!generator.TakeFinishedPolygons().empty()) break;
  }
  test::StopAfter stop(answers);
  settings.track_cancel = &stop;
  EXPECT_THROW(generator.CreatePolygons(grid.input, twice, settings), HrException);
  EXPECT_THROW(generator.CreatePolygons(grid.input, twice, refused), HrException);
  EXPECT_TRUE(generator.TakeFinishedPolygons().empty());
}

TEST(AllocationGenerator, BreakValuesAreDistinctAndAscending) {
  const std::vector<AccumulationRanges> facilities{{1, {10, 5, 10, 15}}, {2, {10, 20}}};
  EXPECT_THAT(CollectBreakValues(facilities, 1), testing::ElementsAre(5, 10, 15));
  EXPECT_THAT(CollectBreakValues(facilities, kAllFacilities), testing::ElementsAre(5, 10, 15, 20));
  EXPECT_TRUE(CollectBreakValues(facilities, 9).empty());
}

}  // namespace
}  // namespace kovu::allocation

namespace kovu::allocation {
namespace {

TEST(AllocationGenerator, TrimmingKeepsPolygonsNearTheStreets) {
  // Only the street along row 7 is reached, from the middle, up to 6 blocks each way.
  GridTraversal grid({{1, {7, 7}}}, 6);
  std::vector<TraversedEdgeRow> along;
  for (const TraversedEdgeRow& row : grid.input.rows) {
    const Ref<Geometry> shape = grid.input.shapes(row.source_id, row.source_oid);
    if (shape->FromPoint().y == 700 && shape->ToPoint().y == 700) along.push_back(row);
  }
  TraversalInput input = grid.input;
  input.rows = along;
  GeneratorSettings settings = Settings(FacilityPolygons::kExclusive);
  const std::vector<AccumulationRanges> facility{{1, {6}}};
  AllocationPolygonGenerator generator;
  const Ref<Geometry> street = MakePolyline({Vertex{100, 700}, Vertex{1300, 700}}, input.reference);

  const auto untrimmed = generator.CreatePolygons(input, facility, settings);
  ASSERT_EQ(untrimmed.size(), 1u);
  settings.trim_metres = 100;
  const auto trimmed = generator.CreatePolygons(input, facility, settings);
  ASSERT_EQ(trimmed.size(), 1u);
  const Geometry& polygon = *trimmed[0].polygon;
  EXPECT_LT(polygon.Area(), untrimmed[0].polygon->Area() / 2);
  // Within the trim distance (and the twentieth beyond it) of the street, and out to most of it by the middle.
  EXPECT_TRUE(Contains(*Buffer(*street, 106), polygon));
  for (double off : {-90.0, 90.0}) {
    EXPECT_TRUE(Contains(polygon, *MakePoint({700, 700 + off}, input.reference)));
    EXPECT_FALSE(Contains(polygon, *MakePoint({700, 700 + 2 * off}, input.reference)));
  }
}

}  // namespace
}  // namespace kovu::allocation

namespace kovu::allocation {
namespace {

TEST(AllocationGenerator, TrimLocationsLieJustAboveTheCutoff) {
  EXPECT_DOUBLE_EQ(TrimValue(4, 10), 10.3);
  EXPECT_DOUBLE_EQ(TrimValue(9.9, 10), 10.005 * 1.01);
}

TEST(AllocationGenerator, TrimmingLeavesTheGridsDiamond) {
  GridTraversal grid({{1, {7, 7}}}, 5);
  GeneratorSettings settings = Settings(FacilityPolygons::kExclusive);
  settings.trim_metres = 100;
  AllocationPolygonGenerator generator;
  const auto polygons = generator.CreatePolygons(grid.input, std::vector<AccumulationRanges>{{1, {3, 5}}}, settings);
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_NEAR(Blocks(*polygons[0].polygon), 50, 5);
  EXPECT_NEAR(Blocks(*polygons[1].polygon), 18, 2);
  EXPECT_TRUE(Inside(*polygons[0].polygon, {7, 11}));
  EXPECT_FALSE(Inside(*polygons[0].polygon, {7, 13}));
}

}  // namespace
}  // namespace kovu::allocation

namespace kovu::allocation {
namespace {

/// The grid around a facility at (7, 7), with a lane of 40 m in the middle of a block next to it that is joined to no
/// street: its wall stands inside the diamond of the facility's streets.
struct GridWithUnreachedLane {
  GridWithUnreachedLane() {
    input.edge_features = [this](const Envelope&, const EdgeFeatureVisitor& visit) {
      for (int32_t oid = 1; oid <= 2 * kSize * (kSize - 1); ++oid) visit(1, oid, *grid.input.shapes(1, oid));
      visit(1, 1000, *lane);
    };
  }
  GridWithUnreachedLane(const GridWithUnreachedLane&) = delete;
  GridWithUnreachedLane& operator=(const GridWithUnreachedLane&) = delete;

  GridTraversal grid{{{1, {7, 7}}}, 6};
  Ref<Geometry> lane = MakePolyline({Vertex{730, 850}, Vertex{770, 850}}, grid.input.reference);
  TraversalInput input = grid.input;
};

TEST(AllocationGenerator, AlongTheShapesAStreetThatNoSearchReachesAmongReachedOnesIsAHole) {
  // The small contour around the lane's wall stays as a hole in every mode. With rings the lane lies within the first
  // break: neither the inner polygon nor the ring beyond it takes it.
  struct Case {
    bool rings;
    std::vector<double> breaks;
    /// The value of the one polygon that holds the places below.
    double holding;
    std::vector<Place> reached;
  };
  const Case cases[] = {{false, {6}, 6, {{7, 8}, {8, 9}, {7, 9}, {8, 8}}},
                        {true, {3, 6}, 3, {{7, 8}, {6, 8}, {7, 9}, {8, 8}}}};
  const GridWithUnreachedLane town;
  const TraversalInput& input = town.input;
  for (const Case& tried : cases) {
    for (FacilityPolygons mode :
         {FacilityPolygons::kExclusive, FacilityPolygons::kOverlapping, FacilityPolygons::kMerged}) {
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << ", rings " << tried.rings);
      GeneratorSettings settings = Settings(mode);
      settings.follow_edge_shapes = true;
      settings.rings = tried.rings;
      AllocationPolygonGenerator generator;
      const auto polygons =
          generator.CreatePolygons(input, std::vector<AccumulationRanges>{{1, tried.breaks}}, settings);
      ASSERT_EQ(polygons.size(), tried.breaks.size());
      for (const AllocationPolygon& polygon : polygons) {
        EXPECT_FALSE(Contains(*polygon.polygon, *MakePoint({750, 850}, input.reference))) << polygon.value;
        for (Place place : tried.reached) {
          EXPECT_EQ(Inside(*polygon.polygon, place), polygon.value == tried.holding)
              << place.column << " " << place.row;
        }
      }
    }
  }
}

TEST(AllocationGenerator, AlongTheShapesRingsKeepTheInnerRingOfAFacilityWhoseStreetsEndEarly) {
  // The first facility's streets end within a minute, among streets nobody reaches; the second's run on to the cutoff
  // of 6. The first's ring up to 3 borders the walls of the unreached streets all round, as a pocket would, yet it
  // is the ground its streets reach: it stays, and the ring beyond it does not take its place.
  GridTraversal grid({{1, {3, 3}}, {2, {11, 11}}}, 6);
  std::vector<TraversedEdgeRow> rows;
  for (const TraversedEdgeRow& row : grid.input.rows) {
    if (row.facility_id == 2 || row.cumulative_cost <= 1) rows.push_back(row);
  }
  TraversalInput input = grid.input;
  input.rows = rows;
  input.edge_features = [&](const Envelope&, const EdgeFeatureVisitor& visit) {
    for (int32_t oid = 1; oid <= 2 * kSize * (kSize - 1); ++oid) visit(1, oid, *grid.input.shapes(1, oid));
  };
  for (FacilityPolygons mode : {FacilityPolygons::kExclusive, FacilityPolygons::kMerged}) {
    SCOPED_TRACE(static_cast<int>(mode));
    GeneratorSettings settings = Settings(mode);
    settings.follow_edge_shapes = true;
    settings.rings = true;
    AllocationPolygonGenerator generator;
    const auto polygons =
        generator.CreatePolygons(input, std::vector<AccumulationRanges>{{1, {3, 6}}, {2, {3, 6}}}, settings);
    for (Place reached : {Place{3, 3}, Place{11, 11}}) {
      int holding = 0;
      for (const AllocationPolygon& polygon : polygons) {
        if (Inside(*polygon.polygon, reached) && polygon.value == 3) ++holding;
      }
      EXPECT_EQ(holding, 1) << reached.column << " " << reached.row;
    }
  }
}

TEST(AllocationGenerator, ExclusivePolygonsMeetWhereTheCostsMeet) {
  // Five blocks apart: the two reach each other's streets halfway, on the column at x = 650.
  GridTraversal grid({{1, {4, 7}}, {2, {9, 7}}}, 4);
  AllocationPolygonGenerator generator;
  GeneratorSettings settings = Settings(FacilityPolygons::kExclusive);
  settings.trim_metres = 100;
  const auto polygons =
      generator.CreatePolygons(grid.input, std::vector<AccumulationRanges>{{1, {4}}, {2, {4}}}, settings);
  ASSERT_EQ(polygons.size(), 2u);
  // The later facility keeps what both would reach: the first stops at the middle, the second a trim distance beyond.
  EXPECT_NEAR(polygons[0].polygon->Bounds().xmax, 650, 1);
  EXPECT_NEAR(polygons[1].polygon->Bounds().xmin, 650 - 26, 2);
  EXPECT_NEAR(Intersection(*polygons[0].polygon, *polygons[1].polygon, Dimension::kAreas)->Area(), 0, 1e-3);
}

/// A block whose west side, and south and north sides up to x = 100 and 60, one facility reaches up to 4.5 of a cutoff
/// of 5, and whose other sides another reaches, with a street into the block from the east: the gap between the two
/// places where they touch is closed along the facility's side.
TEST(AllocationGenerator, TheGapToAnotherFacilityIsClosedAlongTheFacilitysSide) {
  auto block = [] {
    auto surface = std::make_unique<Tin>(Envelope{-100, -100, 300, 200});
    const Vertex own[][2] = {{{0, 0, 0}, {100, 0, 4.5}}, {{0, 100, 0}, {60, 100, 4.5}}, {{0, 0, 0}, {0, 100, 0}}};
    for (const auto& line : own) surface->AddLine(line);
    const Vertex other[][2] = {{{100.35, 0, 5.5}, {200, 0, 5.5}},
                               {{60.35, 100, 5.5}, {200, 100, 5.5}},
                               {{200, 0, 5.5}, {200, 100, 5.5}},
                               {{90, 50, 5.5}, {200, 50, 5.5}}};
    for (const auto& line : other) surface->AddLine(line);
    for (const Vertex& corner : {Vertex{-50, -50, 6}, Vertex{250, -50, 6}, Vertex{250, 150, 6}, Vertex{-50, 150, 6}}) {
      surface->AddPoint(corner);
    }
    return surface;
  };
  const auto before = block();
  const auto after = block();
  PrepareExclusivePolygonSurface(*after, {.surface_step = 0.05, .metre_step = 1, .cutoff = 5});
  EXPECT_DOUBLE_EQ(after->HeightAt({80, 50}), 4.5);
  EXPECT_GT(before->HeightAt({80, 50}), 4.5);
  EXPECT_EQ(after->Verify(), "");
}

}  // namespace
}  // namespace kovu::allocation
