/*
 * Holds a JSON value in one variant, where monostate stands for null, and gives checked access to
 * it. items() and members() let null pass as empty and throw for any other wrong kind. Add, Member
 * and AppendMember call them first, so a value of the wrong kind is refused before anything
 * changes. Find, FindNoCase, Remove and the look-up by name treat a value that is not an object as
 * one without members. Objects are vectors of pairs searched from the front, so a look-up takes
 * longer as members are added.
 */
#include "platform/framework/json.h"

#include <algorithm>
#include <cmath>

#include "platform/com/error.h"
#include "platform/framework/json_writer.h"
#include "platform/framework/text.h"

namespace kovu {

// Leaves the variant at monostate. Without this overload nullptr would match const wchar_t*, from
// which no string can be built.
Json::Json(std::nullptr_t) {}

Json::Json(std::wstring text) : value_(std::move(text)) {}

Json::Json(std::wstring_view text) : value_(std::wstring(text)) {}

Json::Json(const wchar_t* text) : value_(std::wstring(text)) {}

Json::Json(const Json& other) = default;

Json::Json(Json&& other) noexcept = default;

Json& Json::operator=(const Json& other) = default;

Json& Json::operator=(Json&& other) noexcept = default;

Json::~Json() = default;

bool Json::IsNull() const { return std::holds_alternative<std::monostate>(value_); }
bool Json::IsBool() const { return std::holds_alternative<bool>(value_); }
bool Json::IsInteger() const { return std::holds_alternative<int64_t>(value_); }
bool Json::IsNumber() const { return IsInteger() || std::holds_alternative<double>(value_); }
bool Json::IsString() const { return std::holds_alternative<std::wstring>(value_); }
bool Json::IsArray() const { return std::holds_alternative<Items>(value_); }
bool Json::IsObject() const { return std::holds_alternative<Members>(value_); }

Json Json::Array() {
  Json json;
  json.value_ = Items();
  return json;
}

Json Json::Object() {
  Json json;
  json.value_ = Members();
  return json;
}

std::wstring Json::ToString(int indent) const {
  JsonWriter writer(indent);
  writer.Write(*this);
  return writer.text();
}

std::string Json::ToUtf8(int indent) const { return kovu::ToUtf8(ToString(indent)); }

bool Json::AsBool() const {
  if (!IsBool()) ThrowExpected(L"true or false");
  return std::get<bool>(value_);
}

int64_t Json::AsInt64() const {
  if (IsInteger()) return std::get<int64_t>(value_);
  const double value = AsDouble();
  // NaN fails the first test because it differs from itself, and infinity fails the second. The
  // bound of 2^63 keeps the cast defined: 5.0 gives 5, while 5.5 and 1e19 throw.
  if (value != std::trunc(value) || std::abs(value) >= 0x1p63) ThrowExpected(L"an integer");
  return static_cast<int64_t>(value);
}

double Json::AsDouble() const {
  if (!IsNumber()) ThrowExpected(L"a number");
  return IsInteger() ? static_cast<double>(std::get<int64_t>(value_)) : std::get<double>(value_);
}

const std::wstring& Json::AsString() const {
  if (!IsString()) ThrowExpected(L"a string");
  return std::get<std::wstring>(value_);
}

size_t Json::size() const { return IsArray() ? items().size() : IsObject() ? members().size() : 0; }

const Json::Items& Json::items() const {
  // Static, so that the reference handed out for null outlives the call.
  static const Items kNone;
  if (IsNull()) return kNone;
  if (!IsArray()) ThrowExpected(L"an array");
  return std::get<Items>(value_);
}

Json& Json::Add(Json item) {
  // An empty result may come from null, which has to become an array before std::get can find one.
  if (items().empty()) value_ = Items();
  return std::get<Items>(value_).emplace_back(std::move(item));
}

const Json& Json::operator[](size_t index) const {
  if (index >= items().size()) ThrowExpected(L"a longer array");
  return items()[index];
}

const Json::Members& Json::members() const {
  static const Members kNone;
  if (IsNull()) return kNone;
  if (!IsObject()) ThrowExpected(L"an object");
  return std::get<Members>(value_);
}

Json& Json::Set(std::wstring_view name, Json value) {
  // The value is a parameter of its own, so it stays intact when Member moves the stored members
  // to make room, even if it was copied from one of them.
  Member(name) = std::move(value);
  return *this;
}

Json& Json::Member(std::wstring_view name) {
  if (members().empty()) value_ = Members();
  auto& all = std::get<Members>(value_);
  const auto found = std::ranges::find(all, name, &Members::value_type::first);
  return found != all.end() ? found->second : all.emplace_back(name, Json()).second;
}

// Does not look for the name, so a caller that passes one already present creates a duplicate,
// which Find would never reach.
Json& Json::AppendMember(std::wstring name) {
  if (members().empty()) value_ = Members();
  return std::get<Members>(value_).emplace_back(std::move(name), Json()).second;
}

Json& Json::MemberAt(size_t place) {
  if (place >= members().size()) ThrowExpected(L"a larger object");
  return std::get<Members>(value_)[place].second;
}

bool Json::Remove(std::wstring_view name) {
  auto* all = std::get_if<Members>(&value_);
  // Takes out every member with this name, and gives false for a value that is not an object.
  return all && std::erase_if(*all, [&](const auto& member) { return member.first == name; }) > 0;
}

const Json* Json::Find(std::wstring_view name) const {
  if (!IsObject()) return nullptr;
  const auto found = std::ranges::find(members(), name, &Members::value_type::first);
  return found != members().end() ? &found->second : nullptr;
}

const Json* Json::FindNoCase(std::wstring_view name) const {
  if (!IsObject()) return nullptr;
  const auto found = std::ranges::find_if(members(), [&](const auto& m) { return EqualsNoCase(m.first, name); });
  return found != members().end() ? &found->second : nullptr;
}

const Json& Json::operator[](std::wstring_view name) const {
  // Shared by all failed look-ups. As Find on null gives nullptr, json[L"a"][L"b"] ends here too
  // when "a" is absent.
  static const Json kNull;
  const Json* member = Find(name);
  return member ? *member : kNull;
}

bool Json::operator==(const Json& other) const {
  // An integer and a real are different alternatives of the variant, so 1 and 1.0 would differ
  // without this conversion. Other values must match in kind, and objects also in the order of
  // their members.
  if (IsNumber() && other.IsNumber() && IsInteger() != other.IsInteger()) return AsDouble() == other.AsDouble();
  return value_ == other.value_;
}

void Json::ThrowExpected(std::wstring_view kind) {
  throw HrException(E_INVALIDARG, L"Unexpected JSON value: expected " + std::wstring(kind) + L".");
}

}  // namespace kovu
