#pragma once

#include <compare>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/error.h"
#include "platform/store/expression/node.h"

namespace kovu::expr {

/// An expression that cannot be parsed, or that fails on the values given.
class ExpressionError : public HrException {
 public:
  explicit ExpressionError(const std::wstring& text, HRESULT code = E_INVALIDARG);
  ~ExpressionError() override;

  std::wstring reason;
};

/// A function that an expression may call. Its arguments are evaluated first.
struct Function {
  std::wstring_view name;
  size_t min_arguments;
  size_t max_arguments;
  Value (*apply)(std::span<const Value> arguments);
  /// Takes the items of a list given as its only argument, as `max([1, 7])`.
  bool spreads_list = false;
};

/// How a text writes its own quote and other characters.
enum class Escapes {
  kDoubledQuote,    ///< 'it''s'
  kBackslashCodes,  ///< \n, \t, \\ and the quotes; any other backslash stays as written
  kBackslash,       ///< a backslash takes the next character as it is
};

/// How the words, names, texts and numbers of a dialect are written.
struct Lexicon {
  std::wstring_view text_quotes;
  /// Pairs of an opening and a closing character around a name, as L"\"\"[]".
  std::wstring_view name_quotes = {};
  /// Stands on both sides of a field's name, as in !Speed!.
  wchar_t field_delimiter = 0;
  /// Beside letters, digits, `_` and all that is not ASCII.
  std::wstring_view extra_word_characters = {};
  Escapes escapes = Escapes::kDoubledQuote;
  bool refuses_comments = false;
};

/// An operator between two operands: a symbol or a word, or two words such as `not in`.
struct BinaryRule {
  std::wstring_view spelling;
  std::wstring_view second_word;
  Op op;
  int precedence;
  /// The least precedence of the right operand: above `precedence`, unless the operator groups to the right.
  int right_precedence;
  bool negated = false;
};

/// An operator before its operand, which is read at `precedence`. A minus subtracts from zero; `kLiteral` leaves the
/// operand as it is.
struct PrefixRule {
  std::wstring_view spelling;
  Op op;
  int precedence;
};

enum class Constant { kNull, kTrue, kFalse };

struct ConstantWord {
  std::wstring_view spelling;
  Constant constant;
};

/// What a name that is not a call means.
enum class BareName { kField, kVariable, kRefused };

/// Expressions come from outside, and parsing and evaluation both recurse.
struct Limits {
  int depth;
  int height;
  size_t nodes;
};

/// The forms that a dialect has.
struct Grammar {
  std::span<const BinaryRule> binaries;
  std::span<const PrefixRule> prefixes;
  std::span<const ConstantWord> constants;
  std::span<const Function> functions;
  BareName bare_names;
  Limits limits;
  bool case_sensitive = false;
  /// Whether every number is a double; otherwise a whole number is an integer.
  bool real_numbers = true;
  /// Where IS [NOT] NULL, [NOT] IN (constants), [NOT] LIKE and [NOT] BETWEEN follow an operand; 0 where they do not.
  int predicate_precedence = 0;
  /// Words that cannot name a field or a function.
  bool (*is_reserved)(std::wstring_view word) = nullptr;
  /// A word such as DATE before a text, as DATE '2024-05-17'; none where the word makes no literal.
  std::optional<Value> (*typed_literal)(std::wstring_view word, std::wstring_view text) = nullptr;
  /// A function that evaluates only one of its last two arguments, as IIF(condition, yes, no).
  std::wstring_view choice_function = {};
  /// The word before `.` and a field's name, as in $feature.Name.
  std::wstring_view field_prefix = {};
  /// `value if condition else other`.
  bool if_else = false;
  /// `a < b < c` is `a < b and b < c`, and so with `in` among the comparisons.
  bool chained_comparisons = false;
  /// `[a, b]` and `(a, b)`, with a comma after the last item allowed.
  bool lists = false;
  /// `var`, `if`, `else`, `return` and blocks in braces.
  bool statements = false;
};

/// How AND, OR and NOT treat their operands.
enum class Logic {
  kThreeValued,  ///< null is unknown, as in SQL
  kOperands,     ///< the operand that decides is the result, as in Python
  kBoolean,
};

/// What the operations of a dialect compute.
struct Semantics {
  Logic logic;
  /// What a test gives for true and false.
  Value (*truth)(bool);
  bool (*is_true)(const Value&);
  /// May throw where the values have no order.
  std::partial_ordering (*order)(const Value&, const Value&);
  /// Where = and != differ from order, as between a number and a text in Python.
  bool (*equal)(const Value&, const Value&);
  /// The operations from kAdd to kConcatenate.
  Value (*arithmetic)(Op op, const Value& a, const Value& b);
};

/// A language of expressions: how it is written, what it has and what it computes.
struct Dialect {
  Lexicon lexicon;
  Grammar grammar;
  Semantics semantics;
  HRESULT error_code;
  /// The message of an expression that cannot be parsed; `character` counts from 1.
  std::wstring (*describe_error)(std::wstring_view text, size_t character, std::wstring_view problem);
};

}  // namespace kovu::expr
