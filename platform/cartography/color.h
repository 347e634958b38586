#pragma once

namespace kovu::carto {

inline constexpr double kOpaque = 100;

/// A colour as a plain value. All colours are RGB, so none ever has to be converted to it; where there may be no
/// colour, use std::optional.
struct Color {
  double red = 0;  ///< 0 to 255, as are green and blue.
  double green = 0;
  double blue = 0;
  double alpha = kOpaque;  ///< Percent.

  constexpr Color WithAlpha(double percent) const { return {red, green, blue, percent}; }
  constexpr bool operator==(const Color&) const = default;
};

inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kWhite{255, 255, 255};

constexpr Color CreateRGBColor(double red, double green, double blue, double alpha = kOpaque) {
  return {red, green, blue, alpha};
}

struct HsvColor {
  double hue = 0;         ///< Degrees.
  double saturation = 0;  ///< Percent, as is the value.
  double value = 0;
};

HsvColor ConvertSPXColor2SPXHSVColor(const Color& color);

}  // namespace kovu::carto
