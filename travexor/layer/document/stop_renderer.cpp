/*
 * Draws stops by status and sequence number and keeps the legend in step with the user's order and
 * visibility of the classes. PrepareFilter looks up the status and sequence fields of the table,
 * and Draw then reads each row through them to pick a marker and a label. CollectLevels likewise
 * fills the set of levels that Draw consults when a draw level is set. Setters that change the
 * order or visibility rebuild the legend group from the shared entries.
 */
#include "travexor/layer/document/stop_renderer.h"

#include <algorithm>

#include "platform/cartography/display.h"
#include "platform/framework/track_cancel.h"
#include "travexor/context/class_helper.h"
#include "travexor/interfaces/enums.h"
#include "travexor/layer/document/messages.h"
#include "travexor/schema/field_names.h"

namespace kovu {

// The labels must stand in the order of StopClass, since Entry looks its object up by that number.
RZStopRenderer::RZStopRenderer() {
  for (const ResourceString& label :
       {Message::LocatedStops, Message::UnlocatedStops, Message::StopsInError, Message::StopsWithTimeViolation}) {
    status_group_->classes.push_back(Make<carto::LegendClass>(label));
  }
}

size_t RZStopRenderer::IndexOf(StopClass stop_class) {
  if (stop_class < kLocated || stop_class > kTimeViolation) throw HrException(E_INVALIDARG);
  return static_cast<size_t>(stop_class);
}

// Goes through IndexOf so that a bad number throws instead of giving the place past the end.
int32_t RZStopRenderer::PositionOf(StopClass stop_class) const {
  return static_cast<int32_t>(std::ranges::find(legend_order_, kClasses[IndexOf(stop_class)]) - legend_order_.begin());
}

HRESULT RZStopRenderer::PutMarker(StopClass stop_class, const carto::Symbol& marker) {
  SetModified();
  return Keep(Entry(stop_class).symbol, marker);
}

// While no label symbol is set the caller gets a default one, and S_FALSE tells the difference.
HRESULT RZStopRenderer::get_LabelSymbol(carto::TextSymbol* symbol) {
  const HRESULT given = Give(symbol, label_symbol_.value_or(carto::TextSymbol()));
  return given == S_OK && !label_symbol_ ? S_FALSE : given;
}

HRESULT RZStopRenderer::put_LabelSymbol(const carto::TextSymbol& symbol) {
  SetModified();
  return Keep(label_symbol_, symbol);
}

HRESULT RZStopRenderer::get_ClassPosition(StopClass stop_class, int32_t* position) {
  return Guard([&] { Out(position) = PositionOf(stop_class); });
}

// Moves one class and shifts those between. From located, unlocated, error, time violation, moving
// located to 2 gives unlocated, error, located, time violation. Positions outside the range are
// clamped, so 9 means 3.
HRESULT RZStopRenderer::put_ClassPosition(StopClass stop_class, int32_t position) {
  return Guard([&] {
    const auto from = legend_order_.begin() + PositionOf(stop_class);
    const auto to = legend_order_.begin() + std::clamp(position, 0, kClassCount - 1);
    if (from == to) return;
    from < to ? std::rotate(from, from + 1, to + 1) : std::rotate(to, from, from + 1);
    // Moving a hidden class does not change the order of the visible ones, so the legend can stay.
    if (IsVisible(stop_class)) RebuildLegend();
    SetModified();
  });
}

HRESULT RZStopRenderer::get_ClassVisible(StopClass stop_class, bool* visible) {
  return Guard([&] { Out(visible) = IsVisible(stop_class); });
}

HRESULT RZStopRenderer::put_ClassVisible(StopClass stop_class, bool visible) {
  return Guard([&] {
    // `exchange` stores the new value and gives the old; when they agree nothing is rebuilt or
    // marked as modified.
    if (std::exchange(visible_[IndexOf(stop_class)], visible) == visible) return;
    RebuildLegend();
    SetModified();
  });
}

HRESULT RZStopRenderer::get_StatusLegendClass(StopClass stop_class, Ref<carto::LegendClass>* entry) {
  return Guard([&] { Out(entry) = &Entry(stop_class); });
}

HRESULT RZStopRenderer::get_DefaultMarkerSymbol(carto::Symbol* marker) {
  const HRESULT given = Give(marker, default_marker_);
  return given == S_OK && !default_marker_ ? S_FALSE : given;
}

HRESULT RZStopRenderer::get_DefaultFlag(StopClass stop_class, bool* flag) {
  return Guard([&] { Out(flag) = default_flags_[IndexOf(stop_class)]; });
}

HRESULT RZStopRenderer::put_DefaultFlag(StopClass stop_class, bool flag) {
  return Guard([&] { default_flags_[IndexOf(stop_class)] = flag; });
}

void RZStopRenderer::SetSymbolsAreGraduated(bool graduated) {
  symbols_are_graduated_ = graduated;
  SetModified();
}

void RZStopRenderer::RebuildLegend() {
  legend_group_->classes.clear();
  for (const StopClass stop_class : legend_order_) {
    // Adds the same objects that the status group holds, so a symbol set later shows in the legend
    // without another rebuild.
    if (IsVisible(stop_class)) legend_group_->classes.push_back(&Entry(stop_class));
  }
}

// Gives the distinct levels in rising order. A marker without a level counts as 0, and hidden
// classes are counted too. Draw skips a set level that is not in `levels_`, so this has to run
// before drawing by level.
std::vector<int32_t> RZStopRenderer::CollectLevels() {
  levels_.clear();
  for (const StopClass stop_class : kClasses) {
    const carto::Symbol& marker = Entry(stop_class).symbol;
    if (marker) levels_.insert(marker.level == carto::kNoLevel ? 0 : marker.level);
  }
  return {levels_.begin(), levels_.end()};
}

// Accepts point classes of an analysis that have a sequence field, either by their definition or
// by name.
bool RZStopRenderer::CanRender(Table& features) {
  if (!Is<IRZClass>(&features) || !features.IsFeatureClass() || features.ShapeType() != GeometryType::kPoint)
    return false;
  return ClassDefinitionOf(features)->SequenceFieldIndex() >= 0 || features.FindField(kSequenceField) >= 0;
}

// Must run for a table before its rows are drawn or classified, as the field indexes kept here
// belong to that table.
void RZStopRenderer::PrepareFilter(Table& features, QueryFilter* filter) {
  sequence_field_ = Is<IRZClass>(&features) ? ClassDefinitionOf(features)->SequenceFieldIndex() : -1;
  sequence_by_field_type_ = sequence_field_ >= 0;
  // Falls back to the field's name; -1 remains when the table has none.
  if (!sequence_by_field_type_) sequence_field_ = features.FindField(kSequenceField);
  status_field_ = features.FindField(kStatusField);
  if (filter) filter->fields = L"*";
}

bool RZStopRenderer::RendersPhase(int32_t phase) const {
  return phase == carto::DrawPhase::kGeography || phase == carto::DrawPhase::kSelection;
}

// Without a status field all stops count as located. A status that is no number, or one not listed
// below, counts as an error.
StopClass RZStopRenderer::ClassOf(const Row& feature) const {
  if (status_field_ < 0) return kLocated;
  const std::optional<int32_t> status = feature.Value(status_field_).TryInt32();
  if (!status) return kError;
  switch (static_cast<LocationStatus>(*status)) {
    case LocationStatus::kOk:
    case LocationStatus::kNotLocatedOnClosest:
      return kLocated;
    case LocationStatus::kNotLocated:
      return kUnlocated;
    case LocationStatus::kTimeWindowViolation:
      return kTimeViolation;
    default:
      return kError;
  }
}

// An integer is shown as it is. Anything else gives "?" when the class definition named the
// sequence field, and a blank when the field was found by name or is missing.
std::wstring RZStopRenderer::LabelOf(const Row& feature) const {
  const Variant sequence = sequence_field_ < 0 ? Variant() : feature.Value(sequence_field_);
  if (sequence.Type() == VT_I2 || sequence.Type() == VT_I4) return sequence.ToString();
  return std::wstring(sequence_by_field_type_ ? Message::UnknownSequence.text : L" ");
}

carto::MarkerText RZStopRenderer::SymbolByFeature(const Row& feature) const {
  if (!label_symbol_) throw HrException(E_UNEXPECTED, L"The stop renderer has no label symbol.");
  return {Entry(ClassOf(feature)).symbol, *label_symbol_, LabelOf(feature)};
}

// A marker without a level passes at any draw level, and without a draw level all visible classes
// pass.
bool RZStopRenderer::IsDrawn(StopClass stop_class) const {
  const int32_t level = Entry(stop_class).symbol.level;
  return IsVisible(stop_class) && (draw_level_ == carto::kNoLevel || level == carto::kNoLevel || level == draw_level_);
}

// Draws nothing until there is a label symbol, which also keeps SymbolByFeature from throwing in
// the loop.
void RZStopRenderer::Draw(Cursor& features, int32_t phase, carto::Display& display, TrackCancel* cancel) {
  if (!(phase & (carto::DrawPhase::kGeography | carto::DrawPhase::kSelection)) || !label_symbol_) return;
  if (draw_level_ != carto::kNoLevel && !levels_.contains(draw_level_)) return;
  const bool selected = phase == carto::DrawPhase::kSelection;
  for (const Row& feature : features) {
    if (IsCancelled(cancel)) break;
    const Ref<Geometry> shape = feature.Shape();
    // Excluded rows are skipped in both phases, but visibility and the marker's level count only
    // outside the selection phase: a selected stop of a hidden class is still drawn.
    if (!shape || excluded_.contains(feature.Id()) || (!selected && !IsDrawn(ClassOf(feature)))) continue;
    carto::MarkerText stop = SymbolByFeature(feature);
    if (selected) carto::ApplySymbolColor(stop.marker, selection_color_);
    // The marker goes first, so that the number lies on top of it.
    display.DrawShape(*shape, stop.marker);
    display.DrawText(stop.text, stop.text_symbol, *shape);
  }
}

}  // namespace kovu
