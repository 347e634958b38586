#pragma once

// The colours of analysis layers, and the cycle from which each new layer takes its own.

#include <optional>
#include <vector>

#include "platform/cartography/symbol.h"
#include "travexor/schema/layer_colors.h"

namespace kovu {

using Colors = std::vector<carto::Color>;

constexpr carto::Color ToColor(PaletteColor color) { return carto::CreateRGBColor(color.red, color.green, color.blue); }

inline constexpr carto::Color kFirstPaletteColor = ToColor(DefaultColorPalette[0]);
inline constexpr carto::Color kNeutralGray{130, 130, 130};
inline constexpr carto::Color kBarrierRed{227, 26, 28};

/// The colours of the process's cycle, in its order.
Colors CreatePaletteColorArray();
/// The next new layer gets the colour after this position, or after the current one when it is negative.
inline void AdvanceLayerColor(int position) { LayerColorCycle::Shared().MovePast(position); }

/// A colour that is wholly transparent counts as none.
std::optional<carto::Color> MakeOpaqueColor(const std::optional<carto::Color>& color);
/// Of the colour made opaque; -1 when it is not among them.
int FindColorIndex(const carto::Color& color, const Colors& colors);
/// White on a dark background and black on a light one, with the background's alpha.
carto::Color GetContrastTextColor(const carto::Color& background);

/// A colour by its place in a palette, or in a list of the further colours that were met.
struct ColorReference {
  enum class Kind { kNone = 0, kPalette = 1, kGray = 2, kBlack = 3, kExtra = 4 };

  Kind kind = Kind::kNone;
  int index = 0;

  bool operator==(const ColorReference&) const = default;
};

/// A colour that is in neither list is appended to `extra`.
ColorReference EncodeSymbolColor(const carto::Symbol& symbol, const Colors& palette, Colors& extra);
std::optional<carto::Color> DecodeSymbolColor(ColorReference reference, const Colors& palette, const Colors& extra);

}  // namespace kovu
