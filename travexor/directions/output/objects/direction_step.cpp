/*
 * Keeps the texts of a step and their types in two parallel arrays, and moves these and the UTC
 * offset in and out of storage. The binary stream holds the offset itself, whereas XML holds a UTC
 * arrival from which the offset is worked out. Types are numbers in memory and names in XML.
 */
#include "travexor/directions/output/objects/direction_step.h"

#include <cmath>

#include "platform/framework/date_text.h"
#include "travexor/directions/output/objects/arrays.h"
#include "travexor/directions/output/objects/stored_names.h"

namespace kovu::DirectionsX {
namespace {

constexpr std::wstring_view kUtcArrivalElement = L"ArriveTimeUTC";
constexpr std::wstring_view kStringArrayType = L"ArrayOfString";

// SerializeTexts writes the first kind of list; a plain list of strings is accepted as well.
std::vector<std::wstring> NamesIn(const IUnknown* array) {
  if (const auto names = As<RZDirectionsStringTypeArray>(array)) return names->Items();
  if (const auto names = As<StringArray>(array)) return names->Items();
  throw HrException(E_FAIL, L"The element \"StringTypes\" must hold a list of names.");
}

}  // namespace

HRESULT DirectionStep::get_String(int32_t index, std::wstring* text) {
  if (!text) return E_POINTER;
  if (index < 0 || index >= std::ssize(*strings_)) return E_INVALIDARG;
  return Give(text, (*strings_)[index]);
}

HRESULT DirectionStep::get_StringType(int32_t index, DirectionsStringType* type) {
  if (!type) return E_POINTER;
  // A document may hold more or fewer types than texts.
  if (index < 0 || index >= std::min(std::ssize(*strings_), std::ssize(*string_types_))) return E_INVALIDARG;
  return Give(type, DirectionsStringType{(*string_types_)[index]});
}

HRESULT DirectionStep::AddString(std::wstring_view text, DirectionsStringType type) {
  return Guard([&] {
    // Both arrays grow together, so a text and its type share an index.
    strings_->push_back(std::wstring(text));
    string_types_->push_back(static_cast<int32_t>(type));
  });
}

HRESULT DirectionStep::get_UTCOffset(double* days) {
  if (!days) return E_POINTER;
  // An offset that was never set is a failure rather than 0, since 0 is a real offset: UTC itself.
  return utc_offset_ ? Give(days, *utc_offset_) : E_FAIL;
}

void DirectionStep::SaveUtcOffset(ObjectStream& stream) const {
  // Both fields are written even without an offset, so the record has the same layout either way.
  stream.Write(uint8_t{utc_offset_.has_value()}, utc_offset_.value_or(0));
}

void DirectionStep::LoadUtcOffset(ObjectStream& stream) {
  const bool is_set = stream.Read<uint8_t>() != 0;
  // Read before the flag is looked at, so that the stream moves past the number even when it does
  // not count.
  const auto days = stream.Read<double>();
  utc_offset_ = is_set ? std::optional(days) : std::nullopt;
}

void DirectionStep::SerializeTexts(XMLSerializeData& data) const {
  const auto names = Make<RZDirectionsStringTypeArray>();
  for (const int32_t type : *string_types_) names->push_back(std::wstring(StoredName(DirectionsStringType{type})));
  data.Add(L"Strings", strings_).Add(L"StringTypes", names);
}

void DirectionStep::DeserializeTexts(const XMLSerializeData& data) {
  // An element that yields no array is replaced by an empty one, because the getters use strings_
  // without a null test.
  if (ReadObject(data, L"Strings", strings_, kStringArrayType) && !strings_) strings_ = Make<StringArray>();
  Ref<IUnknown> names;
  if (!data.Read(L"StringTypes", names, kStringArrayType)) return;
  // Filled apart and assigned at the end: if the list is of the wrong kind, the old types remain.
  const auto types = Make<LongArray>();
  for (const std::wstring& name : NamesIn(names)) types->push_back(static_cast<int32_t>(StringTypeNamed(name)));
  string_types_ = types;
}

void DirectionStep::SerializeUtcArrival(XMLSerializeData& data) const {
  if (utc_offset_ && data.Version() >= kFirstDocumentWithUtcTimes) {
    // In whole milliseconds, as the arrival itself is written: a difference taken in days would now and then round to
    // a millisecond other than the arrival's, and the offset read back would be that millisecond off.
    constexpr double kMillisecondsPerDay = 86'400'000;
    // An arrival at 12:00 with an offset of -0.25 days is written as 18:00, since 21,600,000
    // milliseconds are added.
    data.Add(kUtcArrivalElement, OleDate::FromUnixMilliseconds(arrival_.ToUnixMilliseconds() -
                                                               std::llround(*utc_offset_ * kMillisecondsPerDay)));
  }
}

void DirectionStep::DeserializeUtcArrival(const XMLSerializeData& data) {
  std::wstring text;
  if (!data.Read(kUtcArrivalElement, text)) return;
  // 12:00 less 18:00 gives -0.25 days again. Text that is not a date leaves the offset as it was.
  if (const std::optional<OleDate> utc = ParseIsoDate(text)) utc_offset_ = arrival_.days - utc->days;
}

}  // namespace kovu::DirectionsX
