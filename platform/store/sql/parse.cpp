/*
 * Turns the text of a where clause into an expression tree by recursive descent. The clause is cut
 * into tokens first, and the parsing methods share one position in them, next_. They call each
 * other from the loosest binding to the tightest: OR, AND, NOT, binary operators and predicates,
 * signs, and last literals, names, calls and parentheses. Column names are gathered in the
 * caller's list as they turn up, and the tree refers to them by index. Bad input throws, by which
 * time some names may already be in that list.
 */
#include <algorithm>
#include <optional>

#include "platform/framework/text.h"
#include "platform/store/errors.h"
#include "platform/store/iso_date.h"
#include "platform/store/sql/expression.h"
#include "platform/store/sql/tokens.h"

namespace kovu::sql {
namespace {

using enum Operator;

// Two limits are needed. The height bounds the finished tree, and so the recursion of code that
// walks it, while the nesting bounds the parser's own recursion: a run of opening parentheses goes
// deep without making a node.
constexpr int kMaxHeight = 40;
constexpr int kMaxNesting = 200;

struct BinaryOperator {
  std::wstring_view symbol;
  Operator op;
  int precedence;
};

constexpr int kEqualityPrecedence = 1;
// Above each precedence in the table, so ParseBinary called with it takes no binary operator, and
// -a * b is (-a) * b.
constexpr int kUnaryPrecedence = 6;
// A higher number binds tighter: 1 + 2 * 3 adds 1 to the product.
constexpr BinaryOperator kBinaryOperators[] = {
    {L"=", kEqual, 1},     {L"==", kEqual, 1},       {L"<>", kNotEqual, 1}, {L"!=", kNotEqual, 1},
    {L"<", kLess, 2},      {L"<=", kLessOrEqual, 2}, {L">", kGreater, 2},   {L">=", kGreaterOrEqual, 2},
    {L"+", kAdd, 3},       {L"-", kSubtract, 3},     {L"*", kMultiply, 4},  {L"/", kDivide, 4},
    {L"%", kRemainder, 4}, {L"||", kConcatenate, 5},
};

Expression Literal(Value value) { return {.value = std::move(value)}; }

// Nodes get their operands through here, so that the height stays right and a tree that is too
// high is refused while it is being built.
void AddOperand(Expression& node, Expression operand) {
  node.height = std::max(node.height, operand.height + 1);
  if (node.height > kMaxHeight) ThrowInvalid(L"It is nested too deeply.");
  node.operands.push_back(std::move(operand));
}

template <class... Operands>
Expression Node(Operator op, Operands... operands) {
  Expression node{.op = op};
  (AddOperand(node, std::move(operands)), ...);
  return node;
}

/// Adds a term to an AND or an OR, taking over the terms of one of the same kind.
void AddTerm(Expression& chain, Expression term) {
  // Merging a AND (b AND c) into one node of three terms keeps long chains flat, so their length
  // does not count towards the height limit.
  if (term.op != chain.op) return AddOperand(chain, std::move(term));
  for (Expression& inner : term.operands) AddOperand(chain, std::move(inner));
}

class Parser {
 public:
  Parser(std::wstring_view clause, std::vector<std::wstring>& columns) : tokens_(Tokenize(clause)), columns_(columns) {}

  Expression ParseAll() {
    Expression expression = ParseOr();
    // Catches what is left after a complete expression, such as the b in "a = 1 b".
    if (Peek().kind != Token::Kind::kEnd) ThrowUnexpected();
    return expression;
  }

 private:
  // The last token is a kEnd, which no method steps over, so next_ stays within the list.
  const Token& Peek() const { return tokens_[next_]; }

  // Quoted names and texts do not match, so a column written as "AND" is not taken for the
  // operator.
  bool At(std::wstring_view text) const {
    return (Peek().kind == Token::Kind::kWord || Peek().kind == Token::Kind::kSymbol) &&
           EqualsNoCase(Peek().text, text);
  }

  bool Accept(std::wstring_view text) {
    const bool found = At(text);
    next_ += found;
    return found;
  }

  void Expect(std::wstring_view text) {
    if (!Accept(text)) ThrowUnexpected();
  }

  [[noreturn]] void ThrowUnexpected() const {
    ThrowInvalid(Peek().kind == Token::Kind::kEnd ? L"It ends too early."
                                                  : L"\"" + Peek().text + L"\" is not expected.");
  }

