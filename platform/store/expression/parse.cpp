/*
 * Turns the text of an expression into a tree of nodes, with the dialect's tables deciding which
 * forms exist and how tightly they bind. The text is split into tokens first, and one position
 * then moves forward through them. Binary climbs through the precedences, Prefixed and Primary
 * read its operands, and Make builds the nodes. Fields and variables get their slots in the order
 * they are met, and the evaluator later uses these as indexes. A fault throws at the current
 * token, so methods check a token before they step past it.
 */
#include "platform/store/expression/parse.h"

#include <algorithm>
#include <utility>

#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/store/expression/tokens.h"

namespace kovu::expr {
namespace {

using enum Op;
using Kind = Token::Kind;

Node Literal(Value value) { return {.value = std::move(value)}; }

/// Recursive descent by precedence, driven by the dialect's tables.
class Parser {
 public:
  // The parser keeps references to the text, the dialect and the check, so these must outlive it.
  Parser(std::wstring_view text, const Dialect& dialect, const FieldCheck& is_field)
      : text_(text),
        dialect_(dialect),
        grammar_(dialect.grammar),
        tokens_(Tokenize(text, dialect)),
        is_field_(is_field) {}

  Tree Whole() {
    Node root = grammar_.statements ? Statements(false) : Conditional();
    // Conditional stops at the first token it cannot use, so `1 2` gets here with the 2 unread and
    // is refused.
    if (Peek().kind != Kind::kEnd) Unexpected();
    return {std::move(root), std::move(fields_), variables_.size()};
  }

 private:
  // Clamped to the last token, so looking ahead near the end stays inside the vector. This needs
  // at least one token, and the loops that wait for kEnd need it to be the last.
  const Token& Peek(size_t ahead = 0) const { return tokens_[std::min(next_ + ahead, tokens_.size() - 1)]; }

  // A quoted text or name never matches, so '(' in quotes is not taken for a parenthesis.
  bool Is(const Token& token, std::wstring_view text) const {
    if (token.kind == Kind::kSymbol) return token.text == text;
    return token.kind == Kind::kWord && Same(token.text, text);
  }

  bool Same(std::wstring_view a, std::wstring_view b) const {
    return grammar_.case_sensitive ? a == b : EqualsNoCase(a, b);
  }

  bool At(std::wstring_view text) const { return Is(Peek(), text); }

  bool Accept(std::wstring_view text) {
    const bool found = At(text);
    next_ += found;
    return found;
  }

  void Expect(std::wstring_view text) {
    if (!Accept(text)) Fail(Format(L"\"{}\" is expected", text));
  }

  // The position shown is that of the token not yet taken, so a caller has to fail before it
  // advances.
  [[noreturn]] void Fail(std::wstring_view problem) const { expr::Fail(dialect_, text_, Peek().offset, problem); }

  [[noreturn]] void Unexpected() const {
    Fail(Peek().kind == Kind::kEnd ? L"it ends too early" : Format(L"\"{}\" is not expected", Peek().text));
  }

  [[noreturn]] void TooComplex() const { Fail(L"it is too long or nested too deeply"); }

  void AddOperand(Node& node, Node operand) const {
    // Height follows the tallest operand and size adds up all of them: a new node given an operand
    // of height 3 and size 5 gets height 4 and size 6.
    node.height = std::max(node.height, operand.height + 1);
    node.size += operand.size;
    if (node.height > grammar_.limits.height || node.size > grammar_.limits.nodes) TooComplex();
    node.operands.push_back(std::move(operand));
  }

  /// AND and OR take over the terms of an operand of their own kind. A chain that grows on the left is taken over
  /// whole, so that a long one is read in linear time.
  void AddTerm(Node& chain, Node term) const {
    if (term.op != chain.op) return AddOperand(chain, std::move(term));
    // For `a AND b AND c`, the chain of a and b is moved in as a whole and c is appended. Moving
    // its terms one by one at each step would make a long chain quadratic.
    if (chain.operands.empty()) {
      chain = std::move(term);
      return;
    }
    // A chain on the right is unpacked in order, so `a AND (b AND c)` becomes one node with three
    // terms, tested from left to right as written.
    for (Node& inner : term.operands) AddOperand(chain, std::move(inner));
  }

