#include "travexor/gptools/framework/directions_properties_helper.h"

#include "platform/geometry/spatial_reference.h"
#include "travexor/gptools/framework/directions_keywords.h"
#include "travexor/interfaces/class_ids/directions.h"

namespace kovu {
namespace {

using Directions = IRZSolverDirectionsDefinition;

Ref<SpatialReference> SpatialReferenceOf(const Variant& value) {
  const Ref<SpatialReference> reference = As<SpatialReference>(value.GetObject());
  if (!reference && value.HasValue()) throw HrException(E_INVALIDARG);
  return reference;
}

}  // namespace

HRESULT RZDirectionsAgentPropertiesHelper::Initialize(IUnknown* object) {
  return Guard([&] {
    binding_ = {};
    const Binding binding = BindingOf(object);
    if (!binding.context) return E_INVALIDARG;
    if (!binding.network) return E_UNEXPECTED;
    directions_ = As<Directions>(binding.solver);
    if (directions_ || binding.network->directions) binding_ = binding;
    return S_OK;
  });
}

auto RZDirectionsAgentPropertiesHelper::FindProperty(std::wstring_view name) -> std::optional<Property> {
  using enum Property;
  constexpr Keyword<Property> kNames[] = {
      {L"LengthUnits", kLengthUnits},
      {L"TimeAttribute", kTimeAttribute},
      {L"Language", kLanguage},
      {L"StyleName", kStyle},
      {L"SupportedLanguages", kLanguages},
      {L"AvailableStyleNames", kStyles},
      {L"OutputType", kOutputType},
      {L"OutputSpatialReference", kSpatialReference},
      {L"Enabled", kEnabled},
  };
  const auto found = std::ranges::find(kNames, name, &Keyword<Property>::word);
  return found == std::end(kNames) ? std::nullopt : std::optional(found->value);
}

IRZDirectionsEngine& RZDirectionsAgentPropertiesHelper::Engine() {
  if (!engine_) engine_ = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  return *engine_;
}

Variant RZDirectionsAgentPropertiesHelper::Read(Property property) {
  const std::optional<NetworkDirections>& network = binding_.network->directions;
  switch (property) {
    case Property::kLengthUnits:
      return LengthUnitsToKeyword(directions_ ? Get(directions_, &Directions::get_DirectionsLengthUnits)
                                              : network->default_length_units);
    case Property::kTimeAttribute:
      return directions_ ? Get(directions_, &Directions::get_DirectionsTimeAttributeName) : network->time_attribute;
    case Property::kLanguage:
      return directions_ ? Get(directions_, &Directions::get_DirectionsLanguage)
                         : Get(Engine(), &IRZDirectionsEngine::get_DefaultLanguage);
    case Property::kStyle:
      return directions_ ? Get(directions_, &Directions::get_DirectionsStyle)
                         : Get(Engine(), &IRZDirectionsEngine::get_DefaultStyle);
    case Property::kLanguages:
      return Get(Engine(), &IRZDirectionsEngine::get_SupportedLanguages);
    case Property::kStyles:
      return Get(Engine(), &IRZDirectionsEngine::get_SupportedStyles);
    case Property::kOutputType:
      return DirectionsOutputTypeToKeyword(directions_ ? Get(directions_, &Directions::get_DirectionsOutputType)
                                                       : DirectionsOutputType::kStandard);
    case Property::kSpatialReference: {
      const auto reference =
          directions_ ? Get(directions_, &Directions::get_DirectionsOutputSpatialReference) : nullptr;
      return reference ? Variant(reference) : Variant::Null();
    }
    case Property::kEnabled:
      return !directions_ || Get(directions_, &Directions::get_DirectionsEnabled);
  }
  return Variant::Null();
}

void RZDirectionsAgentPropertiesHelper::WriteText(Property property, std::wstring_view text) {
  std::optional<NetworkDirections>& network = binding_.network->directions;
  if (property == Property::kOutputType) {
    const auto type = FindKeywordValue(kDirectionsOutputTypeKeywords, text);
    if (!type) throw HrException(E_FAIL, Format(L"\"{}\" is not a type of directions.", text));
    if (directions_) Check(directions_->put_DirectionsOutputType(*type));
  } else if (text.empty()) {
    throw HrException(E_INVALIDARG);
  } else if (property == Property::kLengthUnits) {
    if (directions_) Check(directions_->put_DirectionsLengthUnits(LengthUnitsFromKeyword(text)));
    if (network) network->default_length_units = LengthUnitsFromKeyword(text);
  } else if (property == Property::kTimeAttribute) {
    if (directions_) Check(directions_->put_DirectionsTimeAttributeName(text));
    if (network) network->time_attribute = text;
  } else if (directions_) {
    Check(property == Property::kLanguage ? directions_->put_DirectionsLanguage(text)
                                          : directions_->put_DirectionsStyle(text));
  }
}

void RZDirectionsAgentPropertiesHelper::Write(Property property, const Variant& value) {
  if (property == Property::kSpatialReference) {
    const Ref<SpatialReference> reference = SpatialReferenceOf(value);
    if (directions_) Check(directions_->putref_DirectionsOutputSpatialReference(reference));
  } else if (property == Property::kEnabled) {
    if (directions_ && value.Type() == VT_BOOL) Check(directions_->put_DirectionsEnabled(value.ToBool()));
  } else if (value.IsText() && property != Property::kLanguages && property != Property::kStyles) {
    WriteText(property, value.Text());
  }
}

HRESULT RZDirectionsAgentPropertiesHelper::SetPropertyValue(std::wstring_view name, const Variant& value) {
  return Guard([&] {
    RequireBound();
    const std::optional<Property> property = FindProperty(name);
    if (!property) return S_FALSE;
    Write(*property, value);
    RefreshContext();
    return S_OK;
  });
}

HRESULT RZDirectionsAgentPropertiesHelper::GetPropertyValue(std::wstring_view name, Variant* value) {
  return Guard([&] {
    Out(value) = Variant::Null();
    RequireBound();
    const std::optional<Property> property = FindProperty(name);
    return property ? Give(value, Read(*property)) : S_FALSE;
  });
}

HRESULT RZDirectionsAgentPropertiesHelper::GetPropertyValueList(std::wstring_view name, Ref<StringArray>* keywords) {
  return Guard([&] {
    Out(keywords) = nullptr;
    if (!IsBound() || name.empty()) return E_INVALIDARG;
    const std::optional<Property> property = FindProperty(name);
    if (property == Property::kLengthUnits) return GiveList(keywords, MakeLengthUnitsList());
    if (property == Property::kOutputType)
      return GiveList(keywords, gp::KeywordsOf(kDirectionsOutputTypeKeywords).keywords);
    if (property == Property::kLanguage) return Engine().get_SupportedLanguages(keywords);
    return property == Property::kStyle ? Engine().get_SupportedStyles(keywords) : S_FALSE;
  });
}

}  // namespace kovu