  Expression ParseOr() { return ParseChain(kOr, L"OR", &Parser::ParseAnd); }
  Expression ParseAnd() { return ParseChain(kAnd, L"AND", &Parser::ParseNot); }

  Expression ParseChain(Operator op, std::wstring_view word, Expression (Parser::*parse_term)()) {
    Expression first = (this->*parse_term)();
    // A single term is returned as it is, without a chain around it.
    if (!At(word)) return first;
    Expression chain{.op = op};
    AddTerm(chain, std::move(first));
    while (Accept(word)) AddTerm(chain, (this->*parse_term)());
    return chain;
  }

  Expression ParseNot() {
    // Counting the NOTs in a loop keeps a long run of them off the call stack. The operand is
    // parsed from the loosest binary level, so NOT a = 1 means NOT (a = 1).
    int negations = 0;
    while (Accept(L"NOT")) ++negations;
    Expression expression = ParseBinary(kEqualityPrecedence);
    while (negations-- > 0) expression = Node(kNot, std::move(expression));
    return expression;
  }

  // Precedence climbing: takes operators that bind at least as tightly as min_precedence and
  // leaves the looser ones to the caller. The right side is parsed one level tighter, which groups
  // to the left: in 10 - 4 - 3 it stops before the second minus, giving (10 - 4) - 3.
  Expression ParseBinary(int min_precedence) {
    if (++nesting_ > kMaxNesting) ThrowInvalid(L"It is nested too deeply.");
    Expression left = ParseUnary();
    while (true) {
      const auto* binary = std::ranges::find_if(kBinaryOperators, [&](const auto& entry) { return At(entry.symbol); });
      if (binary != std::end(kBinaryOperators) && binary->precedence >= min_precedence) {
        ++next_;
        left = Node(binary->op, std::move(left), ParseBinary(binary->precedence + 1));
      } else if (min_precedence == kEqualityPrecedence && AtPredicate()) {
        left = ParsePredicate(std::move(left));
      } else {
        --nesting_;
        return left;
      }
    }
  }

  bool AtPredicate() const { return At(L"IS") || At(L"NOT") || At(L"IN") || At(L"LIKE") || At(L"BETWEEN"); }

  Expression ParsePredicate(Expression subject) {
    // These two words tell the forms apart: IS NOT NULL sets both flags, NOT IN just the second. A
    // negated test is the plain test inside a kNot node, so there are no separate negated
    // operators.
    const bool is_null_test = Accept(L"IS");
    const bool negated = Accept(L"NOT");
    Expression test;
    if (is_null_test) {
      Expect(L"NULL");
      test = Node(kIsNull, std::move(subject));
    } else if (Accept(L"IN")) {
      test = ParseIn(std::move(subject));
    } else if (Accept(L"LIKE")) {
      test = ParseLike(std::move(subject));
    } else {
      Expect(L"BETWEEN");
      // The bounds are parsed one level above =, so x BETWEEN 1 AND 2 = 1 compares the outcome of
      // the BETWEEN with 1.
      Expression low = ParseBinary(kEqualityPrecedence + 1);
      Expect(L"AND");
      test = Node(kBetween, std::move(subject), std::move(low), ParseBinary(kEqualityPrecedence + 1));
    }
    if (negated) return Node(kNot, std::move(test));
    return test;
  }

  Expression ParseIn(Expression subject) {
    Expression test = Node(kIn, std::move(subject));
    for (Expression& member : ParseList()) {
      // Negative numbers pass, because ParseUnary has already folded them into literals, but a sum
      // such as 1 + 1 is refused.
      if (member.op != kLiteral) ThrowInvalid(L"An IN list holds only constants.");
      test.members.push_back(std::move(member.value));
    }
    return test;
  }

  Expression ParseLike(Expression subject) {
    Expression test = Node(kLike, std::move(subject), ParseBinary(kEqualityPrecedence + 1));
    if (Accept(L"ESCAPE")) {
      // The escape has to be a text of exactly one character. Its code is kept as an integer in
      // the node's value.
      if (Peek().kind != Token::Kind::kText || Peek().text.size() != 1) ThrowUnexpected();
      test.value = int64_t{tokens_[next_++].text[0]};
    }
    return test;
  }

  std::vector<Expression> ParseList() {
    std::vector<Expression> items;
    Expect(L"(");
    // An empty list is accepted here. For IN it is valid, and for a call the argument count
    // decides.
    if (Accept(L")")) return items;
    do items.push_back(ParseOr());
    while (Accept(L","));
    Expect(L")");
    return items;
  }

