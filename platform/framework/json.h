#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/framework/copy_safe_variant.h"

namespace kovu {

/// A JSON value. Objects keep their members in the order in which they were added; names match exactly.
///
///     json.Set(L"name", name_).Set(L"cutoff", cutoff_);
///     json.Read(L"cutoff", cutoff_);  // Left as it is when the member is absent or null.
///
/// Asking a value for a type that it does not have throws. Variants, dates and objects: see json_serialize.h.
class Json {
 public:
  using Items = std::vector<Json>;
  using Members = std::vector<std::pair<std::wstring, Json>>;

  Json() = default;
  Json(std::nullptr_t);
  template <std::same_as<bool> T>
  Json(T value) : value_(value) {}
  template <class T>
  requires((std::integral<T> && !std::same_as<T, bool>) || std::is_enum_v<T>) Json(T value)
      : value_(static_cast<int64_t>(value)) {}
  template <std::floating_point T>
  Json(T value) : value_(static_cast<double>(value)) {}
  Json(std::wstring text);
  Json(std::wstring_view text);
  Json(const wchar_t* text);
  template <class T>
  Json(const std::vector<T>& items) : value_(Items(items.begin(), items.end())) {}
  // Out of line, so that the variant's copies and clean-up are compiled once and not in every file that holds a Json.
  Json(const Json& other);
  Json(Json&& other) noexcept;
  Json& operator=(const Json& other);
  Json& operator=(Json&& other) noexcept;
  ~Json();

  static Json Array();
  static Json Object();

  /// Throws E_INVALIDARG, with line and column, for text that is not JSON.
  static Json Parse(std::wstring_view text);
  static Json ParseUtf8(std::string_view text);
  static std::optional<Json> TryParse(std::wstring_view text);
  /// The description of Parse's refusal as a sentence, without the text that the parser last read: a file may hold
  /// secrets, such as a portal's token.
  static std::wstring RefusalWithoutText(std::wstring description);

  /// Compact when `indent` is 0. A number that is not finite is written as null.
  std::wstring ToString(int indent = 0) const;
  std::string ToUtf8(int indent = 0) const;

  bool IsNull() const;
  bool IsBool() const;
  bool IsInteger() const;
  bool IsNumber() const;
  bool IsString() const;
  bool IsArray() const;
  bool IsObject() const;

  bool AsBool() const;
  /// Takes a real number too, when it is whole.
  int64_t AsInt64() const;
  double AsDouble() const;
  const std::wstring& AsString() const;

  /// The value as a bool, number, enum, text, Json, or vector of these.
  template <class T>
  T As() const;

  /// The number of items or members; 0 for anything else.
  size_t size() const;
  bool empty() const { return size() == 0; }

  /// Null reads as an empty array, and becomes an array when it is added to.
  const Items& items() const;
  /// Returns the new item.
  Json& Add(Json item);
  const Json& operator[](size_t index) const;

  /// Null reads as an empty object, and becomes an object when a member is set.
  const Members& members() const;
  /// Replaces a member in its place, or appends it. Returns this object.
  Json& Set(std::wstring_view name, Json value);
  /// The member to fill, appended as null when absent. The reference lasts until the next member is added.
  Json& Member(std::wstring_view name);
  /// For a reader that indexes the names itself: appends a member that it knows to be new, or fills one by its place.
  Json& AppendMember(std::wstring name);
  Json& MemberAt(size_t place);
  bool Remove(std::wstring_view name);

  /// Null when the member is absent or this is not an object.
  const Json* Find(std::wstring_view name) const;
  const Json* FindNoCase(std::wstring_view name) const;
  bool Has(std::wstring_view name) const { return Find(name) != nullptr; }
  /// The member, or a null value, so that look-ups chain.
  const Json& operator[](std::wstring_view name) const;

  /// Reads a member that is present and not null, and says whether there was one.
  template <class T>
  bool Read(std::wstring_view name, T& value) const {
    const Json& member = (*this)[name];
    if (member.IsNull()) return false;
    value = member.As<T>();
    return true;
  }

  template <class T>
  T Get(std::wstring_view name, T fallback = T()) const {
    Read(name, fallback);
    return fallback;
  }

  bool operator==(const Json& other) const;

 private:
  [[noreturn]] static void ThrowExpected(std::wstring_view kind);

  CopySafeVariant<std::monostate, bool, int64_t, double, std::wstring, Items, Members> value_;
};

template <class T>
T Json::As() const {
  if constexpr (std::same_as<T, Json>) {
    return *this;
  } else if constexpr (std::same_as<T, bool>) {
    return AsBool();
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(As<std::underlying_type_t<T>>());
  } else if constexpr (std::integral<T>) {
    const int64_t value = AsInt64();
    if (!std::in_range<T>(value)) ThrowExpected(L"a smaller integer");
    return static_cast<T>(value);
  } else if constexpr (std::floating_point<T>) {
    return static_cast<T>(AsDouble());
  } else if constexpr (std::same_as<T, std::wstring>) {
    return AsString();
  } else {
    T values;
    for (const Json& item : items()) values.push_back(item.As<typename T::value_type>());
    return values;
  }
}

}  // namespace kovu
