/*
 * Records painting as a list of steps and replays them through Cairo when a picture is asked for,
 * as PNG or as SVG. The steps own copies of what they paint, so callers may drop their shapes and
 * symbols right away, and a failure in drawing shows only at the replay. Coordinates in the steps
 * are page points; a single scale, set before the replay, turns them into pixels. Copies of a
 * canvas share one list of steps, which is how one canvas becomes a step of another.
 */
#include "platform/cartography/drawing/canvas.h"

#include <algorithm>
#include <cmath>

#include <cairo-svg.h>
#include <cairo.h>

#include "platform/framework/files.h"
#include "platform/framework/text.h"

namespace kovu::carto::drawing {
namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype([](cairo_surface_t* s) { cairo_surface_destroy(s); })>;
using Painting = std::function<void(cairo_t*)>;
using Context = std::unique_ptr<cairo_t, void (*)(cairo_t*)>;

constexpr double kPixelsPerPoint = 2;
/// Of a font's size: the height of a line, and how far its baseline lies below its top.
constexpr double kLineHeight = 1.0;
constexpr double kBaseline = 0.82;

Context ContextFor(cairo_surface_t* surface) { return {cairo_create(surface), cairo_destroy}; }

void CheckStatus(cairo_status_t status) {
  if (status == CAIRO_STATUS_SUCCESS) return;
  throw HrException(E_FAIL, Format(L"The picture cannot be drawn: {}.", FromUtf8(cairo_status_to_string(status))));
}

void SetColor(cairo_t* cairo, const Color& color) {
  cairo_set_source_rgba(cairo, color.red / 255, color.green / 255, color.blue / 255, color.alpha / kOpaque);
}

void SetStroke(cairo_t* cairo, const SolidStroke& stroke) {
  // Indexed by the value of `stroke.cap`, so the entries must stay in the order of its
  // enumerators.
  constexpr cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
  SetColor(cairo, stroke.color);
  cairo_set_line_width(cairo, stroke.width);
  cairo_set_line_cap(cairo, kCaps[static_cast<size_t>(stroke.cap)]);
  cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
  // With no dashes the count is 0, which switches dashing off; otherwise the pattern of an earlier
  // stroke would carry over to this one.
  cairo_set_dash(cairo, stroke.dashes.data(), static_cast<int>(stroke.dashes.size()), 0);
}

void SetFont(cairo_t* cairo, const TextSymbol& symbol) {
  const std::wstring style = ToLower(symbol.font_style);
  // Looks for the word anywhere in the name: "Bold Italic" sets both, and a name with neither
  // gives upright letters of normal weight.
  const auto has = [&](std::wstring_view word) { return style.find(word) != style.npos; };
  cairo_select_font_face(cairo, ToUtf8(symbol.font_family).c_str(),
                         has(L"italic") ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         has(L"bold") ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cairo, symbol.size);
  // Letters that are not fitted to pixels measure the same in every format.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cairo, options);
  cairo_font_options_destroy(options);
}

/// Cairo refuses the code points that are no characters.
std::string Printable(std::wstring_view text) {
  std::wstring printable(text);
  for (wchar_t& c : printable) {
    // Control characters go too: a line break becomes a space, which keeps the text on one line,
    // and a NUL would end it early at c_str(). Measure and PaintText both come through here, so
    // the measured box fits the text that is painted.
    if (c < L' ' || (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF)) c = L' ';
  }
  return ToUtf8(printable);
}

void Trace(cairo_t* cairo, const std::vector<PagePath>& paths, bool closed) {
  // Cairo's coordinates overflow a little beyond this.
  constexpr double kFarthest = 2e6;
  for (const PagePath& path : paths) {
    // Leaves no current point, so that the first cairo_line_to acts as a move. Without it a line
    // would join each path to the one before.
    cairo_new_sub_path(cairo);
    for (const auto& [x, y] : path) {
      cairo_line_to(cairo, std::clamp(x, -kFarthest, kFarthest), std::clamp(y, -kFarthest, kFarthest));
    }
    if (closed) cairo_close_path(cairo);
  }
}

void DrawPaths(cairo_t* cairo, const std::vector<PagePath>& paths, bool are_rings, const Symbol& symbol) {
  Trace(cairo, paths, are_rings);
  // With this rule a ring inside another cuts a hole whichever way round it runs.
  cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
  // The first layer of a symbol is its topmost, so painting starts from the last.
  for (auto layer = symbol.layers.rbegin(); layer != symbol.layers.rend(); ++layer) {
    if (const SolidStroke* stroke = layer->Stroke()) {
      SetStroke(cairo, *stroke);
      // The preserving calls keep the path for the symbol layers still to come. The cairo_new_path
      // at the end then drops it, or the next step would paint it again.
      cairo_stroke_preserve(cairo);
    } else if (layer->Fill() && are_rings) {
      SetColor(cairo, layer->Fill()->color);
      cairo_fill_preserve(cairo);
    }
  }
  cairo_new_path(cairo);
}

void DrawMarker(cairo_t* cairo, PagePoint center, const VectorMarker& marker) {
  // The height is a divisor below; a marker with a flat or NaN frame is not drawn.
  if (!(marker.frame.Height() > 0)) return;
  const double zoom = marker.size / marker.frame.Height();
  const Vertex origin = marker.frame.Center();
  for (const MarkerGraphic& graphic : marker.graphics) {
    if (!graphic.shape) continue;
    std::vector<PagePath> paths(graphic.shape->PartCount());
    for (size_t part = 0; part < paths.size(); ++part) {
      for (const Vertex& vertex : graphic.shape->Part(part)) {
        // Fits the frame's height to the marker's size and turns y over, since it grows upwards in
        // a marker and downwards on the page. With a frame 20 high and a size of 10 the zoom is
        // 0.5, and a vertex 10 above the frame's centre lands 5 points above `center`. Stroke
        // widths in the graphic's symbol are not zoomed.
        paths[part].push_back({center.x + (vertex.x - origin.x) * zoom, center.y - (vertex.y - origin.y) * zoom});
      }
    }
    DrawPaths(cairo, paths, graphic.shape->IsArea(), graphic.symbol);
  }
}

void DrawText(cairo_t* cairo, const std::string& text, const TextSymbol& symbol, PagePoint top_left) {
  SetFont(cairo, symbol);
  // Cairo places text by its baseline. For size 10, a halo of 1 and a top at 100, that is 100 + 1
  // + 8.2 = 109.2.
  cairo_move_to(cairo, top_left.x + symbol.halo_size, top_left.y + symbol.halo_size + symbol.size * kBaseline);
  cairo_text_path(cairo, text.c_str());
  if (const std::optional<Color> halo = GetSymbolColor(symbol.halo_symbol); halo && symbol.halo_size > 0) {
    // The stroke runs along the middle of the outline, so it is twice as wide as the halo. Its
    // inner half is covered by the letters, which must therefore be filled afterwards.
    SetStroke(cairo, {*halo, 2 * symbol.halo_size});
    cairo_stroke_preserve(cairo);
  }
  SetColor(cairo, symbol.color);
  // The even-odd rule that DrawPaths leaves behind would cut holes where the outlines of letters
  // overlap.
  cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cairo);
}

