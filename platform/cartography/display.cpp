/*
 * Projects shapes into the map's spatial reference, turns them into page points and records them
 * on a canvas as the calls come in. Labels are only collected, layer by layer, and get their
 * places when a picture is produced. The layers must therefore be drawn from the bottom up, since
 * both the painting and the order of the labels and the legend follow the order of the calls.
 * Producing a picture paints on a fresh canvas and leaves the collected state as it was.
 */
#include "platform/cartography/display.h"

#include <cmath>

#include "platform/cartography/drawing/label_placer.h"
#include "platform/cartography/drawing/surrounds.h"
#include "platform/cartography/drawing/viewport.h"
#include "platform/cartography/layer.h"
#include "platform/framework/text.h"
#include "platform/geometry/projection.h"

namespace kovu::carto {
namespace {

using namespace drawing;

// An inch is 0.0254 m and has 72 points, so a point is about 0.000353 m; 3.53 m of ground to the
// point makes a scale of about 1:10,000.
constexpr double kMetersPerPoint = 0.0254 / 72;
/// How far a symbol may reach from its shape, in points.
constexpr double kSymbolReach = 16;
/// A vertex nearer than this many points to the one before cannot be seen.
constexpr double kFinestDetail = 0.2;
constexpr Interval kPictureWidths{200, 8000};

struct Label {
  std::wstring text;
  TextSymbol symbol;
  PagePoint anchor;
  double clearance;
};

double MapWidth(const DisplayOptions& options) {
  if (kPictureWidths.Contains(options.width)) return options.width - 2 * kPageMargin;
  throw HrException(E_INVALIDARG,
                    Format(L"A picture is {} to {} points wide.", kPictureWidths.min, kPictureWidths.max));
}

Viewport ViewportFor(const Envelope& extent, Ref<SpatialReference> reference, const DisplayOptions& options) {
  if (options.map_only_height <= 0) return Viewport(extent, std::move(reference), MapWidth(options));
  // Written as a negation so that NaN is refused along with zero and negative widths.
  if (!(options.width > 0)) throw HrException(E_INVALIDARG, L"A picture of the map alone needs a width.");
  return Viewport(extent, std::move(reference), PageSize{options.width, options.map_only_height});
}

// Works in the shape's own spatial reference; AnchorOf then projects the one vertex that comes
// out.
Vertex LabelAnchorOf(const Geometry& shape) {
  if (shape.IsArea()) return shape.Bounds().Center();
  return shape.IsPolyline() ? PointAt(shape.Curve(), 0.5) : shape.Position();
}

}  // namespace

struct Display::State {
  State(const Envelope& extent, Ref<SpatialReference> reference, DisplayOptions given)
      : options(std::move(given)),
        viewport(ViewportFor(extent, std::move(reference), options)),
        map(viewport.Size()),
        placer(viewport.Size()) {}

  std::vector<PagePath> ToPage(const Geometry& shape) const {
    std::vector<PagePath> paths;
    for (size_t part = 0; part < shape.PartCount(); ++part) {
      std::vector<Vertex> vertices(shape.Part(part).begin(), shape.Part(part).end());
      Project(vertices, shape.GetSpatialReference(), viewport.GetSpatialReference());
      PagePath& path = paths.emplace_back();
      for (const Vertex& vertex : vertices) {
        const PagePoint point = viewport.ToPage(vertex);
        // The ends stay however close they are, so that a tiny part does not vanish and a line
        // keeps its full length. Distance counts from the last vertex kept, not the last one seen:
        // in steps of 0.15 points along a line, the first step is dropped and the second, at 0.3,
        // is kept.
        const bool is_end = path.empty() || &vertex == &vertices.back();
        if (is_end || std::hypot(point.x - path.back().x, point.y - path.back().y) > kFinestDetail)
          path.push_back(point);
      }
    }
    return paths;
  }

  PagePoint AnchorOf(const Geometry& shape) const {
    return viewport.ToPage(
        Projected(LabelAnchorOf(shape), shape.GetSpatialReference(), viewport.GetSpatialReference()));
  }

  /// The map with its scale bar and its labels; a map alone has no scale bar.
  Canvas FinishedMap() const {
    Canvas finished(viewport.Size());
    finished.PaintCanvas(map, {});
    // Placing a label marks its cells as taken. On a copy, the marks of one output do not crowd
    // out the labels of the next.
    LabelPlacer room = placer;
    const double meters = options.map_only_height > 0 ? 0 : viewport.MetersPerPoint();
    // Reserved before the first label is placed, because the placer serves whoever asks first.
    if (meters > 0) room.Reserve(PaintScaleBar(finished, meters));
    for (auto layer = labels.rbegin(); layer != labels.rend(); ++layer) {
      for (const Label& label : *layer) {
        const auto box = room.Place(label.anchor, Canvas::Measure(label.text, label.symbol), label.clearance);
        if (box) finished.PaintText(label.text, label.symbol, {box->left, box->top});
      }
    }
    return finished;
  }

