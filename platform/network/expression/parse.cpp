/*
 * Reads a field expression by recursive descent and builds the Node tree that stands for it. Each
 * level of Parser asks the next tighter level for its operands, then takes its own operators from
 * the front of rest_, the text not yet read, and joins the operands through Combine. Field names
 * are gathered in the caller's vector on the way, and the nodes keep only indexes into it. The
 * first mismatch throws ExpressionError, so no partial tree is returned.
 */
#include <algorithm>
#include <cwctype>
#include <optional>
#include <utility>

#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/network/expression/node.h"

namespace kovu::expression {
namespace {

// Templates come from outside, and parsing and evaluation both recurse.
constexpr int kMaxDepth = 200;
// Also marks min and max in kFunctions as taking any number of arguments; Call compares against
// it.
constexpr size_t kMaxNodes = 100'000;

struct Spelling {
  std::wstring_view text;
  Op op;
};

// A spelling comes before those that begin it.
constexpr Spelling kComparisons[] = {
    {L"==", Op::kEqual}, {L"!=", Op::kNotEqual}, {L"<=", Op::kLessOrEqual}, {L">=", Op::kGreaterOrEqual},
    {L"<", Op::kLess},   {L">", Op::kGreater},   {L"in", Op::kIn}};
constexpr Spelling kOrs[] = {{L"or", Op::kOr}};
constexpr Spelling kAnds[] = {{L"and", Op::kAnd}};
// Signed reads these two as signs as well, so a new entry here would become a prefix too.
constexpr Spelling kSums[] = {{L"+", Op::kAdd}, {L"-", Op::kSubtract}};
constexpr Spelling kProducts[] = {
    {L"*", Op::kMultiply}, {L"//", Op::kFloorDivide}, {L"/", Op::kDivide}, {L"%", Op::kModulo}};

struct Function : Spelling {
  size_t least_arguments;
  size_t most_arguments;
};

constexpr Function kFunctions[] = {{{L"min", Op::kMin}, 1, kMaxNodes},
                                   {{L"max", Op::kMax}, 1, kMaxNodes},
                                   {{L"abs", Op::kAbs}, 1, 1},
                                   {{L"round", Op::kRound}, 1, 2}};

bool IsWordCharacter(wchar_t c) { return std::iswalnum(c) || c == L'_'; }

Node Literal(Value value) { return {.literal = std::move(value)}; }

// Every operator, list and call is built here, so no tree can outgrow the limits. `1 + 2` has size
// 3 and height 2. Chain loops instead of recursing, so depth_ doesn't see a long sum, but its
// height does: 199 additions of plain numbers reach height 200 and pass, and one more throws.
Node Combine(Op op, std::vector<Node> operands) {
  Node node{op, std::move(operands)};
  for (const Node& operand : node.operands) {
    node.height = std::max(node.height, operand.height + 1);
    node.size += operand.size;
  }
  if (node.height > kMaxDepth || node.size > kMaxNodes) throw ExpressionError(L"The expression is too complex.");
  return node;
}

template <typename... Nodes>
Node Apply(Op op, Nodes... operands) {
  // Filled by push_back because an initializer list would copy each operand with its whole
  // subtree.
  std::vector<Node> list;
  (list.push_back(std::move(operands)), ...);
  return Combine(op, std::move(list));
}

/// Recursive descent, one member for each of Python's levels of precedence.
class Parser {
 public:
  Parser(std::wstring_view text, std::vector<std::wstring>& fields) : rest_(text), fields_(fields) {}

  Node Whole() {
    Node node = Conditional();
    SkipBlanks();
    // Without this test `1 2` would be read as 1 and the rest silently dropped.
    if (!rest_.empty()) Fail(L"an operator");
    return node;
  }

 private:
  [[noreturn]] void Fail(std::wstring_view expected) const {
    if (rest_.empty()) throw ExpressionError(Format(L"Expected {} at the end of the expression.", expected));
    throw ExpressionError(Format(L"Expected {} at \"{}\".", expected, rest_.substr(0, 20)));
  }

  void SkipBlanks() {
    while (!rest_.empty() && std::iswspace(rest_.front())) rest_.remove_prefix(1);
  }

  // A failed call removes blanks at most, so callers can try one token after another. A token that
  // ends in a word character must not run on into a longer word: `in` does not match the start of
  // `index`.
  bool Accept(std::wstring_view token) {
    SkipBlanks();
    if (!rest_.starts_with(token)) return false;
    if (IsWordCharacter(token.back()) && rest_.size() > token.size() && IsWordCharacter(rest_[token.size()]))
      return false;
    rest_.remove_prefix(token.size());
    return true;
  }

