/*
 * Lets a custom component read, change and create names without touching a route. Getters of text
 * parts look through Text(), which prefers changed_ to original_, and their setters write to
 * changed_ alone. The result reaches a route when MaterializeElementName turns the object back
 * into a record.
 */
#pragma once

#include <array>

#include "platform/framework/arrays.h"
#include "travexor/base/unknown.h"
#include "travexor/directions/data/core_names.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/custom_directions.h"

namespace kovu::DirectionsX {

/// A name as an object. It owns its texts, so it may outlive the route that it came from.
class RZElementName final : public Implements<Unknown, IRZElementName> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZElementName, L"RZElementName", ErrorSource::kNone};

  // The default record makes an empty name, for a component that builds one from nothing.
  explicit RZElementName(const name_record& record = {});

  /// The name as it now is, with its texts in the route's string pool.
  name_record MaterializeElementName(directions_route& route) const;

  HRESULT get_Display(std::wstring* text) override { return Give(text, Text(NamePart::kDisplay)); }
  HRESULT put_Display(std::wstring_view text) override { return Put(NamePart::kDisplay, text); }
  HRESULT get_Name(std::wstring* text) override { return Give(text, Text(NamePart::kName)); }
  HRESULT put_Name(std::wstring_view text) override { return Put(NamePart::kName, text); }
  HRESULT get_CompassDirection(std::wstring* text) override { return Give(text, Text(NamePart::kCompassDirection)); }
  HRESULT put_CompassDirection(std::wstring_view text) override { return Put(NamePart::kCompassDirection, text); }
  HRESULT get_PrefixType(std::wstring* text) override { return Give(text, Text(NamePart::kPrefixType)); }
  HRESULT put_PrefixType(std::wstring_view text) override { return Put(NamePart::kPrefixType, text); }
  HRESULT get_Prefix(std::wstring* text) override { return Give(text, Text(NamePart::kPrefix)); }
  HRESULT put_Prefix(std::wstring_view text) override { return Put(NamePart::kPrefix, text); }
  HRESULT get_SuffixType(std::wstring* text) override { return Give(text, Text(NamePart::kSuffixType)); }
  HRESULT put_SuffixType(std::wstring_view text) override { return Put(NamePart::kSuffixType, text); }
  HRESULT get_Suffix(std::wstring* text) override { return Give(text, Text(NamePart::kSuffix)); }
  HRESULT put_Suffix(std::wstring_view text) override { return Put(NamePart::kSuffix, text); }
  HRESULT get_Phrase(std::wstring* text) override { return Give(text, Text(NamePart::kPhrase)); }
  HRESULT put_Phrase(std::wstring_view text) override { return Put(NamePart::kPhrase, text); }
  HRESULT get_Language(std::wstring* tag) override { return Give(tag, FormatLanguageTag(language_)); }
  // Overwrites the stored tag, with no original to return to, unlike the text parts.
  HRESULT put_Language(std::wstring_view tag) override { return Keep(language_, ParseLanguageTag(tag)); }
  HRESULT get_NameValue(int32_t* value) override { return Give(value, name_class_); }
  // -1 means no class: putting it removes the class from the record that is made later.
  HRESULT put_NameValue(int32_t value) override { return Keep(name_class_, value); }

 private:
  using Texts = std::array<std::wstring, static_cast<size_t>(NamePart::kLanguage)>;

  // Returns a reference into this object, which a later Put of the same part may change.
  const std::wstring& Text(NamePart part) const;
  // Only for parts before kLanguage, whose value is the size of the arrays; kLanguage itself would
  // lie past their end.
  HRESULT Put(NamePart part, std::wstring_view text) { return Keep(changed_[static_cast<size_t>(part)], text); }

  // Written by the constructor only, so that an emptied change can fall back to it.
  Texts original_;
  // An empty entry means that the part has not been changed.
  Texts changed_;
  // This and base_ have no property of their own. They are carried along so that a name which
  // passes through a component comes back with them.
  std::wstring voice_;
  std::wstring base_;
  LanguageTag language_;
  // -1 when the record has no class.
  int32_t name_class_;
};

// The objects own their texts, so the array stays readable after the route has been taken back.
Ref<ObjectArray> CreateElementNameArray(const name_list& names);
/// An item that is not an element name gives an empty record.
name_list ReadElementNames(const ObjectArray& names, directions_route& route);

/// `fallback` for a part that is empty or unknown.
std::wstring GetNameComponentText(const name_record& name, NamePart part, std::wstring_view fallback);
// Gives one text for each name, fallbacks included, so an index here is also the index of the
// name.
Ref<StringArray> GetNameComponentTexts(const name_list& names, NamePart part, std::wstring_view fallback);

}  // namespace kovu::DirectionsX
