/*
 * Turns the raw query, form body or path of a request into wide text, and name-value pairs into
 * one JSON object. Text is split at its separators before it is decoded, so an escaped "&", "=" or
 * "/" does not split it. Escapes are undone byte by byte, and only the finished run of bytes is
 * read in its character set, since one character can span several escapes.
 */
#include "hosts/server/request_parameters.h"

#include <algorithm>
#include <unordered_map>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/text.h"

namespace kovu::server {
namespace {

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

std::wstring Decode(std::string_view text, bool plus_is_space = true, Charset charset = Charset::kUtf8) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plus_is_space) {
      bytes.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      // "%C3%BC" gives the bytes 12 * 16 + 3 = 195 and 11 * 16 + 12 = 188, which UTF-8 reads as
      // one "ü". A "%" without two hex digits after it, as in "100%", stays as it is.
      bytes.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  return DecodeText(bytes, charset);
}

Json ValueOf(const std::wstring& text) {
  const std::wstring_view trimmed = Trim(text);
  if (trimmed.empty()) return Json(text);
  const wchar_t first = trimmed.front();
  const bool json_like = first == L'{' || first == L'[' || first == L'-' || (first >= L'0' && first <= L'9') ||
                         trimmed == L"true" || trimmed == L"false" || trimmed == L"null";
  if (json_like) {
    // A text can begin like JSON and not be it, such as "-abc"; it then stays a text. A value in
    // double quotes is never tried, so it keeps its quotes.
    if (std::optional<Json> parsed = Json::TryParse(trimmed)) return std::move(*parsed);
  }
  return Json(text);
}

/// Sets the members of an object by name as `Json::Set` does, through an index of their names: a request may bring
/// hundreds of thousands of parameters, and a search of all members for each name took minutes for them.
class MemberIndex {
 public:
  explicit MemberIndex(Json& object) : object_(object) {
    const Json::Members& members = object.members();
    for (size_t place = 0; place < members.size(); ++place) places_.try_emplace(members[place].first, place);
  }

  void Set(const std::wstring& name, Json value) {
    // The count before the append is the place the new member takes. Nothing else may add or
    // remove members while the index is in use, or its places no longer match.
    const auto [found, added] = places_.try_emplace(name, object_.members().size());
    (added ? object_.AppendMember(name) : object_.MemberAt(found->second)) = std::move(value);
  }

 private:
  Json& object_;
  std::unordered_map<std::wstring, size_t> places_;
};

}  // namespace

std::wstring DecodeText(std::string_view bytes, Charset charset) {
  if (charset == Charset::kUtf8) return FromUtf8(bytes);
  std::wstring text(bytes.size(), L'\0');
  // Through unsigned char, as byte 252 would be negative in a signed char and not become "ü".
  std::ranges::transform(bytes, text.begin(), [](unsigned char byte) { return static_cast<wchar_t>(byte); });
  return text;
}

std::wstring DecodePathSegment(std::string_view text) { return Decode(text, false); }

std::wstring DecodePath(std::string_view path) {
  std::wstring decoded;
  for (size_t start = 0;; ++start) {
    const size_t end = path.find('/', start);
    const std::string_view segment = path.substr(start, end == std::string_view::npos ? end : end - start);
    const std::wstring name = DecodePathSegment(segment);
    decoded += name.find(L'/') == std::wstring::npos ? name : FromUtf8(segment);
    if (end == std::string_view::npos) return decoded;
    decoded += L'/';
    start = end;
  }
}

std::vector<std::wstring> DecodeLastSegments(std::string_view path, size_t count) {
  std::vector<std::string_view> segments;
  for (size_t start = 0;; ++start) {
    const size_t end = path.find('/', start);
    segments.push_back(path.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end;
  }
  std::vector<std::wstring> decoded;
  // "a/b/c" with a count of 2 starts at 3 - 2 = 1 and gives "b" and "c"; a larger count than there
  // are segments gives them all. A slash at the end adds an empty last segment, which counts.
  for (size_t k = segments.size() - std::min(count, segments.size()); k < segments.size(); ++k)
    decoded.push_back(DecodePathSegment(segments[k]));
  return decoded;
}

Parameters DecodeForm(std::string_view text, Charset charset) {
  Parameters parameters;
  while (!text.empty()) {
    const size_t end = text.find('&');
    const std::string_view pair = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (pair.empty()) continue;
    const size_t equals = pair.find('=');
    parameters.emplace_back(
        Decode(pair.substr(0, equals), true, charset),
        equals == std::string_view::npos ? std::wstring() : Decode(pair.substr(equals + 1), true, charset));
  }
  return parameters;
}

Json ParametersJson(const Parameters& parameters) {
  Json object = Json::Object();
  MemberIndex index(object);
  // "a=1&b=2&a=3" becomes {"a": 3, "b": 2}: the later value takes the earlier one's place.
  for (const auto& [name, value] : parameters) index.Set(name, ValueOf(value));
  return object;
}

void SetMembers(Json& object, const Json& from) {
  MemberIndex index(object);
  for (const auto& [name, value] : from.members()) index.Set(name, value);
}

}  // namespace kovu::server
