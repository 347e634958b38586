/*
 * Draws small maps to files and checks the result by looking for known colours in the pixels that
 * are read back. The fixture builds a group of a stop layer and a route layer; a test changes a
 * layer or the options, calls DrawToFile and measures the envelopes that Image::Find returns.
 * Colours therefore act as the link between a layer and its place on the page, and must stay
 * distinct. Further tests cover vector output, a network layer drawn behind the group, and the
 * label placer on its own.
 */
#include "platform/cartography/display.h"

#include <cairo.h>
#include <gmock/gmock.h>

#include "platform/cartography/composite_layer.h"
#include "platform/cartography/drawing/label_placer.h"
#include "platform/cartography/drawing/surrounds.h"
#include "platform/cartography/map.h"
#include "platform/cartography/network_dataset_layer.h"
#include "platform/framework/files.h"
#include "platform/framework/random_generator.h"
#include "platform/framework/xml_document.h"
#include "platform/network/network_dataset.h"
#include "tests/platform/cartography/samples.h"
#include "tests/support/basics/failures.h"

namespace kovu::carto {
namespace {

using namespace drawing;

/// A PNG file, read back.
class Image {
 public:
  explicit Image(const std::filesystem::path& file) : image_(cairo_image_surface_create_from_png(file.c_str())) {}
  ~Image() { cairo_surface_destroy(image_); }

  /// The bounds of the pixels of a colour above the legend, or anywhere when `legend_pixels` is 0.
  Envelope Find(const Color& color, const Envelope& within = {0, 0, 1e4, 1e4}, int legend_pixels = 70) const {
    // Starts empty and stays so when no pixel matches, which is how the tests see that something
    // was not drawn. The bounds run from the first to the last matching pixel index, so a single
    // pixel has width 0.
    Envelope bounds;
    for (int y = 0; y < cairo_image_surface_get_height(image_) - legend_pixels; ++y) {
      const uint8_t* pixel = cairo_image_surface_get_data(image_) + y * cairo_image_surface_get_stride(image_);
      for (int x = 0; x < cairo_image_surface_get_width(image_); ++x, pixel += 4) {
        // Cairo's 32-bit pixels lie in memory as blue, green, red on a little-endian machine,
        // hence the reversed indexes. The summed difference may reach 3, which allows for rounding
        // but leaves out blended edge pixels.
        const double miss =
            std::abs(pixel[2] - color.red) + std::abs(pixel[1] - color.green) + std::abs(pixel[0] - color.blue);
        if (const Vertex place{1.0 * x, 1.0 * y}; miss <= 3 && within.Contains(place)) bounds.Add(place);
      }
    }
    return bounds;
  }

 private:
  cairo_surface_t* image_;
};

/// A red stop, held in another system, on the north-east end of a half transparent blue route.
class Picture : public testing::Test {
 protected:
  Picture() {
    const Vertex end{9.02, 60.01};
    const auto lines = CreateFeatures(*workspace_, L"Routes", GeometryType::kPolyline);
    // The same route is stored twice to show that transparency applies to the layer as a whole.
    // Blended once over white, the red and green parts are 127; blended for each feature they
    // would be about 64, and kPaleBlue would not be found.
    for (int twice = 0; twice < 2; ++twice) lines->Insert({{L"Shape", MakePolyline({{9, 60}, end})}});
    // The layer's system is UTM zone 32 north while the point is given in WGS 84, so the stop
    // meets the route's end only if coordinates are converted on the way.
    const auto points = CreateFeatures(*workspace_, L"Stops", GeometryType::kPoint, SpatialReference::FromCode(32632));
    points->Insert({{L"Shape", MakePoint(end, SpatialReference::Wgs84())}, {L"Name", L"Depot"}});
    stops_ = MakeFeatureLayer(*points);
    stops_->Definition().renderer = SimpleRenderer{{SymbolKind::kPoint, {Dot(kRed, 12)}}};
    // The scale range counts only when honor_scale_ranges is set; with the default options the
    // label is drawn at any scale.
    stops_->Definition().label_classes = {
        {.expression = L"$feature.Name", .text_symbol = {kGreen, 14}, .scale_range = {1000}}};
    stops_->Definition().labels_visible = true;
    const auto routes = MakeFeatureLayer(*lines);
    routes->Definition().renderer = SimpleRenderer{Line({0, 0, 255}, 6)};
    routes->Definition().transparency = 50;
    group_->AddMember(*stops_);
    group_->AddMember(*routes);
  }

