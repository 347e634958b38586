#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "travexor/directions/core/model/language_tag.h"

namespace kovu::travexor::directions {

/// One name of a street, junction, sign or landmark. The texts are views into the string pool of a route.
struct name_record {
  std::wstring_view name;     ///< The name proper: "Main".
  std::wstring_view display;  ///< With every part: "N Main St".
  std::wstring_view voice;    ///< As it is spoken: "North Main Street".
  std::wstring_view base;     ///< With its street types: "Main St".
  std::wstring_view compass_direction;
  std::wstring_view prefix_type;
  std::wstring_view prefix;
  std::wstring_view suffix_type;
  std::wstring_view suffix;
  std::wstring_view phrase;  ///< Of a landmark, with its preposition: "at the church".
  LanguageTag language;
  std::optional<uint32_t> name_class;

  friend bool operator==(const name_record&, const name_record&) = default;
};

using name_list = std::vector<name_record>;

/// The names of a route element. The edges along one street share one list, so a long route holds each street's
/// names once. A shared list does not change under the other elements: `edit` first gives this element a list of its
/// own, and only `edit_shared` changes the list for every element that shares it.
class shared_name_list {
 public:
  shared_name_list() = default;
  shared_name_list(name_list names) : list_(names.empty() ? nullptr : std::make_shared<name_list>(std::move(names))) {}
  shared_name_list(std::initializer_list<name_record> names) : shared_name_list(name_list(names)) {}

  const name_list& list() const { return list_ ? *list_ : kEmpty; }
  operator const name_list&() const { return list(); }

  name_list::const_iterator begin() const { return list().begin(); }
  name_list::const_iterator end() const { return list().end(); }
  size_t size() const { return list().size(); }
  bool empty() const { return list().empty(); }
  const name_record& front() const { return list().front(); }
  const name_record& operator[](size_t index) const { return list()[index]; }

  /// Whether both hold the one same list, not only equal names.
  bool shares(const shared_name_list& other) const { return list_ == other.list_; }

  /// This element's own list, copied first when other elements share it.
  name_list& edit();
  /// The list itself, for a change that holds for every element that shares it.
  name_list& edit_shared();

  friend bool operator==(const shared_name_list& a, const shared_name_list& b) { return a.list() == b.list(); }

 private:
  static inline const name_list kEmpty;
  std::shared_ptr<name_list> list_;
};

inline constexpr name_record kNoName{};

/// A name without parts: `text` is its name, display and base text.
name_record PlainName(std::wstring_view text);

inline bool IsNameEmpty(const name_record& record) { return record.base.empty(); }
/// The record at `index`, or an empty one.
inline const name_record& NameAt(const name_list& names, size_t index) {
  return index < names.size() ? names[index] : kNoName;
}
inline const name_record& FirstName(const name_list& names) { return NameAt(names, 0); }
/// Whether the list begins with a name that is not empty.
inline bool HasName(const name_list& names) { return !IsNameEmpty(FirstName(names)); }

/// Equality under full Unicode case folding.
bool NamesEqualFolded(std::wstring_view a, std::wstring_view b);

/// The order of texts under full Unicode case folding.
struct FoldedLess {
  using is_transparent = void;
  bool operator()(std::wstring_view a, std::wstring_view b) const;
};

/// Both are named, and their base texts are equal when folded.
bool HaveSameBaseName(const name_record& a, const name_record& b);
/// Both are named, and their display texts are equal when folded.
bool HaveSameFullName(const name_record& a, const name_record& b);

/// One kind of text of every name that is not empty, with `separator` between them.
std::wstring JoinNames(const name_list& names, std::wstring_view name_record::*text, std::wstring_view separator);
/// The display texts, joined by " / ".
inline std::wstring JoinNameTexts(const name_list& names) { return JoinNames(names, &name_record::display, L" / "); }

}  // namespace kovu::travexor::directions
