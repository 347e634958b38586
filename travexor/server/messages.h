#pragma once

#include "platform/com/hresult.h"
#include "travexor/base/resource_string.h"

// The texts of the server's values and answers.

namespace kovu {

/// A solved context lacks a class that the answer is made from.
inline constexpr HRESULT kMissingAnalysisClass = static_cast<HRESULT>(0x8004504E);

namespace Message {

TRAVEXOR_MESSAGE(64, ContextLacksClass, L"RZContext is missing required RZClass \"%1\".");

}  // namespace Message
}  // namespace kovu
