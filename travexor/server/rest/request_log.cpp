#include "travexor/server/rest/request_log.h"

#include "platform/framework/text.h"

namespace kovu {
namespace {

constexpr std::wstring_view kTokenParameter = L"token=";

/// The text without any "token" parameter of the query of a URL that it holds, which the fetch of an input
/// given by URL sends on as it stands.
std::wstring WithoutQueryTokens(std::wstring text) {
  size_t at = text.find_first_of(L"?&");
  while (at != std::wstring::npos) {
    const size_t name = at + 1;
    if (!EqualsNoCase(std::wstring_view(text).substr(name, kTokenParameter.size()), kTokenParameter)) {
      at = text.find_first_of(L"?&", name);
      continue;
    }
    // The parameter goes with the '&' before it, or after the '?' with the '&' after it; the next is read at `at`.
    const size_t end = text.find_first_of(L"&#", name);
    if (text[at] == L'&') {
      text.erase(at, end == std::wstring::npos ? std::wstring::npos : end - at);
    } else {
      text.erase(name, end == std::wstring::npos || text[end] == L'#' ? end - name : end + 1 - name);
    }
    if (at >= text.size()) break;
    if (text[at] != L'?' && text[at] != L'&') at = text.find_first_of(L"?&", at);
  }
  return text;
}

}  // namespace

Json WithoutTokens(Json value) {
  if (value.IsString()) return Json(WithoutQueryTokens(value.AsString()));
  if (value.IsArray()) {
    Json copy = Json::Array();
    for (const Json& item : value.items()) copy.Add(WithoutTokens(item));
    return copy;
  }
  if (!value.IsObject()) return value;
  Json copy = Json::Object();
  for (const auto& [name, member] : value.members()) {
    if (!EqualsNoCase(name, L"token")) copy.Set(name, WithoutTokens(member));
  }
  return copy;
}

std::wstring LoggedParameters(std::wstring_view input) {
  if (input.empty()) return {};
  const std::optional<Json> parsed = Json::TryParse(input);
  if (!parsed) return Format(L"(not JSON, {} characters)", input.size());
  return WithoutTokens(*parsed).ToString();
}

std::wstring LoggedName(std::wstring_view name) {
  std::wstring logged;
  logged.reserve(name.size());
  for (const wchar_t c : name) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
    if (control) {
      logged += Format(L"\\u{:04X}", static_cast<uint32_t>(c));
    } else if (c == L'\\') {
      logged += L"\\\\";
    } else {
      logged += c;
    }
  }
  return logged;
}

}  // namespace kovu
