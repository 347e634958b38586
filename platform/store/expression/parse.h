#pragma once

#include <functional>
#include <string_view>

#include "platform/store/expression/dialect.h"

namespace kovu::expr {

/// Tells whether a field of that name exists, where that is known before any value is.
using FieldCheck = std::function<bool(std::wstring_view name)>;

/// Parses one expression, or the statements of a dialect that has them. Throws ExpressionError, with the dialect's
/// code and message, for anything that the dialect does not have.
Tree Parse(std::wstring_view text, const Dialect& dialect, const FieldCheck& is_field = {});

/// A problem that the parser names, such as `it ends too early`, as a sentence of its own.
std::wstring Sentence(std::wstring_view problem);

}  // namespace kovu::expr
