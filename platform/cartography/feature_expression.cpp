/*
 * Defines the expression language of labels and renderers as a dialect for the general expression
 * parser and evaluator. The tables give its operators, functions and constants, and the small
 * functions above them give the meaning of truth, order and arithmetic. A FeatureExpression parses
 * its text once and notes which fields it names; for each row it fetches just those values,
 * evaluates the tree and turns the result back into a Variant. LabelText serves both the labels
 * and the text operations inside expressions, so the two agree on how a value reads.
 */
#include "platform/cartography/feature_expression.h"

#include <cmath>
#include <limits>

#include "platform/framework/text.h"
#include "platform/store/expression/evaluate.h"
#include "platform/store/expression/parse.h"

namespace kovu::carto {
namespace {

using enum expr::Op;
using expr::Value;

Variant ToVariant(const Value& value) {
  return std::visit(
      [](const auto& item) {
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, expr::Null>) {
          return Variant::Null();
        } else {
          return Variant(item);
        }
      },
      value);
}

/// A date or another kind of value takes part as the text that a label would show.
Value FromVariant(const Variant& value) {
  if (!value.HasValue()) return {};
  // Truth values are picked out first, so they stay truth values and never reach the number tests.
  if (value.Type() == VT_BOOL) return value.ToBool();
  if (value.IsInteger()) return value.ToInt64();
  if (value.IsNumber()) return value.ToDouble();
  if (value.IsText()) return std::wstring(value.Text());
  return LabelText(value);
}

std::wstring TextOf(const Value& value) { return LabelText(ToVariant(value)); }

double NumberOf(const Value& value) {
  // True counts as 1 and null as 0. What cannot be read as a number becomes NaN, which compares as
  // unordered.
  if (const auto* truth = std::get_if<bool>(&value)) return *truth;
  if (expr::IsNull(value)) return 0;
  return ToVariant(value).TryDouble().value_or(std::numeric_limits<double>::quiet_NaN());
}

// A text of blanks is not empty, so an expression that wants to ignore blanks must Trim first.
bool IsEmpty(const Value& value) { return expr::IsNull(value) || (expr::IsText(value) && TextOf(value).empty()); }

// A text is true when it has any characters, so '0' and 'false' are both true.
bool IsTrue(const Value& value) { return expr::IsText(value) ? !IsEmpty(value) : NumberOf(value) != 0; }

Value Truth(bool value) { return value; }

/// Null is equal to nothing and unequal to everything.
std::partial_ordering Order(const Value& a, const Value& b) {
  // Just one null ends here. Two nulls go on, compare as 0 with 0 and come out equivalent.
  if (expr::IsNull(a) != expr::IsNull(b)) return std::partial_ordering::unordered;
  // Two texts compare character by character with regard to case, so '10' comes before '9'. If one
  // side is a number, both are compared as numbers and 10 is greater than '9'.
  if (expr::IsText(a) && expr::IsText(b)) return std::get<std::wstring>(a) <=> std::get<std::wstring>(b);
  return NumberOf(a) <=> NumberOf(b);
}

/// Nothing fails: a text adds as label text, and a division by zero is infinite.
Value Arithmetic(expr::Op op, const Value& a, const Value& b) {
  // One text is enough to join: '5' + 1 is '51', while '5' - 1 is 4, because the other operators
  // read numbers.
  if (op == kAdd && (expr::IsText(a) || expr::IsText(b))) return TextOf(a) + TextOf(b);
  const double x = NumberOf(a);
  const double y = NumberOf(b);
  return op == kAdd ? x + y : op == kSubtract ? x - y : op == kMultiply ? x * y : x / y;
}

using Arguments = std::span<const Value>;

// Apart from IsEmpty, these work on the label text of their argument, so Count(true) is 4.
constexpr expr::Function kFunctions[] = {
    {L"Count", 1, 1, [](Arguments value) { return Value(static_cast<int64_t>(TextOf(value[0]).size())); }},
    {L"IsEmpty", 1, 1, [](Arguments value) { return Value(IsEmpty(value[0])); }},
    {L"Lower", 1, 1, [](Arguments value) { return Value(ToLower(TextOf(value[0]))); }},
    {L"Trim", 1, 1, [](Arguments value) { return Value(std::wstring(Trim(TextOf(value[0])))); }},
    {L"Upper", 1, 1, [](Arguments value) { return Value(ToUpper(TextOf(value[0]))); }},
};

// Higher numbers bind tighter: a || b && c is a || (b && c). The right number is one above the
// left, so equal operators group from the left and 8 - 3 - 2 is 3.
constexpr expr::BinaryRule kBinaries[] = {
    {L"||", {}, kOr, 1, 2},       {L"&&", {}, kAnd, 2, 3},         {L"==", {}, kEqual, 3, 4},
    {L"!=", {}, kNotEqual, 3, 4}, {L"<=", {}, kLessOrEqual, 4, 5}, {L">=", {}, kGreaterOrEqual, 4, 5},
    {L"<", {}, kLess, 4, 5},      {L">", {}, kGreater, 4, 5},      {L"+", {}, kAdd, 5, 6},
    {L"-", {}, kSubtract, 5, 6},  {L"*", {}, kMultiply, 6, 7},     {L"/", {}, kDivide, 6, 7},
};

// Both take the nearest operand: !a == b is (!a) == b.
constexpr int kUnary = 10;
constexpr expr::PrefixRule kPrefixes[] = {{L"!", kNot, kUnary}, {L"-", kSubtract, kUnary}};

constexpr expr::ConstantWord kConstants[] = {
    {L"null", expr::Constant::kNull}, {L"true", expr::Constant::kTrue}, {L"false", expr::Constant::kFalse}};

std::wstring Describe(std::wstring_view text, size_t character, std::wstring_view problem) {
  return Format(L"The expression \"{}\" is not valid: {} at character {}.", text, problem, character);
}

const expr::Dialect& FeatureDialect() {
  // Built on the first call and kept, so parsing and evaluation share one set of rules.
  static const expr::Dialect kFeature{
      .lexicon = {.text_quotes = L"'\"", .extra_word_characters = L"$", .escapes = expr::Escapes::kBackslash},
      .grammar = {.binaries = kBinaries,
                  .prefixes = kPrefixes,
                  .constants = kConstants,
                  .functions = kFunctions,
                  .bare_names = expr::BareName::kVariable,
                  .limits = {.depth = 200, .height = 200, .nodes = 2000},
                  .choice_function = L"IIF",
                  .field_prefix = L"$feature",
                  .statements = true},
      .semantics = {.logic = expr::Logic::kBoolean,
                    .truth = Truth,
                    .is_true = IsTrue,
                    .order = Order,
                    .equal = nullptr,
                    .arithmetic = Arithmetic},
      .error_code = E_INVALIDARG,
      .describe_error = Describe,
  };
  return kFeature;
}

}  // namespace

FeatureExpression::FeatureExpression(std::wstring_view text, const Fields& fields)
    : tree_(std::make_shared<expr::Tree>(
          expr::Parse(text, FeatureDialect(), [&](std::wstring_view name) { return fields.Find(name) >= 0; }))) {
  // The positions follow the order of the tree's own field list, which Evaluate relies on when it
  // passes the values.
  for (const std::wstring& name : tree_->fields) fields_.push_back(fields.Find(name));
}

Variant FeatureExpression::Evaluate(const Row& row) const {
  std::vector<Value> values;
  values.reserve(fields_.size());
  // The positions were found in the Fields given to the constructor, so the row must have the same
  // field layout.
  for (const int field : fields_) values.push_back(FromVariant(row.Value(field)));
  return ToVariant(expr::Evaluate(*tree_, values, FeatureDialect().semantics));
}

std::wstring LabelText(const Variant& value) {
  // Handled apart so that a label shows the same words that an expression uses.
  if (value.Type() == VT_BOOL) return value.ToBool() ? L"true" : L"false";
  return value.TryString().value_or(L"");
}

}  // namespace kovu::carto
