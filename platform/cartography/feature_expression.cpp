#include "platform/cartography/feature_expression.h"

#include <cmath>
#include <compare>
#include <limits>
#include <vector>

#include "platform/cartography/expression_scanner.h"
#include "platform/framework/text.h"

namespace kovu::carto {
namespace {

/// The state of one evaluation.
struct Frame {
  const Row& row;
  std::vector<Variant> variables;
  bool has_returned = false;
};

/// A compiled expression or statement.
using Code = std::function<Variant(Frame&)>;

double NumberOf(const Variant& value) {
  if (value.Type() == VT_BOOL) return value.ToBool();
  return value.HasValue() ? value.TryDouble().value_or(std::numeric_limits<double>::quiet_NaN()) : 0;
}

bool IsEmpty(const Variant& value) { return !value.HasValue() || (value.IsText() && value.Text().empty()); }

bool IsTrue(const Variant& value) { return value.IsText() ? !IsEmpty(value) : NumberOf(value) != 0; }

std::partial_ordering Compare(const Variant& a, const Variant& b) {
  if (a.HasValue() != b.HasValue()) return std::partial_ordering::unordered;
  if (a.IsText() && b.IsText()) return a.Text() <=> b.Text();
  return NumberOf(a) <=> NumberOf(b);
}

Variant Add(const Variant& a, const Variant& b) {
  if (a.IsText() || b.IsText()) return LabelText(a) + LabelText(b);
  return NumberOf(a) + NumberOf(b);
}

struct Operator {
  int precedence;
  std::wstring_view sign;
  Variant (*apply)(const Variant&, const Variant&);
};

// Nothing has a side effect or can fail, so both operands are always evaluated. A sign precedes its own prefixes.
constexpr Operator kOperators[] = {
    {0, L"||", [](auto& a, auto& b) { return Variant(IsTrue(a) || IsTrue(b)); }},
    {1, L"&&", [](auto& a, auto& b) { return Variant(IsTrue(a) && IsTrue(b)); }},
    {2, L"==", [](auto& a, auto& b) { return Variant(Compare(a, b) == 0); }},
    {2, L"!=", [](auto& a, auto& b) { return Variant(Compare(a, b) != 0); }},
    {3, L"<=", [](auto& a, auto& b) { return Variant(Compare(a, b) <= 0); }},
    {3, L">=", [](auto& a, auto& b) { return Variant(Compare(a, b) >= 0); }},
    {3, L"<", [](auto& a, auto& b) { return Variant(Compare(a, b) < 0); }},
    {3, L">", [](auto& a, auto& b) { return Variant(Compare(a, b) > 0); }},
    {4, L"+", Add},
    {4, L"-", [](auto& a, auto& b) { return Variant(NumberOf(a) - NumberOf(b)); }},
    {5, L"*", [](auto& a, auto& b) { return Variant(NumberOf(a) * NumberOf(b)); }},
    {5, L"/", [](auto& a, auto& b) { return Variant(NumberOf(a) / NumberOf(b)); }},
};

struct Function {
  std::wstring_view name;
  Variant (*apply)(const Variant&);
};

constexpr Function kFunctions[] = {
    {L"Count", [](auto& value) { return Variant(static_cast<int64_t>(LabelText(value).size())); }},
    {L"IsEmpty", [](auto& value) { return Variant(IsEmpty(value)); }},
    {L"Lower", [](auto& value) { return Variant(ToLower(LabelText(value))); }},
    {L"Trim", [](auto& value) { return Variant(Trim(LabelText(value))); }},
    {L"Upper", [](auto& value) { return Variant(ToUpper(LabelText(value))); }},
};

Code Constant(Variant value) {
  return [value = std::move(value)](Frame&) { return value; };
}

Code Choice(Code condition, Code if_true, Code if_false) {
  return [condition = std::move(condition), if_true = std::move(if_true), if_false = std::move(if_false)](
             Frame& frame) { return IsTrue(condition(frame)) ? if_true(frame) : if_false(frame); };
}

class Compiler {
 public:
  Compiler(std::wstring_view text, const Fields& fields) : scanner_(text), fields_(fields) {}

  size_t VariableCount() const { return variables_.size(); }

  /// The statements up to the closing brace of a block, or else to the end of the text.
  Code Statements(bool in_block) {
    std::vector<Code> statements;
    while (in_block ? !scanner_.Take(L"}") : !scanner_.AtEnd()) {
      if (!scanner_.Take(L";")) statements.push_back(Statement());
    }
    return [statements = std::move(statements)](Frame& frame) {
      Variant last;
      for (size_t i = 0; i < statements.size() && !frame.has_returned; ++i) last = statements[i](frame);
      return last;
    };
  }

