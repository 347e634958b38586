#pragma once

#include <string>
#include <string_view>

#include "platform/framework/json.h"

// What the log shows of a request's parameters.

namespace kovu {

/// The value without any member named "token" (in any case), at any depth, nor any "token" parameter of a URL that a
/// text of it holds, and with the user part of such a URL written as "***".
Json WithoutTokens(Json value);

/// The parameters as the log shows them, with every token taken out whole, and the characters that could break the
/// line of the log escaped. Text that is not JSON cannot be searched for a token, so only its length is shown.
std::wstring LoggedParameters(std::wstring_view input);

/// A text as a line of the log shows it: a line break or another control character, which a text that quotes a
/// request can hold, is written as a backslash, "u" and its four hex digits, so that the text cannot end the line or
/// begin a line of its own. JSON written on one line stays JSON that means what it did.
std::wstring LoggedText(std::wstring_view text);

/// A name that a request gave, as a line of the log shows it: a line break or another control character is written
/// as a backslash, "u" and its four hex digits, and a backslash is doubled, so that the name cannot end the line or
/// begin a line of its own.
std::wstring LoggedName(std::wstring_view name);

}  // namespace kovu
