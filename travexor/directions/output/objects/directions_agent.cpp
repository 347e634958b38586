/*
 * Stores the settings of a directions agent in three forms: a versioned binary stream, XML and
 * JSON. XML and JSON share one writer and one reader, which differ only in the table of names and
 * in how the spatial reference is handled. Whether display_ is set changes the layout of the
 * stream, so an agent must load with the same choice as the one that saved. A completed load
 * clears the modified mark.
 */
#include "travexor/directions/output/objects/directions_agent.h"

#include "platform/com/class_registry.h"
#include "platform/framework/object_stream.h"
#include "platform/geometry/geometry_json.h"
#include "travexor/base/enum_names.h"
#include "travexor/directions/data/issues.h"
#include "travexor/directions/output/objects/stored_names.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/directions_engine.h"

namespace kovu::DirectionsX {
namespace {

// Versions of the stream at which fields were appended: version 0 has neither group, 1 adds the
// language, and 2 adds the output type and style.
constexpr int32_t kWithLanguage = 1;
constexpr int32_t kWithOutputTypeAndStyle = 2;
constexpr DocumentVersion kFirstDocumentWithAgentXml = 5;
constexpr std::wstring_view kFallbackLanguage = L"en";
constexpr std::wstring_view kTypeMember = L"type";

/// Streams hold a flag of an agent in the low half of 32 bits.
void WriteFlag(ObjectStream& stream, bool flag) { stream.Write(int32_t{flag ? VARIANT_TRUE : VARIANT_FALSE}); }
// The cast drops the upper half, so 0x0000FFFF reads as true and 0x00010000 as false.
bool ReadFlag(ObjectStream& stream) { return static_cast<VARIANT_BOOL>(stream.Read<int32_t>()) != VARIANT_FALSE; }

Ref<IRZDirectionsEngine> NewEngine() { return Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine); }

}  // namespace

struct DirectionsAgent::MemberNames {
  std::wstring_view length_units, time_attribute, language, output_type, style, reference, display_time, auto_show;
};

// Filled by position, so the order must follow the fields of MemberNames. All fields have one
// type: a swap would compile and store a setting under the name of another.
constexpr DirectionsAgent::MemberNames DirectionsAgent::kXmlNames{
    L"LengthUnits", L"TimeAttributeName",      L"Language",    L"OutputType",
    L"StyleName",   L"OutputSpatialReference", L"DisplayTime", L"AutoShowDirections"};
constexpr DirectionsAgent::MemberNames DirectionsAgent::kJsonNames{
    L"lengthUnits", L"timeAttributeName",      L"language",    L"outputType",
    L"styleName",   L"outputSpatialReference", L"displayTime", L"autoShowDirections"};

HRESULT DirectionsAgent::IsApplicable(NetworkDescription* element, IRZContextHelper* helper, bool* applicable) {
  // A null argument gives false, and the order of the tests keeps Get from being called on a null
  // helper.
  return Guard([&] { return Give(applicable, element && helper && Get(helper, &IRZContextHelper::get_Context)); });
}

HRESULT DirectionsAgent::put_LengthUnits(Units units) {
  if (units == Units::kUnknown) return DirectionsErrorHResult(error_code::invalid_length_units);
  return Change(length_units_, units);
}

// For loading, where an unknown unit is passed over and the modified mark is left alone;
// put_LengthUnits reports an error instead.
void DirectionsAgent::SetLengthUnitsIfKnown(Units units) {
  if (units != Units::kUnknown) length_units_ = units;
}

HRESULT DirectionsAgent::put_StyleName(std::wstring_view name) {
  // A name that differs only in case is stored but does not mark the agent as modified.
  return name.empty() ? E_INVALIDARG : Change(style_, name, !EqualsNoCase(style_, name));
}

HRESULT DirectionsAgent::get_Languages(Ref<StringArray>* languages) {
  return Guard([&] { return NewEngine()->get_SupportedLanguages(languages); });
}

HRESULT DirectionsAgent::get_StyleNames(Ref<StringArray>* names) {
  return Guard([&] { return NewEngine()->get_SupportedStyles(names); });
}

void DirectionsAgent::Save(ObjectStream& stream) const {
  // The version written here decides which fields follow, and Load repeats the same tests. Field
  // order is fixed: the two display flags stand on either side of the time attribute.
  const int32_t version = GetSaveVersion(stream.Version(), kWithOutputTypeAndStyle, {2, 0, 1, 1});
  stream.Write(version, length_units_);
  if (display_) WriteFlag(stream, display_->display_time);
  stream.Write(time_attribute_);
  if (display_) WriteFlag(stream, display_->auto_show);
  if (version >= kWithLanguage) stream.Write(language_);
  if (version >= kWithOutputTypeAndStyle) stream.Write(output_type_, style_);
}

