#pragma once

#include <string>
#include <string_view>

#include "platform/com/unknown.h"

// A solver's overrides as the text of one JSON object.

namespace kovu {

/// Empty when the object is no solver or has no overrides.
std::wstring ToJsonText(const IUnknown* solver);

/// A text that is not a JSON object with members removes the overrides.
void SetFromJsonText(IUnknown* solver, std::wstring_view json);

}  // namespace kovu
