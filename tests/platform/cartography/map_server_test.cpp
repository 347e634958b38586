/*
 * Exports pictures of a one-square map through MapServer and checks their size, extent and pixels,
 * the refusal of bad requests, and the copying of the objects involved. A test takes a map
 * description from Area, pairs it with an ImageDescription and hands both to ExportMapImage. The
 * returned PNG bytes go through Picture, which decodes them in memory so that single pixels can be
 * compared.
 */
#include "platform/cartography/map_server.h"

#include <cairo.h>
#include <gmock/gmock.h>

#include "platform/cartography/renderer.h"
#include "platform/framework/xml_serialize.h"
#include "platform/store/row.h"
#include "tests/platform/cartography/samples.h"
#include "tests/support/basics/failures.h"

namespace kovu::carto {
namespace {

/// A PNG in memory, read back: its size and the colour of a pixel.
class Picture {
 public:
  // Decoding starts in the body, when bytes_ and read_ already have their first values, because
  // the callback uses both through the pointer to this object.
  explicit Picture(const Bytes& png) : bytes_(png) {
    image_ = cairo_image_surface_create_from_png_stream(&Picture::ReadPart, this);
  }
  ~Picture() { cairo_surface_destroy(image_); }

  int Width() const { return cairo_image_surface_get_width(image_); }
  int Height() const { return cairo_image_surface_get_height(image_); }
  // Does no range check, so x and y must lie inside the picture. Rows are a stride apart and
  // pixels 4 bytes, with blue first.
  Color At(int x, int y) const {
    const uint8_t* pixel = cairo_image_surface_get_data(image_) + y * cairo_image_surface_get_stride(image_) + 4 * x;
    return {static_cast<double>(pixel[2]), static_cast<double>(pixel[1]), static_cast<double>(pixel[0])};
  }

 private:
  // Cairo calls this repeatedly for the next part of the PNG, and read_ remembers the position
  // between calls. A part must be delivered in full, so a request past the end is an error and
  // copies nothing.
  static cairo_status_t ReadPart(void* self, unsigned char* data, unsigned int length) {
    auto& picture = *static_cast<Picture*>(self);
    if (picture.read_ + length > picture.bytes_.size()) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(picture.bytes_.begin() + picture.read_, length, data);
    picture.read_ += length;
    return CAIRO_STATUS_SUCCESS;
  }

  Bytes bytes_;
  size_t read_ = 0;
  cairo_surface_t* image_ = nullptr;
};

/// A map of one red square whose middle lies at (10, 20) in a projected system.
class MapServerTest : public testing::Test {
 protected:
  // The member initialisers have already made the server from the map when this body runs, so the
  // layer added here must reach the server through the map they share.
  MapServerTest() {
    const Ref<Table> areas = CreateFeatures(*CreateMemoryWorkspace(), L"Areas", GeometryType::kPolygon, utm_);
    areas->Insert({{L"Shape", MakePolygon({{5, 15}, {5, 25}, {15, 25}, {15, 15}, {5, 15}}, utm_)}});
    const Ref<FeatureLayer> layer = MakeFeatureLayer(*areas, L"Areas");
    layer->Definition().renderer = SimpleRenderer{CreateGenericPolygonSymbol(kRed)};
    map_->Add(*layer);
  }

  Ref<MapDescription> Area(const Envelope& envelope) const {
    const Ref<MapDescription> description = server_->DefaultMapDescription();
    description->map_area = MakeEnvelope(envelope, utm_);
    return description;
  }

  Ref<SpatialReference> utm_ = SpatialReference::FromText(L"EPSG:32632");
  Ref<Map> map_ = Make<Map>();
  // Has to stay below map_, because members are initialised in the order of their declaration and
  // this one uses the map.
  Ref<MapServer> server_ = Make<MapServer>(*map_, L"Squares");
};

TEST_F(MapServerTest, DrawsTheMapAreaInThePictureOfTheSizeAskedFor) {
  const auto image = Make<ImageDescription>();
  image->width = 200;
  image->height = 100;
  // The resolution must not change the size in pixels, which stays 200 by 100.
  image->dpi = 150;
  const Ref<MapImage> exported = server_->ExportMapImage(*Area({0, 10, 20, 30}), *image);
  const Picture picture(exported->data);
  // An assertion that ends the test, since the pixels read below exist only in a picture of this
  // size.
  ASSERT_EQ(std::pair(picture.Width(), picture.Height()), std::pair(200, 100));
  EXPECT_EQ(exported->width, 200);
  // The area is 20 by 20 metres; the wider picture shows 40 by 20 about its middle, the square in the middle half.
  EXPECT_NEAR(exported->extent->Bounds().Width(), 40, 1e-9);
  EXPECT_NEAR(exported->extent->Bounds().Height(), 20, 1e-9);
  // At 5 pixels a metre the square covers columns 75 to 125 and rows 25 to 75. The three samples
  // fall in its middle, to its left and above it.
  EXPECT_EQ(picture.At(100, 50), kRed);
  EXPECT_EQ(picture.At(20, 50), kWhite);
  EXPECT_EQ(picture.At(100, 10), kWhite);
}

TEST_F(MapServerTest, RefusesPicturesThatItCannotMake) {
  // Makes a fresh description and alters one member, so each refusal below can be traced to that
  // member.
  const auto change = [](auto change) {
    const auto image = Make<ImageDescription>();
    change(*image);
    return image;
  };
  const Ref<ImageDescription> refused[] = {
      change([](ImageDescription& image) { image.width = 0; }),
      change([](ImageDescription& image) { image.height = 9000; }),
      change([](ImageDescription& image) { image.dpi = 0; }),
      change([](ImageDescription& image) { image.format = static_cast<ImageFormat>(2); }),
      change([](ImageDescription& image) { image.return_type = static_cast<ImageReturnType>(2); }),
  };
  for (const Ref<ImageDescription>& image : refused) {
    EXPECT_FAILS(E_INVALIDARG, server_->ExportMapImage(*Area({0, 10, 20, 30}), *image));
  }
  // Here the map area stays as the default description has it, instead of being set by Area, and
  // this request is refused too.
  EXPECT_FAILS(E_INVALIDARG, server_->ExportMapImage(*server_->DefaultMapDescription(), ImageDescription()));
}

TEST_F(MapServerTest, DescriptionsAndPicturesKeepTheirMembersInStreamsAndXml) {
  const auto image = Make<ImageDescription>();
  image->width = 321;
  image->dpi = 72;
  const Ref<MapImage> picture = server_->ExportMapImage(*Area({0, 10, 20, 30}), *image);
  const Ref<MapDescription> description = Area({1, 2, 3, 4});
  description->honor_scale_ranges = false;
  // The list's type is spelled out because the three pointers have different types and none could
  // be deduced from them.
  for (const IUnknown* object : std::initializer_list<const IUnknown*>{description.get(), image.get(), picture.get()}) {
    EXPECT_TRUE(HaveEqualStreams(object, CloneThroughStream(object).get()));
    // The XML copy is also compared by the stream it writes, so XML has to carry whatever the
    // stream does. The temporary copy lives until the comparison has ended, which keeps its raw
    // pointer valid.
    EXPECT_TRUE(HaveEqualStreams(object, ObjectFromXml(ObjectToXml(object)).get()))
        << ToUtf8(ObjectToXml(object).ToString());
  }
}

}  // namespace
}  // namespace kovu::carto