void DrawAll(cairo_t* cairo, const std::vector<Painting>& steps) {
  for (const Painting& step : steps) step(cairo);
}

/// SVG cuts a transparent group to the bounds of its paths, not of their strokes, so a level line would vanish. Two
/// specks that cannot be seen give the group the bounds of the page.
void PinCorners(cairo_t* cairo) {
  constexpr double kSpeck = 0.05;
  PageBox page;
  // The clip is the page, or the box of the inner canvas when the step is replayed within
  // PaintCanvas.
  cairo_clip_extents(cairo, &page.left, &page.top, &page.right, &page.bottom);
  cairo_rectangle(cairo, page.left, page.top, kSpeck, kSpeck);
  // Negative sizes make this speck grow up and to the left, which keeps it inside the corner.
  cairo_rectangle(cairo, page.right, page.bottom, -kSpeck, -kSpeck);
  SetColor(cairo, kWhite);
  cairo_fill(cairo);
}

cairo_status_t AppendBytes(void* target, const unsigned char* bytes, unsigned int size) {
  static_cast<std::string*>(target)->append(bytes, bytes + size);
  return CAIRO_STATUS_SUCCESS;
}

void DrawOnWhite(const std::vector<Painting>& steps, cairo_surface_t* target, double zoom) {
  const Context cairo = ContextFor(target);
  SetColor(cairo.get(), kWhite);
  cairo_paint(cairo.get());
  cairo_scale(cairo.get(), zoom, zoom);
  DrawAll(cairo.get(), steps);
  // A Cairo context keeps its first error and ignores the calls after it, so one check at the end
  // covers all the steps.
  CheckStatus(cairo_status(cairo.get()));
}

std::string PngOfPixels(const std::vector<Painting>& steps, int width, int height, double pixels_per_point) {
  const Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  // Cairo reports a size it cannot handle through the status of the surface, not by returning
  // null.
  CheckStatus(cairo_surface_status(image.get()));
  DrawOnWhite(steps, image.get(), pixels_per_point);
  std::string bytes;
  CheckStatus(cairo_surface_write_to_png_stream(image.get(), AppendBytes, &bytes));
  return bytes;
}

std::string PngOfPage(const std::vector<Painting>& steps, PageSize size) {
  // Rounded up so that no edge of the page is cut off: 100.2 points need 201 pixels, not 200.
  const auto pixels = [](double points) { return static_cast<int>(std::ceil(points * kPixelsPerPoint)); };
  return PngOfPixels(steps, pixels(size.width), pixels(size.height), kPixelsPerPoint);
}