  template <class... Operands>
  Node Make(Op op, Operands... operands) const {
    Node node{.op = op};
    if (op == kAnd || op == kOr) {
      (AddTerm(node, std::move(operands)), ...);
    } else {
      (AddOperand(node, std::move(operands)), ...);
    }
    return node;
  }

  /// Counts the levels of recursion, which the tree's height alone does not bound: `((((1))))` is one node.
  class Descent {
   public:
    explicit Descent(Parser& parser) : parser_(parser) {
      if (++parser_.depth_ > parser_.grammar_.limits.depth) parser_.TooComplex();
    }
    ~Descent() { --parser_.depth_; }
    Descent(const Descent&) = delete;
    Descent& operator=(const Descent&) = delete;

   private:
    Parser& parser_;
  };

  Node Statements(bool in_block) {
    Node block{.op = kSequence};
    while (in_block ? !Accept(L"}") : Peek().kind != Kind::kEnd) {
      // Lets an unclosed block name the missing brace, instead of asking for a value at the end.
      if (in_block && Peek().kind == Kind::kEnd) Fail(L"\"}\" is expected");
      if (!Accept(L";")) AddOperand(block, Statement());
    }
    return block;
  }

  Node Statement() {
    // Blocks and IF statements nest without passing through Binary, so they are counted here as
    // well.
    const Descent descent(*this);
    if (Accept(L"{")) return Statements(true);
    if (Accept(L"var")) return Declaration();
    if (Accept(L"if")) return IfStatement();
    if (Accept(L"return")) return Make(kReturn, Binary(0));
    return Binary(0);
  }

  Node Declaration() {
    if (Peek().kind != Kind::kWord) Fail(L"a name is expected");
    const std::wstring name = tokens_[next_++].text;
    Expect(L"=");
    // Read before the name gets its slot, so `var a = a` fails unless an earlier statement
    // declared `a`.
    Node value = Binary(0);
    Node assignment = Make(kAssign, std::move(value));
    // A new name takes the next free slot, and a repeated one keeps its own: `var a = 1; var a = a
    // + 1` writes slot 0 twice. Blocks open no scope, so a name declared inside one stays known
    // after it.
    assignment.slot = variables_.try_emplace(name, variables_.size()).first->second;
    return assignment;
  }

  Node IfStatement() {
    Expect(L"(");
    Node condition = Binary(0);
    Expect(L")");
    Node if_true = Statement();
    // Takes the semicolon in `if (x) a; else b`, which would otherwise hide the else.
    Accept(L";");
    // Without an else, a null literal fills the third operand, which the evaluator reads when the
    // condition is not true.
    Node if_false = Accept(L"else") ? Statement() : Literal({});
    return Make(kConditional, std::move(condition), std::move(if_true), std::move(if_false));
  }

  /// `value if condition else other`, where the dialect has it.
  Node Conditional() {
    Node value = Binary(0);
    if (!grammar_.if_else || !Accept(L"if")) return value;
    Node condition = Binary(0);
    Expect(L"else");
    // The else part calls Conditional again, so a long run of them is counted as depth. `a if p
    // else b if q else c` groups as `a if p else (b if q else c)`.
    const Descent descent(*this);
    return Make(kConditional, std::move(condition), std::move(value), Conditional());
  }

  const BinaryRule* NextBinary(int least_precedence) const {
    for (const BinaryRule& rule : grammar_.binaries) {
      // The first match in table order wins, so a two-word operator must stand before a one-word
      // operator that starts with the same word.
      if (rule.precedence < least_precedence || !At(rule.spelling)) continue;
      if (rule.second_word.empty() || Is(Peek(1), rule.second_word)) return &rule;
    }
    return nullptr;
  }

  // The recursive members keep their frames small, and what they call once is kept out of them, so that the limit of
  // depth also bounds the stack.
  Node Binary(int least_precedence) {
    const Descent descent(*this);
    Node left = Prefixed(least_precedence);
    // The right operand of the latest comparison in this call. Parentheses start a new call, so
    // `(a < b) < c` compares the result of the first test instead of chaining.
    std::optional<Node> last_compared;
    while (true) {
      // While the operand of a tighter operator is read, the predicate is left to an outer call.
      // So `a + b IS NULL` tests the sum, if + binds more tightly than predicates.
      if (least_precedence <= grammar_.predicate_precedence && grammar_.predicate_precedence > 0 && AtPredicate()) {
        left = Predicate(std::move(left));
        continue;
      }
      const BinaryRule* rule = NextBinary(least_precedence);
      if (rule == nullptr) return left;
      next_ += rule->second_word.empty() ? 1 : 2;
      // The right operand takes only operators of at least `right_precedence`. With minus at 4 and
      // its right side at 5, `8 - 3 - 2` reads just the 3 here, and the loop then subtracts 2 from
      // the result, giving 3.
      left = Join(*rule, std::move(left), Binary(rule->right_precedence), last_compared);
    }
  }

