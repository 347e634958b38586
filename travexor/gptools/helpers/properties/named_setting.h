#pragma once

#include <functional>
#include <vector>

#include "platform/com/calls.h"
#include "platform/com/variant.h"
#include "platform/framework/arrays.h"
#include "platform/framework/keywords.h"
#include "platform/geoprocessing/domain.h"
#include "travexor/interfaces/solver.h"

// The settings of solvers by name, as Variants and keywords: the rows of their tables, and what makes the usual rows.

namespace kovu::named_settings {

struct Target {
  IRZSolver& solver;
  /// May be null.
  IRZContext* context = nullptr;

  template <class I>
  Ref<I> as() const {
    return Require<I>(&solver);
  }
};

/// The functions throw what goes wrong.
struct Setting {
  std::wstring_view name;
  /// Empty for an action, which can only be written.
  std::function<Variant(const Target&)> read;
  /// Empty for a setting that can only be read.
  std::function<void(const Target&, const Variant&)> write;
  /// The words to offer, if any.
  std::vector<std::wstring> choices;
};

using Settings = std::vector<Setting>;

/// Names match exactly. Null when there is none.
inline const Setting* FindSetting(const Settings& settings, std::wstring_view name) {
  const auto found = std::ranges::find(settings, name, &Setting::name);
  return found == settings.end() ? nullptr : &*found;
}

const Settings& CommonSettings();
const Settings& TimeSettings();
/// In the order in which a layer value lists them. Empty for a kind that has none.
const Settings& KindSettings(SolverKind kind);
/// Whether a layer value of the kind lists one of TimeSettings().
bool ShowsTimeSetting(SolverKind kind, std::wstring_view name);

template <class I, class T>
using Getter = HRESULT (I::*)(T*);
template <class I, class T>
using Setter = HRESULT (I::*)(T);

[[noreturn]] inline void Refuse(std::wstring_view name) {
  throw HrException(E_INVALIDARG, Format(L"The value is not valid for the setting \"{}\".", name));
}

template <class Table>
auto RequireKeyword(std::wstring_view name, const Table& table, const Variant& value) {
  const auto found = FindKeywordValue(table, value.Text());
  if (!found) Refuse(name);
  return *found;
}

template <class I, class T>
auto Reader(Getter<I, T> get) {
  return [=](const Target& target) -> Variant { return Get(target.as<I>(), get); };
}

/// One of the words of a table, which must outlive the row. Whatever is not a text is ignored.
template <class I, class T, class Table>
Setting Choice(std::wstring_view name, Getter<I, T> get, Setter<I, T> put, const Table& table,
               std::vector<std::wstring> choices = {}) {
  return {name, [=, &table](const Target& target) -> Variant { return KeywordOf(table, Get(target.as<I>(), get)); },
          [=, &table](const Target& target, const Variant& value) {
            if (value.IsText()) Check(std::invoke(put, target.as<I>(), RequireKeyword(name, table, value)));
          },
          choices.empty() ? gp::KeywordsOf(table).keywords : choices};
}

/// What a flag makes of a value that is neither a text nor a truth value.
enum class Others { kFalse, kRefused };

using FlagWords = std::array<Keyword<bool>, 2>;

constexpr FlagWords TrueFalse(std::wstring_view yes, std::wstring_view no) { return {{{yes, true}, {no, false}}}; }

/// Reads as one of two words, and takes those or a truth value.
template <class I>
Setting Flag(std::wstring_view name, Getter<I, bool> get, Setter<I, bool> put, FlagWords words,
             Others others = Others::kFalse) {
  return {name, [=](const Target& target) -> Variant { return KeywordOf(words, Get(target.as<I>(), get)); },
          [=](const Target& target, const Variant& value) {
            if (others == Others::kRefused && !value.IsText() && value.Type() != VT_BOOL) Refuse(name);
            const bool flag = value.IsText() ? RequireKeyword(name, words, value) : value == Variant(true);
            Check(std::invoke(put, target.as<I>(), flag));
          },
          gp::KeywordsOf(words).keywords};
}

/// Reads as a StringArray. Takes one, or a text as the only name, or null for none.
template <class I>
Setting Names(std::wstring_view name, Getter<I, Ref<StringArray>> get, Setter<I, StringArray*> put) {
  return {name,
          [=](const Target& target) {
            const Ref<StringArray> names = Get(target.as<I>(), get);
            return names ? Variant(names) : Variant::Null();
          },
          [=](const Target& target, const Variant& value) {
            const auto names =
                value.IsText() || value.IsNull() ? Make<StringArray>() : As<StringArray>(value.GetObject());
            if (!names) Refuse(name);
            if (!value.Text().empty()) names->push_back(std::wstring(value.Text()));
            Check(std::invoke(put, target.as<I>(), names));
          }};
}

}  // namespace kovu::named_settings
