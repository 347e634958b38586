/*
 * Checks that shapes survive the trip through well-known binary, JSON, object streams and XML, and
 * that input which is no shape is refused. A common set of samples, empty shapes included, is
 * written and read back in each form and compared with what went in. Fixed texts and bytes cover
 * what this program does not write itself, and damaged bytes must end in one kind of error or in a
 * usable shape.
 */
#include <gtest/gtest.h>

#include "platform/framework/object_stream.h"
#include "platform/framework/random_generator.h"
#include "platform/geometry/geometry_json.h"
#include "platform/geometry/wkb.h"
#include "tests/platform/geometry/shapes.h"

namespace kovu {
namespace {

std::vector<Ref<Geometry>> Samples() {
  using enum GeometryType;
  std::vector<Ref<Geometry>> shapes;
  // Empty shapes come first, since a form has to carry the type even where there are no vertices
  // to tell it.
  for (const GeometryType type : {kPoint, kMultipoint, kPolyline, kPolygon}) shapes.push_back(Make<Geometry>(type));
  // 0.1 has no exact binary value, so a text form must write enough digits to give back the same
  // double.
  shapes.push_back(MakePoint({0.1, 2, 3, 4}));
  shapes.push_back(MakeMultipoint(Path{{1, 2, 3}, {4, 5}}));
  shapes.push_back(ShapeOf(kPolyline, {{{0, 0}, {1, 1}}, {{1, 1}, {2, 5}, {3, 3}}}));
  shapes.back()->SetMeasures(0, 10);
  // Two outer rings with a hole in the first: the reader has to keep the rings apart and in order.
  shapes.push_back(ShapeOf(kPolygon, {Square(0, 0, 9), Reversed(Square(1, 1, 1)), Square(20, 0, 1)}));
  return shapes;
}

Ref<Geometry> ThroughAStream(const Geometry* shape) { return Require<Geometry>(LoadObject(SaveObject(shape))); }

Ref<Geometry> ThroughXml(const Geometry* shape) { return Require<Geometry>(ObjectFromXml(ObjectToXml(shape))); }

std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < hex.size(); i += 2) bytes.push_back(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

TEST(Forms, EveryShapeComesBackFromEachForm) {
  // One object takes in each sample in turn, so anything a read leaves behind from the shape
  // before makes the comparison fail.
  const auto reused = Make<Geometry>();
  for (const Ref<Geometry>& shape : Samples()) {
    shape->SetSpatialReference(SpatialReference::Wgs84()->WithVertical(115700));
    SCOPED_TRACE(GeometryToJson(*shape).ToUtf8());
    for (const WkbForm form : {WkbForm::kSimplest, WkbForm::kMulti}) {
      ReadWkb(ToWkb(*shape, form), *reused);
      EXPECT_TRUE(reused->Equals(*shape));
    }
    for (const auto& back :
         {GeometryFromJson(Json::Parse(GeometryToJson(*shape).ToString())), ThroughAStream(shape), ThroughXml(shape)}) {
      EXPECT_TRUE(back->Equals(*shape));
      EXPECT_EQ(back->GetSpatialReference()->Wkt(), shape->GetSpatialReference()->Wkt());
    }
  }
}

TEST(Forms, StreamsAndXmlKeepAnEnvelopeAndThePrecision) {
  Precision precision;
  precision.m_tolerance = 0.5;
  precision.domain.m = {0, 1000};
  const Envelope box{1, 2, 3, 4, {5, 6}, {7, 8}};
  const auto back = ThroughAStream(MakeEnvelope(box, SpatialReference::Unknown()->WithPrecision(precision)));
  EXPECT_EQ(back->Type(), GeometryType::kEnvelope);
  EXPECT_EQ(back->Bounds(), box);
  EXPECT_EQ(back->GetSpatialReference()->GetPrecision(), precision);
  EXPECT_EQ(ThroughXml(back)->Bounds(), box);
  EXPECT_EQ(ThroughXml(back)->GetSpatialReference()->GetPrecision(), precision);
}

TEST(Wkb, ReadsWhatOtherProgramsWrite) {
  // Big-endian, with the extended flags for Z and a system's ID.
  EXPECT_EQ(FromWkb(FromHex("00A0000001000010E63FF000000000000040000000000000004008000000000000"))->Position(),
            (Vertex{1, 2, 3}));
  // CIRCULARSTRING (0 0, 1 1, 2 0)
  const auto arc =
      FromWkb(FromHex("01080000000300000000000000000000000000000000000000000000000000F03F000000000000F03F"
                      "00000000000000400000000000000000"));
  // The arc through (0, 0), (1, 1) and (2, 0) is half a circle of radius 1, hence pi.
  EXPECT_NEAR(arc->Length(), std::numbers::pi, 0.001);
  // Both rings run the wrong way here, and both come back turned: the outer one clockwise, the
  // hole counter-clockwise.
  const auto backwards = ShapeOf(GeometryType::kPolygon, {Reversed(Square(0, 0, 9)), Square(1, 1, 1)});
  EXPECT_EQ(PartsOf(*FromWkb(ToWkb(*backwards))), (std::vector<Path>{Square(0, 0, 9), Reversed(Square(1, 1, 1))}));
}

TEST(Wkb, DamageGivesAnErrorOrAShapeThatCanBeUsed) {
  RandomGenerator random;
  for (const Ref<Geometry>& shape : Samples()) {
    const std::vector<uint8_t> wkb = ToWkb(*shape);
    // Each proper prefix, the empty one included, must be refused, so a count may not be believed
    // beyond the bytes that follow.
    for (size_t size = 0; size < wkb.size(); ++size) EXPECT_THROW(FromWkb({wkb.data(), size}), HrException);
    for (int round = 0; round < 500; ++round) {
      std::vector<uint8_t> damaged = wkb;
      // Odd rounds write only 0 to 12, even rounds the full range of a byte.
      damaged[random.Next() % wkb.size()] = random.Integer(0, round % 2 ? 12 : 255);
      try {
        const auto read = FromWkb(damaged);
        // A shape that was read must also stand being cut, searched and written. The results do
        // not matter; an exception other than HrException fails the test.
        NearestPoint(read->SubCurve(0.7, 0.2)->Curve(), {0, 0});
        ToWkb(*read);
      } catch (const HrException& error) {
        EXPECT_EQ(error.Code(), E_INVALIDARG);
      }
    }
  }
}

TEST(GeometryJson, ReadsArcsAndRefusesWhatIsNoShape) {
  // The first curve goes from (0, 1) through (1, 0) to (0, -1), the second about the centre (0, 0)
  // back to (0, 1): a full circle of radius 1, with area pi.
  const auto disc =
      GeometryFromJson(Json::Parse(LR"({"curveRings": [[[0,1], {"c": [[0,-1],[1,0]]},
                                                                      {"a": [[0,1],[0,0],0,1]}]]})"));
  EXPECT_NEAR(disc->Area(), std::numbers::pi, 0.01);
  // No coordinates at all, a vertex of one number, and a curve with no point before it to start
  // from.
  for (const wchar_t* text : {LR"({"z": 1})", LR"({"paths": [[[1]]]})", LR"({"paths": [[{"c": [[0,0],[1,1]]}]]})"}) {
    EXPECT_THROW(GeometryFromJson(Json::Parse(text)), HrException);
  }
}

