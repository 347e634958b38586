#pragma once

#include <optional>
#include <string>
#include <vector>

#include "travexor/server/rest/published_service.h"

namespace kovu::test {

/// A published service that no world index spreads over other servers: a locate request goes to the layer it names,
/// and no layer lies elsewhere.
class LocalService : public PublishedService {
 public:
  std::wstring LocateLayer(std::wstring_view layer, Table*) override { return std::wstring(layer); }
  std::vector<std::wstring> RemoteLocateLayerNames() override { return {}; }
  std::optional<Json> RemoteLocateDescription(std::wstring_view) override { return std::nullopt; }
  std::optional<ForwardedAnswer> BrokerLocate(std::wstring_view, const Json&) override { return std::nullopt; }
};

}  // namespace kovu::test
