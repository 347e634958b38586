#include "platform/geometry/coordinate_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kovu {
namespace {

/// A geographic system whose name no other test gives, so that its text is read here first.
std::string GeographicNamed(const std::string& name) {
  return R"(GEOGCS[")" + name +
         R"(",DATUM["D",SPHEROID["S",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
}

/// How much the systems read so far grow by while `read` runs.
size_t GrowthWhile(const std::function<void()>& read) {
  const size_t before = CoordinateSystemBytes();
  read();
  return CoordinateSystemBytes() - before;
}

TEST(CoordinateSystemBytes, GrowWithEachDistinctDefinitionAndNotWithOneReadAgain) {
  // The text is kept twice, as the key and as the system's own, and the name once more as wide text.
  // Names that this process has not read yet, however often the test runs in it.
  static int runs = 0;
  const std::string run = std::to_string(runs++);
  const std::string name(100'000, 'n');
  const std::string large = GeographicNamed("large " + run + name);
  const size_t texts = 2 * large.size() + name.size() * sizeof(wchar_t);
  const size_t first = GrowthWhile([&] { ReadCoordinateSystems(large); });
  EXPECT_GE(first, texts);
  EXPECT_LT(first, texts + 2'000);

  EXPECT_EQ(GrowthWhile([&] {
              for (int i = 0; i < 10; ++i) ReadCoordinateSystems(large);
            }),
            0u);
  // The same text under a code that it does not give itself is another system.
  EXPECT_GE(GrowthWhile([&] { ReadCoordinateSystems(large, 4326); }), texts);

  const size_t distinct = GrowthWhile([&] {
    for (int i = 0; i < 50; ++i) ReadCoordinateSystems(GeographicNamed("small " + run + "." + std::to_string(i)));
  });
  EXPECT_GE(distinct, 50 * 2 * GeographicNamed("small 0").size());
  // A text that cannot be read keeps nothing.
  EXPECT_EQ(GrowthWhile([] { EXPECT_ANY_THROW(ReadCoordinateSystems(R"(GEOGCS["no ellipsoid"])")); }), 0u);
}

TEST(CoordinateSystemBytes, CountEachSystemOnceWhenThreadsReadItAtOnce) {
  const auto texts = [](const std::string& prefix) {
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i) texts.push_back(GeographicNamed(prefix + std::to_string(100 + i)));
    return texts;
  };
  // Texts of the same lengths, read once each by one thread, grow the figure by as much.
  const std::vector<std::string> alone = texts("alone ");
  const size_t expected = GrowthWhile([&] {
    for (const std::string& text : alone) ReadCoordinateSystems(text);
  });
  const std::vector<std::string> shared = texts("share ");
  const size_t growth = GrowthWhile([&] {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (const std::string& text : shared) ReadCoordinateSystems(text);
      });
    }
  });
  EXPECT_EQ(growth, expected);
}

}  // namespace
}  // namespace kovu
