#pragma once

#include <optional>
#include <ranges>
#include <string_view>
#include <type_traits>

#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/framework/keywords.h"
#include "platform/framework/xml_serialize.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver.h"
#include "travexor/server/enumeration_names.h"
#include "travexor/server/messages.h"
#include "travexor/server/service_limits.h"

// What the XML forms of the server's parameters share: the document versions at which they grew, and members
// written as keywords, dates and input sets.

namespace kovu {

/// The documents of each release that the parameters' XML knows; a document holds what its release knew.
inline constexpr DocumentVersion kParamsXml93 = 3;
inline constexpr DocumentVersion kParamsXml100 = 4;
inline constexpr DocumentVersion kParamsXml101 = 5;
inline constexpr DocumentVersion kParamsXml103 = 6;
inline constexpr DocumentVersion kParamsXml104 = 7;

/// The keyword of the value; an empty text for a value that the table lacks.
template <class Table, class Value>
void AddKeyword(XMLSerializeData& data, std::wstring_view name, const Table& table, Value value) {
  using Stored = decltype(std::ranges::range_value_t<Table>::value);
  data.Add(name, std::wstring(KeywordOf(table, static_cast<Stored>(value))));
}

/// The word of an element and the value that the table gives it without regard to case, none when the table lacks
/// it; nothing when there is no such element.
template <class Table>
struct KeywordElement {
  using Stored = decltype(std::ranges::range_value_t<Table>::value);
  std::wstring word;
  std::optional<Stored> value;
};
template <class Table>
std::optional<KeywordElement<Table>> ReadKeywordElement(const XMLSerializeData& data, std::wstring_view name,
                                                        const Table& table) {
  KeywordElement<Table> element;
  if (!data.Read(name, element.word)) return std::nullopt;
  element.value = FindKeywordValue(table, element.word);
  return element;
}

/// A keyword read without regard to case; one that the table lacks reads as kUnlistedName.
template <class Table, class Value>
void ReadKeyword(const XMLSerializeData& data, std::wstring_view name, const Table& table, Value& value) {
  if (const auto element = ReadKeywordElement(data, name, table)) {
    value = element->value ? static_cast<Value>(*element->value) : static_cast<Value>(kUnlistedName);
  }
}

/// A keyword of a request, read without regard to case. A word that the table lacks is refused with E_INVALIDARG, the
/// word and the element's name, since the client has nothing else to find it by.
template <class Table, class Value>
void ReadRequestKeyword(const XMLSerializeData& data, std::wstring_view name, const Table& table, Value& value) {
  if (const auto element = ReadKeywordElement(data, name, table)) {
    if (!element->value) throw HrException(E_INVALIDARG, Message::UnknownKeyword(L"[" + element->word + L"]", name));
    value = static_cast<Value>(*element->value);
  }
}

/// A keyword of a request into a setting of the solver. A solver that refuses the value fails the read with
/// E_INVALIDARG and the element's name.
template <class Table, class Interface, class Value>
void ReadKeywordSetting(const XMLSerializeData& data, std::wstring_view name, const Table& table, Interface& settings,
                        HRESULT (Interface::*get)(Value*), HRESULT (Interface::*put)(Value)) {
  Value value = Get(&settings, get);
  ReadRequestKeyword(data, name, table, value);
  if (Failed((settings.*put)(value))) {
    throw HrException(E_INVALIDARG, Message::UnknownKeyword(static_cast<int32_t>(value), name));
  }
}

/// A setting of one of the solver's interfaces, as the element of its name.
template <class Interface, class T>
void AddSetting(XMLSerializeData& data, std::wstring_view name, Interface& settings, HRESULT (Interface::*get)(T*)) {
  data.Add(name, Get(&settings, get));
}

/// The element, when there is one, into the setting. A value that the solver refuses fails the read with the value
/// as it was written, the element's name and the solver's reason.
template <class Interface, class T>
void ReadSetting(const XMLSerializeData& data, std::wstring_view name, Interface& settings,
                 HRESULT (Interface::*put)(T)) {
  std::remove_cvref_t<T> value{};
  if (!data.Read(name, value)) return;
  if (const HRESULT code = (settings.*put)(value); Failed(code)) {
    const std::wstring reason = ErrorDescription(code);
    throw HrException(code, Message::ValueRefused(L"[" + data.Get<std::wstring>(name) + L"]", name,
                                                  reason.empty() ? std::wstring(L"it is out of range.") : reason));
  }
}

inline void AddLocations(XMLSerializeData& data, std::wstring_view name, const Ref<IRZServerLocations>& locations) {
  if (locations) data.Add(name, static_cast<const IUnknown*>(locations.get()));
}

inline void ReadLocations(const XMLSerializeData& data, std::wstring_view name, Ref<IRZServerLocations>& locations) {
  data.Read(name, locations, L"RZServerLocations");
}

inline void AddDate(XMLSerializeData& data, std::wstring_view name, double date) { data.Add(name, OleDate{date}); }

/// An ISO date-time text, when the document has the element.
std::optional<IsoDateTime> ReadIsoDate(const XMLSerializeData& data, std::wstring_view name);

/// "TimeOfDay", "TimeOfDayUsage" and "TimeOfDayIsUTC", where the document has them. A time that gives its zone is UTC
/// unless "TimeOfDayIsUTC" says otherwise: as UTC it is the moment that it names, and as a local time it keeps its
/// clock time.
void ReadTimeOfDay(const XMLSerializeData& data, IRZTimeAwareSolverSettings& settings);

/// The directions members of every document, which follow "ReturnDirections".
inline void AddDirectionsMembers(XMLSerializeData& data, const RequestDirections& directions) {
  data.Add(L"DirectionsLanguage", directions.language);
  AddKeyword(data, L"DirectionsLengthUnits", kServerUnitsNames, directions.length_units);
  data.Add(L"DirectionsTimeAttributeName", directions.time_attribute);
}
inline void ReadDirectionsMembers(const XMLSerializeData& data, RequestDirections& directions) {
  data.Read(L"DirectionsLanguage", directions.language);
  ReadRequestKeyword(data, L"DirectionsLengthUnits", kServerUnitsNames, directions.length_units);
  data.Read(L"DirectionsTimeAttributeName", directions.time_attribute);
}

/// The directions members that documents after the first release with compact directions add.
inline void AddDirectionsStyleMembers(XMLSerializeData& data, const RequestDirections& directions) {
  AddKeyword(data, L"DirectionsOutputType", kServerDirectionsOutputTypeNames, directions.output_type);
  data.Add(L"DirectionsStyleName", directions.style);
}
inline void ReadDirectionsStyleMembers(const XMLSerializeData& data, RequestDirections& directions) {
  ReadRequestKeyword(data, L"DirectionsOutputType", kServerDirectionsOutputTypeNames, directions.output_type);
  data.Read(L"DirectionsStyleName", directions.style);
}

}  // namespace kovu
