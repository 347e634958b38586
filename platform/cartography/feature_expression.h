#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/store/row.h"

namespace kovu::expr {
struct Tree;
}

namespace kovu::carto {

/// An expression of a label class or a renderer, made ready for the rows of one table.
///
///     var name = Trim(Upper($feature.RouteName))
///     if (IsEmpty(name)) { return '' }
///     return IIF($feature.Sequence > 1 && Count(name) < 9, name + '!', name);
///
/// It has `var`, `if`, `else` and `return`; numbers, texts, `true`, `false` and `null`; arithmetic, comparisons, `!`,
/// `&&` and `||`; and the functions Count, IIF, IsEmpty, Lower, Trim and Upper. Names match without regard to case.
/// Without a `return` its value is that of its last expression. It can read the row and nothing else.
class FeatureExpression {
 public:
  /// Throws E_INVALIDARG, saying what is wrong, for bad syntax and for an unknown field, variable or function.
  FeatureExpression(std::wstring_view text, const Fields& fields);

  Variant Evaluate(const Row& row) const;

 private:
  std::shared_ptr<const expr::Tree> tree_;
  /// The row's field for each field of the tree.
  std::vector<int> fields_;
};

/// A value as a label shows it; empty for null.
std::wstring LabelText(const Variant& value);

}  // namespace kovu::carto