  // These members are initialized in the order of their declaration: the viewport reads `options`,
  // and the map and the placer take their size from the viewport. Keep them in this order.
  DisplayOptions options;
  Viewport viewport;
  Canvas map;
  LabelPlacer placer;
  /// Layer by layer, from the bottom up.
  std::vector<std::vector<Label>> labels{1};
  std::vector<LegendEntry> legend;
};

Display::Display(const Envelope& extent, Ref<SpatialReference> reference, DisplayOptions options)
    : state_(std::make_unique<State>(extent, std::move(reference), std::move(options))) {}

Display::~Display() = default;

double Display::Scale() const {
  return state_->options.honor_scale_ranges ? state_->viewport.MetersPerPoint() / kMetersPerPoint : 0;
}

double Display::UnitsPerPoint() const { return state_->viewport.Bounds(0).Height() / state_->viewport.Size().height; }

// The reach is measured in points on the page, so the bounds are widened before they are
// projected.
Envelope Display::VisibleBounds(const SpatialReference* reference) const {
  return Projected(state_->viewport.Bounds(kSymbolReach), state_->viewport.GetSpatialReference(), reference);
}

Envelope Display::MapBounds() const { return state_->viewport.Bounds(0); }

void Display::DrawShape(const Geometry& shape, const Symbol& symbol) {
  if (shape.IsEmpty()) return;
  std::vector<PagePath> paths = state_->ToPage(shape);
  if (shape.IsPolyline() || shape.IsArea()) return state_->map.PaintPaths(std::move(paths), shape.IsArea(), symbol);
  // Only markers are made known to the placer. Lines and areas have returned above, so labels may
  // lie across them.
  const double size = GetSymbolSize(symbol);
  for (const PagePoint& point : paths.front()) {
    state_->map.PaintMarkers(point, symbol);
    state_->placer.AddMarker(PageBox::Around(point, {size, size}));
  }
}

// Painted at once and without the placer, so this text is never left out for want of room, and
// labels placed later take no account of it.
void Display::DrawText(std::wstring_view text, const TextSymbol& symbol, const Geometry& shape) {
  if (Trim(text).empty() || shape.IsEmpty()) return;
  const PageBox box = PageBox::Around(state_->AnchorOf(shape), Canvas::Measure(text, symbol));
  state_->map.PaintText(text, symbol, {box.left, box.top});
}

void Display::DrawLayer(double percent, const std::function<void()>& draw) {
  // Opened before `draw` runs, because AddLabel appends to the last list. The labels stay opaque
  // whatever `percent` is: FinishedMap paints them, outside the transparent group.
  state_->labels.emplace_back();
  state_->map.PaintWithTransparency(percent, draw);
}

void Display::AddLabel(std::wstring_view text, const TextSymbol& symbol, const Geometry& shape, double clearance) {
  if (Trim(text).empty() || shape.IsEmpty()) return;
  state_->labels.back().push_back({std::wstring(text), symbol, state_->AnchorOf(shape), clearance});
}

void Display::AddToLegend(std::vector<LegendEntry> entries) {
  // The group goes in front as a whole and keeps its own order: after a layer with A, one with B
  // and C makes the legend B, C, A.
  state_->legend.insert(state_->legend.begin(), entries.begin(), entries.end());
}

void Display::Save(const std::filesystem::path& file) const {
  ComposePicture(state_->FinishedMap(), state_->options.title, state_->legend).Save(file);
}

std::string Display::MapOnlyPng(int width_pixels, int height_pixels) const {
  if (state_->options.map_only_height <= 0) throw HrException(E_UNEXPECTED, L"The picture is not of the map alone.");
  return state_->FinishedMap().ToPng(width_pixels, height_pixels);
}

void DrawToFile(Layer& subject, Layer* background, const std::filesystem::path& file, DisplayOptions options) {
  Envelope extent = subject.Extent();
  const bool shows_background = extent.IsEmpty() && background;
  if (shows_background) extent = background->Extent();
  // The spatial reference comes from the same layer as the extent, whose coordinates mean nothing
  // in another one.
  Display display(extent, (shows_background ? *background : subject).GetSpatialReference(), std::move(options));
  if (background) background->Draw(display);
  subject.Draw(display);
  display.Save(file);
}

}  // namespace kovu::carto