  /// `left` and `right` by one operator; `a < b < c` joins `b < c` to `a < b`, and `a in b == c` joins `b == c` to
  /// `a in b`.
  [[gnu::noinline]] Node Join(const BinaryRule& rule, Node left, Node right, std::optional<Node>& last_compared) const {
    const bool is_link = grammar_.chained_comparisons && (IsComparison(rule.op) || rule.op == kIn);
    const bool chains = is_link && last_compared;
    // Copied before `right` is moved away, because the next link needs it again. In `a < b < c`
    // the node of b therefore stands twice in the tree, is evaluated for both links and counts
    // twice towards the limit of nodes.
    std::optional<Node> compared = is_link ? std::optional(right) : std::nullopt;
    Node link = Make(rule.op, chains ? std::move(*last_compared) : std::move(left), std::move(right));
    if (rule.negated) link = Make(kNot, std::move(link));
    last_compared = std::move(compared);
    // Make merges AND chains, so `a < b < c < d` ends as one AND of three comparisons.
    if (chains) return Make(kAnd, std::move(left), std::move(link));
    return link;
  }

  Node Prefixed(int least_precedence) {
    for (const PrefixRule& rule : grammar_.prefixes) {
      // An operator that binds more loosely than its surroundings is passed over. Where NOT is
      // looser than =, `NOT a = b` negates the whole comparison, while a NOT directly after the =
      // is not read as an operator.
      if (rule.precedence < least_precedence || !Accept(rule.spelling)) continue;
      return Operation(rule, Binary(rule.precedence));
    }
    return Primary();
  }

  [[gnu::noinline]] Node Operation(const PrefixRule& rule, Node operand) const {
    if (rule.op == kLiteral) return operand;
    if (rule.op == kNot) return Make(kNot, std::move(operand));
    return Signed(rule.op, std::move(operand));
  }

  /// A sign is an operation on zero; a signed number is a number.
  Node Signed(Op op, Node operand) const {
    // An integer zero keeps a whole number whole in dialects that have integers.
    const Value zero = grammar_.real_numbers ? Value(0.0) : Value(int64_t{0});
    const bool is_number = operand.op == kLiteral && !IsNull(operand.value) && !IsText(operand.value);
    // Computed at once, so that -5 is a literal and can stand in an IN list, which refuses
    // operations.
    if (is_number) return Literal(dialect_.semantics.arithmetic(op, zero, operand.value));
    return Make(op, Literal(zero), std::move(operand));
  }

  bool AtPredicate() const { return At(L"IS") || At(L"NOT") || At(L"IN") || At(L"LIKE") || At(L"BETWEEN"); }

  [[gnu::noinline]] Node Predicate(Node subject) {
    const bool is_null_test = Accept(L"IS");
    // Serves both `IS NOT NULL` and `NOT IN`, `NOT LIKE` and `NOT BETWEEN`. The negation is
    // wrapped around the finished test, so a test that gives null stays null under three-valued
    // logic.
    const bool negated = Accept(L"NOT");
    Node test;
    if (is_null_test) {
      Expect(L"NULL");
      test = Make(kIsNull, std::move(subject));
    } else if (Accept(L"IN")) {
      test = ConstantsIn(std::move(subject));
    } else if (Accept(L"LIKE")) {
      test = Like(std::move(subject));
    } else {
      Expect(L"BETWEEN");
      // Bounds are read one level above the predicates, so a logical AND that binds no tighter
      // than these is left for Expect. `x BETWEEN 1 AND 3 AND y = 2` then ends the upper bound at
      // 3.
      Node low = Binary(grammar_.predicate_precedence + 1);
      Expect(L"AND");
      test = Make(kBetween, std::move(subject), std::move(low), Binary(grammar_.predicate_precedence + 1));
    }
    return negated ? Make(kNot, std::move(test)) : test;
  }

