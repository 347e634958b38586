#include <gmock/gmock.h>

#include <fstream>

#include "platform/com/utf8.h"
#include "platform/framework/text.h"
#include "platform/geometry/topology.h"
#include "platform/store/catalog.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "tests/end_to_end/town_folder.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/program/program.h"
#include "tests/support/streets/real_streets.h"

namespace kovu::test {
namespace {

using ExportedRow = std::map<std::wstring, std::wstring>;
using testing::HasSubstr;

/// Runs a shell command in `folder`; its output, or a failure that shows it.
std::string Shell(const std::filesystem::path& folder, const std::string& command) {
  const std::filesystem::path log = folder / "shell.log";
  const int status =
      std::system(fmt::format("cd '{}' && ({}) >'{}' 2>&1", folder.string(), command, log.string()).c_str());
  std::ifstream file(log);
  const std::string output((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(status, 0) << command << "\n" << output;
  return output;
}

/// The one polygon that a layer's solve stored.
Ref<Geometry> StoredPolygon(const ProjectFolder& project, const std::string& layer) {
  const Ref<Workspace> database = OpenWorkspace(PathText(project.path() / "network_analysis.lms"));
  for (const CatalogEntry& entry : database->Datasets()) {
    if (!entry.IsTable() || !entry.name.starts_with(FromUtf8(layer + "_SAPolygons"))) continue;
    const Ref<Table> table = database->FindTable(entry.name);
    Ref<Geometry> polygon;
    for (const Row& row : table->Search()) {
      EXPECT_FALSE(polygon) << "one polygon";
      polygon = row.Shape();
    }
    return polygon;
  }
  return nullptr;
}

/// A service area on the streets of Moscow, from a place whose least costs to the others are known.
class ServiceAreas : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_TEST_DATA();
    streets_.emplace("moscow");
    known_.emplace("moscow");
    places_ = streets_->Places();
  }

  std::string Network() const { return streets_->database() / "main/Streets_ND"; }

  std::vector<ExportedRow> Export(const std::string& sublayer) const {
    const auto lines = Split(Trim(FromUtf8(project_.Run({"export", sublayer}).out)), L'\n');
    const auto fields = Split(lines.at(0), L',');
    std::vector<ExportedRow> rows;
    for (const std::wstring& line : lines | std::views::drop(1)) {
      ExportedRow& row = rows.emplace_back();
      for (const std::wstring& value : Split(line, L',')) row[fields.at(row.size())] = value;
    }
    return rows;
  }

  void MakeFacilityTable(const RealPlace& place) const {
    const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = (*streets_)->GetSpatialReference()};
    const Ref<Table> table =
        (*streets_)->GetWorkspace()->CreateTable({L"Shops", {MakeShapeField(points), {L"Name", FieldType::kString}}});
    table->Insert({{L"Shape", place.point}, {L"Name", place.name}});
  }

  /// The least cost at which the lines reach a place's position on its street, if they do.
  static std::optional<double> CostOnLines(const std::vector<ExportedRow>& lines, const RealPlace& place) {
    std::optional<double> least;
    for (const ExportedRow& line : lines) {
      if (std::stoll(line.at(L"SourceOID")) != place.street_oid) continue;
      const double from = std::stod(line.at(L"FromPosition"));
      const double to = std::stod(line.at(L"ToPosition"));
      if (place.position < std::min(from, to) - 1e-9 || place.position > std::max(from, to) + 1e-9) continue;
      const double from_cost = std::stod(line.at(L"FromCumul_Minutes"));
      const double to_cost = std::stod(line.at(L"ToCumul_Minutes"));
      const double t = to == from ? 0 : (place.position - from) / (to - from);
      const double cost = from_cost + t * (to_cost - from_cost);
      least = std::min(least.value_or(cost), cost);
    }
    return least;
  }