  // Each call overwrites the same map.png. An Image holds its pixels in memory, so one returned
  // earlier is not affected.
  Image Draw(DisplayOptions options = {}) {
    DrawToFile(*group_, nullptr, folder_.path() / "map.png", std::move(options));
    return Image(folder_.path() / "map.png");
  }

  static constexpr Color kGreen{0, 160, 0};
  static constexpr Color kPaleBlue{127, 127, 255};
  TemporaryFolder folder_;
  Ref<Workspace> workspace_ = CreateMemoryWorkspace();
  Ref<GroupLayer> group_ = Make<GroupLayer>(L"Route");
  Ref<FeatureLayer> stops_;
};

TEST_F(Picture, ShowsTheLayersInPlaceAndInOrder) {
  const Image image = Draw();
  const Envelope route = image.Find(kPaleBlue), stop = image.Find(kRed), label = image.Find(kGreen);
  // The route spans 0.02 degrees of longitude and 0.01 of latitude. At 60 degrees north a degree
  // of longitude is about half as long as one of latitude, so the route looks square; plain
  // degrees would give a ratio of 2.
  EXPECT_NEAR(route.Width() / route.Height(), 1, 0.03);
  // The 12-point dot is 24 pixels across at two pixels a point; its blended rim does not match
  // pure red, so a little less is found.
  EXPECT_NEAR(stop.Width(), 21, 2);
  // Pixel rows count downwards, so ymin is the northern edge and this corner is the north-east
  // end.
  EXPECT_LT(Distance(stop.Center(), {route.xmax, route.ymin}), 15);
  EXPECT_FALSE(label.IsEmpty() || label.Intersects(stop));
  EXPECT_TRUE(label.Intersects(stop.Expanded(15)));
}

TEST_F(Picture, LeavesOutWhatIsHiddenOrOutOfScale) {
  const Image to_scale = Draw({.honor_scale_ranges = true});
  EXPECT_TRUE(to_scale.Find(kGreen).IsEmpty());
  EXPECT_FALSE(to_scale.Find(kRed).IsEmpty());
  stops_->Definition().visible = false;
  EXPECT_TRUE(Draw().Find(kRed).IsEmpty());
}

TEST_F(Picture, IsWrittenAsVectorsOrRefused) {
  const auto file = folder_.path() / "map.SVG";
  // The upper-case extension must still select SVG, and the angle brackets in the title must be
  // escaped or the file would not load as XML.
  DrawToFile(*group_, nullptr, file, {.title = L"<Route>"});
  EXPECT_EQ(XmlDocument::Load(file).Root().Name(), L"svg");
  // The half transparent layer must also come out as paths, not as an embedded picture.
  EXPECT_THAT(ReadFile(file), testing::AllOf(testing::HasSubstr("<path"), testing::Not(testing::HasSubstr("<image"))));
  EXPECT_FAILS(E_INVALIDARG, DrawToFile(*group_, nullptr, folder_.path() / "map.pdf"));
}

TEST_F(Picture, CutsALongTitleAndLegendShortInsideTheFrame) {
  const std::wstring name(150, L'W');
  stops_->Definition().name = name + L" stops";
  const Image image = Draw({.title = name + L" route"});
  const Color ink{50, 50, 50};
  // The title is sought in the top 70 rows and the legend from row 1000 down. Passing 0 for
  // legend_pixels is needed because the default skips the bottom rows, where the legend lies.
  const Envelope title = image.Find(ink, {0, 0, 1e4, 70}, 0), legend = image.Find(ink, {0, 1e3, 1e4, 1e4}, 0);
  ASSERT_FALSE(title.IsEmpty() || legend.IsEmpty());
  // The frame's right side is at 708 points; a legend label ends clear of it instead of being cut by it.
  EXPECT_LE(title.xmax, 2 * (720 - kPageMargin));
  EXPECT_LE(legend.xmax, 2 * (720 - kPageMargin - 14));
}

TEST_F(Picture, CopesWithOnePointAndWithNothing) {
  DrawToFile(*stops_, nullptr, folder_.path() / "one.png");
  // One point has an extent without width or height, yet it must land in the middle of the 1440
  // pixel wide page.
  EXPECT_NEAR(Image(folder_.path() / "one.png").Find(kRed).Center().x, 720, 1);
  EXPECT_NO_THROW(DrawToFile(*Make<GroupLayer>(), nullptr, folder_.path() / "nothing.png"));
}

TEST_F(Picture, HasTheStreetsOfASavedNetworkLayerBehindIt) {
  const auto roads = workspace_->CreateFeatureDataset(L"Roads", SpatialReference::Wgs84());
  const auto streets =
      workspace_->CreateTable({L"Streets", workspace_->OpenTable(L"Routes")->GetFields()->List(), L"Roads"});
  // The 1100 streets lie 0.000001 degrees apart and form a band about 0.0011 degrees high, 0.11 of
  // the route's 0.01. Drawing just the first 1000 would give about 0.10, outside the tolerance
  // below.
  for (int i = 0; i < 1100; ++i)
    streets->Insert({{L"Shape", MakePolyline({{8, 60.005 + i * 1e-6}, {10, 60.005 + i * 1e-6}})}});
  const auto network = CreateNetworkDatasetFromTemplate(
      *roads, R"(<NetworkDataset name="Roads_ND"><Sources><EdgeSource name="Streets"/></Sources></NetworkDataset>)");
  const auto map = Make<Map>(folder_.path());
  map->Add(*MakeNetworkDatasetLayer(*network));
  map->Save();

  // A second Map opened on the same folder has to read the layer from what Save wrote, so the
  // object added above is not the one drawn.
  DrawToFile(*group_, Make<Map>(folder_.path())->GetLayer(L"Roads_ND"), folder_.path() / "map.png");
  const Image image(folder_.path() / "map.png");
  const Envelope street = image.Find({196, 196, 196}, {100, 100, 400, 1200});
  // The streets run far past both sides of the route, so they fill the search window from 100 to
  // 400. The extent follows the group, not the layer behind it.
  EXPECT_EQ(street.Width(), 300);
  EXPECT_NEAR(street.Height() / image.Find(kPaleBlue).Height(), 0.11, 0.005);
}

TEST(LabelPlacer, LabelsNeverOverlapOrLeaveThePage) {
  RandomGenerator random;
  LabelPlacer placer({200, 100});
  std::vector<Envelope> placed;
  for (int i = 0; i < 300; ++i) {
    const auto box = placer.Place({200 * random.Uniform(), 100 * random.Uniform()}, {5 + 20 * random.Uniform(), 10}, 3);
    // No box means that the placer found no room, which is expected as the page fills up.
    if (!box) continue;
    const Envelope label{box->left, box->top, box->right, box->bottom};
    EXPECT_TRUE((Envelope{0, 0, 200, 100}).Contains(label));
    for (const Envelope& other : placed) EXPECT_FALSE(label.Intersects(other));
    placed.push_back(label);
  }
  // Without this count a placer that refused every label would pass, since the checks in the loop
  // would never run.
  EXPECT_GT(placed.size(), 50u);
}

}  // namespace
}  // namespace kovu::carto
