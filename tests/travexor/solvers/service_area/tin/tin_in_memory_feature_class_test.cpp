/*
 * Checks the in-memory sink that contour tracing writes to, first by hand and then through
 * ContourLines. The writer sets a level and then a shape, and Next hands back the finished pairs
 * in the order written. The second test compares ContourLines with what the surface's own Contours
 * gives, level by level and vertex by vertex.
 */
#include "travexor/solvers/service_area/tin/tin_in_memory_feature_class.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/geometry/geometry.h"

namespace kovu {
namespace {

TEST(TinInMemoryFeatureClass, GivesBackTheLinesWithTheirLevelsInTheOrderWritten) {
  const auto features = Make<TinInMemoryFeatureClass>();
  Ref<Geometry> line;
  double value = -1;
  EXPECT_EQ(features->Next(&line, &value), S_FALSE) << "nothing written";
  int32_t field = 0;
  ASSERT_EQ(features->FindField(L"Level", &field), S_OK);
  EXPECT_EQ(field, -1) << "no field before the writer adds one";
  EXPECT_EQ(features->AddField(L"Level"), S_OK);
  // Any name finds the same index once a field has been added, even one never added. The index
  // left in field, 2, is what the SetValue calls below use.
  for (const wchar_t* name : {L"Level", L"Other"}) {
    ASSERT_EQ(features->FindField(name, &field), S_OK);
    EXPECT_EQ(field, 2);
  }
  const Ref<Geometry> first = MakePolyline(std::vector<Vertex>{{0, 0}, {1, 0}, {1, 1}, {0, 0}});
  const Ref<Geometry> second = MakePolyline(std::vector<Vertex>{{5, 5}, {6, 5}, {6, 6}, {5, 5}});
  ASSERT_EQ(features->SetValue(field, Variant(2.5)), S_OK);
  ASSERT_EQ(features->SetShape(first), S_OK);
  EXPECT_NE(features->SetValue(field, Variant(L"high")), S_OK) << "no level";
  ASSERT_EQ(features->SetValue(field, Variant(7)), S_OK);
  ASSERT_EQ(features->SetShape(second), S_OK);
  // No SetValue comes before this shape, and the level 7 went with the second line, so this line
  // is not given back.
  ASSERT_EQ(features->SetShape(first), S_OK);

  ASSERT_EQ(features->Next(&line, &value), S_OK);
  EXPECT_EQ(line, first);
  EXPECT_EQ(value, 2.5);
  ASSERT_EQ(features->Next(&line, &value), S_OK);
  EXPECT_EQ(line, second);
  EXPECT_EQ(value, 7.0);
  EXPECT_EQ(features->Next(&line, &value), S_FALSE) << "the last line came without its level";
  EXPECT_EQ(line, second) << "left as it was";
  EXPECT_EQ(features->Next(nullptr, &value), E_POINTER);
}

TEST(TinInMemoryFeatureClass, HoldsTheContoursOfASurfaceAsTheSurfaceGivesThem) {
  // A cone whose contours are circles about its apex, and a second pit whose low levels make a second line.
  Tin surface({-100, -100, 100, 100});
  std::vector<Vertex> points;
  for (int x = -20; x <= 20; ++x) {
    for (int y = -10; y <= 10; ++y) {
      // The height is the distance to the nearer of (-50, 0) and (50, 0). Midway, at the origin,
      // it is 50, so at levels 10 and 30 the two pits stay apart and each gives its own ring.
      points.push_back(
          {x * 5.0, y * 5.0, std::min(std::hypot(x * 5.0 + 50, y * 5.0), std::hypot(x * 5.0 - 50, y * 5.0))});
    }
  }
  surface.AddPoints(points);
  const double levels[] = {10, 30};
  const std::vector<ContourLine> lines = ContourLines(surface, levels);
  std::vector<Tin::Contour> expected;
  for (double level : levels) {
    for (Tin::Contour& contour : surface.Contours(level)) expected.push_back(std::move(contour));
  }
  ASSERT_EQ(lines.size(), 4u) << "two pits at each level";
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].value, expected[i].value);
    EXPECT_EQ(lines[i].line->Type(), GeometryType::kPolyline);
    ASSERT_EQ(lines[i].line->PartCount(), 1u);
    const auto ring = lines[i].line->Part(0);
    ASSERT_EQ(ring.size(), expected[i].ring.size());
    // Only x and y are compared, so a difference in z would pass.
    EXPECT_TRUE(std::equal(ring.begin(), ring.end(), expected[i].ring.begin(),
                           [](const Vertex& a, const Vertex& b) { return a.x == b.x && a.y == b.y; }));
  }
  EXPECT_TRUE(ContourLines(surface, std::vector<double>{-1}).empty()) << "below the surface";
}

}  // namespace
}  // namespace kovu