  ProjectFolder project_;
  std::optional<RealStreets> streets_;
  std::optional<KnownCosts> known_;
  std::vector<RealPlace> places_;
};

TEST_F(ServiceAreas, LinesReachThePlacesAtTheirKnownCostsAndPolygonsAreWritten) {
  const RealPlace& origin = places_.at(2);
  // A cutoff that some places lie within and others beyond.
  std::vector<double> costs;
  for (const RealPlace& place : places_) {
    if (const auto cost = known_->Between(L"Driving Time", origin.name, place.name)) costs.push_back(*cost);
  }
  ASSERT_GT(costs.size(), 4u);
  std::ranges::sort(costs);
  const double cutoff = costs[costs.size() / 2];
  MakeFacilityTable(origin);
  ASSERT_RUNS(project_, "MakeServiceAreaAnalysisLayer", Network(), "layer_name=SA", "travel_mode=Driving Time",
              fmt::format("cutoffs={};{}", cutoff / 2, cutoff), "output_type=POLYGONS_AND_LINES",
              "geometry_at_cutoffs=RINGS");
  ASSERT_RUNS(project_, "AddLocations", "in_network_analysis_layer=SA", "sub_layer=Facilities",
              "in_table=" + (streets_->database() / "Shops").string());
  ASSERT_RUNS(project_, "Solve", "SA");

  const std::vector<ExportedRow> lines = Export("SA/Lines");
  ASSERT_FALSE(lines.empty());
  int within = 0;
  int beyond = 0;
  for (const RealPlace& place : places_) {
    const std::optional<double> known = known_->Between(L"Driving Time", origin.name, place.name);
    if (!known) continue;
    const std::optional<double> reached = CostOnLines(lines, place);
    // Well inside the cutoff a place is on a line at its known cost; well beyond it, on none.
    if (*known < cutoff * 0.98) {
      ASSERT_TRUE(reached) << ToUtf8(place.name) << " " << *known;
      EXPECT_NEAR(*reached, *known, 1e-4 * *known + 1e-4) << ToUtf8(place.name);
      ++within;
    } else if (*known > cutoff * 1.02) {
      EXPECT_FALSE(reached) << ToUtf8(place.name) << " " << *known;
      ++beyond;
    }
  }
  EXPECT_GT(within, 1);
  EXPECT_GT(beyond, 1);

  const std::vector<ExportedRow> polygons = Export("SA/Polygons");
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_THAT(polygons[1].at(L"Name"), HasSubstr(origin.name + L" : "));
  ASSERT_RUNS(project_, "export", "SA/Polygons", "polygons.geojson");
  ASSERT_RUNS(project_, "export", "SA/Lines", "lines.geojson");
  EXPECT_THAT(Shell(project_.path(), "ogrinfo -ro -al polygons.geojson"), HasSubstr("POLYGON"));
  EXPECT_THAT(Shell(project_.path(), "ogrinfo -ro -al lines.geojson"), HasSubstr("LINESTRING"));
  ASSERT_RUNS(project_, "draw", "SA", "service_area.png");
  EXPECT_TRUE(std::filesystem::exists(project_.path() / "service_area.png"));
  EXPECT_EQ(Shell(project_.path(),
                  "/usr/bin/python3 -m osgeo_utils.samples.validate_gpkg --extra "
                  "network_analysis.lms/data.gpkg"),
            "");
  if (const char* keep = std::getenv("TRAVEXOR_KEEP_PICTURE")) {
    std::filesystem::copy_file(project_.path() / "service_area.png", keep,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

TEST_F(ServiceAreas, LinesOfTheClassicSearchAreThoseOfTheEngine) {
  MakeFacilityTable(places_.at(2));
  ASSERT_RUNS(project_, "MakeServiceAreaAnalysisLayer", Network(), "layer_name=SA", "travel_mode=Driving Time",
              "cutoffs=2;4", "output_type=LINES");
  ASSERT_RUNS(project_, "AddLocations", "in_network_analysis_layer=SA", "sub_layer=Facilities",
              "in_table=" + (streets_->database() / "Shops").string());
  std::vector<std::vector<ExportedRow>> lines;
  for (const std::string overrides : {"overrides=", R"(overrides={"UseRuntime":false})"}) {
    ASSERT_RUNS(project_, "Solve", "SA", overrides);
    lines.push_back(Export("SA/Lines"));
  }
  ASSERT_FALSE(lines[0].empty());
  ASSERT_EQ(lines[1].size(), lines[0].size());
  // Every place lies on the lines of both at the same cost.
  int reached = 0;
  for (const RealPlace& place : places_) {
    const std::optional<double> engine = CostOnLines(lines[0], place);
    const std::optional<double> classic = CostOnLines(lines[1], place);
    ASSERT_EQ(engine.has_value(), classic.has_value()) << ToUtf8(place.name);
    if (!engine) continue;
    EXPECT_NEAR(*classic, *engine, 1e-6) << ToUtf8(place.name);
    ++reached;
  }
  EXPECT_GT(reached, 1);
  ASSERT_RUNS(project_, "export", "SA/Lines", "lines.geojson");
  EXPECT_THAT(Shell(project_.path(), "ogrinfo -ro -al -so lines.geojson"),
              HasSubstr(fmt::format("Feature Count: {}", lines[1].size())));
  ASSERT_RUNS(project_, "draw", "SA", "classic_lines.png");
  EXPECT_TRUE(std::filesystem::exists(project_.path() / "classic_lines.png"));
  if (const char* keep = std::getenv("TRAVEXOR_KEEP_CLASSIC_PICTURE")) {
    std::filesystem::copy_file(project_.path() / "classic_lines.png", keep,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

TEST_F(ServiceAreas, GeneralizedPolygonsAreDrawnOnTheSurfaceOfTheReachedStreets) {
  const RealPlace& origin = places_.at(2);
  std::vector<double> costs;
  for (const RealPlace& place : places_) {
    if (const auto cost = known_->Between(L"Driving Time", origin.name, place.name)) costs.push_back(*cost);
  }
  std::ranges::sort(costs);
  const double cutoff = costs.at(costs.size() / 2);
  MakeFacilityTable(origin);
  // The same layer with standard polygons and with generalized ones, which follow the hierarchy onto the surface.
  std::map<std::string, double> areas;
  for (const std::string detail : {"STANDARD", "GENERALIZED"}) {
    const std::string layer = "SA_" + detail;
    ASSERT_RUNS(project_, "MakeServiceAreaAnalysisLayer", Network(), "layer_name=" + layer, "travel_mode=Driving Time",
                fmt::format("cutoffs={}", cutoff), "polygon_detail=" + detail);
    ASSERT_RUNS(project_, "AddLocations", "in_network_analysis_layer=" + layer, "sub_layer=Facilities",
                "in_table=" + (streets_->database() / "Shops").string());
    ASSERT_RUNS(project_, "Solve", layer);
    ASSERT_RUNS(project_, "draw", layer, layer + ".png");
    const Ref<Geometry> polygon = StoredPolygon(project_, layer);
    ASSERT_TRUE(polygon);
    areas[detail] = polygon->Area();
    if (detail != "GENERALIZED") continue;
    int inside = 0;
    int outside = 0;
    for (const RealPlace& place : places_) {
      const std::optional<double> known = known_->Between(L"Driving Time", origin.name, place.name);
      // Well within the cutoff a place is inside, and well beyond it outside. The surface spans the gaps between
      // the reached streets, so that a place that no route reaches may lie inside.
      if (!known) continue;
      if (*known < 0.8 * cutoff) {
        EXPECT_TRUE(Contains(*polygon, *place.point)) << ToUtf8(place.name) << " " << *known;
        ++inside;
      } else if (*known > 1.25 * cutoff) {
        EXPECT_FALSE(Contains(*polygon, *place.point)) << ToUtf8(place.name) << " " << *known;
        ++outside;
      }
    }
    EXPECT_GT(inside, 1);
    EXPECT_GT(outside, 1);
  }
  // Generalized polygons are no trimmed cells.
  EXPECT_GT(std::abs(areas["GENERALIZED"] - areas["STANDARD"]), 0.01 * areas["STANDARD"]);
  if (const char* keep = std::getenv("TRAVEXOR_KEEP_GENERALIZED_PICTURE")) {
    std::filesystem::copy_file(project_.path() / "SA_GENERALIZED.png", keep,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

TEST_F(ServiceAreas, WithoutCutoffsALayerTakesTheBreaksOfItsImpedanceUnit) {
  MakeFacilityTable(places_.at(2));
  ASSERT_RUNS(project_, "MakeServiceAreaAnalysisLayer", Network(), "layer_name=SA", "travel_mode=Driving Time",
              "geometry_at_cutoffs=DISKS");
  ASSERT_RUNS(project_, "AddLocations", "in_network_analysis_layer=SA", "sub_layer=Facilities",
              "in_table=" + (streets_->database() / "Shops").string());
  ASSERT_RUNS(project_, "Solve", "SA");
  std::vector<std::wstring> breaks;
  for (const ExportedRow& polygon : Export("SA/Polygons")) breaks.push_back(polygon.at(L"ToBreak"));
  // The streets end before 15 minutes from the shop: that disk ends at the cost reached.
  ASSERT_EQ(breaks.size(), 3u);
  EXPECT_GT(std::stod(breaks[0]), 10);
  EXPECT_LE(std::stod(breaks[0]), 15);
  EXPECT_THAT(std::vector(breaks.begin() + 1, breaks.end()), testing::ElementsAre(L"10", L"5"));
}

/// The example town's service area from its market hall, which reaches every street of the town by 3.85 minutes.
class TownServiceAreas : public TownFolder {
 protected:
  void SetUp() override {
    TownFolder::SetUp();
    ASSERT_RUNS(project_, "BuildNetwork", kNetwork);
    const Ref<Table> stops = OpenTable(project_ / "town.lms/Stops");
    const Ref<Table> market = stops->GetWorkspace()->CreateTable(
        {L"Market",
         {MakeShapeField({.type = GeometryType::kPoint, .spatial_reference = stops->GetSpatialReference()}),
          {L"Name", FieldType::kString}}});
    for (const Row& stop : stops->Search({.where = L"Name = 'Market Hall'"})) {
      market->Insert({{L"Shape", stop.Shape()}, {L"Name", stop.Text(stop.FindField(L"Name"))}});
    }
    ASSERT_EQ(market->RowCount(), 1);
  }

  /// Of the one polygon of a solve at 2 minutes, or NaN.
  double Area(const std::string& detail, const std::string& trim) {
    const std::string layer = fmt::format("SA{}", ++layers_);
    if (!Runs({"MakeServiceAreaAnalysisLayer", kNetwork, "layer_name=" + layer, "travel_mode=Driving Time", "cutoffs=2",
               "polygon_detail=" + detail, "polygon_trim_distance=" + trim}) ||
        !Runs({"AddLocations", "in_network_analysis_layer=" + layer, "sub_layer=Facilities",
               "in_table=town.lms/Market"}) ||
        !Runs({"Solve", layer})) {
      return std::nan("");
    }
    const Ref<Geometry> polygon = StoredPolygon(project_, layer);
    return polygon ? polygon->Area() : std::nan("");
  }

  bool Runs(std::vector<std::string> arguments) const {
    const ProgramResult ran = project_.Run(std::move(arguments));
    EXPECT_EQ(ran.status, 0) << ran;
    return ran.status == 0;
  }

  int layers_ = 0;
};

TEST_F(TownServiceAreas, GeneralizedPolygonsAreWithinAFifthOfTheStandardOnes) {
  // Generalized polygons take no trim: their contour at the cutoff runs between the streets reached within it and
  // those reached beyond it, where the cells reach as far as the trim. At 2 minutes the town has streets on every
  // side beyond the cutoff.
  const double generalized = Area("GENERALIZED", "100 Meters");
  EXPECT_EQ(Area("GENERALIZED", "50 Meters"), generalized);
  const double standard = Area("STANDARD", "100 Meters");
  EXPECT_NEAR(generalized / standard, 1, 0.2);
  // Not the cells under another name.
  EXPECT_GT(std::abs(generalized - standard), 0.01 * standard);
  // The outer polygon is trimmed whether or not a distance is given: without one, at the solver's 100 metres.
  EXPECT_EQ(Area("STANDARD", ""), standard);
  EXPECT_LT(Area("STANDARD", "50 Meters"), standard);
}

TEST(SplitServiceAreas, ExportedInDegreesAreValidPolygons) {
  SKIP_WITHOUT_TEST_DATA();
  // Every place a facility: neighbours' areas are cut apart along shared borders, and many outlines are generalized.
  RealStreets streets("liechtenstein");
  const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = streets->GetSpatialReference()};
  const Ref<Table> shops =
      streets->GetWorkspace()->CreateTable({L"Shops", {MakeShapeField(points), {L"Name", FieldType::kString}}});
  for (const RealPlace& place : streets.Places()) {
    shops->Insert({{L"Shape", place.point}, {L"Name", place.name}});
  }
  ProjectFolder project;
  ASSERT_RUNS(project, "MakeServiceAreaAnalysisLayer", streets.database() / "main/Streets_ND", "layer_name=SA",
              "travel_mode=Driving Time", "cutoffs=5;10", "geometry_at_overlaps=SPLIT");
  ASSERT_RUNS(project, "AddLocations", "in_network_analysis_layer=SA", "sub_layer=Facilities",
              "in_table=" + (streets.database() / "Shops").string());
  for (const std::string overrides : {"overrides=", R"(overrides={"UseRuntime":false})"}) {
    ASSERT_RUNS(project, "Solve", "SA", overrides);
    // GeoJSON holds WGS 84, where vertices that lie a hair apart in the network's metres fall together.
    ASSERT_RUNS(project, "--overwrite", "export", "SA/Polygons", "polygons.geojson");
    ASSERT_RUNS(project, "--overwrite", "--env", "outputCoordinateSystem=EPSG:4326", "export", "SA/Polygons",
                "polygons.gpkg");
    for (const std::string file : {"polygons.geojson", "polygons.gpkg"}) {
      EXPECT_EQ(
          Shell(project.path(),
                "/usr/bin/python3 -c \"from osgeo import ogr; ogr.UseExceptions(); data = ogr.Open('" + file +
                    "'); layer = data.GetLayer(0); "
                    "print(layer.GetFeatureCount() > 50, sum(not f.GetGeometryRef().IsValid() for f in layer))\""),
          "True 0\n")
          << overrides << " " << file;
    }
  }
}

}  // namespace
}  // namespace kovu::test
