/*
 * Sets up unique value renderers for barriers and facilities, with one class for each type that
 * can occur. Both entry points first call ClassifyBy, which resets the field, the defaults and the
 * groups, and then add their classes in a fixed order through AddTypeClass. The symbols come from
 * the type symbol functions, so the types added here have to be ones that those functions accept.
 */
#include "travexor/layer/symbology/type_renderers.h"

#include "travexor/layer/messages.h"
#include "travexor/layer/symbology/class_symbols.h"
#include "travexor/layer/symbology/color_ramps.h"
#include "travexor/layer/symbology/palette.h"
#include "travexor/layer/symbology/type_symbols.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/messages.h"

namespace kovu {
namespace {

// What differs between the two classifications: the field that holds the type, and the texts for
// values outside the classes.
struct TypeField {
  std::wstring_view name;
  ResourceString other_label;
  ResourceString other_description;
};

constexpr TypeField kBarrierTypes{kBarrierTypeField, Message::OtherBarriers, Message::OtherBarriersDescription};
constexpr TypeField kFacilityTypes{L"FacilityType", Message::OtherFacilities, Message::OtherFacilitiesDescription};

/// Leaves the renderer with one group that has no classes yet.
void ClassifyBy(const TypeField& field, ClassKind kind, const carto::Color& color,
                carto::UniqueValueRenderer& renderer) {
  renderer.value_fields = {std::wstring(field.name)};
  renderer.color_ramp = CreateSingleColorRamp(color);
  renderer.default_symbol = CreateClassSymbol(SolverKind::kNone, kind, color);
  renderer.default_label = field.other_label;
  renderer.default_description = field.other_description(field.name);
  // The default symbol and its texts are filled in but switched off, so a row with an unlisted
  // type is not drawn with them.
  renderer.use_default_symbol = false;
  // Drops all earlier groups and leaves exactly one, which AddTypeClass relies on when it takes
  // the front group.
  renderer.groups.assign(1, {});
}

template <class Type>
void AddTypeClass(carto::UniqueValueRenderer& renderer, Type type, std::wstring_view label, carto::Symbol symbol) {
  // The class value is the number of the type as decimal text, so a type stored as 2 is matched by
  // "2".
  const std::wstring value = std::to_wstring(static_cast<int32_t>(type));
  auto& classes = renderer.groups.front().classes;
  classes.emplace_back(CreateUniqueValueClass(std::move(symbol), std::wstring(label), value)).description = label;
}

}  // namespace

void SetBarrierTypeRenderer(carto::UniqueValueRenderer& renderer, ClassKind kind) {
  ClassifyBy(kBarrierTypes, kind, kBarrierRed, renderer);
  const GeometryType geometry = GetClassKindGeometryType(kind);
  const auto add = [&](BarrierType type, std::wstring_view label) {
    AddTypeClass(renderer, type, label, CreateBarrierTypeSymbol(geometry, type));
  };
  add(BarrierType::kRestriction, Message::BarrierRestriction);
  // Points can add a cost, while lines and polygons scale one. CreateBarrierTypeSymbol throws for
  // the opposite pairing, so this choice has to agree with it.
  if (geometry == GeometryType::kPoint) {
    add(BarrierType::kAddedCost, Message::BarrierAddedCost);
  } else {
    add(BarrierType::kScaledCost, Message::BarrierScaledCost);
  }
}

void SetFacilityTypeRenderer(carto::UniqueValueRenderer& renderer, const carto::Color& color) {
  constexpr std::pair<FacilityType, ResourceString> kLabels[] = {
      {FacilityType::kChosen, Message::FacilityChosen},
      {FacilityType::kRequired, Message::FacilityRequired},
      {FacilityType::kCandidate, Message::FacilityCandidate},
      {FacilityType::kCompetitor, Message::FacilityCompetitor},
  };
  ClassifyBy(kFacilityTypes, ClassKind::kLAFacilities, color, renderer);
  for (const auto& [type, label] : kLabels) AddTypeClass(renderer, type, label, CreateFacilityTypeSymbol(type, color));
}

}  // namespace kovu
