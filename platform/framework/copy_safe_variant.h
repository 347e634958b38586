#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

namespace kovu {

/// A std::variant whose copy throws and leaves both values whole when copying the alternative throws, as a copy that
/// runs out of memory does. It is a std::variant in all else: std::get, std::visit and the comparisons take it.
///
/// The standard library that the project builds with counts a variant of texts, vectors and small plain values as
/// never valueless. Its copy constructor sets the index only once the alternative is made, and when that throws, the
/// clean-up visits the index that was never set: behaviour that is undefined, and in practice a jump past the end of
/// the visit table. Making one alternative by its index, assignment, moves and emplace are sound there, so the copy
/// here makes the alternative by its index.
template <class... Kinds>
class CopySafeVariant : public std::variant<Kinds...> {
 public:
  using Base = std::variant<Kinds...>;
  using Base::Base;
  using Base::operator=;

  CopySafeVariant() = default;
  CopySafeVariant(const CopySafeVariant& other) : Base(CopyOf(other)) {}
  CopySafeVariant(CopySafeVariant&& other) = default;
  CopySafeVariant(const Base& other) : Base(CopyOf(other)) {}
  CopySafeVariant(Base&& other) noexcept(std::is_nothrow_move_constructible_v<Base>) : Base(std::move(other)) {}
  CopySafeVariant& operator=(const CopySafeVariant& other) = default;
  CopySafeVariant& operator=(CopySafeVariant&& other) = default;
  ~CopySafeVariant() = default;

 private:
  static Base CopyOf(const Base& from) {
    if (from.valueless_by_exception()) return from;
    return CopyByIndex(from, std::index_sequence_for<Kinds...>());
  }

  template <size_t... kIndex>
  static Base CopyByIndex(const Base& from, std::index_sequence<kIndex...>) {
    using Make = Base (*)(const Base&);
    static constexpr Make kMakers[] = {
        [](const Base& value) { return Base(std::in_place_index<kIndex>, std::get<kIndex>(value)); }...};
    return kMakers[from.index()](from);
  }
};

}  // namespace kovu

template <class... Kinds>
struct std::variant_size<kovu::CopySafeVariant<Kinds...>> : std::variant_size<std::variant<Kinds...>> {};

template <size_t kIndex, class... Kinds>
struct std::variant_alternative<kIndex, kovu::CopySafeVariant<Kinds...>>
    : std::variant_alternative<kIndex, std::variant<Kinds...>> {};