 private:
  /// The number of pieces bounds the depth of compiling and of evaluating, which both recurse.
  void CountPiece() {
    constexpr int kMostPieces = 1000;
    if (++pieces_ > kMostPieces) scanner_.Fail(L"it has become too long");
  }

  Code Statement() {
    CountPiece();
    if (scanner_.Take(L"{")) return Statements(true);
    if (scanner_.TakeKeyword(L"var")) return Declaration();
    if (scanner_.TakeKeyword(L"if")) return IfStatement();
    if (!scanner_.TakeKeyword(L"return")) return Expression();
    return [value = Expression()](Frame& frame) {
      frame.has_returned = true;
      return value(frame);
    };
  }

  Code Declaration() {
    const std::wstring name(scanner_.ExpectName());
    scanner_.Expect(L"=");
    Code value = Expression();
    const size_t slot = variables_.try_emplace(name, variables_.size()).first->second;
    return [slot, value = std::move(value)](Frame& frame) { return frame.variables[slot] = value(frame); };
  }

  Code IfStatement() {
    scanner_.Expect(L"(");
    Code condition = ExpressionBefore(L")");
    Code if_true = Statement();
    scanner_.Take(L";");
    return Choice(std::move(condition), std::move(if_true), scanner_.TakeKeyword(L"else") ? Statement() : Constant({}));
  }

  Code Expression(int least_precedence = 0) {
    Code left = Operand();
    while (const Operator* op = TakeOperator(least_precedence)) {
      left = [op, left = std::move(left), right = Expression(op->precedence + 1)](Frame& frame) {
        return op->apply(left(frame), right(frame));
      };
    }
    return left;
  }

  Code ExpressionBefore(std::wstring_view sign) {
    Code code = Expression();
    scanner_.Expect(sign);
    return code;
  }

  const Operator* TakeOperator(int least_precedence) {
    for (const Operator& op : kOperators) {
      if (op.precedence >= least_precedence && scanner_.Take(op.sign)) return &op;
    }
    return nullptr;
  }

  Code Operand() {
    CountPiece();
    if (scanner_.Take(L"(")) return ExpressionBefore(L")");
    if (scanner_.Take(L"!")) return Choice(Operand(), Constant(false), Constant(true));
    if (scanner_.Take(L"-")) return [value = Operand()](Frame& frame) { return Variant(-NumberOf(value(frame))); };
    if (const auto number = scanner_.TakeNumber()) return Constant(*number);
    if (const auto text = scanner_.TakeText()) return Constant(*text);
    if (scanner_.TakeKeyword(L"true")) return Constant(true);
    if (scanner_.TakeKeyword(L"false")) return Constant(false);
    if (scanner_.TakeKeyword(L"null")) return Constant(Variant::Null());
    if (scanner_.TakeKeyword(L"$feature")) return FieldValue();
    const std::wstring_view name = scanner_.ExpectName();
    return scanner_.Take(L"(") ? Call(name) : VariableValue(name);
  }

  Code FieldValue() {
    scanner_.Expect(L".");
    const std::wstring_view name = scanner_.ExpectName();
    const int field = fields_.Find(name);
    if (field < 0) scanner_.Fail(Format(L"there is no field \"{}\"", name));
    return [field](Frame& frame) { return frame.row.Value(field); };
  }

  Code VariableValue(std::wstring_view name) {
    const auto found = variables_.find(name);
    if (found == variables_.end()) scanner_.Fail(Format(L"there is no variable \"{}\"", name));
    return [slot = found->second](Frame& frame) { return frame.variables[slot]; };
  }

  Code Call(std::wstring_view name) {
    if (EqualsNoCase(name, L"IIF")) {
      Code condition = ExpressionBefore(L",");
      Code if_true = ExpressionBefore(L",");
      return Choice(std::move(condition), std::move(if_true), ExpressionBefore(L")"));
    }
    for (const Function& function : kFunctions) {
      if (!EqualsNoCase(name, function.name)) continue;
      return [apply = function.apply, value = ExpressionBefore(L")")](Frame& frame) { return apply(value(frame)); };
    }
    scanner_.Fail(Format(L"there is no function \"{}\"", name));
  }

  ExpressionScanner scanner_;
  const Fields& fields_;
  NoCaseMap<size_t> variables_;
  int pieces_ = 0;
};

}  // namespace

FeatureExpression::FeatureExpression(std::wstring_view text, const Fields& fields) {
  Compiler compiler(text, fields);
  Code code = compiler.Statements(false);
  evaluate_ = [code = std::move(code), count = compiler.VariableCount()](const Row& row) {
    Frame frame{row, std::vector<Variant>(count)};
    return code(frame);
  };
}

std::wstring LabelText(const Variant& value) {
  if (value.Type() == VT_BOOL) return value.ToBool() ? L"true" : L"false";
  return value.TryString().value_or(L"");
}

}  // namespace kovu::carto
