#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kovu {

namespace guid_text {

/// The two halves of a GUID in the text form, with or without braces, in either case. Defined before the class, as
/// some compilers cannot call a member template in a constant expression before the class is complete.
template <class Char>
constexpr std::optional<std::pair<uint64_t, uint64_t>> Parse(std::basic_string_view<Char> text) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return std::nullopt;
  std::pair<uint64_t, uint64_t> halves{0, 0};
  for (size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return std::nullopt;
      continue;
    }
    const bool is_digit = c >= '0' && c <= '9';
    if (!is_digit && ((c | 0x20) < 'a' || (c | 0x20) > 'f')) return std::nullopt;
    uint64_t& half = i < 18 ? halves.first : halves.second;
    half = half << 4 | static_cast<uint64_t>(is_digit ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return halves;
}

}  // namespace guid_text

/// The 128-bit identifier of a class, an interface or a category. The default is the null GUID.
class Guid {
 public:
  constexpr Guid() = default;
  constexpr Guid(uint64_t high, uint64_t low) : high_(high), low_(low) {}
  /// From a literal in the form "{1A8AA208-3D4A-420F-B82C-F58194A72CB0}". A malformed one does not compile.
  consteval explicit Guid(std::string_view text) : Guid(guid_text::Parse(text).value()) {}
  constexpr explicit Guid(std::pair<uint64_t, uint64_t> halves) : high_(halves.first), low_(halves.second) {}

  /// A stable identifier for something that needs no published one.
  static constexpr Guid FromName(std::string_view name) {
    Guid guid(0xcbf29ce484222325, 0x9e3779b97f4a7c15);
    for (const char c : name) {
      guid.high_ = (guid.high_ ^ static_cast<uint8_t>(c)) * 0x100000001b3;
      guid.low_ = (guid.low_ ^ guid.high_ >> 29) * 0xbf58476d1ce4e5b9;
    }
    return guid;
  }

  /// Reads the text form, with or without braces, in either case.
  static std::optional<Guid> Parse(std::wstring_view text) {
    const auto halves = guid_text::Parse(text);
    return halves ? std::optional(Guid(*halves)) : std::nullopt;
  }
  /// Upper case, in braces.
  std::wstring ToString() const;

  /// The stored form: the first three groups little-endian, the rest in reading order.
  using Bytes = std::array<uint8_t, 16>;
  static Guid FromBytes(const Bytes& bytes);
  Bytes ToBytes() const;

  constexpr bool IsNull() const { return high_ == 0 && low_ == 0; }
  constexpr size_t Hash() const { return high_ ^ low_; }
  friend constexpr auto operator<=>(const Guid&, const Guid&) = default;

 private:
  uint64_t high_ = 0;
  uint64_t low_ = 0;
};

}  // namespace kovu

template <>
struct std::hash<kovu::Guid> {
  size_t operator()(const kovu::Guid& guid) const noexcept { return guid.Hash(); }
};
