/*
 * Reads the token stream of a template from resource bytes and turns it into text. The small
 * readers share one view and move it forward, so each token starts where the last one ended.
 * ExpandDirectionsTemplate puts the arguments in to make a finished sentence, while
 * RenderTemplateTokens writes the tokens in a readable notation and needs no arguments.
 */
#include "platform/com/utf8.h"
#include "travexor/directions/core/model/errors.h"
#include "travexor/directions/core/text/resource_format.h"
#include "travexor/directions/core/text/resources.h"

namespace kovu::travexor::directions {
namespace {

struct Token {
  token_kind kind;
  placeholder id{};
  std::wstring text{};
};

string_ref Take(string_ref& bytes, size_t count) {
  // Checked before the view is cut, because `first` and `subspan` are undefined past the end.
  if (count > bytes.size()) ThrowDirectionsError(error_code::invalid_resources);
  const string_ref taken = bytes.first(count);
  bytes = bytes.subspan(count);
  return taken;
}

uint32_t TakeInteger(string_ref& bytes, size_t size) {
  const string_ref taken = Take(bytes, size);
  uint32_t value = 0;
  // The lowest byte comes first: the bytes 34 12 give 0x1234. `size` may be 4 at most, or the
  // shift would leave the 32 bits.
  for (size_t i = 0; i < size; ++i) value |= uint32_t{taken[i]} << (8 * i);
  return value;
}

std::wstring TakeLiteral(string_ref& bytes) {
  const uint32_t size = TakeInteger(bytes, 4);
  string_ref encoded = Take(bytes, size);
  // These two bytes are not counted in `size`; skipping them brings the view to the next token.
  Take(bytes, 2);
  std::u16string units;
  while (encoded.size() >= 2) units += static_cast<char16_t>(TakeInteger(encoded, 2));
  // The text stops at the first zero unit. Without one, `find` gives npos and `substr` keeps
  // everything.
  return FromUtf16(units.substr(0, units.find(u'\0')));
}

Token TakeToken(string_ref& bytes) {
  Token token{static_cast<token_kind>(TakeInteger(bytes, 2))};
  if (token.kind == token_kind::literal) {
    token.text = TakeLiteral(bytes);
  } else if (token.kind == token_kind::named || token.kind == token_kind::argument) {
    token.id = static_cast<placeholder>(TakeInteger(bytes, 4));
  }
  return token;
}

const std::wstring& FindReferencedString(placeholder id, const template_arguments& arguments) {
  const auto found = arguments.find(id);
  // Compose turns this code into a warning, but lets invalid_resources through.
  if (found == arguments.end()) ThrowDirectionsError(error_code::missing_string);
  return found->second;
}

}  // namespace

std::wstring ExpandDirectionsTemplate(string_ref tokens, const template_arguments& arguments) {
  std::wstring text;
  while (!tokens.empty()) {
    const Token token = TakeToken(tokens);
    switch (token.kind) {
      case token_kind::literal:
        text += token.text;
        break;
      case token_kind::argument:
        text += FindReferencedString(token.id, arguments);
        break;
      // Named and bracket tokens end up here too, as a finished sentence is made of literals and
      // arguments alone.
      default:
        ThrowDirectionsError(error_code::invalid_resources);
    }
  }
  return text;
}

std::wstring RenderTemplateTokens(string_ref tokens) {
  std::wstring text;
  bool in_group = false;
  while (!tokens.empty()) {
    const Token token = TakeToken(tokens);
    switch (token.kind) {
      case token_kind::literal:
        text += token.text;
        break;
      case token_kind::named:
        text += PlaceholderName(token.id);
        break;
      case token_kind::argument:
        // Placeholder 8 is written as "%8$s".
        text += L'%' + std::to_wstring(static_cast<uint32_t>(token.id)) + L"$s";
        break;
      case token_kind::bracket:
        // One kind of token stands for both braces, so they alternate and groups cannot nest.
        text += in_group ? L'}' : L'{';
        in_group = !in_group;
    }
  }
  return text;
}

}  // namespace kovu::travexor::directions