std::string ToSvg(const std::vector<Painting>& steps, PageSize size) {
  std::string bytes;
  const Surface document(cairo_svg_surface_create_for_stream(AppendBytes, &bytes, size.width, size.height));
  DrawOnWhite(steps, document.get(), 1);
  // The rest of the document is written only on finishing, so this must come before the status is
  // checked and `bytes` is returned.
  cairo_surface_finish(document.get());
  CheckStatus(cairo_surface_status(document.get()));
  return bytes;
}

}  // namespace

void Canvas::PaintPaths(std::vector<PagePath> paths, bool are_rings, const Symbol& symbol) {
  steps_->push_back(
      [paths = std::move(paths), are_rings, symbol](cairo_t* cairo) { DrawPaths(cairo, paths, are_rings, symbol); });
}

void Canvas::PaintBox(const PageBox& box, const Symbol& symbol) {
  PaintPaths({{{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}}}, true,
             symbol);
}

void Canvas::PaintMarkers(PagePoint center, const Symbol& symbol) {
  for (auto layer = symbol.layers.rbegin(); layer != symbol.layers.rend(); ++layer) {
    if (!layer->Marker()) continue;
    steps_->push_back([center, marker = *layer->Marker()](cairo_t* cairo) { DrawMarker(cairo, center, marker); });
  }
}

void Canvas::PaintCanvas(const Canvas& other, PagePoint top_left) {
  // The captured copy shares the steps of `other`, so it outlives the original cheaply, but
  // anything painted on `other` later would appear here as well.
  steps_->push_back([other, top_left](cairo_t* cairo) {
    cairo_save(cairo);
    cairo_translate(cairo, top_left.x, top_left.y);
    cairo_rectangle(cairo, 0, 0, other.size_.width, other.size_.height);
    // Shapes may run far beyond the inner canvas; the clip cuts them at its edge. cairo_restore
    // lifts both the clip and the shift for the steps that follow.
    cairo_clip(cairo);
    DrawAll(cairo, *other.steps_);
    cairo_restore(cairo);
  });
}

void Canvas::PaintWithTransparency(double percent, const std::function<void()>& paint) {
  if (!(percent > 0)) return paint();
  // Whatever `paint` appends from here on is taken out of the list again and put back as one step:
  // with 10 steps before and 3 added, the list ends up with 11. `paint` must therefore paint on
  // this same canvas.
  const size_t first = steps_->size();
  paint();
  if (steps_->size() == first) return;
  Steps group(std::move_iterator(steps_->begin() + first), std::move_iterator(steps_->end()));
  steps_->resize(first);
  steps_->push_back([group = std::move(group), percent](cairo_t* cairo) {
    // The group is drawn opaque on a layer of its own and laid down once, so overlaps inside it do
    // not add up. At 30 percent it is painted with an alpha of 0.7.
    cairo_push_group(cairo);
    PinCorners(cairo);
    DrawAll(cairo, group);
    cairo_pop_group_to_source(cairo);
    cairo_paint_with_alpha(cairo, 1 - percent / 100);
  });
}

PageSize Canvas::Measure(std::wstring_view text, const TextSymbol& symbol) {
  // A surface of one pixel is enough to measure on. It may go at the end of this statement,
  // because the context holds a reference of its own.
  const Context cairo = ContextFor(Surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1)).get());
  SetFont(cairo.get(), symbol);
  cairo_text_extents_t extents;
  cairo_text_extents(cairo.get(), Printable(text).c_str(), &extents);
  // The height comes from the font size and not from the letters, so texts in one symbol are
  // equally high: size 10 with a halo of 1 gives 12.
  return {extents.x_advance + 2 * symbol.halo_size, symbol.size * kLineHeight + 2 * symbol.halo_size};
}

void Canvas::PaintText(std::wstring_view text, const TextSymbol& symbol, PagePoint top_left) {
  steps_->push_back(
      [text = Printable(text), symbol, top_left](cairo_t* cairo) { DrawText(cairo, text, symbol, top_left); });
}

std::string Canvas::ToPng(int width_pixels, int height_pixels) const {
  if (width_pixels < 1 || height_pixels < 1 || !(size_.width > 0)) {
    throw HrException(E_INVALIDARG, L"A picture has at least one pixel each way.");
  }
  // The width alone sets the scale; the height only decides how many rows there are. A canvas 300
  // points wide in 600 pixels gets 2 pixels to the point.
  return PngOfPixels(*steps_, width_pixels, height_pixels, width_pixels / size_.width);
}

void Canvas::Save(const std::filesystem::path& file) const {
  const std::wstring extension = ToLower(PathText(file.extension()));
  if (extension != L".png" && extension != L".svg") {
    throw HrException(E_INVALIDARG, Format(L"The picture \"{}\" must be a .png or an .svg file.", PathText(file)));
  }
  // The bytes are complete before WriteFile is called, so a failure in drawing leaves an existing
  // file untouched.
  WriteFile(file, (extension == L".png" ? PngOfPage : ToSvg)(*steps_, size_));
}

}  // namespace kovu::carto::drawing
