// The stop renderer's record in a stream, and what stands in for it in a document that is too old.

#include <algorithm>

#include "platform/cartography/definition_json.h"
#include "platform/framework/object_stream.h"
#include "travexor/interfaces/enums.h"
#include "travexor/layer/document/stop_renderer.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

/// Its record has no header, and so begins with the class ID of the legend group.
constexpr int16_t kFirstVersion = 1;
// Load reads versions 2 and 3 alike: both add a header, the visibility flags and the legend
// positions to what version 1 holds.
constexpr int16_t kVersion = 3;

// A null GUID announces a version number. The legend group's class ID instead means version 1, and
// anything else, or too few bytes for a GUID, throws.
int16_t ReadHeader(ObjectStream& stream) {
  const size_t start = stream.Position();
  if (stream.Remaining() >= sizeof(Guid::Bytes)) {
    const auto marker = stream.Read<Guid>();
    if (marker.IsNull()) return stream.ReadVersion(kVersion);
    // The class ID just read is the start of the group itself, so Load has to find it still
    // unread.
    stream.Seek(start);
    if (marker == carto::LegendGroup::kClass.id) return kFirstVersion;
  }
  throw HrException(E_UNEXPECTED, L"The data is not that of a stop renderer.");
}

// Both kError and kTimeViolation end as kTimeWindowViolation, but the one caller skips kError
// before it asks.
LocationStatus StatusShownAs(StopClass stop_class) {
  if (stop_class == StopClass::kLocated) return LocationStatus::kOk;
  return stop_class == StopClass::kUnlocated ? LocationStatus::kNotLocated : LocationStatus::kTimeWindowViolation;
}

}  // namespace

// The fields must go out in the order in which Load takes them in. The version follows from the
// stream's own, and kNotSaved writes nothing at all.
void RZStopRenderer::Save(ObjectStream& stream) const {
  const int16_t version = GetSaveVersion(stream.Version(), kVersion, {-1, 1, 2});
  if (version == kNotSaved) return;
  if (version > kFirstVersion) stream.Write(Guid(), version);
  stream.Write(status_group_, selection_color_.red, selection_color_.green, selection_color_.blue,
               selection_color_.alpha, (label_symbol_ ? carto::TextSymbolToJson(*label_symbol_) : Json()).ToString());
  // Version 1 has no room for visibility and order, so a renderer saved that way comes back with
  // every class visible and in the standard order.
  if (version == kFirstVersion) return;
  for (const bool visible : visible_) stream.Write(visible);
  for (const StopClass stop_class : kClasses) stream.Write(PositionOf(stop_class));
}

// Everything is read into locals and checked before a member changes, so a damaged record throws
// while the renderer still has its former state.
void RZStopRenderer::Load(ObjectStream& stream) {
  const int16_t version = ReadHeader(stream);
  const auto group = stream.Read<Ref<carto::LegendGroup>>();
  if (!group || group->classes.size() != kClassCount) ObjectStream::ThrowDamaged();
  carto::Color color;
  stream.Read(color.red, color.green, color.blue, color.alpha);
  const Json label = Json::Parse(stream.Read<std::wstring>());

  PerClass<bool> visible{true, true, true, true};
  constexpr PerClass<int32_t> kInOrder{0, 1, 2, 3};
  PerClass<int32_t> positions = kInOrder;
  if (version > kFirstVersion) {
    for (bool& flag : visible) stream.Read(flag);
    for (int32_t& position : positions) stream.Read(position);
    // The positions serve as indices below. This refuses a repeated one, as in {0, 0, 2, 3}, and
    // one out of range, as in {0, 1, 2, 4}.
    if (!std::ranges::is_permutation(positions, kInOrder)) ObjectStream::ThrowDamaged();
  }

  label_symbol_ = label.IsNull() ? std::nullopt : std::optional(carto::TextSymbolFromJson(label));
  status_group_ = group;
  selection_color_ = color;
  visible_ = visible;
  // Turns class-to-position into position-to-class: with positions {2, 0, 1, 3}, the class of
  // index 0 goes to place 2 and that of index 1 to place 0.
  for (const StopClass stop_class : kClasses) legend_order_[positions[IndexOf(stop_class)]] = stop_class;
  RebuildLegend();
}

// When none of the three problem classes is visible, one symbol for all stops is enough. Otherwise
// the classes become unique values of the status field, in legend order.
Ref<IUnknown> RZStopRenderer::ConvertToSupportedObject(DocumentVersion) const {
  if (!IsVisible(kUnlocated) && !IsVisible(kError) && !IsVisible(kTimeViolation)) {
    return Make<carto::StoredRenderer>(carto::SimpleRenderer{Entry(kLocated).symbol});
  }
  carto::UniqueValueGroup group{std::wstring(kStatusField)};
  for (const StopClass stop_class : legend_order_) {
    const carto::LegendClass& entry = Entry(stop_class);
    // The error class has no value of its own here: it becomes the default symbol, which also
    // takes the statuses of classes left out for want of a symbol.
    if (stop_class == kError || !entry.symbol) continue;
    const std::wstring value = std::to_wstring(static_cast<int32_t>(StatusShownAs(stop_class)));
    group.classes.push_back({entry.label, entry.description, entry.symbol, {{value}}});
  }
  const carto::LegendClass& error = Entry(kError);
  return Make<carto::StoredRenderer>(carto::UniqueValueRenderer{.value_fields = {group.heading},
                                                                .groups = {group},
                                                                .default_symbol = error.symbol,
                                                                .default_label = error.label,
                                                                .use_default_symbol = static_cast<bool>(error.symbol)});
}

}  // namespace kovu
