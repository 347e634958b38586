/*
 * Converts an RGB colour to hue, saturation and value, leaving out its alpha.
 */
#include "platform/cartography/color.h"

#include <algorithm>
#include <cmath>

namespace kovu::carto {

HsvColor ConvertSPXColor2SPXHSVColor(const Color& color) {
  const auto [least, most] = std::minmax({color.red, color.green, color.blue});
  const double value = most / 255 * 100;
  const double chroma = most - least;
  // Greys end here, before the divisions by `chroma` and `most`, which is 0 for black.
  if (chroma == 0) return {0, 0, value};
  // The 6 keeps hues just below red from going negative: 255, 0, 51 gives 6 - 0.2 = 5.8, or 348
  // degrees.
  const double sextant = most == color.red     ? 6 + (color.green - color.blue) / chroma
                         : most == color.green ? 2 + (color.blue - color.red) / chroma
                                               : 4 + (color.red - color.green) / chroma;
  return {std::fmod(sextant, 6) * 60, chroma / most * 100, value};
}

}  // namespace kovu::carto
