#pragma once

#include <cstdint>
#include <string_view>

// The language of the user interface, which does not follow the locale of the process.
namespace kovu::KOVULocale {

constexpr std::wstring_view GetUILangIDString() { return L"en"; }
constexpr std::wstring_view GetUICountryIDString() { return L"US"; }

}  // namespace kovu::KOVULocale