TEST(GeometryJson, GeoJsonIsInDegreesAndCounterClockwise) {
  // The ring is given clockwise and open; it comes out turned round and closed.
  EXPECT_EQ(ToGeoJson(*MakePolygon({{0, 0}, {0, 1}, {1, 0}})),
            Json::Parse(LR"({"type": "Polygon", "coordinates": [[[0.0,0.0],[1.0,0.0],[0.0,1.0],[0.0,0.0]]]})"));
  // Easting 500000 is the central meridian of UTM zone 32, which is 9 degrees east.
  const Json point = ToGeoJson(*MakePoint({500000, 0}, SpatialReference::FromCode(32632)));
  EXPECT_NEAR(point[L"coordinates"].items()[0].AsDouble(), 9, 1e-9);
}

TEST(Geometry, JoinsPathsThatMeetAndCanAddItself) {
  // (1, 0) ends the route and starts the new path, so the two join and the vertex appears once.
  // AddParts then reads from the shape it is growing, and (5, 0) does not meet (2, 0), so it
  // starts a part.
  const auto route = MakePolyline({{0, 0}, {1, 0}});
  route->AddSegments(Path{{1, 0}, {2, 0}});
  route->AddParts(*route);
  route->AddSegments(Path{{5, 0}, {6, 0}});
  const Path joined = {{0, 0}, {1, 0}, {2, 0}};
  EXPECT_EQ(PartsOf(*route), (std::vector<Path>{joined, joined, {{5, 0}, {6, 0}}}));
}

}  // namespace
}  // namespace kovu
