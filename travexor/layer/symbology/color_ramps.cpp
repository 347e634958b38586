/*
 * Builds the colour ramps that symbology uses and sorts an existing ramp into one of four kinds.
 * CreateShadeColorRamp gets its two ends by mixing, which samples a two-colour ramp, and
 * AnalyzeColorRamp reads such a ramp back: the middle colour becomes the base and the darker end
 * the second colour. RouteColorRamp relies on the same analysis to decide whether a ramp can be
 * kept. Sampled colours are made opaque, and a sample that fails gives neutral grey.
 */
#include "travexor/layer/symbology/color_ramps.h"

#include <algorithm>

#include "travexor/layer/symbology/palette.h"

namespace kovu {
namespace {

using carto::Color;
using carto::ColorRamp;

Color Opaque(const Color& color) { return color.WithAlpha(carto::kOpaque); }

Color SampleOrGray(const ColorRamp& ramp, int count, int index) {
  return Opaque(GetSPXColorFromSPXColorRamp(ramp, count, index).value_or(kNeutralGray));
}

bool IsFixed(const ColorRamp& ramp) { return ramp.kind == ColorRamp::Kind::kFixed; }

// The test for exactly two colours lets DescribeShades take the first and last colour of a part
// without checking for an empty list.
bool IsAlgorithmic(const ColorRamp& ramp) {
  return ramp.kind == ColorRamp::Kind::kAlgorithmic && ramp.colors.size() == 2;
}

RampDescription DescribeFixedColors(const Colors& colors) {
  // The kind stays kEmpty here, so RouteColorRamp replaces a fixed ramp that has no colours.
  if (colors.empty()) return {.base = kNeutralGray, .color_count = 0};
  return {.kind = RampKind::kFixed, .base = Opaque(colors.front()), .color_count = static_cast<int>(colors.size())};
}

RampDescription DescribeShades(const std::vector<ColorRamp>& parts) {
  const Color start = Opaque(parts.front().colors.front());
  const Color end = Opaque(parts.back().colors.back());
  const bool dark_to_light = ConvertSPXColor2SPXHSVColor(start).value < ConvertSPXColor2SPXHSVColor(end).value;
  return {.kind = RampKind::kAlgorithmic,
          .base = Opaque(parts.front().colors.back()),
          .second = dark_to_light ? start : end,
          .dark_to_light = dark_to_light};
}

RampDescription DescribeParts(const std::vector<ColorRamp>& parts) {
  // This test has to come first: all_of also holds for an empty list, so a ramp without parts ends
  // here and DescribeShades can rely on a first and a last part.
  if (std::ranges::all_of(parts, [](const ColorRamp& part) { return part.kind == ColorRamp::Kind::kNone; })) return {};
  if (std::ranges::all_of(parts, IsAlgorithmic)) return DescribeShades(parts);
  Colors colors;
  for (const ColorRamp& part : parts) colors.insert(colors.end(), part.colors.begin(), part.colors.end());
  // Fixed parts count as one list, so parts of 3 and 4 colours give a color_count of 7. If none of
  // them has a colour, the ramp counts as mixed.
  if (std::ranges::all_of(parts, IsFixed) && !colors.empty()) return DescribeFixedColors(colors);
  return {.kind = RampKind::kMixed, .base = kNeutralGray};
}

}  // namespace

ColorRamp CreateQualitativeColorRamp() {
  Colors colors;
  for (const PaletteColor color : DefaultColorPalette) colors.push_back(ToColor(color));
  return ColorRamp::Fixed(std::move(colors));
}

ColorRamp CreateShadeColorRamp(const std::optional<Color>& color) {
  const Color middle = color.value_or(kNeutralGray);
  return ColorRamp::Multipart({ColorRamp::Algorithmic(ShadeColor(middle, false), middle),
                               ColorRamp::Algorithmic(middle, ShadeColor(middle, true))},
                              {0.5, 0.5});
}

ColorRamp CreateAlgorithmicColorRamp(const Color& from, const Color& to) {
  return ColorRamp::Algorithmic(from, to, L"Default RGB");
}

Color MixColor(const Color& from, const Color& to) {
  // Samples are numbered from 0, so number 40 of 101 lies 40/100 of the way along.
  return SampleOrGray(CreateAlgorithmicColorRamp(from, to), 101, 40);
}

Color GetRampMiddleColor(const ColorRamp& ramp) {
  return ramp.kind == ColorRamp::Kind::kMultipart ? kNeutralGray : SampleOrGray(ramp, 3, 1);
}

RampDescription AnalyzeColorRamp(const ColorRamp& ramp) {
  switch (ramp.kind) {
    case ColorRamp::Kind::kFixed:
      return DescribeFixedColors(ramp.colors);
    case ColorRamp::Kind::kAlgorithmic:
      return {.kind = RampKind::kAlgorithmic, .base = GetRampMiddleColor(ramp)};
    case ColorRamp::Kind::kMultipart:
      return DescribeParts(ramp.parts);
    default:
      return {};
  }
}

ColorRamp RouteColorRamp(const ColorRamp& ramp) {
  return GetColorRampKind(ramp) == RampKind::kFixed ? ramp : CreateQualitativeColorRamp();
}

}  // namespace kovu
