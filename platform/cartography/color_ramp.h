#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cartography/color.h"

namespace kovu::carto {

/// A run of colours from which classes take theirs. The default is "no ramp".
struct ColorRamp {
  enum class Kind { kNone, kFixed, kAlgorithmic, kMultipart };

  Kind kind = Kind::kNone;
  /// Of a fixed ramp its list; of an algorithmic one the colour it runs from and the one it runs to.
  std::vector<Color> colors;
  /// The name of an algorithmic ramp's colour space. Colours are always mixed in RGB.
  std::wstring color_space;
  std::vector<ColorRamp> parts;
  /// Each part's share of the whole. A part without one weighs 1.
  std::vector<double> weights;

  static ColorRamp Fixed(std::vector<Color> colors);
  static ColorRamp Algorithmic(const Color& from, const Color& to, std::wstring color_space = {});
  static ColorRamp Multipart(std::vector<ColorRamp> parts, std::vector<double> weights);

  bool operator==(const ColorRamp&) const = default;
};

/// Colour `index` of the ramp divided into `count`. A ramp of fixed colours only gives them in order and then starts
/// again; any other is sampled evenly from end to end, in whole numbers of red, green and blue. None when the ramp has
/// no colour there or the index is not below the count.
std::optional<Color> GetSPXColorFromSPXColorRamp(const ColorRamp& ramp, int count, int index);

/// All `count` colours; empty when the ramp lacks one of them.
std::vector<Color> GetSPXColorsFromSPXColorRamp(const ColorRamp& ramp, int count);

}  // namespace kovu::carto