  std::optional<Op> Accept(std::span<const Spelling> spellings) {
    for (const Spelling& spelling : spellings) {
      if (Accept(spelling.text)) return spelling.op;
    }
    return std::nullopt;
  }

  void Require(std::wstring_view token) {
    if (!Accept(token)) Fail(Format(L"\"{}\"", token));
  }

  // Every recursion back to the same or a looser level goes through here, which bounds the stack
  // while parsing. Combine could not do that, since it runs only after the operands have been
  // read.
  Node Nested(Node (Parser::*level)()) {
    if (++depth_ > kMaxDepth) throw ExpressionError(L"The expression is too complex.");
    Node node = (this->*level)();
    --depth_;
    return node;
  }

  // Groups to the left: `10 - 4 - 3` first becomes `10 - 4`, which is then the left operand of `-
  // 3`, giving 3.
  Node Chain(std::span<const Spelling> operators, Node (Parser::*operand)()) {
    Node node = (this->*operand)();
    while (const std::optional<Op> op = Accept(operators)) node = Apply(*op, std::move(node), (this->*operand)());
    return node;
  }

  Node Conditional() {
    Node value = Or();
    if (!Accept(L"if")) return value;
    Node condition = Or();
    Require(L"else");
    // The alternative is itself a Conditional, so `a if b else c if d else e` groups as `a if b
    // else (c if d else e)`.
    return Apply(Op::kConditional, std::move(value), std::move(condition), Nested(&Parser::Conditional));
  }

  Node Or() { return Chain(kOrs, &Parser::And); }
  Node And() { return Chain(kAnds, &Parser::Not); }
  // Binds more loosely than comparisons: `not a == b` negates the whole comparison.
  Node Not() { return Accept(L"not") ? Apply(Op::kNot, Nested(&Parser::Not)) : Comparison(); }

  /// `a < b < c` is `a < b and b < c`.
  Node Comparison() {
    Node left = Sum();
    std::optional<Node> result;
    while (true) {
      bool negated = false;
      std::optional<Op> op = Accept(kComparisons);
      if (!op && Accept(L"is")) {
        op = Accept(L"not") ? Op::kNotEqual : Op::kEqual;
      } else if (!op && Accept(L"not")) {
        // After a complete operand `not` can only begin `not in`, which becomes kNot around kIn.
        Require(L"in");
        op = Op::kIn;
        negated = true;
      }
      if (!op) return result ? std::move(*result) : std::move(left);
      Node right = Sum();
      // The right operand is copied, since it is also the left operand of the next link. For `a <
      // b < c` the first round leaves `a < b` in result and b in left, and the second joins `b <
      // c` to it. The tree thus holds b twice, and both count towards kMaxNodes.
      Node link = Apply(*op, std::exchange(left, right), right);
      if (negated) link = Apply(Op::kNot, std::move(link));
      result = result ? Apply(Op::kAnd, std::move(*result), std::move(link)) : std::move(link);
    }
  }

  Node Sum() { return Chain(kSums, &Parser::Product); }
  Node Product() { return Chain(kProducts, &Parser::Signed); }

  // A sign becomes a sum with 0 on the left: `-x` is `0 - x`. It takes the power after it along,
  // so `-2 ** 2` is -4. The exponent is read by Signed again, which allows `2 ** -1` and groups `2
  // ** 3 ** 2` as `2 ** 9`. Taking `**` here also keeps Product from reading its first half as
  // `*`.
  Node Signed() {
    if (const std::optional<Op> sign = Accept(kSums)) return Apply(*sign, Literal(0.0), Nested(&Parser::Signed));
    Node base = Primary();
    return Accept(L"**") ? Apply(Op::kPower, std::move(base), Nested(&Parser::Signed)) : std::move(base);
  }

  Node Primary() {
    if (Accept(L"None")) return Literal({});
    if (Accept(L"True")) return Literal(1.0);
    if (Accept(L"False")) return Literal(0.0);
    if (Accept(L"!")) return Field();
    if (Accept(L"\"")) return Text(L'"');
    if (Accept(L"'")) return Text(L'\'');
    if (Accept(L"[")) return Combine(Op::kList, Items(L"]"));
    if (Accept(L"(")) return Parenthesized();
    for (const Function& function : kFunctions) {
      if (Accept(function.text)) return Call(function);
    }
    return Number();
  }

