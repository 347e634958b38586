#pragma once

#include <string>
#include <string_view>

#include "platform/framework/json.h"

// What the log shows of a request's parameters.

namespace kovu {

/// The value without any member named "token" (in any case), at any depth, nor any "token" parameter of the query of a
/// URL that a text of it holds.
Json WithoutTokens(Json value);

/// The parameters as the log shows them, with every token taken out whole. Text that is not JSON cannot be searched
/// for a token, so only its length is shown.
std::wstring LoggedParameters(std::wstring_view input);

}  // namespace kovu
