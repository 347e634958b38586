/*
 * Compares and encodes symbol colours for analysis layers. Colours are made opaque before they are
 * compared, so transparency does not affect a match. EncodeSymbolColor and DecodeSymbolColor work
 * as a pair and need the same palette and extra lists, because a reference holds only a position.
 */
#include "travexor/layer/symbology/palette.h"

#include <algorithm>

namespace kovu {

Colors CreatePaletteColorArray() {
  Colors colors;
  for (const PaletteColor color : LayerColorCycle::Shared().colors()) colors.push_back(ToColor(color));
  return colors;
}

std::optional<carto::Color> MakeOpaqueColor(const std::optional<carto::Color>& color) {
  if (!color || color->alpha <= 0) return std::nullopt;
  return color->WithAlpha(carto::kOpaque);
}

int FindColorIndex(const carto::Color& color, const Colors& colors) {
  // A wholly transparent colour becomes an empty optional, which equals no element, so the result
  // is -1.
  const auto found = std::find(colors.begin(), colors.end(), MakeOpaqueColor(color));
  return found == colors.end() ? -1 : static_cast<int>(found - colors.begin());
}

carto::Color GetContrastTextColor(const carto::Color& background) {
  const double brightness = (299 * background.red + 587 * background.green + 114 * background.blue) / 255000;
  return (brightness < 0.5 ? carto::kWhite : carto::kBlack).WithAlpha(background.alpha);
}

ColorReference EncodeSymbolColor(const carto::Symbol& symbol, const Colors& palette, Colors& extra) {
  using enum ColorReference::Kind;
  const std::optional<carto::Color> color = MakeOpaqueColor(GetSymbolColor(symbol));
  if (!color) return {};
  // Black and neutral grey are tested before the palette, so they get their own kinds even if the
  // palette contains them.
  if (color == carto::kBlack) return {kBlack};
  if (color == kNeutralGray) return {kGray};
  if (const int index = FindColorIndex(*color, palette); index >= 0) return {kPalette, index};
  // Extra colours are only ever appended, and only when new, so positions handed out earlier stay
  // valid.
  if (FindColorIndex(*color, extra) < 0) extra.push_back(*color);
  return {kExtra, FindColorIndex(*color, extra)};
}

std::optional<carto::Color> DecodeSymbolColor(ColorReference reference, const Colors& palette, const Colors& extra) {
  using enum ColorReference::Kind;
  if (reference.kind == kGray) return kNeutralGray;
  if (reference.kind == kBlack) return carto::kBlack;
  const Colors& colors = reference.kind == kPalette ? palette : extra;
  // The cast turns a negative index into a very large number, so one comparison rejects both ends
  // of the range.
  if (reference.kind == kNone || static_cast<size_t>(reference.index) >= colors.size()) return std::nullopt;
  return colors[reference.index];
}

}  // namespace kovu