  // Only a comma makes a list: `(a)` is a itself, `(a,)` a list of one and `()` an empty list.
  Node Parenthesized() {
    if (Accept(L")")) return Combine(Op::kList, {});
    Node first = Nested(&Parser::Conditional);
    if (Accept(L")")) return first;
    if (!Accept(L",")) Fail(L"\")\"");
    std::vector<Node> items = Items(L")");
    items.insert(items.begin(), std::move(first));
    return Combine(Op::kList, std::move(items));
  }

  // Takes the closing token too. It is looked for again after each comma, so `[1, 2,]` is allowed.
  std::vector<Node> Items(std::wstring_view closing) {
    std::vector<Node> items;
    while (!Accept(closing)) {
      items.push_back(Nested(&Parser::Conditional));
      if (Accept(L",")) continue;
      Require(closing);
      break;
    }
    return items;
  }

  Node Call(const Function& function) {
    Require(L"(");
    std::vector<Node> arguments = Items(L")");
    // `min([a, b])` is treated as `min(a, b)`. The count is checked afterwards, so `min([])` is
    // refused.
    if (function.most_arguments == kMaxNodes && arguments.size() == 1 && arguments[0].op == Op::kList) {
      // The temporary takes the operands out first, because they live inside the vector that the
      // assignment overwrites.
      arguments = std::vector(std::move(arguments[0].operands));
    }
    if (arguments.size() < function.least_arguments || arguments.size() > function.most_arguments) {
      throw ExpressionError(Format(L"The function {} does not take {} arguments.", function.text, arguments.size()));
    }
    return Combine(function.op, std::move(arguments));
  }

  // The name is everything up to the next `!`, blanks and operators included. Case is ignored:
  // `!Length! + !LENGTH!` gives one field, spelled as at its first use, and both nodes hold index
  // 0.
  Node Field() {
    const size_t end = rest_.find(L'!');
    if (end == 0 || end == rest_.npos) Fail(L"a field name and \"!\"");
    const std::wstring_view name = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    const size_t index =
        std::ranges::find_if(fields_, [&](const std::wstring& field) { return EqualsNoCase(field, name); }) -
        fields_.begin();
    if (index == fields_.size()) fields_.emplace_back(name);
    return {.op = Op::kField, .field = index};
  }

  wchar_t TakeFromText() {
    if (rest_.empty()) Fail(L"a closing quote");
    const wchar_t c = rest_.front();
    rest_.remove_prefix(1);
    return c;
  }

  Node Text(wchar_t quote) {
    std::wstring text;
    for (wchar_t c = TakeFromText(); c != quote; c = TakeFromText()) {
      if (c == L'\\') {
        c = TakeFromText();
        // An unknown escape keeps its backslash: `\d` stays two characters. An escaped quote is
        // taken within this step, so the loop does not see it as the end.
        if (std::wstring_view(L"nt\\'\"").find(c) == std::wstring_view::npos) text += L'\\';
        c = c == L'n' ? L'\n' : c == L't' ? L'\t' : c;
      }
      text += c;
    }
    return Literal(std::move(text));
  }

  Node Number() {
    const auto after_digits = [&](size_t from) {
      return std::min(rest_.find_first_not_of(L"0123456789.", from), rest_.size());
    };
    size_t end = after_digits(0);
    if (end > 0 && end + 1 < rest_.size() && std::towlower(rest_[end]) == L'e') {
      const size_t digits = end + (rest_[end + 1] == L'-' || rest_[end + 1] == L'+' ? 2 : 1);
      // An `e` belongs to the number only if digits follow, after an optional sign. `2e5` is taken
      // whole, but `2else` yields 2 and leaves `else` for Conditional.
      if (after_digits(digits) > digits) end = after_digits(digits);
    }
    const std::optional<double> number = ParseDouble(rest_.substr(0, end));
    if (!number) Fail(L"a value, a !field! or one of min, max, abs and round");
    rest_.remove_prefix(end);
    return Literal(*number);
  }

  // A view of the caller's text, which must outlive the parser. The tree does not point into it,
  // as names and texts are copied.
  std::wstring_view rest_;
  std::vector<std::wstring>& fields_;
  int depth_ = 0;
};

}  // namespace

// The parser appends to fields_ while root_ is being initialized, so fields_ must be declared
// before root_.
FieldExpression::FieldExpression(std::wstring_view text)
    : root_(std::make_shared<Node>(Parser(text, fields_).Whole())) {}

}  // namespace kovu::expression
