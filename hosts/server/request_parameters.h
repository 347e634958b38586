#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/framework/json.h"

// The parameters of an HTTP request (its query and its form body) as the one JSON object that the REST operations
// read.

namespace kovu::server {

using Parameters = std::vector<std::pair<std::wstring, std::wstring>>;

/// The character sets in which the server reads a request's text. In ISO-8859-1 each byte is the character of its
/// value.
enum class Charset { kUtf8, kLatin1 };

/// The text of `bytes` in `charset`. In UTF-8, what is not valid becomes U+FFFD.
std::wstring DecodeText(std::string_view bytes, Charset charset);

/// "a=1&b=%7B%7D": names and values, percent- and plus-decoded, in order, their bytes read in `charset`.
Parameters DecodeForm(std::string_view text, Charset charset = Charset::kUtf8);

/// A part of a URL's path, percent-decoded and read as UTF-8; "+" stays itself.
std::wstring DecodePathSegment(std::string_view text);

/// A URL's path with each of its segments percent-decoded, as the names of services, layers and operations are matched
/// against it, such as "Route%20Z%C3%BCrich" for the layer "Route Zürich". A segment that would decode to a "/" stays
/// as it came, so that it cannot split the path.
std::wstring DecodePath(std::string_view path);

/// The last `count` segments of a URL's path, each percent-decoded, a "/" among them too: the name of a layer may hold
/// one, as "Zone%20A%2FB" for "Zone A/B".
std::vector<std::wstring> DecodeLastSegments(std::string_view path, size_t count);

/// One member for each parameter; the last of a name wins. A value that reads as JSON (true, false, a number, an
/// object or an array) is taken as that; any other value stays a text.
Json ParametersJson(const Parameters& parameters);

/// Sets each member of `from` on `object` as `Json::Set` does: one of a name already there is replaced in its place.
void SetMembers(Json& object, const Json& from);

}  // namespace kovu::server