  Node ConstantsIn(Node subject) {
    if (!At(L"(")) Unexpected();
    // The subject is the sole operand and the constants go to `members`; the evaluator tells this
    // form from a container by that count. They stay in written order here and have to be sorted
    // before evaluation.
    Node test = Make(kIn, std::move(subject));
    for (Node& member : Items(L"(", L")")) {
      if (member.op != kLiteral) Fail(L"an IN list holds only constants");
      test.members.push_back(std::move(member.value));
    }
    return test;
  }

  Node Like(Node subject) {
    Node test = Make(kLike, std::move(subject), Binary(grammar_.predicate_precedence + 1));
    if (Accept(L"ESCAPE")) {
      // The escape must be a text of exactly one character.
      if (Peek().kind != Kind::kText || Peek().text.size() != 1) Unexpected();
      test.value = int64_t{tokens_[next_++].text[0]};
    }
    return test;
  }

  /// The items between `opening` and `closing`, separated by commas.
  std::vector<Node> Items(std::wstring_view opening, std::wstring_view closing) {
    Expect(opening);
    std::vector<Node> items;
    while (!Accept(closing)) {
      items.push_back(Conditional());
      if (!Accept(L",")) {
        Expect(closing);
        break;
      }
      // Reached after a comma: `(1, 2,)` passes in a dialect with lists and is refused in others.
      // An empty pair passes in both.
      if (!grammar_.lists && At(closing)) Unexpected();
    }
    return items;
  }

  Node List(std::vector<Node> items) const {
    Node list{.op = kList};
    for (Node& item : items) AddOperand(list, std::move(item));
    return list;
  }

  [[gnu::noinline]] Node Primary() {
    const Token& token = Peek();
    if (At(L"(")) return Parenthesized();
    if (grammar_.lists && At(L"[")) return List(Items(L"[", L"]"));
    // Constants are tried before names, so a field spelled like one can be reached only in quotes
    // or by the field syntax of the dialect.
    for (const ConstantWord& word : grammar_.constants) {
      if (Accept(word.spelling)) return ConstantOf(word.constant);
    }
    switch (token.kind) {
      case Kind::kText:
        return Literal(tokens_[next_++].text);
      case Kind::kNumber:
        return Number();
      case Kind::kQuotedName:
      case Kind::kField:
        return Taken(Field(token.text));
      case Kind::kWord:
        return Word();
      default:
        Fail(Peek().kind == Kind::kEnd ? L"expected a value at the end"
                                       : Format(L"expected a value at \"{}\"", Peek().text));
    }
  }

  Node ConstantOf(Constant constant) const {
    if (constant == Constant::kNull) return Literal({});
    // Uses the dialect's own truth value, so a written true is the same value that a test gives.
    return Literal(dialect_.semantics.truth(constant == Constant::kTrue));
  }

  Node Parenthesized() {
    // Parentheses only group here and leave no node of their own.
    if (!grammar_.lists) {
      Expect(L"(");
      Node inner = Conditional();
      Expect(L")");
      return inner;
    }
    std::vector<Node> items = Items(L"(", L")");
    const bool is_tuple = items.size() != 1 || tokens_[next_ - 2].text == L",";
    return is_tuple ? List(std::move(items)) : std::move(items[0]);
  }

  Node Number() {
    const std::optional<double> real = ParseDouble(Peek().text);
    if (grammar_.real_numbers) {
      if (!real) Fail(L"the number is malformed");
      ++next_;
      return Literal(*real);
    }
    Value number = WithAffinity(Peek().text, Affinity::kNumeric);
    // A text that the conversion leaves as text was not a number.
    if (IsText(number)) Fail(Format(L"\"{}\" is not a number", Peek().text));
    ++next_;
    return Literal(std::move(number));
  }