void DirectionsAgent::Load(ObjectStream& stream) {
  const auto version = stream.Read<int32_t>();
  if (version >= 0) {
    // The units are taken off the stream even when they are unknown, or all later fields would
    // shift.
    SetLengthUnitsIfKnown(stream.Read<Units>());
    if (display_) display_->display_time = ReadFlag(stream);
    stream.Read(time_attribute_);
    if (display_) display_->auto_show = ReadFlag(stream);
  }
  // Settings that an older stream lacks keep the values they had before the load.
  if (version >= kWithLanguage) stream.Read(language_);
  if (version >= kWithOutputTypeAndStyle) stream.Read(output_type_, style_);
  ClearDirty();
}

// The callback gets text, flags and a spatial reference, so it has to accept each of these types.
template <class Add>
void DirectionsAgent::WriteNamedSettings(const MemberNames& names, Add add) const {
  add(names.length_units, KeywordOf(kRZUnitsEnumNames, length_units_));
  add(names.time_attribute, time_attribute_);
  add(names.language, language_);
  add(names.output_type, KeywordOf(kDirectionsOutputTypeEnumNames, output_type_));
  add(names.style, style_);
  // Passed on only when set, which lets the JSON callback dereference it without a test.
  if (reference_) add(names.reference, reference_);
  if (!display_) return;
  add(names.display_time, display_->display_time);
  add(names.auto_show, display_->auto_show);
}

/// All but the spatial reference, whose form differs.
template <class Source>
void DirectionsAgent::ReadNamedSettings(const MemberNames& names, const Source& source) {
  std::wstring name;
  if (source.Read(names.length_units, name)) {
    // A name that is not in the table becomes kUnknown, which the setter ignores, so the old units
    // stay.
    SetLengthUnitsIfKnown(FindExactKeyword(kRZUnitsEnumNames, name).value_or(Units::kUnknown));
  }
  source.Read(names.time_attribute, time_attribute_);
  // An empty language in the source becomes "en", but a missing one leaves the setting unchanged.
  // The style below follows the same rule with its own default.
  if (source.Read(names.language, language_) && language_.empty()) language_ = kFallbackLanguage;
  if (source.Read(names.output_type, name)) {
    output_type_ = FindExactKeyword(kDirectionsOutputTypeEnumNames, name).value_or(output_type_);
  }
  if (source.Read(names.style, style_) && style_.empty()) style_ = kDesktopDirectionsStyle;
  if (!display_) return;
  source.Read(names.display_time, display_->display_time);
  source.Read(names.auto_show, display_->auto_show);
}

void DirectionsAgent::Serialize(XMLSerializeData& data) const {
  // Documents before version 5 get no settings at all.
  if (data.Version() < kFirstDocumentWithAgentXml) return;
  WriteNamedSettings(kXmlNames, [&](std::wstring_view name, const auto& value) { data.Add(name, value); });
}

void DirectionsAgent::Deserialize(const XMLSerializeData& data) {
  ReadNamedSettings(kXmlNames, data);
  data.Read(kXmlNames.reference, reference_, SpatialReference::kClass.name);
  ClearDirty();
}

void DirectionsAgent::SerializeJSON(Json& object, const PropertySet*) const {
  object.Set(kTypeMember, GetClassName());
  WriteNamedSettings(kJsonNames, [&]<class T>(std::wstring_view name, const T& value) {
    // Chosen at compile time, because the reference needs a conversion of its own while the other
    // values go in directly.
    if constexpr (std::is_same_v<T, Ref<SpatialReference>>) {
      object.Set(name, SpatialReferenceToJson(*value));
    } else {
      object.Set(name, value);
    }
  });
}

void DirectionsAgent::DeserializeJSON(const Json& object, const PropertySet*) {
  const Json& type = object[kTypeMember];
  // Returns before anything is touched, so the settings and the modified mark both stay. The case
  // of the class name does not matter.
  if (!type.IsString() || !EqualsNoCase(type.AsString(), GetClassName())) return;
  ReadNamedSettings(kJsonNames, object);
  // An object without this member keeps the current reference.
  if (const Json* reference = object.Find(kJsonNames.reference)) reference_ = SpatialReferenceFromJson(*reference);
  ClearDirty();
}

}  // namespace kovu::DirectionsX
