/*
 * Checks the text form of compressed lines, in which each number is a sign followed by base 32
 * digits and each point is stored as its step from the one before. Known texts fix the format, and
 * random paths are compressed, decoded by the helpers here and compared with the originals. The
 * helpers read the format on their own, without the code under test. The rest covers the reduction
 * to the older form without z and m, and a maneuver without length.
 */
#include "travexor/directions/output/objects/compressed_geometry.h"

#include "platform/framework/random_generator.h"
#include "platform/framework/text.h"
#include "tests/support/basics/failures.h"
#include "travexor/directions/output/objects/compact_street_direction.h"

namespace kovu::DirectionsX {
namespace {

constexpr double kLargestStep = 2147483647;

std::vector<int64_t> NumbersIn(const std::wstring& text) {
  std::vector<int64_t> numbers;
  // A sign is no digit, so each parse stops where the next number starts: "+1+18-5" gives 1, 40
  // and -5. At a "|" nothing is parsed, and the check below throws instead of looping forever.
  for (const wchar_t* at = text.c_str(); *at;) {
    wchar_t* end = nullptr;
    numbers.push_back(std::wcstoll(at, &end, 32));
    if (end == at) throw std::invalid_argument("not a number");
    at = end;
  }
  return numbers;
}

struct Decoded {
  double factor;
  std::vector<double> values;
};

/// Sums every `stride`th number from `first` on, and divides by the number at `factor_at`.
Decoded Decode(const std::wstring& part, size_t factor_at, size_t first, size_t stride) {
  const std::vector<int64_t> numbers = NumbersIn(part);
  Decoded decoded{static_cast<double>(numbers.at(factor_at)), {}};
  // The steps are summed as integers and divided only afterwards, so errors do not build up along
  // the line.
  int64_t sum = 0;
  for (size_t i = first; i < numbers.size(); i += stride) {
    decoded.values.push_back(static_cast<double>(sum += numbers[i]) / decoded.factor);
  }
  return decoded;
}

// The first number is the factor, one over the unit: at 0.5 it is 2, and 40 becomes 80, or 2g. A
// leading 0 marks the longer form, followed by a 1, flags (1 for z, 2 for m) and the factor; z and
// m follow after a "|", each with its own factor. A repeated point inside a line is dropped, but
// the last one is written even with a step of 0.
TEST(CompressedGeometry, WritesKnownTexts) {
  const struct {
    Ref<Geometry> line;
    CompressionUnits units;
    std::wstring text;
  } cases[] = {
      {MakePolyline({{0, 0}, {3, 40}}), {1}, L"+1+0+0+3+18"},
      {MakePolyline({{0, 0}, {3, 40}}), {0.5}, L"+2+0+0+6+2g"},
      {MakePolyline({{0, 0}, {3, -40}}), {1}, L"+1+0+0+3-17"},
      {MakePolyline({{0, 0}, {0, 0}, {5, 5}, {5, 5}}), {1}, L"+1+0+0+5+5+0+0"},
      {MakePolyline({{0, 0, 2}, {1, 1, 7}}), {1, kNoOrdinate}, L"+0+1+1+1+0+0+1+1|+1+2+5"},
      {MakePolyline({{0, 0, kNoOrdinate, 3}, {1, 1}}), {1, 0, 1}, L"+0+1+2+1+0+0+1+1|+1+3+0"},
      {nullptr, {1}, L""},
  };
  for (const auto& [line, units, text] : cases) EXPECT_EQ(CompressGeometry(line, units), text);
  EXPECT_FAILS(E_INVALIDARG, CompressGeometry(cases[0].line, {-1}));
  // At this unit the 40 would take 4e10 steps, far beyond 32 bits.
  EXPECT_FAILS(E_INVALIDARG, CompressGeometry(cases[0].line, {1e-9}));
}

TEST(CompressedGeometry, DecodesWithinOneAndAHalfSteps) {
  RandomGenerator random;
  for (const double reach : {1.0, 180.0, 5e5, 2e7}) {
    std::vector<Vertex> path(200);
    const auto within = [&](double limit) { return (2 * random.Uniform() - 1) * limit; };
    for (Vertex& vertex : path) vertex = {within(reach), within(reach), within(400), within(90)};
    // Asks for units so fine that the largest ordinate alone fills a 32-bit number.
    const CompressionUnits units{reach / kLargestStep, 400 / kLargestStep, 90 / kLargestStep};
    const std::vector<std::wstring> parts = Split(CompressGeometry(MakePolyline(path), units), L'|');
    ASSERT_EQ(parts.size(), 3u);
    ASSERT_TRUE(parts[0].starts_with(L"+0+1+3"));
    // The shared part has three header numbers and the factor at 3, then x and y in turn from 4.
    // The z and m parts start with their factor.
    const std::pair<double Vertex::*, Decoded> axes[] = {{&Vertex::x, Decode(parts[0], 3, 4, 2)},
                                                         {&Vertex::y, Decode(parts[0], 3, 5, 2)},
                                                         {&Vertex::z, Decode(parts[1], 0, 1, 1)},
                                                         {&Vertex::m, Decode(parts[2], 0, 1, 1)}};
    for (const auto& [ordinate, decoded] : axes) {
      ASSERT_EQ(decoded.values.size(), path.size());
      // Keeps the tolerance below meaningful: with a tiny factor, any decoded value would pass.
      EXPECT_GT(decoded.factor, 100);
      for (size_t i = 0; i < path.size(); ++i) EXPECT_NEAR(decoded.values[i], path[i].*ordinate, 1.5 / decoded.factor);
    }
    // Two neighbours can differ by nearly 800 in z, twice what the unit asked for can express, so
    // a coarser factor has to be chosen to keep the steps within 32 bits.
    for (const int64_t step : NumbersIn(parts[1] + parts[2])) EXPECT_TRUE(std::in_range<int32_t>(step));
  }
}

TEST(CompressedGeometry, ReducesToTheOlderForm) {
  // The three header numbers go, and so does everything from the first "|" on.
  EXPECT_EQ(WithoutZAndM(L"+0+1+3+1+0-5|+1+2|+1+3"), L"+1+0-5");
  // Texts without the "+0+" header come back unchanged; those that have it but are incomplete or
  // malformed after it are refused.
  for (const std::wstring_view same : {L"", L"+5+1+1", L"+0x+1+1+2", L"0+1+1+2"}) EXPECT_EQ(WithoutZAndM(same), same);
  for (const auto* broken : {L"+0+1", L"+0+x+1+2", L"+0+1+1|+2"}) EXPECT_FAILS(E_INVALIDARG, WithoutZAndM(broken));
}

TEST(CompressedGeometry, TakesAManeuverAtTheOrigin) {
  const auto direction = Make<RZCompactStreetDirection>();
  ASSERT_OK(direction->SetGeometry(MakePolyline({{0, 0}, {0, 0}}), 0, kNoOrdinate, kNoOrdinate));
  EXPECT_EQ(Get(direction, &IRZCompactStreetDirection::get_CompressedGeometry), L"+1+0+0+0+0");
}

}  // namespace
}  // namespace kovu::DirectionsX
