#pragma once

#include <span>

#include "platform/store/expression/dialect.h"

namespace kovu::expr {

/// The value of a parsed expression, given one value for each of its fields, under a dialect's semantics.
Value Evaluate(const Tree& tree, std::span<const Value> fields, const Semantics& semantics);

/// The same for a tree that has no variables, such as a where clause.
Value Evaluate(const Node& root, std::span<const Value> fields, const Semantics& semantics);

}  // namespace kovu::expr