  Expression ParseUnary() {
    if (Accept(L"+")) return ParseBinary(kUnaryPrecedence);
    if (!Accept(L"-")) return ParsePrimary();
    // -x is built as 0 - x, so negation needs no operator of its own.
    Expression negation = Node(kSubtract, Literal(int64_t{0}), ParseBinary(kUnaryPrecedence));
    // Folding a constant needs no columns, since the operand is a literal.
    if (negation.operands[1].op == kLiteral) return Literal(Evaluate(negation, {}));
    return negation;
  }

  Expression ParsePrimary() {
    if (Accept(L"NULL")) return Literal(Null());
    if (Accept(L"TRUE")) return Literal(int64_t{1});
    if (Accept(L"FALSE")) return Literal(int64_t{0});
    // Parentheses leave no node behind; they show in the shape of the tree alone.
    if (Accept(L"(")) {
      Expression inner = ParseOr();
      Expect(L")");
      return inner;
    }
    switch (Peek().kind) {
      case Token::Kind::kText:
        return Literal(tokens_[next_++].text);
      case Token::Kind::kNumber:
        return ParseNumber();
      case Token::Kind::kQuotedName:
        return Column(tokens_[next_++].text);
      case Token::Kind::kWord:
        return ParseWord();
      default:
        ThrowUnexpected();
    }
  }

  Expression ParseNumber() {
    Value number = WithAffinity(Peek().text, Affinity::kNumeric);
    // The tokenizer takes 12abc as one number token. It does not convert as a whole, stays a text
    // and is refused here.
    if (IsText(number)) ThrowUnexpected();
    ++next_;
    return Literal(std::move(number));
  }

  Expression ParseWord() {
    if (IsReservedWord(Peek().text)) ThrowUnexpected();
    // These words are not reserved: before a text they start a date literal, and elsewhere they
    // are ordinary names. The test has to come before next_ moves on.
    const bool may_be_date = At(L"DATE") || At(L"TIME") || At(L"TIMESTAMP");
    const std::wstring& word = tokens_[next_++].text;
    if (may_be_date && Peek().kind == Token::Kind::kText) return ParseDate();
    return At(L"(") ? ParseCall(word) : Column(word);
  }

  Expression ParseDate() {
    const std::optional<IsoDate> date = IsoDate::Parse(ToUtf8(Peek().text));
    if (!date) ThrowInvalid(L"\"" + Peek().text + L"\" is not a date.");
    ++next_;
    return Literal(date->Instant());
  }

  Expression ParseCall(const std::wstring& name) {
    const auto function = std::ranges::find_if(Functions(), [&](const auto& f) { return EqualsNoCase(f.name, name); });
    if (function == Functions().end()) ThrowInvalid(L"\"" + name + L"\" is not a known function.");
    // The node keeps a pointer into the function table, which lives as long as the program.
    Expression call{.op = kCall, .function = &*function};
    for (Expression& argument : ParseList()) AddOperand(call, std::move(argument));
    // The functions index their arguments unchecked, so a wrong count must be stopped here.
    if (call.operands.size() < function->min_arguments || call.operands.size() > function->max_arguments) {
      ThrowInvalid(L"\"" + name + L"\" has the wrong number of arguments.");
    }
    return call;
  }

  Expression Column(const std::wstring& name) {
    // Name and NAME share one index, and the spelling met first is kept. For a new name the index
    // equals the size of the list, which is the place that push_back fills.
    const auto known = std::ranges::find_if(columns_, [&](const auto& column) { return EqualsNoCase(column, name); });
    const size_t column = known - columns_.begin();
    if (column == columns_.size()) columns_.push_back(name);
    return {.op = kColumn, .column = column};
  }

  const std::vector<Token> tokens_;
  std::vector<std::wstring>& columns_;
  size_t next_ = 0;
  int nesting_ = 0;
};

}  // namespace

Expression Parse(std::wstring_view clause, std::vector<std::wstring>& columns) {
  return Parser(clause, columns).ParseAll();
}

// The tokenizer reports its errors through here too, so they carry the same error code and differ
// in the reason.
void ThrowInvalid(std::wstring_view reason) {
  throw HrException(store_error::kInvalidSql, L"The where clause is not valid. " + std::wstring(reason));
}

}  // namespace kovu::sql
