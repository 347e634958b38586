/*
 * Splits an expression into tokens by the rules of a dialect's lexicon. Tokenize makes a Tokenizer
 * for one call; All skips white space, notes the offset and has Next take one token off the front,
 * until nothing is left. Only the front of rest_ moves, so an offset is the difference in length
 * between text_ and rest_. Next tries its cases in a fixed order, since several can begin with the
 * same character. Failures end in the free Fail, which throws an ExpressionError with the
 * dialect's message and code.
 */
#include "platform/store/expression/tokens.h"

#include <algorithm>

#include "platform/framework/text.h"

namespace kovu::expr {
namespace {

// A symbol comes before those that begin it.
constexpr std::wstring_view kSymbols[] = {L"**", L"//", L"<=", L">=", L"<>", L"!=", L"==", L"||", L"&&",
                                          L"<",  L">",  L"=",  L"+",  L"-",  L"*",  L"/",  L"%",  L"(",
                                          L")",  L",",  L"[",  L"]",  L"{",  L"}",  L";",  L".",  L"!"};

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

class Tokenizer {
 public:
  Tokenizer(std::wstring_view text, const Dialect& dialect)
      : text_(text), rest_(text), lexicon_(dialect.lexicon), dialect_(dialect) {}

  std::vector<Token> All() {
    std::vector<Token> tokens;
    while (!(rest_ = TrimStart(rest_)).empty()) {
      const size_t offset = Offset();
      // Before the first token stands a default one of kind kEnd, which ends no operand, so a
      // delimiter at the very start can only begin a field.
      tokens.push_back(Next(tokens.empty() ? Token() : tokens.back()));
      tokens.back().offset = offset;
    }
    tokens.push_back({.offset = text_.size()});
    return tokens;
  }

 private:
  size_t Offset() const { return text_.size() - rest_.size(); }

  [[noreturn]] void Fail(std::wstring_view problem) const { expr::Fail(dialect_, text_, Offset(), problem); }

  static std::wstring_view TrimStart(std::wstring_view text) {
    return text.substr(std::min(text.find_first_not_of(L" \t\r\n\f\v"), text.size()));
  }

  bool IsWordCharacter(wchar_t c) const {
    // Anything beyond ASCII counts as a letter. Setting bit 32 turns A-Z into a-z, so one range
    // covers both cases.
    return IsDigit(c) || c == L'_' || c > 127 || ((c | 32) >= L'a' && (c | 32) <= L'z') ||
           lexicon_.extra_word_characters.find(c) != std::wstring_view::npos;
  }

  /// Whether the token ends an operand, so that what follows is an operator.
  static bool EndsOperand(const Token& token) {
    return token.kind != Token::Kind::kSymbol ? token.kind != Token::Kind::kEnd
                                              : token.text == L")" || token.text == L"]";
  }

  Token Next(const Token& previous) {
    const wchar_t first = rest_.front();
    if (lexicon_.text_quotes.find(first) != std::wstring_view::npos) return {Token::Kind::kText, Quoted(first)};
    // name_quotes holds pairs, each opening quote at an even index and its closing one right after
    // it. With "[]", a "[" at index 0 opens a name that ends at "]", while "]" at index 1 opens
    // nothing.
    const size_t name_quote = lexicon_.name_quotes.find(first);
    if (name_quote != std::wstring_view::npos && name_quote % 2 == 0) {
      return {Token::Kind::kQuotedName, Quoted(lexicon_.name_quotes[name_quote + 1])};
    }
    // Where "!" is the delimiter, "!=" is ambiguous, and the previous token settles it: in "!a! !=
    // 1" it follows a field, so it is the operator. A delimiter of 0 means that the dialect has no
    // such fields.
    if (first == lexicon_.field_delimiter && first != 0 && !(EndsOperand(previous) && rest_.starts_with(L"!="))) {
      return {Token::Kind::kField, FieldName()};
    }
    // Comes before words, because digits are word characters too. A dot starts a number only
    // before a digit: ".5" is one, the dot in "a.b" is a symbol.
    if (IsDigit(first) || (first == L'.' && rest_.size() > 1 && IsDigit(rest_[1]))) {
      return {Token::Kind::kNumber, Take(NumberLength())};
    }
    if (IsWordCharacter(first)) {
      return {Token::Kind::kWord,
              Take(std::ranges::find_if_not(rest_, [&](wchar_t c) { return IsWordCharacter(c); }) - rest_.begin())};
    }
    if (lexicon_.refuses_comments && (rest_.starts_with(L"--") || rest_.starts_with(L"/*"))) {
      Fail(L"comments are not allowed");
    }
    for (const std::wstring_view symbol : kSymbols) {
      if (rest_.starts_with(symbol)) return {Token::Kind::kSymbol, Take(symbol.size())};
    }
    Fail(Format(L"\"{}\" is not allowed", std::wstring(1, first)));
  }

