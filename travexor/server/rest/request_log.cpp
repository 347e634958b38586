#include "travexor/server/rest/request_log.h"

#include "platform/framework/text.h"

#include "platform/framework/text.h"

namespace kovu {

Json WithoutTokens(Json value) {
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

}  // namespace kovu
