/*
 * Finds the routing utility service of the portal that owns the server, runs its GetTravelModes
 * operation and hands back the modes as a JSON array together with the id of the default one. The
 * operation's address is kept in travel_modes_url_ once found, so later calls skip the portal's
 * description. S_FALSE means that the portal names no such service, while an answer of an
 * unexpected form is thrown as a failure within Guard.
 */
#include <algorithm>
#include <chrono>

#include "platform/com/error.h"
#include "platform/framework/json.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/http/http_client.h"
#include "travexor/server/server.h"
#include "travexor/server/service_requests.h"

// The travel modes that the portal owning the server configures, from its routing utility service.

namespace kovu {
namespace {

/// The portal's failures to describe itself that asking again would not mend.
constexpr HRESULT kFinalSelfFailures[] = {static_cast<HRESULT>(0x80045302), static_cast<HRESULT>(0x80045303),
                                          static_cast<HRESULT>(0x80045319), static_cast<HRESULT>(0x8004531A)};

// Tries twice, a second apart. The listed final failures are rethrown at once, and a failure of
// the second try goes to the caller whatever its code.
Json DescribeOwningPortal(IRZServerHost& host) {
  gp::PortalSignIn sign_in;
  if (host.GetOwningSystemSignIn(&sign_in) != S_OK) throw HrException(E_UNEXPECTED);
  try {
    return gp::DescribePortal(sign_in).self;
  } catch (const HrException& error) {
    if (std::ranges::find(kFinalSelfFailures, error.Code()) != std::end(kFinalSelfFailures)) throw;
  }
  http::Sleep(std::chrono::milliseconds(1000));
  return gp::DescribePortal(sign_in).self;
}

// Accepts null and answers null for anything but an object, so lookups can be nested without a
// check at each level.
const Json* ObjectMember(const Json* json, std::wstring_view name) {
  const Json* member = json && json->IsObject() ? json->Find(name) : nullptr;
  return member && member->IsObject() ? member : nullptr;
}

}  // namespace

HRESULT RZServer::GetPortalTravelModes(Json* modes, std::wstring* default_id) {
  if (!modes || !default_id) return E_POINTER;
  return Guard([&]() -> HRESULT {
    if (!host_) throw HrException(E_UNEXPECTED);
    if (travel_modes_url_.empty()) {
      const Json self = DescribeOwningPortal(*host_);
      const Json* utilities = ObjectMember(ObjectMember(&self, L"helperServices"), L"routingUtilities");
      const Json* url = utilities ? utilities->Find(L"url") : nullptr;
      // Nothing is stored in this case, so the next call asks the portal again.
      if (!url || !url->IsString() || url->AsString().empty()) return S_FALSE;
      travel_modes_url_ = url->AsString() + L"/GetTravelModes/execute";
    }
    const Json answer = GetServiceRequestToken(host_.get(), travel_modes_url_);
    const Json* results = answer.Find(L"results");
    // The first result holds the record set of modes and the second the default id, so both must
    // be there before either is indexed.
    if (!results || !results->IsArray() || results->size() < 2) throw HrException(E_FAIL);
    const Json& default_result = (*results)[1];
    const Json* default_value = default_result.IsObject() ? default_result.Find(L"value") : nullptr;
    if (!default_value || !default_value->IsString()) throw HrException(E_FAIL);
    *default_id = default_value->AsString();
    const Json* record_set = ObjectMember(&(*results)[0], L"value");
    if (!record_set) throw HrException(E_FAIL);
    // Each row holds one travel mode as JSON text, in its fourth field.
    const Json& fields = (*record_set)[L"fields"];
    if (!fields.IsArray() || fields.size() < 4 || !fields[3].IsObject()) throw HrException(E_FAIL);
    // The column is found by position, but the rows are keyed by name, so the name is read once
    // here and looked up in each row's attributes.
    const std::wstring field = fields[3].Get<std::wstring>(L"name");
    // Gathered apart, so that a bad row throws before the caller's modes are touched.
    Json found = Json::Array();
    for (const Json& row : (*record_set)[L"features"].items()) {
      const Json* text = ObjectMember(&row, L"attributes") ? row[L"attributes"].Find(field) : nullptr;
      if (!text || !text->IsString()) throw HrException(E_FAIL);
      found.Add(Json::Parse(text->AsString()));
    }
    *modes = std::move(found);
    return S_OK;
  });
}

}  // namespace kovu
