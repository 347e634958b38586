/*
 * Ties C++ members to their JSON names through one variable template, kForm, which other code can
 * inspect at compile time. A struct's form pairs names with member pointers, while an
 * enumeration's or a variant's form lists names by position. Forms nest: the label classes of a
 * LayerDefinition lead to LabelClass, then to TextSymbol and on to Symbol. The pairs are written
 * by hand, and swapping two members of one type still compiles: definitionQuery and
 * elevationExpression are both wide strings, so crossed pointers would put the query under the
 * wrong name. Nor does a struct member without an entry here cause an error.
 */
#pragma once

// What each cartographic value is made of, by the names that its members have in JSON. Stored maps rely on the names.

#include <array>
#include <tuple>

#include "platform/cartography/layer_definition.h"

namespace kovu::carto::form {

// The owner is part of the type, so a pointer to a member of one struct cannot be applied to an
// unrelated one by mistake.
template <class Owner, class Value>
struct Member {
  const wchar_t* name;
  Value Owner::*pointer;
};
// Lets Member{L"size", &TextSymbol::size} deduce Owner as TextSymbol and Value as double. Without
// this guide it would rest on C++20 deduction for aggregates, which some compilers lack.
template <class Owner, class Value>
Member(const wchar_t*, Value Owner::*) -> Member<Owner, Value>;

/// A tuple of Member for a struct; an array of the names of its values for an enumeration, and of its alternatives for
/// a variant.
template <class T>
inline constexpr std::nullptr_t kForm = nullptr;

// The literals differ in length, but std::array deduces their decayed type, const wchar_t*. The
// size follows from the list, so a new name needs no count to be changed.
template <>
inline constexpr auto kForm<LineCap> = std::array{L"butt", L"round", L"square"};
// A full specialization is not inline just because its template is. Without the keyword here, two
// source files that include this header could define the same variable twice.
template <>
inline constexpr auto kForm<SymbolKind> = std::array{L"none", L"point", L"line", L"polygon"};
template <>
inline constexpr auto kForm<ColorRamp::Kind> = std::array{L"none", L"fixed", L"algorithmic", L"multipart"};
template <>
inline constexpr auto kForm<ExpressionReturnType> = std::array{L"unspecified", L"text", L"number"};
// Positions must equal the enumerators: kThreeDimensional is 0 and kDraped is 1. A name put in
// front would move "draped" to position 2, where no enumerator stands.
template <>
inline constexpr auto kForm<SceneLayerType> = std::array{L"3d", L"draped"};
// The variant is reached through the member that holds it, so this form follows the type of
// `paint` if that changes; the names must then be brought into line by hand.
template <>
inline constexpr auto kForm<decltype(SymbolLayer::paint)> = std::array{L"stroke", L"fill", L"marker"};
// Names belong to the variant's alternatives by position alone, so reordering the alternatives
// means reordering these too, while the texts themselves must stay as stored maps have them.
template <>
inline constexpr auto kForm<Renderer> = std::array{L"none", L"simple", L"uniqueValue", L"classBreaks"};

// An empty tuple is still a form, that of a value without members. It differs from the nullptr of
// the general template, which marks a type that has no form.
template <>
inline constexpr std::tuple<> kForm<std::monostate>{};

template <>
inline constexpr auto kForm<ColorRamp> = std::tuple{
    Member{L"kind", &ColorRamp::kind},
    Member{L"colors", &ColorRamp::colors},
    Member{L"colorSpace", &ColorRamp::color_space},
    Member{L"parts", &ColorRamp::parts},
    Member{L"weights", &ColorRamp::weights},
};

template <>
inline constexpr auto kForm<SolidStroke> = std::tuple{
    Member{L"color", &SolidStroke::color},
    Member{L"width", &SolidStroke::width},
    Member{L"cap", &SolidStroke::cap},
    Member{L"dashes", &SolidStroke::dashes},
};

// One member still makes a tuple, so the colour keeps its name and a second member can join it
// without changing the kind of form.
template <>
inline constexpr auto kForm<SolidFill> = std::tuple{Member{L"color", &SolidFill::color}};

template <>
inline constexpr auto kForm<MarkerGraphic> = std::tuple{
    Member{L"shape", &MarkerGraphic::shape},
    Member{L"symbol", &MarkerGraphic::symbol},
};

template <>
inline constexpr auto kForm<VectorMarker> = std::tuple{
    Member{L"size", &VectorMarker::size},
    Member{L"frame", &VectorMarker::frame},
    Member{L"graphics", &VectorMarker::graphics},
};

template <>
inline constexpr auto kForm<SymbolLayer> = std::tuple{
    Member{L"paint", &SymbolLayer::paint},
    Member{L"colorLocked", &SymbolLayer::color_locked},
};

template <>
inline constexpr auto kForm<Symbol> = std::tuple{
    Member{L"kind", &Symbol::kind},
    Member{L"layers", &Symbol::layers},
    Member{L"level", &Symbol::level},
};

template <>
inline constexpr auto kForm<TextSymbol> = std::tuple{
    Member{L"color", &TextSymbol::color},
    Member{L"size", &TextSymbol::size},
    Member{L"fontFamily", &TextSymbol::font_family},
    Member{L"fontStyle", &TextSymbol::font_style},
    Member{L"haloSize", &TextSymbol::halo_size},
    Member{L"haloSymbol", &TextSymbol::halo_symbol},
};

template <>
inline constexpr auto kForm<ScaleRange> = std::tuple{
    Member{L"minimum", &ScaleRange::minimum},
    Member{L"maximum", &ScaleRange::maximum},
};

template <>
inline constexpr auto kForm<LabelClass> = std::tuple{
    Member{L"name", &LabelClass::name},
    Member{L"expressionTitle", &LabelClass::expression_title},
    Member{L"expression", &LabelClass::expression},
    Member{L"textSymbol", &LabelClass::text_symbol},
    Member{L"scaleRange", &LabelClass::scale_range},
    Member{L"visible", &LabelClass::visible},
};

template <>
inline constexpr auto kForm<ExpressionInfo> = std::tuple{
    Member{L"name", &ExpressionInfo::name},
    Member{L"title", &ExpressionInfo::title},
    Member{L"expression", &ExpressionInfo::expression},
    Member{L"returnType", &ExpressionInfo::return_type},
};

template <>
inline constexpr auto kForm<SimpleRenderer> = std::tuple{Member{L"symbol", &SimpleRenderer::symbol}};

template <>
inline constexpr auto kForm<UniqueValueClass> = std::tuple{
    Member{L"label", &UniqueValueClass::label},
    Member{L"description", &UniqueValueClass::description},
    Member{L"values", &UniqueValueClass::values},
    Member{L"symbol", &UniqueValueClass::symbol},
};

template <>
inline constexpr auto kForm<UniqueValueGroup> = std::tuple{
    Member{L"heading", &UniqueValueGroup::heading},
    Member{L"classes", &UniqueValueGroup::classes},
};

// Values lie three levels down: groups hold classes, and classes hold values. The default symbol
// and the flag for using it are separate entries, so one can change without the other.
template <>
inline constexpr auto kForm<UniqueValueRenderer> = std::tuple{
    Member{L"valueFields", &UniqueValueRenderer::value_fields},
    Member{L"valueExpression", &UniqueValueRenderer::value_expression},
    Member{L"groups", &UniqueValueRenderer::groups},
    Member{L"colorRamp", &UniqueValueRenderer::color_ramp},
    Member{L"defaultSymbol", &UniqueValueRenderer::default_symbol},
    Member{L"defaultLabel", &UniqueValueRenderer::default_label},
    Member{L"defaultDescription", &UniqueValueRenderer::default_description},
    Member{L"useDefaultSymbol", &UniqueValueRenderer::use_default_symbol},
};

// Only the upper bound is named; a lower bound has no place in the form.
template <>
inline constexpr auto kForm<ClassBreak> = std::tuple{
    Member{L"upperBound", &ClassBreak::upper_bound},
    Member{L"label", &ClassBreak::label},
    Member{L"symbol", &ClassBreak::symbol},
};

template <>
inline constexpr auto kForm<ClassBreaksRenderer> = std::tuple{
    Member{L"valueField", &ClassBreaksRenderer::value_field},
    Member{L"valueExpression", &ClassBreaksRenderer::value_expression},
    Member{L"breaks", &ClassBreaksRenderer::breaks},
    Member{L"defaultSymbol", &ClassBreaksRenderer::default_symbol},
    Member{L"defaultLabel", &ClassBreaksRenderer::default_label},
};

template <>
inline constexpr auto kForm<LayerElevation> = std::tuple{Member{L"surface", &LayerElevation::surface}};

// The order here need not follow the struct, since the pointers make the link: `name` comes first
// here but third there. "class" stands for layer_class, as a C++ member cannot have that keyword
// as its name. `layers` and `tables` hold further definitions, so this form describes a whole
// tree. `elevation` is optional, which keeps a layer without one distinct from a layer whose
// surface is an empty text.
template <>
inline constexpr auto kForm<LayerDefinition> = std::tuple{
    Member{L"name", &LayerDefinition::name},
    Member{L"class", &LayerDefinition::layer_class},
    Member{L"uri", &LayerDefinition::uri},
    Member{L"description", &LayerDefinition::description},
    Member{L"visible", &LayerDefinition::visible},
    Member{L"transparency", &LayerDefinition::transparency},
    Member{L"scaleRange", &LayerDefinition::scale_range},
    Member{L"data", &LayerDefinition::data},
    Member{L"connections", &LayerDefinition::connections},
    Member{L"properties", &LayerDefinition::properties},
    Member{L"definitionQuery", &LayerDefinition::definition_query},
    Member{L"selection", &LayerDefinition::selection},
    Member{L"renderer", &LayerDefinition::renderer},
    Member{L"labelClasses", &LayerDefinition::label_classes},
    Member{L"labelsVisible", &LayerDefinition::labels_visible},
    Member{L"elevation", &LayerDefinition::elevation},
    Member{L"elevationExpression", &LayerDefinition::elevation_expression},
    Member{L"sceneLayerType", &LayerDefinition::scene_layer_type},
    Member{L"layers", &LayerDefinition::layers},
    Member{L"tables", &LayerDefinition::tables},
};

}  // namespace kovu::carto::form
