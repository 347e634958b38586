#pragma once

#include <string_view>

namespace kovu {

/// The key of the product's own settings. Each solver has a key below it.
inline constexpr std::wstring_view kSettingsKey = L"Software\\KOVU\\Travexor";

}  // namespace kovu
