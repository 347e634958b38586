#pragma once

// The ramps from which classes take their colours, and what an existing ramp is like.

#include <optional>

#include "platform/cartography/color_ramp.h"

namespace kovu {

/// The ten colours of the palette.
carto::ColorRamp CreateQualitativeColorRamp();
/// From a light tint through the colour, or grey, to a dark shade.
carto::ColorRamp CreateShadeColorRamp(const std::optional<carto::Color>& color);
carto::ColorRamp CreateAlgorithmicColorRamp(const carto::Color& from, const carto::Color& to);
inline carto::ColorRamp CreateSingleColorRamp(const carto::Color& color) { return carto::ColorRamp::Fixed({color}); }

/// The opaque colour 40 percent of the way from one to the other.
carto::Color MixColor(const carto::Color& from, const carto::Color& to);
inline carto::Color ShadeColor(const carto::Color& color, bool toward_black) {
  return MixColor(color, toward_black ? carto::kBlack : carto::kWhite);
}
/// Grey for a multipart ramp and for none.
carto::Color GetRampMiddleColor(const carto::ColorRamp& ramp);

enum class RampKind { kEmpty = 0, kFixed = 1, kAlgorithmic = 3, kMixed = 4 };

struct RampDescription {
  RampKind kind = RampKind::kEmpty;
  carto::Color base;
  /// The darker end of a ramp of several algorithmic parts; otherwise black.
  carto::Color second;
  /// Of fixed colours; -1 for any other ramp.
  int color_count = -1;
  bool dark_to_light = false;
};

RampDescription AnalyzeColorRamp(const carto::ColorRamp& ramp);
inline RampKind GetColorRampKind(const carto::ColorRamp& ramp) { return AnalyzeColorRamp(ramp).kind; }

/// The ramp itself if it is a list of fixed colours, as routes need; else the qualitative one.
carto::ColorRamp RouteColorRamp(const carto::ColorRamp& ramp);

}  // namespace kovu
