#include "travexor/server/rest/request_log.h"

#include "platform/framework/text.h"

namespace kovu {
namespace {

constexpr std::wstring_view kToken = L"token";

/// Whether a character ends a parameter of a URL's query: the next parameter, the fragment, or a character that a URL
/// cannot hold, such as the quote that ends a URL in JSON written into a text.
bool EndsParameter(wchar_t c) {
  return c <= L' ' || c == 0x7F || std::wstring_view(L"&;#\"<>\\^`{|}").find(c) != std::wstring_view::npos;
}

/// Whether a character ends the host part of a URL.
bool EndsAuthority(wchar_t c) { return c == L'/' || c == L'?' || (c != L'&' && c != L';' && EndsParameter(c)); }

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

/// Whether a parameter's name, as the server that reads it decodes it, is "token" in any case.
bool IsTokenName(std::wstring_view name) {
  std::wstring decoded;
  for (size_t at = 0; at < name.size(); ++at) {
    if (name[at] == L'%' && at + 2 < name.size() && HexValue(name[at + 1]) >= 0 && HexValue(name[at + 2]) >= 0) {
      decoded += static_cast<wchar_t>(HexValue(name[at + 1]) * 16 + HexValue(name[at + 2]));
      at += 2;
    } else {
      decoded += name[at];
    }
    if (decoded.size() > kToken.size()) return false;
  }
  return EqualsNoCase(decoded, kToken);
}

/// The text without any "token" parameter of a URL that it holds, in its query or its fragment, written with any case
/// or percent-encoded, and separated by '&' or ';'. The fetch of an input given by URL sends its query on as it stands.
/// The rest of the text is kept as it was.
std::wstring WithoutQueryTokens(std::wstring text) {
  constexpr std::wstring_view kStarts = L"?#&;";
  size_t at = text.find_first_of(kStarts);
  while (at != std::wstring::npos) {
    const size_t name = at + 1;
    size_t end = name;
    while (end < text.size() && !EndsParameter(text[end]) && text[end] != L'=') ++end;
    if (end == text.size() || text[end] != L'=' || !IsTokenName(std::wstring_view(text).substr(name, end - name))) {
      at = text.find_first_of(kStarts, name);
      continue;
    }
    while (end < text.size() && !EndsParameter(text[end])) ++end;
    // The parameter goes with the separator before it, or after the '?' or the '#' with the one after it; the next
    // is read at `at`.
    if (text[at] == L'&' || text[at] == L';') {
      text.erase(at, end - at);
    } else {
      if (end < text.size() && (text[end] == L'&' || text[end] == L';')) ++end;
      text.erase(name, end - name);
    }
    if (at < text.size() && kStarts.find(text[at]) == std::wstring_view::npos) at = text.find_first_of(kStarts, at);
    if (at >= text.size()) break;
  }
  return text;
}

/// The text with the user part of each URL in it, which can hold a password or a token, written as "***".
std::wstring WithoutUserInfo(std::wstring text) {
  constexpr std::wstring_view kHidden = L"***";
  for (size_t at = text.find(L"://"); at != std::wstring::npos; at = text.find(L"://", at)) {
    const size_t start = at + 3;
    size_t end = start;
    while (end < text.size() && !EndsAuthority(text[end])) ++end;
    const size_t user_end = std::wstring_view(text).substr(start, end - start).rfind(L'@');
    if (user_end != std::wstring_view::npos && std::wstring_view(text).substr(start, user_end) != kHidden) {
      text.replace(start, user_end, kHidden);
    }
    at = start;
  }
  return text;
}

/// Whether a character could end a line of the log or control the terminal that shows it: the controls below a blank,
/// DEL, the C1 controls (NEL among them), and the line and paragraph separators that some readers take for a line
/// break.
bool IsLogControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

std::wstring Escape(wchar_t c) { return Format(L"\\u{:04X}", static_cast<uint32_t>(c)); }

}  // namespace

Json WithoutTokens(Json value) {
  if (value.IsString()) return Json(WithoutUserInfo(WithoutQueryTokens(value.AsString())));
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
  return LoggedText(WithoutTokens(*parsed).ToString());
}

std::wstring LoggedText(std::wstring_view text) {
  std::wstring logged;
  logged.reserve(text.size());
  for (const wchar_t c : text) logged += IsLogControl(c) ? Escape(c) : std::wstring(1, c);
  return logged;
}

std::wstring LoggedName(std::wstring_view name) {
  std::wstring logged;
  logged.reserve(name.size());
  for (const wchar_t c : name) {
    if (IsLogControl(c)) {
      logged += Escape(c);
    } else if (c == L'\\') {
      logged += L"\\\\";
    } else {
      logged += c;
    }
  }
  return logged;
}

}  // namespace kovu