  /// A word is read where it stands, so that a fault is shown at the word.
  [[gnu::noinline]] Node Word() {
    if (!grammar_.field_prefix.empty() && Accept(grammar_.field_prefix)) {
      Expect(L".");
      if (Peek().kind != Kind::kWord) Fail(L"a field's name is expected");
      return Taken(Field(Peek().text));
    }
    const std::wstring& word = Peek().text;
    // This comes before typed literals and calls, so a word that starts either must not be
    // reserved.
    if (grammar_.is_reserved && grammar_.is_reserved(word)) Unexpected();
    if (grammar_.typed_literal && Peek(1).kind == Kind::kText) {
      if (std::optional<Value> literal = grammar_.typed_literal(word, Peek(1).text)) {
        next_ += 2;
        return Literal(std::move(*literal));
      }
    }
    // A word before a parenthesis is a call, even if a field has the same name.
    if (Is(Peek(1), L"(")) return Call();
    switch (grammar_.bare_names) {
      case BareName::kField:
        return Taken(Field(word));
      case BareName::kVariable:
        return Taken(Variable(word));
      default:
        Fail(Format(L"\"{}\" is neither a value nor a function", word));
    }
  }

  // The argument is built before the position moves, so an unknown field or variable is reported
  // at its own word.
  Node Taken(Node node) {
    ++next_;
    return node;
  }

  Node Call() {
    const std::wstring name = Peek().text;
    // Becomes a conditional node rather than a call, whose arguments would all be evaluated.
    if (!grammar_.choice_function.empty() && Same(name, grammar_.choice_function)) {
      ++next_;
      return Choice();
    }
    const auto function =
        std::ranges::find_if(grammar_.functions, [&](const Function& f) { return Same(f.name, name); });
    if (function == grammar_.functions.end()) Fail(Format(L"there is no function \"{}\"", name));
    ++next_;
    std::vector<Node> arguments = Items(L"(", L")");
    // `max([1, 7])` turns into a call with two arguments, and the count below is checked against
    // 2. The evaluator cannot compute a list as an argument.
    if (function->spreads_list && arguments.size() == 1 && arguments[0].op == kList) {
      arguments = std::move(arguments[0].operands);
    }
    if (arguments.size() < function->min_arguments || arguments.size() > function->max_arguments) {
      Fail(Format(L"the function \"{}\" does not take {} arguments", name, arguments.size()));
    }
    Node call{.op = kCall, .function = &*function};
    for (Node& argument : arguments) AddOperand(call, std::move(argument));
    return call;
  }

  Node Choice() {
    Expect(L"(");
    Node condition = Binary(0);
    Expect(L",");
    Node if_true = Binary(0);
    Expect(L",");
    Node if_false = Binary(0);
    Expect(L")");
    return Make(kConditional, std::move(condition), std::move(if_true), std::move(if_false));
  }

  Node Field(const std::wstring& name) {
    // An empty check accepts any name.
    if (is_field_ && !is_field_(name)) Fail(Format(L"there is no field \"{}\"", name));
    // Case is ignored here even in a case-sensitive dialect. `Speed + SPEED` lists one field under
    // its first spelling, and both nodes read slot 0.
    const auto known =
        std::ranges::find_if(fields_, [&](const std::wstring& field) { return EqualsNoCase(field, name); });
    const size_t slot = known - fields_.begin();
    if (slot == fields_.size()) fields_.push_back(name);
    return {.op = kField, .slot = slot};
  }

  Node Variable(const std::wstring& name) {
    const auto found = variables_.find(name);
    if (found == variables_.end()) Fail(Format(L"there is no variable \"{}\"", name));
    return {.op = kVariable, .slot = found->second};
  }

  std::wstring_view text_;
  const Dialect& dialect_;
  const Grammar& grammar_;
  // Never changes after construction, so Primary and Word can hold references into it while they
  // read on.
  const std::vector<Token> tokens_;
  const FieldCheck& is_field_;
  size_t next_ = 0;
  int depth_ = 0;
  std::vector<std::wstring> fields_;
  NoCaseMap<size_t> variables_;
};

}  // namespace

Tree Parse(std::wstring_view text, const Dialect& dialect, const FieldCheck& is_field) {
  // The tree owns its nodes, but call nodes point into the dialect's function table, which must
  // outlive them.
  return Parser(text, dialect, is_field).Whole();
}

// Makes "the number is malformed" into "The number is malformed."; an empty problem gives just the
// full stop.
std::wstring Sentence(std::wstring_view problem) {
  std::wstring sentence(problem);
  if (!sentence.empty()) sentence[0] = ToUpper(sentence[0]);
  return sentence + L".";
}

}  // namespace kovu::expr
