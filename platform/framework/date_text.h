#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/ole_date.h"

// Dates as they are exchanged with files and other programs.
namespace kovu {

/// "2024-03-31T02:30:00", with ".250" when there are milliseconds.
std::wstring FormatIsoDate(OleDate date);

/// Reads what OleDate::Parse reads, and then a "Z" or an offset such as "+01:00", which turns the time into UTC.
std::optional<OleDate> ParseIsoDate(std::wstring_view text);

}  // namespace kovu