  std::wstring Take(size_t count) {
    std::wstring text(rest_.substr(0, count));
    rest_.remove_prefix(text.size());
    return text;
  }

  /// Letters stay in the number, so that 1x is refused rather than read as 1 and a name.
  size_t NumberLength() const {
    // The first character was accepted by Next, and starting at 1 keeps rest_[length - 1] in
    // range. A sign belongs to the number only right after an e: "1e-5" is one token, "1-5" is
    // three.
    size_t length = 1;
    const auto is_exponent_sign = [&] {
      return (rest_[length] == L'+' || rest_[length] == L'-') && (rest_[length - 1] | 32) == L'e';
    };
    while (length < rest_.size() && (IsWordCharacter(rest_[length]) || rest_[length] == L'.' || is_exponent_sign()))
      ++length;
    return length;
  }

  std::wstring FieldName() {
    const size_t end = rest_.find(lexicon_.field_delimiter, 1);
    // An end of 1 is an empty name, as in "!!". Nothing has been taken yet, so the error points at
    // the opening delimiter.
    if (end == 1 || end == std::wstring_view::npos) Fail(L"a field's name and its closing \"!\" are expected");
    std::wstring name(rest_.substr(1, end - 1));
    rest_.remove_prefix(end + 1);
    return name;
  }

  /// Takes a quoted run off the front. A NUL ends the text, so that nothing after it can hide.
  std::wstring Quoted(wchar_t closing) {
    std::wstring text;
    for (size_t i = 1; i < rest_.size() && rest_[i] != 0; ++i) {
      if (rest_[i] == closing) {
        // With doubled quotes, a closing quote followed by another is one quote of the text: in
        // 'it''s' the second is skipped and a single one is added below. A quote at the very end
        // has no successor to look at and closes the text.
        if (lexicon_.escapes != Escapes::kDoubledQuote || i + 1 == rest_.size() || rest_[i + 1] != closing) {
          rest_.remove_prefix(i + 1);
          return text;
        }
        ++i;
      } else if (rest_[i] == L'\\' && lexicon_.escapes != Escapes::kDoubledQuote && i + 1 < rest_.size()) {
        // The character after the backslash is consumed here, so an escaped quote does not close
        // the text.
        text += Escaped(rest_[++i]);
        continue;
      }
      text += rest_[i];
    }
    // rest_ is still untouched, so the offset reported is that of the opening quote.
    Fail(L"the text has no closing quote");
  }

  std::wstring Escaped(wchar_t c) const {
    // With kBackslash the next character stands for itself, so \n gives n. Otherwise \n and \t are
    // control characters, and an unknown escape such as \d keeps its backslash.
    if (lexicon_.escapes == Escapes::kBackslash) return std::wstring(1, c);
    if (c == L'n') return L"\n";
    if (c == L't') return L"\t";
    if (c == L'\\' || c == L'\'' || c == L'"') return std::wstring(1, c);
    return std::wstring{L'\\', c};
  }

  std::wstring_view text_;
  std::wstring_view rest_;
  const Lexicon& lexicon_;
  const Dialect& dialect_;
};

}  // namespace

ExpressionError::ExpressionError(const std::wstring& text, HRESULT code) : HrException(code, text), reason(text) {}

ExpressionError::~ExpressionError() = default;

std::vector<Token> Tokenize(std::wstring_view text, const Dialect& dialect) { return Tokenizer(text, dialect).All(); }

void Fail(const Dialect& dialect, std::wstring_view text, size_t offset, std::wstring_view problem) {
  // Offsets count from 0, the positions given to describe_error from 1.
  throw ExpressionError(dialect.describe_error(text, offset + 1, problem), dialect.error_code);
}

}  // namespace kovu::expr
