/*
 * Puts together the picture around a finished map, with the title above, a frame around it and the
 * legend below, and paints the scale bar into the map itself. Texts are measured before they are
 * placed, and their widths decide where a title or label is cut and how many columns the legend
 * has. The legend is laid out before the picture is created, since its height goes into the
 * picture's height.
 */
#include "platform/cartography/drawing/surrounds.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/framework/text.h"

namespace kovu::carto::drawing {
namespace {

constexpr Color kInk{50, 50, 50};
constexpr Color kFrameGray{160, 160, 160};
constexpr double kTitleHeight = 26;
constexpr double kRowHeight = 20;
constexpr PageSize kSwatch{24, 11};
constexpr double kGap = 7;
constexpr size_t kMostLegendEntries = 36;

TextSymbol SmallText() { return {.color = kInk, .size = 9}; }
TextSymbol TitleText() { return {.color = kInk, .size = 15, .font_style = L"Bold"}; }

/// The text, cut short with an ellipsis where it is wider than `width`, so that it ends inside the picture.
std::wstring Fit(std::wstring_view text, const TextSymbol& symbol, double width) {
  if (Canvas::Measure(text, symbol).width <= width) return std::wstring(text);
  const auto shortened = [&](size_t length) { return std::wstring(text.substr(0, length)) + L"\u2026"; };
  size_t fits = 0, too_long = text.size();
  // Halves the range between a length that fits and one that does not. If 7 of 20 characters fit,
  // it tries 10, 5, 7 and 8 and ends with 7. Length 0 is taken to fit without being measured, so
  // the result is never less than the ellipsis.
  while (too_long - fits > 1) {
    const size_t length = fits + (too_long - fits) / 2;
    (Canvas::Measure(shortened(length), symbol).width <= width ? fits : too_long) = length;
  }
  return shortened(fits);
}

Symbol Hairline(const Color& color, double width) { return {SymbolKind::kLine, {{SolidStroke{color, width}}}}; }

/// The largest of 1, 2 and 5 times a power of ten that is not above `limit`.
double RoundLength(double limit) {
  // `limit` must be above 0 for the logarithm. For 340 the power is 100; 500 is too much and 200
  // is not, so the result is 200.
  const double power = std::pow(10, std::floor(std::log10(limit)));
  return power * (limit >= 5 * power ? 5 : limit >= 2 * power ? 2 : 1);
}

void PaintSwatch(Canvas& canvas, PagePoint center, const LegendEntry& entry) {
  const PageBox box = PageBox::Around(center, kSwatch);
  canvas.PaintWithTransparency(entry.transparency, [&] {
    if (entry.symbol.kind == SymbolKind::kPoint) return canvas.PaintMarkers(center, entry.symbol);
    if (entry.symbol.kind == SymbolKind::kPolygon) return canvas.PaintBox(box, entry.symbol);
    // Shortens the line by half the symbol's size at either end, so that projecting caps stay
    // within the swatch: at size 4 it runs for 20 of the 24 points.
    const double cap = GetSymbolSize(entry.symbol) / 2;
    canvas.PaintPaths({{{box.left + cap, center.y}, {box.right - cap, center.y}}}, false, entry.symbol);
  });
}

/// Lays the entries out in rows, in columns as wide as the longest needs.
Canvas ComposeLegend(std::vector<LegendEntry> entries, double width) {
  if (entries.size() > kMostLegendEntries) {
    // The note takes the place of an entry, hence the 1: of 40 entries 35 are shown, and the last
    // row says "and 5 more".
    const size_t more = entries.size() - kMostLegendEntries + 1;
    entries.resize(kMostLegendEntries);
    entries.back() = {.label = Format(L"and {} more", more)};
  }
  // Leaves room for the swatch and the gaps of a column, so that one column fits the width even
  // with the longest label.
  for (LegendEntry& entry : entries) entry.label = Fit(entry.label, SmallText(), width - kSwatch.width - 4 * kGap);
  double longest = 0;
  for (const LegendEntry& entry : entries) longest = std::max(longest, Canvas::Measure(entry.label, SmallText()).width);
  const double column_width = kSwatch.width + longest + 4 * kGap;
  // One of the four gaps lies between swatch and label, the other three between columns. The last
  // column needs no space after it, so three gaps are added to the width: 680 points with columns
  // of 152 give 701 / 152, that is 4.
  const size_t columns = std::max<size_t>(1, static_cast<size_t>((width + 3 * kGap) / column_width));
  const size_t rows = (entries.size() + columns - 1) / columns;

  Canvas legend({width, rows * kRowHeight});
  for (size_t i = 0; i < entries.size(); ++i) {
    // Entries run from left to right and then down. In 4 columns the entry with index 5 is in
    // column 1 of row 1, with its middle at 1.5 * 20 = 30 points.
    const PagePoint start{2 + (i % columns) * column_width, (i / columns + 0.5) * kRowHeight};
    PaintSwatch(legend, {start.x + kSwatch.width / 2, start.y}, entries[i]);
    legend.PaintText(entries[i].label, SmallText(), {start.x + kSwatch.width + kGap, start.y - SmallText().size / 2});
  }
  return legend;
}

}  // namespace

PageBox PaintScaleBar(Canvas& map, double meters_per_point) {
  constexpr double kTick = 4;
  // The bar takes at most a fifth of the map's width. At 680 points and 10 m to the point the
  // limit is 1360 m, which gives a bar of 1 km, 100 points long. `meters_per_point` must be above
  // 0.
  const double meters = RoundLength(map.Size().width / 5 * meters_per_point);
  const std::wstring text = meters >= 1000 ? Format(L"{:g} km", meters / 1000) : Format(L"{:g} m", meters);
  const double left = kPageMargin, right = left + meters / meters_per_point, base = map.Size().height - kPageMargin;
  const PageSize size = Canvas::Measure(text, SmallText());
  const PageBox room{left - kTick, base - size.height - 2, right + kGap + size.width + kTick, base + kTick};
  // Painted first, as a backing that keeps the bar and its text legible on the map.
  map.PaintBox(room, CreateGenericPolygonSymbol(kWhite.WithAlpha(85)));
  map.PaintPaths({{{left, base - kTick}, {left, base}, {right, base}, {right, base - kTick}}}, false,
                 Hairline(kInk, 1));
  map.PaintText(text, SmallText(), {right + kGap, base - size.height + 1});
  return room;
}

Canvas ComposePicture(const Canvas& map, std::wstring_view title, std::vector<LegendEntry> entries) {
  const auto [width, height] = map.Size();
  // Must be read before `entries` is moved from.
  const bool has_legend = !entries.empty();
  const Canvas legend = ComposeLegend(std::move(entries), width);
  const double top = kPageMargin + (title.empty() ? 0 : kTitleHeight);
  const PageBox frame{kPageMargin, top, kPageMargin + width, top + height};

  Canvas picture({frame.right + kPageMargin, frame.bottom + legend.Size().height + kPageMargin});
  picture.PaintText(Fit(title, TitleText(), width), TitleText(), {kPageMargin, kPageMargin});
  picture.PaintCanvas(map, {frame.left, frame.top});
  // Painted after the map, which would otherwise cover the inner half of the line.
  picture.PaintBox(frame, Hairline(kFrameGray, 0.5));
  if (has_legend) picture.PaintCanvas(legend, {frame.left, frame.bottom + kGap});
  return picture;
}

}  // namespace kovu::carto::drawing
