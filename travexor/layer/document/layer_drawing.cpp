// Drawing the layer, and the properties that steer it.

#include <algorithm>
#include <chrono>
#include <ranges>

#include "platform/cartography/display.h"
#include "platform/framework/track_cancel.h"
#include "travexor/base/server_environment.h"
#include "travexor/layer/document/layer.h"
#include "travexor/layer/document/messages.h"

namespace kovu {
namespace {

/// Beneath every symbol level.
constexpr int32_t kLevelOfPlainRenderers = -2;
constexpr int32_t kDebugLogLevel = 5;
constexpr int32_t kDrawBeginsCode = 103000;
constexpr int32_t kDrawEndsCode = 103001;

// One drawing of one sublayer. A sublayer whose symbols lie on several levels has an entry for
// each.
struct DrawEntry {
  Ref<carto::FeatureLayer> sublayer;
  int32_t level;
};

/// Without `map_level`, by the levels of the symbols. Within a level the first sublayer comes last, and so ends on top.
std::vector<DrawEntry> OrderForDrawing(const std::vector<Ref<carto::FeatureLayer>>& sublayers,
                                       std::optional<int32_t> map_level) {
  std::vector<DrawEntry> entries;
  for (const auto& sublayer : sublayers | std::views::reverse) {
    const auto renderer = As<carto::ILevelRenderer>(sublayer->CustomRenderer());
    // With a map level each sublayer gets exactly one entry, all on the same level, so the sort
    // below leaves the reversed order as it is.
    if (map_level || !renderer) {
      entries.push_back({sublayer, map_level.value_or(kLevelOfPlainRenderers)});
    } else {
      for (const int32_t level : renderer->CollectLevels()) entries.push_back({sublayer, level});
    }
  }
  // The sort must be stable to keep the reversed order within a level. If A lies above B and both
  // have levels 0 and 1, the entries B0, B1, A0, A1 become B0, A0, B1, A1.
  std::ranges::stable_sort(entries, {}, &DrawEntry::level);
  return entries;
}

void ReportDrawStatus(const carto::DrawPass& pass, const std::wstring& name) {
  const Ref<StepProgressor> status = pass.cancel ? pass.cancel->Progressor() : nullptr;
  if (!status) return;
  status->SetMessage(pass.phases == carto::DrawPhase::kGeography    ? Message::DrawingLayer(name)
                     : pass.phases == carto::DrawPhase::kAnnotation ? Message::DrawingAnnotation(name)
                     : pass.phases == carto::DrawPhase::kSelection  ? Message::DrawingSelection(name)
                                                                    : L"");
}

HRESULT DrawAndLog(carto::FeatureLayer& sublayer, carto::Display& display, const carto::DrawPass& pass) {
  const ServerEnvironment* server = ServerEnvironment::Current();
  const auto log = [&](int32_t code, const ResourceString& text, std::chrono::duration<double> elapsed) {
    // Only the geography phase is logged, so a sublayer does not appear again for its annotation
    // or selection.
    if (!server || !server->log || pass.phases != carto::DrawPhase::kGeography) return;
    server->log({kDebugLogLevel, L"RZLayer.Draw", code, elapsed.count(), text(sublayer.Name())});
  };
  log(kDrawBeginsCode, Message::LayerDrawBegins, {});
  const auto start = std::chrono::steady_clock::now();
  // Guard turns an exception into a code, so the end of the drawing is logged for a failed
  // sublayer as well.
  const HRESULT outcome = Guard([&] { sublayer.DrawInPass(display, pass); });
  log(kDrawEndsCode, Message::LayerDrawEnds, std::chrono::steady_clock::now() - start);
  return outcome;
}

}  // namespace

void RZLayer::DrawContent(carto::Display& display) {
  // All sublayers finish one phase before the next begins, which puts annotation above the
  // geography of every sublayer. A failure thrown by the first phase skips the second.
  for (const int32_t phase : {carto::DrawPhase::kGeography, carto::DrawPhase::kAnnotation}) {
    DrawPhase(phase, display, nullptr);
  }
}

void RZLayer::DrawPhase(int32_t phase, carto::Display& display, TrackCancel* cancel) {
  if (!Definition().visible || !(phase & carto::DrawPhase::kAll)) return;
  const bool is_geography = phase == carto::DrawPhase::kGeography;
  // An empty level asks for the order by symbol levels. That happens only for geography, with
  // symbol levels on and no level set by the map. If the map is drawing level 3, each sublayer is
  // drawn once, at 3.
  std::optional<int32_t> map_level = is_geography ? settings_.map_level : carto::kNoLevel;
  if (is_geography && use_symbol_levels_ && map_level == carto::kNoLevel) map_level.reset();

  std::optional<ErrorInfo> failure;
  for (const auto& [sublayer, level] : OrderForDrawing(ShownSublayers(), map_level)) {
    if (!sublayer->Definition().scale_range.Contains(display.Scale())) continue;
    const carto::DrawPass pass{phase, level, cancel};
    ReportDrawStatus(pass, sublayer->Name());
    if (const HRESULT code = DrawAndLog(*sublayer, display, pass); Failed(code)) {
      // The name is added because the caller gets one error for the whole phase and could not tell
      // which sublayer it came from.
      failure = {code, sublayer->Name() + L": " + ErrorDescription(code)};
    }
    // The check follows the drawing, so one sublayer in scale is drawn even if the cancel came
    // earlier. A failure noted before the cancel is still thrown.
    if (IsCancelled(cancel)) break;
  }
  if (failure) throw HrException(failure->code, failure->description);
}

void RZLayer::SetUseSymbolLevels(bool use) {
  use_symbol_levels_ = use;
  if (!use) return;
  // Hidden sublayers are included, so one that is shown later does not bring its own levels back.
  // Turning the layer's levels off restores nothing.
  for (const Item& item : sublayers_) item.view->Options().use_symbol_levels = false;
}

bool RZLayer::UsesTransparency() const {
  return std::ranges::any_of(ShownSublayers(), [](const auto& layer) { return layer->Definition().transparency > 0; });
}

bool RZLayer::NeedsRedraw() {
  for (const auto& sublayer : ShownSublayers()) needs_redraw_ |= sublayer->Options().needs_redraw;
  return needs_redraw_;
}

void RZLayer::SetNeedsRedraw(bool needed) {
  needs_redraw_ = needed;
  // The sublayers must be set too: if only the layer's flag were cleared, the next NeedsRedraw
  // would raise it again from theirs. Hidden ones keep what they have.
  for (const auto& sublayer : ShownSublayers()) sublayer->Options().needs_redraw = needed;
}

double RZLayer::Position() {
  if (position_ != kNoPosition) return position_;
  std::optional<double> highest;
  // An empty optional is less than any value, so the first position replaces it whatever its size.
  for (const Item& item : sublayers_) highest = std::max(highest, item.view->Options().position);
  // The answer is stored, so sublayers added or moved later do not change it. Without sublayers it
  // is 1.
  return position_ = highest.value_or(1);
}

}  // namespace kovu
