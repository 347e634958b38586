#pragma once

#include <cstdint>
#include <string_view>

// The language of the user interface, which does not follow the locale of the process.
namespace kovu::KOVULocale {

constexpr int32_t GetLocale() { return 1033; }
constexpr std::wstring_view GetUILangIDString() { return L"en"; }
constexpr std::wstring_view GetUICountryIDString() { return L"US"; }

}  // namespace kovu::KOVULocale
